#pragma once
// Counts the global operator new calls of this benchmark program, so that a benchmark can show
// that its measured loop allocates nothing.
#include <cstdint>

std::uint64_t AllocationCount();
