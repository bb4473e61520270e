#pragma once
// The program's version numbers, read from the four digits of the version text.
#include "Data/TextIds.h"
#include "Data/TextTable.h"

namespace program_version {

inline int DigitValue(char c) {
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

inline int Major() {
    const char* v = Txt(txt::ProgramVersion);
    return DigitValue(v[0]) * 10 + DigitValue(v[1]);
}

inline int Minor() {
    const char* v = Txt(txt::ProgramVersion);
    return DigitValue(v[2]) * 10 + DigitValue(v[3]);
}

} // namespace program_version
