/*
 * Runs a table of line heights and screen scales through the function that enlarges text too small
 * to read, and checks that the result never falls below the smallest face's height.
 */
#include "Graphics/ReadableText.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadableText, EnlargesOnlyWhatWouldBeSmallerThanTheSmallestFace) {
    struct Case {
        const char* what;
        float lineHeight;
        float screenScale;
        // A line of 13 at half scale covers 6.5 pixels and needs a factor of about 1.077; the next
        // eighth is 1.125, which gives 7.3.
        float expected;
    };
    // The smallest face is 7 texels high.
    const Case cases[] = {
        {"the smallest face at 640 x 480", 7.0f, 1.0f, 1.0f},
        {"a large face at 320 x 240", 15.0f, 0.5f, 1.0f},
        {"a face exactly the size at 320 x 240", 14.0f, 0.5f, 1.0f},
        {"the smallest face at 320 x 240: one texel a pixel", 7.0f, 0.5f, 2.0f},
        {"a face a little larger than the smallest, halved: also one texel a pixel", 8.0f, 0.5f, 2.0f},
        {"a face short by a pixel grows in eighths", 13.0f, 0.5f, 1.125f},
        {"the smallest face at 400 x 300: one texel a pixel", 7.0f, 0.625f, 1.6f},
        {"at a quarter size: one texel a pixel", 7.0f, 0.25f, 4.0f},
        {"no face", 0.0f, 0.5f, 1.0f},
        {"no screen", 7.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const float scale = ReadableScaleFor(c.lineHeight, 7.0f, c.screenScale);
        EXPECT_FLOAT_EQ(c.expected, scale) << c.what;
        // Without a face or a screen the factor is 1 and the minimum height cannot be reached.
        if (c.lineHeight > 0.0f && c.screenScale > 0.0f) {
            EXPECT_GE(c.lineHeight * scale * c.screenScale, 7.0f - 1e-4f) << c.what;
        }
    }
}

} // namespace
