/*
 * Converts the monotonic counter to milliseconds and keeps the low 32 bits.
 */
#include "Platform/TickCount.h"

#include "Platform/PerformanceCounter.h"

namespace plat {

uint32_t TickCountMs() {
    const int64_t frequency = PerformanceFrequency();
    if (frequency <= 0) {
        return 0;
    }
    const int64_t ticks = PerformanceCounter();
    // Scaling seconds and remainder separately avoids overflowing ticks * 1000.
    const int64_t ms = ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

} // namespace plat
