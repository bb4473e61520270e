#pragma once
// A spawn command under construction: one text token per entry, with chaining adders. Numbers are
// formatted in the classic locale so that atoi/atof read them back the same in every language.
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
