#pragma once

#include <cstdint>

// MT19937 with range helpers. Every draw, whatever its kind, consumes exactly one 32-bit output so
// that a replay reproduces the sequence from the number of draws alone.
class RandomGenerator {
public:
    static constexpr int kStateSize = 624;

    RandomGenerator();

    void Seed(uint32_t seed);
    void SeedState(uint32_t seed);

    uint32_t NextU32();
    int NextUpTo(int n);
    double NextUnit();
    int NextInt(int a, int b);
    double NextDouble(double a, double b);
    float NextFloat(float a, float b);

    uint32_t GetDrawCount() const { return drawCount_; }

    // The range mappings of one output u, separated so they can be checked for every u.
    static int MapUpTo(uint32_t u, int n);
    static double MapUnit(uint32_t u);
    static int MapInt(uint32_t u, int a, int b);
    static double MapDouble(uint32_t u, double a, double b);
    static float MapFloat(uint32_t u, float a, float b);

private:
    void Twist();

    uint32_t state_[kStateSize];
    int index_;
    uint32_t drawCount_;
};

// The program's two generators, owned by the main game object: game logic draws only from
// gGameRandom, looks only from gEffectRandom.
extern RandomGenerator& gGameRandom;
extern RandomGenerator& gEffectRandom;
