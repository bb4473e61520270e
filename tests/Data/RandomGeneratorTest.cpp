/*
 * Checks the raw generator against std::mt19937, and the range operations against the static Map
 * functions, which turn one 32-bit output into a value. Feeding chosen outputs straight to a Map
 * function pins the edges of a range that random draws would rarely reach, while the tests that
 * draw show the generator staying in step with the reference. Seed must come before the draws it
 * is meant to govern, since it restarts both the sequence and the draw count.
 */
#include "Data/RandomGenerator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>

namespace {

TEST(RandomGeneratorTest, FirstOutputOfDefaultSeedAndOfUnseededGenerator) {
    RandomGenerator seeded;
    seeded.Seed(5489);
    EXPECT_EQ(seeded.NextU32(), 3499211612u);

    RandomGenerator unseeded;
    EXPECT_EQ(unseeded.NextU32(), 3499211612u);
    EXPECT_EQ(unseeded.GetDrawCount(), 1u);
}

TEST(RandomGeneratorTest, TenThousandthOutputOfDefaultSeed) {
    RandomGenerator rng;
    uint32_t last = 0;
    for (int i = 0; i < 10000; ++i) {
        last = rng.NextU32();
    }
    // The C++ standard gives this value as the 10000th output of a default-constructed mt19937, so
    // the check reaches far past the first block of 624 state words.
    EXPECT_EQ(last, 4123659995u);
}

TEST(RandomGeneratorTest, MatchesStandardMt19937ForArbitrarySeeds) {
    for (uint32_t seed : {0u, 1u, 42u, 0x7FFFFFFFu, 0xFFFFFFFFu, 19650218u}) {
        RandomGenerator rng;
        rng.Seed(seed);
        std::mt19937 oracle(seed);
        for (int i = 0; i < 1500; ++i) { // crosses two regenerations of the state
            ASSERT_EQ(rng.NextU32(), oracle()) << "seed " << seed << " output " << i;
        }
    }
}

TEST(RandomGeneratorTest, ReseedingRestartsSequenceAndDrawCount) {
    RandomGenerator rng;
    rng.Seed(7);
    const uint32_t first = rng.NextU32();
    rng.NextU32();
    rng.Seed(7);
    EXPECT_EQ(rng.GetDrawCount(), 0u);
    EXPECT_EQ(rng.NextU32(), first);
}

// Replays depend on this: the number of draws alone decides the sequence.
TEST(RandomGeneratorTest, EveryRangeOperationTakesExactlyOneOutput) {
    // Includes ranges with a single possible result, such as NextUpTo(0) and NextFloat(2, 2): they
    // must still draw, or the sequence would shift by one output from there on.
    const std::function<void(RandomGenerator&)> calls[] = {
        [](RandomGenerator& r) { r.NextU32(); },
        [](RandomGenerator& r) { r.NextUpTo(0); },
        [](RandomGenerator& r) { r.NextUpTo(9); },
        [](RandomGenerator& r) { r.NextUnit(); },
        [](RandomGenerator& r) { r.NextInt(1, 6); },
        [](RandomGenerator& r) { r.NextInt(-5, 5); },
        [](RandomGenerator& r) { r.NextDouble(-1.0, 1.0); },
        [](RandomGenerator& r) { r.NextFloat(2.0f, 2.0f); },
        [](RandomGenerator& r) { r.NextFloat(-3.0f, 8.0f); },
    };
    RandomGenerator rng;
    rng.Seed(123);
    std::mt19937 oracle(123);
    for (int round = 0; round < 200; ++round) {
        for (const auto& call : calls) {
            const uint32_t before = rng.GetDrawCount();
            call(rng);
            ASSERT_EQ(rng.GetDrawCount(), before + 1);
            // Discards one reference output per call, 1800 in all, to keep the oracle level with
            // the generator.
            oracle();
        }
    }
    // After mixed calls the generator stands exactly where the oracle does.
    EXPECT_EQ(rng.NextU32(), oracle());
}

TEST(RandomGeneratorTest, RangeOperationsUseTheDrawnOutput) {
    RandomGenerator rng;
    rng.Seed(99);
    std::mt19937 oracle(99);
    for (int i = 0; i < 100; ++i) {
        const uint32_t u = oracle();
        ASSERT_EQ(rng.NextInt(-20, 20), RandomGenerator::MapInt(u, -20, 20));
    }
}

struct IntCase {
    uint32_t u;
    int a;
    int b;
    int expected;
};

TEST(RandomGeneratorTest, NextIntMapping) {
    // The last case spans the whole int range, whose 2^32 values cannot be counted in an int; its
    // lower bound is written as a subtraction because 2147483648 is not an int literal.
    const IntCase cases[] = {
        {0u, 1, 6, 1},
        {0xFFFFFFFFu, 1, 6, 6},
        {0x80000000u, 1, 6, 4}, // 1 + 3.0000000007 truncated
        {0u, -5, 5, -5},
        {1u, -5, 5, -4}, // -4.99999999 truncated toward zero
        {0xFFFFFFFFu, -5, 5, 5},
        {0x7FFFFFFFu, -5, 5, 0}, // -5 + 5.4999999 = 0.49999
        {0x80000000u, -5, 5, 0}, // -5 + 5.5000000 = 0.50000
        {0u, 3, 3, 3},
        {0xFFFFFFFFu, 3, 3, 3},
        {0xFFFFFFFFu, -2147483647 - 1, 2147483647, 2147483647},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(RandomGenerator::MapInt(c.u, c.a, c.b), c.expected) << c.u << " " << c.a << ".." << c.b;
    }
}

// Truncation toward zero makes 0 cover the open band (-1, 1), twice as wide as any other value's.
TEST(RandomGeneratorTest, NextIntAroundZeroCoversTwoUnits) {
    // Binary search, which relies on MapInt never decreasing as u grows; if no smaller u reaches
    // the target it returns 0xFFFFFFFF.
    auto firstU = [](int target) {
        uint32_t lo = 0, hi = 0xFFFFFFFFu;
        while (lo < hi) { // first u whose mapping is >= target
            // Halving the gap avoids the sum lo + hi, which can pass 32 bits.
            const uint32_t mid = lo + (hi - lo) / 2;
            if (RandomGenerator::MapInt(mid, -5, 5) >= target) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return lo;
    };
    // The difference counts the outputs that map to 0. The interval is 11 units wide, so 0 takes
    // about 2/11 of the outputs and 1 about 1/11.
    const double widthZero = static_cast<double>(firstU(1)) - firstU(0);
    const double widthOne = static_cast<double>(firstU(2)) - firstU(1);
    EXPECT_NEAR(widthZero / widthOne, 2.0, 1e-6);
    EXPECT_EQ(firstU(-4), 1u); // -5 only for u = 0
}

TEST(RandomGeneratorTest, NextUpToStaysInRange) {
    EXPECT_EQ(RandomGenerator::MapUpTo(0xFFFFFFFFu, 0), 0);
    EXPECT_EQ(RandomGenerator::MapUpTo(0u, 0), 0);
    EXPECT_EQ(RandomGenerator::MapUpTo(0xFFFFFFFFu, 9), 9);
    EXPECT_EQ(RandomGenerator::MapUpTo(0u, 9), 0);
    RandomGenerator rng;
    for (int i = 0; i < 20000; ++i) {
        const int v = rng.NextUpTo(9);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 9);
    }
}

TEST(RandomGeneratorTest, RealOperations) {
    EXPECT_EQ(RandomGenerator::MapFloat(0xFFFFFFFFu, 2.0f, 2.0f), 2.0f);
    EXPECT_EQ(RandomGenerator::MapFloat(0u, -1.0f, 1.0f), -1.0f);
    // The unit value stays below 1 at the largest output, while MapDouble reaches its upper bound
    // exactly, so the two differ in whether the top end is included.
    EXPECT_LT(RandomGenerator::MapUnit(0xFFFFFFFFu), 1.0);
    EXPECT_EQ(RandomGenerator::MapUnit(0x80000000u), 0.5);
    EXPECT_EQ(RandomGenerator::MapDouble(0xFFFFFFFFu, -3.0, 5.0), 5.0);
    EXPECT_EQ(RandomGenerator::MapDouble(0u, -3.0, 5.0), -3.0);
    RandomGenerator rng;
    EXPECT_EQ(rng.NextFloat(2.0f, 2.0f), 2.0f);
}

} // namespace
