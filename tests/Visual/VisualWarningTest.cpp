/*
 * Checks the warning banner from its phases to its pixels. The show and hide commands start its
 * phases and Update moves through them by frame count; the line, the band and the stripes are
 * worked out from the phase and its frame, so some tests set these two by hand to look at one
 * moment. The typed text depends only on its lines and a time and is tested without a banner. The
 * drawing tests put the banner over a plain picture, compare the two ways of blending and check
 * the device states left behind.
 */
#include "Visual/VisualWarning.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/FakeGameView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

void Step(VisualWarning& w, int updates) {
    for (int i = 0; i < updates; ++i)
        w.Update();
}

// A failed assertion here ends only this helper; the calling test runs on.
void Show(VisualWarning& w) {
    ASSERT_TRUE(w.Command({"warning", Txt(txt::VisualKeywordShow)}));
}

TEST(VisualWarning, PhasesRunTheirLengthsAndHideClosesFromAnyPhase) {
    VisualWarning w;
    EXPECT_EQ(w.groupMask, kVisualGroupInGame);
    EXPECT_FALSE(w.active);
    Show(w);
    EXPECT_TRUE(w.active);
    struct Stage {
        int updates;
        std::int32_t phase;
    };
    // The steps add up: 29 + 1 = 30 frames for the line, 99 + 1 = 100 for the band and 40 for the
    // stripes. The shown phase has no length of its own, so 5000 more frames change nothing.
    const Stage run[] = {{29, VisualWarning::kLineOpening}, {1, VisualWarning::kBandOpening},
                         {99, VisualWarning::kBandOpening}, {1, VisualWarning::kStripesIn},
                         {40, VisualWarning::kShown},       {5000, VisualWarning::kShown}};
    for (const Stage& s : run) {
        Step(w, s.updates);
        ASSERT_EQ(w.phase, s.phase) << s.updates;
    }
    ASSERT_TRUE(w.Command({"warning", Txt(txt::VisualKeywordHide)}));
    EXPECT_EQ(w.phase, VisualWarning::kBandClosing);
    EXPECT_EQ(w.phaseFrame, 0);
    // Closing runs backwards through band and line, 60 and then 30 frames.
    Step(w, 60);
    EXPECT_EQ(w.phase, VisualWarning::kLineClosing);
    Step(w, 30);
    EXPECT_EQ(w.phase, VisualWarning::kIdle);
    EXPECT_TRUE(w.active) << "idle but still shown";

    Show(w);
    // 30 frames of line and 15 of band: hiding in the middle of the opening goes straight to the
    // closing band, without finishing the opening first.
    Step(w, 45);
    ASSERT_EQ(w.phase, VisualWarning::kBandOpening);
    ASSERT_TRUE(w.Command({"warning", Txt(txt::VisualKeywordHide)}));
    EXPECT_EQ(w.phase, VisualWarning::kBandClosing);
    EXPECT_FALSE(w.Command({"warning", "flash"}));
}

TEST(VisualWarning, TheLineSpansTheScreenAndTheBandGrowsTo140Pixels) {
    VisualWarning w;
    Show(w);
    Step(w, 29);
    EXPECT_LT(w.LineHalfWidth(), 320.0f);
    // Set by hand because the update that reaches frame 30 already switches to the next phase, so
    // the full width is not seen by stepping alone.
    w.phaseFrame = 30;
    EXPECT_FLOAT_EQ(w.LineHalfWidth(), 320.0f);
    Step(w, 1);
    Step(w, 100);
    ASSERT_EQ(w.phase, VisualWarning::kStripesIn);
    // Put back to the last frame of the band's growth, which stepping has already left behind.
    w.phase = VisualWarning::kBandOpening;
    w.phaseFrame = 100;
    EXPECT_FLOAT_EQ(w.CurrentLook().h * 2.0f, 140.0f);
    EXPECT_FLOAT_EQ(w.CurrentLook().b, 0.0f);

    // The pulse swells from nothing to full over the stripes' phase, reddening the picture.
    w.phase = VisualWarning::kStripesIn;
    w.phaseFrame = 0;
    EXPECT_NEAR(w.CurrentLook().p, 0.0f, 1e-6f);
    EXPECT_EQ(w.CurrentLook().tint.g, 1.0f);
    w.phaseFrame = 40;
    EXPECT_FLOAT_EQ(w.CurrentLook().p, 1.0f);
    EXPECT_FLOAT_EQ(w.CurrentLook().tint.g, 64.0f / 255.0f);
}

TEST(VisualWarning, StripesSlowDownAsTheyPulseIn) {
    VisualWarning w;
    Show(w);
    // 30 + 100 updates end exactly on the first frame of the stripes' phase.
    Step(w, 130);
    ASSERT_EQ(w.phase, VisualWarning::kStripesIn);
    float speeds[40];
    for (float& speed : speeds) {
        const float before = w.stripeScroll;
        w.Update();
        float moved = w.stripeScroll - before;
        // The scroll stays above -75 and at most 0, jumping back by 75 when it would pass 0. From
        // -10 a step of 20.7 lands on -64.3; the difference of -54.3 plus 75 is the true 20.7.
        if (moved < 0.0f)
            moved += 75.0f;
        speed = moved;
        EXPECT_LE(w.stripeScroll, 0.0f);
        EXPECT_GT(w.stripeScroll, -75.0f);
    }
    EXPECT_NEAR(speeds[0], 20.7f, 0.01f);
    EXPECT_NEAR(speeds[39], 1.2f, 0.01f);
    EXPECT_EQ(w.phase, VisualWarning::kShown);
    for (int i = 1; i < 40; ++i)
        EXPECT_LT(speeds[i], speeds[i - 1]);
}

TEST(VisualWarning, TheBodyIsTypedThroughTheLinesInOrder) {
    const std::string lines[VisualWarning::kBodyLines] = {"AB", "", "CDE", "F", "GH"};
    struct Case {
        std::int32_t t;
        const char* shown[VisualWarning::kBodyLines];
    };
    // 10 characters every 9 frames from frame 55; the empty line costs nothing.
    const Case cases[] = {
        {55, {"", "", "", "", ""}},         {56, {"A", "", "", "", ""}},
        {58, {"AB", "", "C", "", ""}},      {62, {"AB", "", "CDE", "F", "G"}},
        {100, {"AB", "", "CDE", "F", "GH"}},
    };
    // The budget is (t - 55) x 10 / 9 rounded down. At 58 that is 3 characters, AB and C; at 62 it
    // is 7, which fills the first four texts and leaves one character for the last.
    for (const Case& c : cases)
        for (int i = 0; i < VisualWarning::kBodyLines; ++i)
            EXPECT_EQ(VisualWarning::TypedLine(lines, i, c.t), c.shown[i]) << c.t << " line " << i;
}

class VisualWarningDraw : public BatchTestDevice {
protected:
    void SetUp() override {
        BatchTestDevice::SetUp();
        // A skip in the base class returns only from its own SetUp, so it has to be asked for
        // again here.
        if (IsSkipped())
            return;
        files->AddTexture(Txt(txt::VisualWarningPicture), TestDds(512, 512, 1, false, 0xFF808080u));
    }

    // The warning in its shown phase over a picture of one colour.
    std::uint32_t BandPixel(bool invert) {
        VisualWarning w;
        // The default is checked before it is overridden; setting it by hand lets one device show
        // both ways of drawing.
        EXPECT_TRUE(w.invertBlend) << "OpenGL blends with the inverse destination colour";
        w.invertBlend = invert;
        Show(w);
        // 30 + 100 + 40 updates, the first frame on which the banner is fully shown.
        Step(w, 170);
        EXPECT_EQ(w.phase, VisualWarning::kShown);
        ClearTo(0xFF204060u);
        w.Draw();
        return Pixel(20, 200);
    }

    FakeGameView game;
    // Declared after the game it points to, and so destroyed before it.
    ScopedGameView installed{&game};
};

TEST_F(VisualWarningDraw, TheBandInvertsThePictureWhereTheDeviceCanElseItIsRed) {
    // Inverted: (0xFF, 0x20, 0x20) x (1 - picture).
    const std::uint32_t inverted = BandPixel(true);
    // Red is 255 x (1 - 32/255) = 223, or 0xDF; green is 32 x (1 - 64/255), about 24, or 0x18.
    // Blue follows in the same way, and 2 steps are allowed for rounding.
    EXPECT_TRUE(RgbNear(inverted, 0xFFDF1813u, 2)) << std::hex << inverted;
    // Red at 60 % over the picture.
    const std::uint32_t red = BandPixel(false);
    // Red is 0.6 x 255 + 0.4 x 32, about 166 or 0xA6; green and blue come out likewise from the
    // picture's 0x40 and 0x60.
    EXPECT_TRUE(RgbNear(red, 0xFFA61926u, 2)) << std::hex << red;
    // Outside the band the picture is untouched.
    EXPECT_EQ(Pixel(20, 100), 0xFF204060u);
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::SrcBlend), plat::kGlBlendSrcAlpha);
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::DestBlend), plat::kGlBlendInvSrcAlpha);
    EXPECT_EQ(device->GetSamplerState(0, plat::GlSamplerState::MipLodBias), 0u);
}

TEST_F(VisualWarningDraw, EveryPhaseLeavesTheDepthTestOn) {
    VisualWarning w;
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    for (std::int32_t phase = VisualWarning::kIdle; phase <= VisualWarning::kLineClosing; ++phase) {
        w.phase = phase;
        w.phaseFrame = 10;
        // Switched off before each draw, so that a phase which draws little or nothing must still
        // turn it on.
        device->SetRenderState(plat::GlRenderState::ZEnable, 0);
        w.Draw();
        EXPECT_EQ(device->GetRenderState(plat::GlRenderState::ZEnable), 1u) << phase;
    }
}

TEST(VisualWarning, AJapaneseLineIsTypedByWholeCharacters) {
    // The budget counts characters, not bytes: a Japanese character is three.
    const std::string lines[VisualWarning::kBodyLines] = {"ABC", "\xe7\x9b\xae\xe6\xa8\x99", "D", "", ""};
    struct Case {
        int index;
        std::int32_t t;
        std::string shown;
    };
    // At 59 the budget is 4 characters: three go to ABC, one to the second line and none to the
    // third. At 60 it is 5, enough for both Japanese characters.
    const Case cases[] = {
        {0, 55, Txt(txt::TweakDefaultText)},
        {0, 57, "AB"},
        {0, 100, "ABC"},
        // Three characters spent on the first line: the second shows one whole Japanese character,
        // never a part of one.
        {1, 59, "\xe7\x9b\xae"},
        {1, 60, "\xe7\x9b\xae\xe6\xa8\x99"},
        {2, 59, Txt(txt::TweakDefaultText)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VisualWarning::TypedLine(lines, c.index, c.t), c.shown) << c.index << " " << c.t;
    // Seven bytes but three characters. The literal is split because a hex escape takes in every
    // hex digit that follows, and the A would otherwise become part of it.
    EXPECT_EQ(VisualWarning::Characters("\xe7\x9b\xae\xe6\xa8\x99"
                                        "A"),
              3u);
}

} // namespace
