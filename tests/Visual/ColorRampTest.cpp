/*
 * Checks the stepping of a colour fade in whole numbers and the packing of its channels into
 * opaque ARGB.
 */
#include "Visual/ColorRamp.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorRamp, AFadeMovesInTruncatedIntegerStepsAndThenHolds) {
    ColorRamp ramp;
    ramp.Set(0, 100, 255);
    ASSERT_TRUE(ramp.Start(2, 255, 0, 0));
    // Halfway, red and blue are both at 127.5 and truncate to 127, rising or falling. The third
    // row is a step past the end and repeats the target.
    const int expected[][3] = {{127, 50, 127}, {255, 0, 0}, {255, 0, 0}};
    for (const auto& e : expected) {
        ramp.Step();
        EXPECT_EQ(ramp.current[0], e[0]);
        EXPECT_EQ(ramp.current[1], e[1]);
        EXPECT_EQ(ramp.current[2], e[2]);
    }
}

TEST(ColorRamp, NoFramesTakeTheColourAtOnce) {
    for (int frames : {0, -3}) {
        ColorRamp ramp;
        ramp.Set(10, 20, 30);
        ramp.Start(frames, 1, 2, 3);
        EXPECT_EQ(ramp.current[0], 1);
        EXPECT_EQ(ramp.current[2], 3);
        ramp.Step();
        EXPECT_EQ(ramp.current[1], 2) << frames;
    }
}

TEST(ColorRamp, PackedChannelsAreLimitedTo255AndANegativeOneGives255) {
    struct Case {
        int r, g, b;
        std::uint32_t argb;
    };
    // 18, 52 and 86 are 0x12, 0x34 and 0x56, placed below an alpha of 0xFF.
    const Case cases[] = {
        {0, 0, 0, 0xFF000000u},
        {18, 52, 86, 0xFF123456u},
        {256, 1000, 255, 0xFFFFFFFFu},
        {-1, 0, -200, 0xFFFF00FFu},
    };
    for (const Case& c : cases) {
        ColorRamp ramp;
        ramp.Set(c.r, c.g, c.b);
        EXPECT_EQ(ramp.ToArgb(), c.argb) << c.r << " " << c.g << " " << c.b;
    }
}

} // namespace
