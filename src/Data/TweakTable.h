#pragma once

#include "Platform/GfxMath.h"

#include <map>
#include <string>

// A colour of the tuning files: red, green, blue, alpha in 0..1.
struct TweakColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

inline bool operator==(const TweakColor& x, const TweakColor& y) {
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

// One named section of tuning values. A missing value reads as zero (strings as the default
// text), so the game runs with empty tables.
class TweakTable {
public:
    int GetInt(const std::string& key) const;
    float GetFloat(const std::string& key) const;
    plat::Vec2 GetVec2(const std::string& key) const;
    plat::Vec3 GetVec3(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    // The integer under key + the suffix of the current game difficulty (0..3); for any other
    // difficulty, the integer under the key itself.
    int GetIntForDifficulty(const std::string& key) const;
    int GetIntForDifficulty(const std::string& key, int difficulty) const;

    void Clear();

    std::map<std::string, int> ints;
    std::map<std::string, float> floats;
    std::map<std::string, plat::Vec2> vec2s;
    std::map<std::string, plat::Vec3> vec3s;
    std::map<std::string, plat::Vec4> vec4s;
    std::map<std::string, std::string> strings;
    std::map<std::string, TweakColor> colors;
    std::map<std::string, TweakColor> intColors;
};
