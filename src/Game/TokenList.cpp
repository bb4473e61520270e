#include "Game/TokenList.h"

#include <locale>
#include <sstream>

TokenList& TokenList::AddFloat(float value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    tokens.push_back(out.str());
    return *this;
}

TokenList& TokenList::AddInt(std::int32_t value) {
    tokens.push_back(std::to_string(value));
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
