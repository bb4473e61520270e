#pragma once
// The time services of the frame loop and the profiler, replaceable so that pacing can be run
// against a scripted clock.
#include <cstdint>

class FrameClock {
public:
    // Minute, second and millisecond of the local time of day.
    struct LocalTime {
        int minute = 0;
        int second = 0;
        int millisecond = 0;
    };

    virtual ~FrameClock() = default;
    // Microseconds since start-up.
    virtual std::int64_t Now() = 0;
    // Gives up the processor for about one millisecond.
    virtual void SleepOneMillisecond() = 0;
    // One processor pause inside a busy wait.
    virtual void SpinPause() = 0;
    virtual LocalTime LocalTimeNow() = 0;
};
