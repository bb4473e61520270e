/*
 * Checks the clock services against each other and against fixed limits: ticks against the
 * performance counter, local time against the range of each field, and timer periods by beginning
 * and ending them in turn.
 */
#include "Platform/LocalTime.h"
#include "Platform/PerformanceCounter.h"
#include "Platform/Sleep.h"
#include "Platform/TickCount.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeServicesTest, TickCountIsTheCounterInMilliseconds) {
    const int64_t before = plat::PerformanceCounter() / (plat::PerformanceFrequency() / 1000);
    const uint32_t ticks = plat::TickCountMs();
    // The counter is read on both sides of the tick count, so time passing between the calls
    // cannot fail the test.
    const int64_t after = plat::PerformanceCounter() / (plat::PerformanceFrequency() / 1000);
    EXPECT_GE(ticks, static_cast<uint32_t>(before));
    EXPECT_LE(ticks, static_cast<uint32_t>(after));
}

TEST(TimeServicesTest, LocalTimeFieldsAreInRange) {
    const plat::LocalClockTime t = plat::LocalTimeNow();
    EXPECT_GE(t.hour, 0);
    EXPECT_LE(t.hour, 23);
    EXPECT_GE(t.minute, 0);
    EXPECT_LE(t.minute, 59);
    EXPECT_GE(t.second, 0);
    EXPECT_LE(t.second, 60); // a leap second
    EXPECT_GE(t.millisecond, 0);
    EXPECT_LE(t.millisecond, 999);
}

TEST(TimeServicesTest, EveryTimerPeriodIsAccepted) {
    for (int period = 1; period <= 11; ++period) {
        EXPECT_TRUE(plat::BeginTimerPeriod(period));
        plat::EndTimerPeriod(period);
    }
    EXPECT_EQ(plat::TimerPeriodMs(), 1);
}

} // namespace
