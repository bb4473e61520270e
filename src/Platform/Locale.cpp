/*
 * Decides whether messages should be Japanese from the locale variables, read through a lookup
 * that callers can replace.
 */
#include "Platform/Locale.h"

#include <cstdlib>
#include <cstring>

namespace plat {

bool PrefersJapanese(const EnvLookup& lookup) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(name);
        // LC_ALL=en_US with LANG=ja_JP gives false: the first non-empty variable decides alone.
        if (value != nullptr && value[0] != '\0') {
            return std::strncmp(value, "ja", 2) == 0;
        }
    }
    return false;
}

bool PrefersJapanese() {
    return PrefersJapanese([](const char* name) -> const char* { return std::getenv(name); });
}

} // namespace plat
