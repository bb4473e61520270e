/*
 * Formats in two passes: the first vsnprintf call only measures, and the second writes into a
 * string of that size.
 */
#include "Data/StringFormat.h"

#include <cstdio>

std::string FormatStringV(const char* format, va_list args) {
    // Measuring uses up a va_list, so it runs on a copy and args stays fresh for the writing pass.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<std::size_t>(length));
    }
    return text;
}

std::string FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}
