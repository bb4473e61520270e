/*
 * Looks up tuning values in maps kept per type. Lookups never insert, so asking for a missing key
 * leaves the table unchanged. The difficulty getters only build the key and then go through
 * GetInt.
 */
#include "Data/TweakTable.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"

namespace {

template <typename Map> typename Map::mapped_type Find(const Map& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

} // namespace

int TweakTable::GetInt(const std::string& key) const {
    return Find(ints, key);
}

float TweakTable::GetFloat(const std::string& key) const {
    return Find(floats, key);
}

plat::Vec2 TweakTable::GetVec2(const std::string& key) const {
    return Find(vec2s, key);
}

plat::Vec3 TweakTable::GetVec3(const std::string& key) const {
    return Find(vec3s, key);
}

std::string TweakTable::GetString(const std::string& key) const {
    const auto it = strings.find(key);
    // The default comes from the text table, so TextTable::Unscramble must have run before a
    // missing string is read.
    return it == strings.end() ? std::string(Txt(txt::TweakDefaultText)) : it->second;
}

int TweakTable::GetIntForDifficulty(const std::string& key) const {
    return GetIntForDifficulty(key, TweakTables::CurrentDifficulty());
}

int TweakTable::GetIntForDifficulty(const std::string& key, int difficulty) const {
    const char* suffix = TweakTables::DifficultySuffix(difficulty);
    // A missing suffixed entry reads as 0; there is no second try with the plain key.
    return suffix ? GetInt(key + suffix) : GetInt(key);
}

void TweakTable::Clear() {
    ints.clear();
    floats.clear();
    vec2s.clear();
    vec3s.clear();
    vec4s.clear();
    strings.clear();
    colors.clear();
    intColors.clear();
}
