#pragma once
// A spawn command under construction: one text token per entry, with chaining adders. Numbers are
// written as the C library writes them in the "C" locale, so that atoi/atof read them back the same
// in every language, without the locale or the heap (a number's text fits a string's own room).
#include <cstdint>
#include <string>
#include <vector>

class TokenList {
public:
    // Six significant digits, general notation (as an output stream formats by default).
    TokenList& AddFloat(float value);
    TokenList& AddInt(std::int32_t value);
    TokenList& AddText(const char* text);
    TokenList& AddString(const std::string& text);

    std::vector<std::string> tokens;
};
