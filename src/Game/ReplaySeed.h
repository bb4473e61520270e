#pragma once
// A generator seed and the script time at which it was taken.
#include <cstdint>

struct ReplaySeed {
    std::int32_t seed = 0;
    std::int32_t scriptTime = 0;
};
