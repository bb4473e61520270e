#pragma once
// A frame clock that only moves when told to: sleeping and spinning advance it by fixed steps,
// so pacing runs without real time.
#include "App/FrameClock.h"

#include <cstdint>

class FakeClock : public FrameClock {
public:
    std::int64_t Now() override { return now; }
    void SleepOneMillisecond() override;
    void SpinPause() override;
    LocalTime LocalTimeNow() override { return local; }

    void Advance(std::int64_t microseconds) { now += microseconds; }

    std::int64_t now = 0;
    // How far one sleep and one pause move the clock.
    std::int64_t sleepStep = 1000;
    std::int64_t pauseStep = 1;
    int sleeps = 0;
    int pauses = 0;
    LocalTime local;
};
