/*
 * Turns the platform's tick counter into microseconds since Capture, which must run before Now
 * because the frequency starts at 0 and is the divisor.
 */
#include "Data/PerfClock.h"

#include "Platform/PerformanceCounter.h"

#include <stdexcept>

std::int64_t gPerfFrequency = 0;
std::int64_t gPerfStart = 0;

void PerfClock::Capture() {
    gPerfFrequency = plat::PerformanceFrequency();
    gPerfStart = plat::PerformanceCounter();
    if (gPerfFrequency == 0 || gPerfStart == 0) {
        throw std::runtime_error("QueryPerformanceCounter is not available.");
    }
}

std::int64_t PerfClock::Now() { return TicksToMicroseconds(plat::PerformanceCounter() - gPerfStart, gPerfFrequency); }

std::int64_t PerfClock::TicksToMicroseconds(std::int64_t ticks, std::int64_t frequency) {
    // For 25 ticks at 10 per second, q = 2 and r = 5, giving 2500000.
    const std::int64_t q = ticks / frequency;
    const std::int64_t r = ticks % frequency;
    return q * 1000000 + (r * 1000000) / frequency;
}
