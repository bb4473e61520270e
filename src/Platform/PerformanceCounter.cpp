/*
 * Reads the monotonic clock as one 64-bit count of nanoseconds, so the frequency is a constant.
 */
#include "Platform/PerformanceCounter.h"

#include <ctime>

namespace plat {

std::int64_t PerformanceCounter() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::int64_t PerformanceFrequency() { return 1000000000; }

} // namespace plat
