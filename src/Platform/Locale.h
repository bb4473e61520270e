#pragma once

#include <functional>

namespace plat {

using EnvLookup = std::function<const char*(const char*)>;

// True when the user's message language is Japanese: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG starts with "ja".
bool PrefersJapanese(const EnvLookup& lookup);
bool PrefersJapanese();

} // namespace plat
