#pragma once
// Numbers to and from text without the locale or the heap, for texts made and read every frame
// (spawn arguments). The text is the one the C library gives in the "C" locale, so files and
// recordings made either way read the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

// Room for any text FormatGeneral6 makes ("-1.17549e-38" and the like), with a spare byte.
inline constexpr std::size_t kGeneral6Room = 16;

// Six significant digits in general notation, as printf's "%g" (and an output stream's default)
// writes the value; returns the text's length in `out` (not terminated).
std::size_t FormatGeneral6(float value, char (&out)[kGeneral6Room]);
// What atof reads from the text: white space, a sign, then the longest number there (decimal,
// hexadecimal, infinity or not-a-number); 0 when none. The text need not be terminated.
double ReadLeadingDouble(std::string_view text);
// What atoi reads from the text (a value beyond 32 bits wraps as atoi's does); 0 when none.
std::int32_t ReadLeadingInt(std::string_view text);
