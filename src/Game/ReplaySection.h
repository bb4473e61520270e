#pragma once
// One resumable stretch of a recorded run. Only the stage is kept yet.
#include <cstdint>

struct ReplaySection {
    std::int32_t stage = 0;
};
