#pragma once
// Microseconds since start-up, the time base of frame pacing, the loader budget and the profiler.
#include <cstdint>

extern std::int64_t gPerfFrequency;
extern std::int64_t gPerfStart;

class PerfClock {
public:
    // Reads the counter's frequency and start value; throws std::runtime_error when either is 0.
    static void Capture();
    static std::int64_t Now();
    // Splits into whole seconds and remainder so that the product stays within 64 bits for
    // months of run time; only the sub-second part is rounded down.
    static std::int64_t TicksToMicroseconds(std::int64_t ticks, std::int64_t frequency);
};
