#pragma once
// Blocks of many megabytes that are filled once and read often.

#include <cstddef>

namespace plat {

// An uninitialised block of `size` bytes, released with std::free; null when size is 0 or the
// memory is not there. Large blocks ask for huge pages, so that filling them does not take a
// page fault for every 4 KiB.
void* AllocateBulk(std::size_t size);

} // namespace plat
