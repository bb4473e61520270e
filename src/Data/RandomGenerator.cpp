#include "Data/RandomGenerator.h"

namespace {

constexpr int kMiddle = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr int kUnseeded = RandomGenerator::kStateSize + 1;
constexpr uint32_t kDefaultSeed = 5489u;

// 2^-32 as a float (exact) and the double nearest to 1 / (2^32 - 1).
constexpr float kInv2Pow32f = 1.0f / 4294967296.0f;
constexpr double kInv2Pow32 = 1.0 / 4294967296.0;
constexpr double kInv2Pow32Minus1 = 1.0 / 4294967295.0;

} // namespace

RandomGenerator::RandomGenerator() : state_{}, index_(kUnseeded), drawCount_(0) {}

void RandomGenerator::Seed(uint32_t seed) {
    SeedState(seed);
}

void RandomGenerator::SeedState(uint32_t seed) {
    state_[0] = seed;
    for (int i = 1; i < kStateSize; ++i) {
        const uint32_t prev = state_[i - 1];
        state_[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    index_ = kStateSize;
    drawCount_ = 0;
}

void RandomGenerator::Twist() {
    for (int i = 0; i < kStateSize; ++i) {
        const uint32_t y = (state_[i] & kUpperMask) | (state_[(i + 1) % kStateSize] & kLowerMask);
        uint32_t next = state_[(i + kMiddle) % kStateSize] ^ (y >> 1);
        if (y & 1u) {
            next ^= kMatrixA;
        }
        state_[i] = next;
    }
    index_ = 0;
}

uint32_t RandomGenerator::NextU32() {
    if (index_ >= kStateSize) {
        if (index_ == kUnseeded) {
            SeedState(kDefaultSeed);
        }
        Twist();
    }
    uint32_t y = state_[index_++];
    ++drawCount_;
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int RandomGenerator::MapUpTo(uint32_t u, int n) {
    const double count = static_cast<double>(n) + 1.0;
    return static_cast<int>(static_cast<double>(u) * count * kInv2Pow32);
}

double RandomGenerator::MapUnit(uint32_t u) {
    return static_cast<double>(u) * static_cast<double>(kInv2Pow32f);
}

// The lower bound is added before truncating toward zero, not after: with a negative lower bound
// the values between -1 and 0 become 0, which thus comes twice as often as its neighbours (and the
// lower bound itself only for u = 0). Recorded games hold draws made so and play back only with
// this mapping.
int RandomGenerator::MapInt(uint32_t u, int a, int b) {
    const double count = static_cast<double>(b) - static_cast<double>(a) + 1.0;
    const double value = static_cast<double>(a) + static_cast<double>(u) * count * kInv2Pow32Minus1;
    // Compared before the conversion: truncation is monotonic, and u = 2^32 - 1 lands on b + 1.
    if (value > static_cast<double>(b)) {
        return b;
    }
    return static_cast<int>(value);
}

double RandomGenerator::MapDouble(uint32_t u, double a, double b) {
    return a + static_cast<double>(u) * (b - a) * kInv2Pow32Minus1;
}

float RandomGenerator::MapFloat(uint32_t u, float a, float b) {
    const double span = static_cast<double>(b) - static_cast<double>(a);
    return static_cast<float>(static_cast<double>(a) +
                              static_cast<double>(u) * span * static_cast<double>(kInv2Pow32f));
}

int RandomGenerator::NextUpTo(int n) {
    return MapUpTo(NextU32(), n);
}
double RandomGenerator::NextUnit() {
    return MapUnit(NextU32());
}
int RandomGenerator::NextInt(int a, int b) {
    return MapInt(NextU32(), a, b);
}
double RandomGenerator::NextDouble(double a, double b) {
    return MapDouble(NextU32(), a, b);
}
float RandomGenerator::NextFloat(float a, float b) {
    return MapFloat(NextU32(), a, b);
}
