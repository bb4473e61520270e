#pragma once
// A run's score in hundredths of a point. Only the fields are here yet; the additions arrive with
// the game core.
#include <cstdint>

class ScoreCounter {
public:
    // Compared as unsigned 64-bit by the high-score records.
    std::int64_t total = 0;
    std::int64_t categories[3] = {0, 0, 0};
    std::int32_t rate = 100000;
};
