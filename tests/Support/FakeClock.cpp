/*
 * Each wait is counted and then moves the clock by its own step.
 */
#include "Support/FakeClock.h"

void FakeClock::SleepOneMillisecond() {
    ++sleeps;
    now += sleepStep;
}

void FakeClock::SpinPause() {
    ++pauses;
    now += pauseStep;
}
