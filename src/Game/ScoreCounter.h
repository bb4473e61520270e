#pragma once
// A run's score in hundredths of a point, with three category subtotals (0 enemies destroyed,
// 1 damage dealt, 2 items) and a rate (100000 = 1.0).
#include <cstdint>

class ScoreCounter {
public:
    ScoreCounter() = default;
    void Reset();
    // Unscaled; categories outside 0..2 change only the total.
    bool Add(std::uint32_t count, std::int32_t category);
    // The fractional part of the rate applies only to whole multiples of 100000, rounded down to
    // a multiple of 100.
    void AddScaled(std::int64_t value, std::int32_t category);

    // Compared as unsigned 64-bit by the high-score records.
    std::int64_t total = 0;
    std::int64_t categories[3] = {0, 0, 0};
    std::int32_t rate = 100000;
};
