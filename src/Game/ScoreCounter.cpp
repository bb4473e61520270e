/*
 * Adds amounts to a running total and, for a valid category, to its subtotal, either as given or
 * multiplied by the rate.
 */
#include "Game/ScoreCounter.h"

namespace {

bool IsCategory(std::int32_t category) {
    return category >= 0 && category <= 2;
}

// Wraps instead of overflowing, like the unsigned arithmetic the amounts come from.
void Accumulate(std::int64_t& field, std::uint64_t amount) {
    field = static_cast<std::int64_t>(static_cast<std::uint64_t>(field) + amount);
}

} // namespace

// This also puts the rate back to 100000.
void ScoreCounter::Reset() {
    *this = ScoreCounter();
}

bool ScoreCounter::Add(std::uint32_t count, std::int32_t category) {
    if (IsCategory(category))
        Accumulate(categories[category], count);
    Accumulate(total, count);
    return true;
}

void ScoreCounter::AddScaled(std::int64_t value, std::int32_t category) {
    const auto v = static_cast<std::uint64_t>(value);
    const auto whole = static_cast<std::uint64_t>(rate / 100000);
    const auto fraction = static_cast<std::uint64_t>(rate % 100000);
    const std::uint64_t a = v * whole;
    // With rate 112345 and value 350000, the whole part gives 350000; the fraction gives 12345 * 3
    // = 37035, cut to 37000, so 387000 is added.
    const std::uint64_t b = fraction * (v / 100000u) / 100u * 100u;
    if (IsCategory(category)) {
        Accumulate(categories[category], a);
        Accumulate(categories[category], b);
    }
    Accumulate(total, a);
    Accumulate(total, b);
}
