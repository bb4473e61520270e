/*
 * Checks a background gradient of two bands that meet at a movable split: the upper runs from the
 * top colour to the middle one, the lower from the middle colour to the bottom one. Commands set
 * the split and the colours, at once or over a number of frames, and Update moves the fades on.
 * GetColorAt gives the mix at a height, Draw sends both bands out as triangles, and CoversTarget
 * says whether they hide everything beneath.
 */
#include "Visual/VisualScreenGradient.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/BatchTestDevice.h"
#include "Visual/LayerDrawing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the visual's name in front as the first word, so callers begin with the keyword.
bool Send(VisualScreenGradient& g, std::vector<std::string> args) {
    VisualCommand c{"g"};
    c.insert(c.end(), args.begin(), args.end());
    return g.Command(c);
}

// Expected values are on the 0 to 255 scale, fractions included, while Color runs from 0 to 1.
// Alpha must be exactly 1.
void ExpectColour(const Color& c, float r, float g, float b) {
    EXPECT_NEAR(c.r, r / 255.0f, 1e-5f);
    EXPECT_NEAR(c.g, g / 255.0f, 1e-5f);
    EXPECT_NEAR(c.b, b / 255.0f, 1e-5f);
    EXPECT_EQ(c.a, 1.0f);
}

// With the split at 0 the upper band has no height, so the lower one fills the picture. At 120 of
// 480 a quarter of the way is done: red is 64 + 128 / 4 = 96 and blue 192 + 63 / 4 = 207.75.
TEST(VisualScreenGradient, StartsAsAStageVisualRunningFromTheTopToTheBottomColour) {
    VisualScreenGradient g;
    EXPECT_EQ(g.groupMask, kVisualGroupStage);
    EXPECT_EQ(g.split, 0);
    EXPECT_EQ(g.bottomEdge, 480);
    Color c;
    g.GetColorAt(&c, 0.0f);
    ExpectColour(c, 64, 128, 192);
    g.GetColorAt(&c, 480.0f);
    ExpectColour(c, 192, 224, 255);
    g.GetColorAt(&c, 120.0f);
    ExpectColour(c, 96, 152, 207.75f);
}

// A colour command gives the index, the frames and then red, green and blue; 0 frames applies it
// at once. With the split at 400, y 100 is a quarter down the upper band, so red is 200 / 4 = 50.
// At y 440, half way down the lower band, green is (100 + 255) / 2 = 177.5.
TEST(VisualScreenGradient, TheColourAtAHeightMixesTheTwoColoursOfItsBand) {
    VisualScreenGradient g;
    ASSERT_TRUE(Send(g, {Txt(txt::GradientKeyColor), "0", "0", "0", "0", "0"}));
    ASSERT_TRUE(Send(g, {Txt(txt::GradientKeyColor), "1", "0", "200", "100", "50"}));
    ASSERT_TRUE(Send(g, {Txt(txt::GradientKeyColor), "2", "0", "0", "255", "250"}));
    ASSERT_TRUE(Send(g, {Txt(txt::GradientKeySplit), "0", "400"}));
    struct Case {
        float y, r, gr, b;
    };
    const Case cases[] = {
        {0.0f, 0, 0, 0},         {100.0f, 50, 25, 12.5f}, {399.0f, 199.5f, 99.75f, 49.875f},
        {400.0f, 200, 100, 50},  {440.0f, 100, 177.5f, 150}, {480.0f, 0, 255, 250},
    };
    for (const Case& k : cases) {
        Color c;
        g.GetColorAt(&c, k.y);
        SCOPED_TRACE(k.y);
        ExpectColour(c, k.r, k.gr, k.b);
    }
    // Now the lower band has no height, and the row of the split gives the middle colour, not the
    // bottom one.
    ASSERT_TRUE(Send(g, {Txt(txt::GradientKeySplit), "0", "480"}));
    Color c;
    g.GetColorAt(&c, 480.0f);
    ExpectColour(c, 200, 100, 50);
}

// From 0 to 100 in 4 frames the split moves by 25, and blue goes from 255 to 0 in 3 frames by 85.
// Updates after the end leave the reached values alone.
TEST(VisualScreenGradient, SplitAndColoursFadeOverTheirFramesInIntegerSteps) {
    VisualScreenGradient g;
    ASSERT_TRUE(Send(g, {Txt(txt::GradientKeySplit), "4", "100"}));
    ASSERT_TRUE(Send(g, {Txt(txt::GradientKeyColor), "2", "3", "0", "0", "0"}));
    const int splits[] = {25, 50, 75, 100, 100};
    const int blues[] = {170, 85, 0, 0, 0};
    for (int i = 0; i < 5; ++i) {
        g.Update();
        EXPECT_EQ(g.split, splits[i]) << i;
        EXPECT_EQ(g.bottom.current[2], blues[i]) << i;
    }
    ASSERT_TRUE(Send(g, {Txt(txt::GradientKeySplit), "2", "0"}));
    g.Update();
    EXPECT_EQ(g.split, 50) << "a new fade starts from the split's current value";
    // A negative frame count acts like 0: the new value is there before the next Update.
    ASSERT_TRUE(Send(g, {Txt(txt::GradientKeySplit), "-1", "300"}));
    EXPECT_EQ(g.split, 300);
}

// Missing numbers make a command fail. A complete one with an index beyond the three colours still
// returns true, but the colours keep their values.
TEST(VisualScreenGradient, ShortCommandsAreRefusedAndAnUnknownColourChangesNothing) {
    VisualScreenGradient g;
    EXPECT_FALSE(g.Command({"g"}));
    EXPECT_FALSE(Send(g, {"other"}));
    EXPECT_FALSE(Send(g, {Txt(txt::GradientKeyColor), "0", "0", "1", "2"}));
    EXPECT_FALSE(Send(g, {Txt(txt::GradientKeySplit), "0"}));
    EXPECT_TRUE(Send(g, {Txt(txt::GradientKeyColor), "3", "0", "1", "2", "3"}));
    EXPECT_EQ(g.top.current[0], 64);
    EXPECT_EQ(g.middle.current[0], 64);
    EXPECT_EQ(g.bottom.current[0], 192);
    EXPECT_TRUE(Send(g, {Txt(txt::VisualKeywordActivate)}));
    EXPECT_TRUE(g.active);
}

TEST(VisualScreenGradient, DrawsTwoBandsOfTwoTrianglesAtOnce) {
    ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    std::vector<LayerFlush> log;
    gLayerFlushLog = &log;
    VisualScreenGradient g;
    ASSERT_TRUE(Send(g, {Txt(txt::GradientKeySplit), "0", "200"}));
    EXPECT_TRUE(g.Draw());
    // Cleared before the assertions below, because a failing one returns and log is a local.
    gLayerFlushLog = nullptr;
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].layer, 1);
    // Each band takes two triangles, the upper band first: 0 and 1 belong to the rows from 0 to
    // 200, 2 and 3 to those from 200 to 480.
    ASSERT_EQ(log[0].triangles.size(), 4u);
    EXPECT_EQ(log[0].triangles[0].v[0].y, 0.0f);
    EXPECT_EQ(log[0].triangles[2].v[2].y, 480.0f);
    EXPECT_EQ(log[0].triangles[2].v[0].y, 200.0f);
    gGraphicsDevice.Shutdown();
}

class VisualScreenGradientPicture : public BatchTestDevice {};

// The same gradient is drawn over two grounds that differ in colour and in alpha. If both pictures
// come out equal, nothing of the ground shows through.
TEST_F(VisualScreenGradientPicture, WhatItSaysItCoversLeavesNothingOfThePictureUnderIt) {
    struct Size {
        int width;
        int height;
    };
    for (const Size size : {Size{640, 480}, Size{1024, 768}}) {
        ASSERT_TRUE(Open(size.width, size.height));
        // The splits 0 and 480 lie on the edges and leave one band without height, which still
        // counts as full cover.
        for (const char* split : {"0", "200", "480"}) {
            VisualScreenGradient g;
            ASSERT_TRUE(Send(g, {Txt(txt::GradientKeySplit), "0", split}));
            ASSERT_TRUE(Send(g, {Txt(txt::GradientKeyColor), "1", "0", "200", "10", "90"}));
            EXPECT_TRUE(g.CoversTarget()) << split;
            std::vector<std::uint32_t> over[2];
            int i = 0;
            for (std::uint32_t under : {0xFFFF0000u, 0x000000FFu}) {
                ClearTo(under);
                ASSERT_TRUE(g.Draw());
                // The result is not used; the call reads the picture back into pixels, which is
                // copied next.
                Pixel(0, 0);
                over[i++] = pixels;
            }
            // Compared as a single bool, so a failure prints one short line and not two whole
            // pictures.
            EXPECT_TRUE(over[0] == over[1]) << size.width << " split " << split;
        }
    }
    // A split beyond an edge turns a band over: it no longer claims the whole picture.
    for (const char* split : {"-40", "520"}) {
        VisualScreenGradient g;
        ASSERT_TRUE(Send(g, {Txt(txt::GradientKeySplit), "0", split}));
        EXPECT_FALSE(g.CoversTarget()) << split;
    }
}

} // namespace
