/*
 * Connects the FrameClock interface to the real clocks and waits of the platform. It keeps no
 * state between calls, so the shared instance only gives callers an object to pass around.
 */
#include "App/SystemFrameClock.h"

#include "Data/PerfClock.h"
#include "Platform/LocalTime.h"
#include "Platform/Sleep.h"

SystemFrameClock& SystemFrameClock::Instance() {
    // Never destroyed, so that global objects may still use it while the program exits.
    static SystemFrameClock& clock = *new SystemFrameClock;
    return clock;
}

std::int64_t SystemFrameClock::Now() {
    return PerfClock::Now();
}

void SystemFrameClock::SleepOneMillisecond() {
    plat::SleepOneMillisecond();
}

void SystemFrameClock::SpinPause() {
    plat::SpinPause();
}

// Copies field by field, so users of FrameClock need not know the platform's type.
FrameClock::LocalTime SystemFrameClock::LocalTimeNow() {
    const plat::LocalClockTime t = plat::LocalTimeNow();
    LocalTime result;
    result.minute = t.minute;
    result.second = t.second;
    result.millisecond = t.millisecond;
    return result;
}
