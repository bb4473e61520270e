/*
 * Pins down how Color converts to and from a packed 32-bit word with alpha in the top byte, how
 * its operators compute, and how FromHsv treats hue. Clamping and rounding are expected from
 * ToArgb, while sums, differences and products may leave the 0 to 1 range until they are packed.
 */
#include "Graphics/Color.h"

#include <gtest/gtest.h>

namespace {

struct PackCase {
    Color c;
    uint32_t argb;
};

TEST(ColorTest, PacksClampedAndRounded) {
    // A half lies exactly between two steps and rounds up: 0.5 * 255 = 127.5 becomes 128, which is
    // 0x80.
    const PackCase cases[] = {
        {Color(1.5f, -0.2f, 0.5f, 1.0f), 0xFFFF0080u},
        {Color(0.0f, 0.0f, 0.0f, 0.0f), 0x00000000u},
        {Color(1.0f, 1.0f, 1.0f, 1.0f), 0xFFFFFFFFu},
        // Above half a step rounds up, below it down.
        {Color(0.6f / 255.0f, 0.4f / 255.0f, 0.0f, 0.5f), 0x80010000u},
    };
    for (const PackCase& pc : cases)
        EXPECT_EQ(pc.argb, pc.c.ToArgb()) << pc.c.r << " " << pc.c.g << " " << pc.c.b << " " << pc.c.a;
}

TEST(ColorTest, SetArgbDividesEachByte) {
    Color c;
    c.SetArgb(0x80FF0000u);
    EXPECT_FLOAT_EQ(1.0f, c.r);
    EXPECT_FLOAT_EQ(0.0f, c.g);
    EXPECT_FLOAT_EQ(0.0f, c.b);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, c.a);
    // Every packed word survives the round trip.
    for (uint32_t w : {0x00000000u, 0x12345678u, 0xFFFFFFFFu, 0x80FF0000u, 0x01FE7F80u}) {
        c.SetArgb(w);
        EXPECT_EQ(w, c.ToArgb());
    }
}

TEST(ColorTest, ArithmeticDoesNotClamp) {
    Color a(0.8f, 0.5f, 0.2f, 1.0f);
    Color sum = a + a;
    EXPECT_FLOAT_EQ(1.6f, sum.r);
    EXPECT_FLOAT_EQ(2.0f, sum.a);
    Color diff = Color(0.1f, 0, 0, 0) - a;
    EXPECT_FLOAT_EQ(-0.7f, diff.r);
    Color scaled = 2.0f * a;
    EXPECT_FLOAT_EQ(2.0f, scaled.a);
    a *= 0.5f;
    EXPECT_FLOAT_EQ(0.4f, a.r);
    EXPECT_FLOAT_EQ(0.5f, a.a);
    a += Color(1, 1, 1, 1);
    EXPECT_FLOAT_EQ(1.5f, a.a);
}

struct HsvCase {
    float h, s, v;
    float r, g, b;
};

TEST(ColorTest, HsvSectorsAndWholeTurns) {
    // Hue counts whole turns, so 1.25 and 0.25 give the same colour and -0.25 equals 0.75. The
    // last case is the edge of the wrap: one turn added to -1e-9 rounds to exactly 1.0 in float,
    // which must still come out red.
    const HsvCase cases[] = {
        {0.0f, 1, 1, 1, 0, 0},        {1.25f, 1, 1, 0.5f, 1, 0},  {0.25f, 1, 1, 0.5f, 1, 0},
        {1.0f / 3.0f, 1, 1, 0, 1, 0}, {0.5f, 1, 1, 0, 1, 1},      {2.0f / 3.0f, 1, 1, 0, 0, 1},
        {0.75f, 1, 1, 0.5f, 0, 1},    {-0.25f, 1, 1, 0.5f, 0, 1}, {0.3f, 0, 0.4f, 0.4f, 0.4f, 0.4f},
        {-1e-9f, 1, 1, 1, 0, 0},
    };
    for (const HsvCase& c : cases) {
        Color got = Color::FromHsv(c.h, c.s, c.v, 0.25f);
        EXPECT_NEAR(c.r, got.r, 1e-5f) << c.h;
        EXPECT_NEAR(c.g, got.g, 1e-5f) << c.h;
        EXPECT_NEAR(c.b, got.b, 1e-5f) << c.h;
        EXPECT_FLOAT_EQ(0.25f, got.a);
    }
}

TEST(ColorTest, WhiteConstant) {
    EXPECT_EQ(0xFFFFFFFFu, kColorWhite.ToArgb());
}

} // namespace
