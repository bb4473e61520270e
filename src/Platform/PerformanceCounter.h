#pragma once
// The monotonic high-resolution counter that all timing is measured with.
#include <cstdint>

namespace plat {

// Current counter value in ticks; never goes backwards.
std::int64_t PerformanceCounter();
// Ticks per second of PerformanceCounter.
std::int64_t PerformanceFrequency();

} // namespace plat
