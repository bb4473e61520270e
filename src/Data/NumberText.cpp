#include "Data/NumberText.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips white space and one sign; true when the sign was a minus.
bool SkipSpaceAndSign(const char*& p, const char* end) {
    while (p != end && IsSpace(*p))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    return negative;
}

} // namespace

std::size_t FormatGeneral6(float value, char (&out)[kGeneral6Room]) {
    const std::to_chars_result r = std::to_chars(out, out + kGeneral6Room, value, std::chars_format::general, 6);
    return static_cast<std::size_t>(r.ptr - out);
}

double ReadLeadingDouble(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = SkipSpaceAndSign(p, end);
    // A second sign is no number (from_chars would take a minus).
    if (p == end || *p == '+' || *p == '-')
        return 0.0;
    // Hexadecimal numbers and not-a-number texts (whose payload the C library reads) are left to
    // it, as are the overflows and underflows, where its answer is wanted: all rare.
    const bool rare = (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) || *p == 'n' || *p == 'N';
    double value = 0.0;
    const std::from_chars_result r = rare ? std::from_chars_result{p, std::errc::result_out_of_range}
                                          : std::from_chars(p, end, value, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument)
        return 0.0;
    if (r.ec != std::errc()) {
        const std::string copy(text);
        return std::strtod(copy.c_str(), nullptr);
    }
    return negative ? -value : value;
}

std::int32_t ReadLeadingInt(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    const bool negative = SkipSpaceAndSign(p, end);
    std::uint64_t magnitude = 0;
    const std::from_chars_result r = std::from_chars(p, end, magnitude, 10);
    if (r.ec == std::errc::invalid_argument)
        return 0;
    // atoi is strtol cut to int: the long saturates, then wraps to 32 bits.
    constexpr std::uint64_t kLongMax = static_cast<std::uint64_t>(std::numeric_limits<long>::max());
    const bool over = r.ec == std::errc::result_out_of_range || magnitude > kLongMax + (negative ? 1 : 0);
    long value = 0;
    if (over)
        value = negative ? std::numeric_limits<long>::min() : std::numeric_limits<long>::max();
    else
        value = negative ? static_cast<long>(0 - magnitude) : static_cast<long>(magnitude);
    return static_cast<std::int32_t>(value);
}
