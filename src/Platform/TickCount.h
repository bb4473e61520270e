#pragma once

#include <cstdint>

namespace plat {

// Milliseconds of the monotonic counter, wrapping at 2^32; only used for seeds.
uint32_t TickCountMs();

} // namespace plat
