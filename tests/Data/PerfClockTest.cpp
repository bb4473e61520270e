/*
 * Pins the tick-to-microsecond conversion with worked cases and 128-bit arithmetic, checks that
 * two clock reads in a row never go backwards, and shows that a result object stores a code before
 * it throws.
 */
#include "Data/CComResult.h"
#include "Data/PerfClock.h"

#include <gtest/gtest.h>

TEST(PerfClock, ConvertsTicksSplittingSeconds) {
    // Four ticks at 3 Hz are one whole second plus a third, so 1000000 + 333333; fractions are
    // dropped, as 999 ticks at 1 GHz give 0.
    struct Case {
        std::int64_t ticks, frequency, micros;
    } cases[] = {
        {4, 3, 1333333},
        {0, 3, 0},
        {1000000000, 1000000000, 1000000},
        {999, 1000000000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PerfClock::TicksToMicroseconds(c.ticks, c.frequency), c.micros) << c.ticks << "/" << c.frequency;
    }
}

TEST(PerfClock, FortyDaysAtThreeGigahertzStayExact) {
    const std::int64_t f = 3000000000;
    // Each t times 1000000 is near 1e22, past the signed 64-bit limit of about 9.2e18, hence the
    // 128-bit reference.
    for (std::int64_t t : {10400000000000001LL, 10368000000000000LL + 2, 10399999999999999LL}) {
        const __int128 reference = static_cast<__int128>(t) * 1000000 / f;
        EXPECT_EQ(PerfClock::TicksToMicroseconds(t, f), static_cast<std::int64_t>(reference)) << t;
    }
}

TEST(PerfClock, RunsForwardFromStartUp) {
    EXPECT_GT(gPerfFrequency, 0);
    const std::int64_t a = PerfClock::Now();
    const std::int64_t b = PerfClock::Now();
    EXPECT_GE(a, 0);
    EXPECT_GE(b, a);
}

TEST(CComResult, ThrowsOnlyOnFailureAfterStoring) {
    CComResult hr;
    EXPECT_EQ(hr.Code(), 0);
    EXPECT_NO_THROW(hr.Assign(0));
    EXPECT_NO_THROW(hr.Assign(1));
    EXPECT_TRUE(hr.Succeeded());
    const HRESULT failure = static_cast<HRESULT>(0x80004005u);
    try {
        hr.Assign(failure);
        FAIL() << "no throw";
    } catch (const CComResult& thrown) {
        EXPECT_EQ(thrown.Code(), failure);
    }
    EXPECT_EQ(hr.Code(), failure);
    EXPECT_TRUE(hr.Failed());
    // Set takes a failing code without throwing, or this bare call would end the test.
    hr.Set(failure);
    hr.Store(0);
    EXPECT_TRUE(hr.Succeeded());
    CComResult other;
    other.Set(failure);
    EXPECT_THROW(hr.AssignFrom(other), CComResult);
    EXPECT_THROW(hr.Check(-1), CComResult);
}
