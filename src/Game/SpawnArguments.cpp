/*
 * Reads a token of a spawn command as a number held within kSpawnArgumentLimit of zero. Both
 * readers parse into a wider type first (64-bit whole or double), compare that with the limit and
 * narrow only what passed, so the last cast cannot overflow. A value outside goes through
 * SayOutOfRange, which logs a place at most once, and the caller gets the value named in that
 * message.
 */
#include "Game/SpawnArguments.h"

#include "Data/NumberText.h"
#include "Game/ScriptWarnings.h"
#include "Platform/Log.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The leading whole number in 64 bits, saturated beyond them; 0 when there is none.
std::int64_t ReadLeadingWhole(const std::string& text) {
    const char* p = text.data();
    const char* end = p + text.size();
    // std::from_chars skips no blanks and takes no plus sign, so both are consumed by hand to read
    // as atoi does.
    while (p != end && IsCSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // Unsigned, so a second sign is refused: "+-5" ends as invalid_argument and reads as 0.
    std::uint64_t magnitude = 0;
    const std::from_chars_result r = std::from_chars(p, end, magnitude, 10);
    if (r.ec == std::errc::invalid_argument) {
        return 0;
    }
    constexpr std::uint64_t kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (r.ec == std::errc::result_out_of_range || magnitude > kMost) {
        return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    return negative ? -value : value;
}

void SayOutOfRange(const SpawnParameters& params, std::size_t index, std::int32_t taken) {
    const std::string& kind = params.tokens[0];
    if (!scriptwarn::First(scriptwarn::Topic::ArgumentRange, kind)) {
        return;
    }
    log_warning("%s: %s: argument %d \"%s\" lies outside %d..%d; %d is taken", scriptwarn::Where().c_str(),
                kind.c_str(), static_cast<int>(index), params.tokens[index].c_str(),
                static_cast<int>(-kSpawnArgumentLimit), static_cast<int>(kSpawnArgumentLimit),
                static_cast<int>(taken));
}

} // namespace

std::int32_t SpawnArgumentInt(const SpawnParameters& params, std::size_t index) {
    const std::int64_t value = ReadLeadingWhole(params.tokens[index]);
    // "2500000" gives 1000000 and "-2500000" gives -1000000.
    if (value > kSpawnArgumentLimit || value < -kSpawnArgumentLimit) {
        const std::int32_t taken = value > 0 ? kSpawnArgumentLimit : -kSpawnArgumentLimit;
        SayOutOfRange(params, index, taken);
        return taken;
    }
    return static_cast<std::int32_t>(value);
}

float SpawnArgumentFloat(const SpawnParameters& params, std::size_t index) {
    const double value = ReadLeadingDouble(params.tokens[index]);
    // Not-a-number compares false with both limits, so without this test it would pass as a value
    // in range.
    if (std::isnan(value)) {
        SayOutOfRange(params, index, 0);
        return 0.0f;
    }
    if (value > kSpawnArgumentLimit || value < -kSpawnArgumentLimit) {
        const std::int32_t taken = value > 0 ? kSpawnArgumentLimit : -kSpawnArgumentLimit;
        SayOutOfRange(params, index, taken);
        return static_cast<float>(taken);
    }
    return static_cast<float>(value);
}
