/*
 * Appends tokens to a spawn command, each adder returning the list itself so that calls can be
 * chained.
 */
#include "Game/TokenList.h"

#include "Data/NumberText.h"

#include <charconv>

TokenList& TokenList::AddFloat(float value) {
    char text[kGeneral6Room];
    tokens.emplace_back(text, FormatGeneral6(value, text));
    return *this;
}

TokenList& TokenList::AddInt(std::int32_t value) {
    // The longest value, -2147483648, takes eleven characters, so the conversion always has room.
    char text[16];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    tokens.emplace_back(text, r.ptr);
    return *this;
}

TokenList& TokenList::AddText(const char* text) {
    tokens.emplace_back(text == nullptr ? "" : text);
    return *this;
}

TokenList& TokenList::AddString(const std::string& text) {
    tokens.push_back(text);
    return *this;
}
