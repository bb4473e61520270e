#pragma once
// printf-style formatting into a std::string of any length.
#include <cstdarg>
#include <string>

// An empty string when the format fails or produces nothing.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
