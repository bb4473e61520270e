/*
 * Exercises the darkness layer from its parts up to the finished picture. Static functions stamp
 * lights into a coarse byte mask, compute the pulsing strength and write mask values into texture
 * formats; Update stamps the lights and the living player into the mask and advances the fade and
 * the frame counter; Draw lays the mask over the picture. Mask changes persist from one Update to
 * the next until Reset. The tests set the fake game's player and difficulty directly, because the
 * layer reads both through the installed view.
 */
#include "Visual/VisualDarkness.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/FakeGameView.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

using Mask = std::vector<std::uint8_t>;

constexpr int kColumns = VisualDarkness::kMaskColumns;
constexpr int kRows = VisualDarkness::kMaskRows;

Mask Filled(std::uint8_t value) {
    return Mask(kColumns * kRows, value);
}

// The mask is stored row by row, and a cell covers 4 x 4 screen pixels: the point (320, 240) falls
// in column 80, row 60.
int Cell(const Mask& mask, int column, int row) {
    return mask[static_cast<size_t>(row * kColumns + column)];
}

// Cells are unsigned, so a sum of zero means that every cell is clear.
long Sum(const Mask& mask) {
    return std::accumulate(mask.begin(), mask.end(), 0L);
}

TEST(VisualDarknessStamp, LightsPaintCirclesClippedToTheMask) {
    // A clearing light on a clear mask changes nothing.
    Mask mask = Filled(0);
    // A light is given as x, y, radius and a last value that is 0 for clearing and 1 for
    // darkening.
    VisualDarkness::Stamp(mask.data(), {320, 240, 40, 0});
    EXPECT_EQ(Sum(mask), 0);

    // A spreading light of radius 40 darkens the cell under its centre (nearly) fully, and a
    // circle of cells about ten across.
    VisualDarkness::Stamp(mask.data(), {320, 240, 40, 1});
    EXPECT_GE(Cell(mask, 80, 60), 250);
    // Radius 40 is ten cells, so eleven cells away is outside in both directions and eight cells
    // away is still inside.
    EXPECT_EQ(Cell(mask, 80 + 11, 60), 0);
    EXPECT_EQ(Cell(mask, 80, 60 - 11), 0);
    EXPECT_GT(Cell(mask, 80 + 8, 60), 0);
    // It spreads, never lightens: a second, fainter pass keeps the darker cells.
    const Mask before = mask;
    VisualDarkness::Stamp(mask.data(), {330, 240, 40, 1});
    for (size_t i = 0; i < mask.size(); ++i)
        ASSERT_GE(mask[i], before[i]);

    // A clearing light clears to the weight at its rim.
    mask = Filled(255);
    VisualDarkness::Stamp(mask.data(), {100, 100, 80, 0});
    EXPECT_LE(Cell(mask, 25, 25), 2);
    // Radius 80 is twenty cells; the cell 21 to the right lies outside and keeps its full
    // darkness.
    EXPECT_EQ(Cell(mask, 25 + 21, 25), 255);
}

TEST(VisualDarknessStamp, LightsOffTheScreenAreClippedOrLeftOut) {
    struct Case {
        DarknessLight light;
        bool touches;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // At x -40 with radius 40 the rim only just reaches the screen edge, which does not count as
    // touching. Zero and negative radii paint nothing. The huge, infinite and NaN values must be
    // turned away before they become cell indexes, since C++ leaves converting such floats to
    // integers undefined.
    const Case cases[] = {
        {{0, 0, 40, 1}, true},         {{639, 479, 40, 1}, true},    {{-100, -100, 40, 1}, false},
        {{-40, 240, 40, 1}, false},    {{320, -41, 40, 1}, false},   {{800, 240, 40, 1}, false},
        {{320, 240, 0, 1}, false},     {{320, 240, -50, 1}, false},  {{1e30f, 1e30f, 1e30f, 1}, false},
        {{nan, 240, 40, 1}, false},    {{320, 240, inf, 1}, false},
    };
    for (const Case& c : cases) {
        Mask mask = Filled(0);
        VisualDarkness::Stamp(mask.data(), c.light);
        EXPECT_EQ(Sum(mask) > 0, c.touches) << c.light.x << ", " << c.light.y << " r " << c.light.radius;
    }
    // A light across the top left corner paints only the part on the screen.
    Mask mask = Filled(0);
    VisualDarkness::Stamp(mask.data(), {0, 0, 40, 1});
    EXPECT_GT(Cell(mask, 0, 0), 200);
    EXPECT_EQ(Cell(mask, kColumns - 1, kRows - 1), 0);
}

TEST(VisualDarknessLevel, PulsesBetweenTheDifficultysBoundsEvery300Frames) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t frame;
        float level;
    };
    // Difficulty 1 starts at 0.8, is at its low of 0.6 after 150 frames, passes the midpoint 0.7
    // at frame 75 and is back at 0.8 at 300. Difficulties outside the range take the nearest end:
    // 9 acts like 3 and -1 like 0. Frame 300000 is exactly 1000 periods, so the level must not
    // have drifted.
    const Case cases[] = {{0, 0, 0.0f},   {0, 75, 0.0f},   {1, 0, 0.8f},   {1, 75, 0.7f},  {1, 150, 0.6f},
                          {1, 300, 0.8f}, {2, 150, 0.7f},  {3, 0, 1.0f},   {3, 150, 0.8f}, {9, 0, 1.0f},
                          {-1, 0, 0.0f},  {3, 300000, 1.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(VisualDarkness::Level(c.difficulty, c.frame), c.level, 1e-5f) << c.difficulty << " " << c.frame;
}

TEST(VisualDarknessMask, ValuesGoIntoTheAlphaOfEveryFormat) {
    const std::uint8_t values[2] = {0x12, 0xF7};
    std::uint8_t a8[2] = {};
    VisualDarkness::WriteAlpha(plat::GlFormat::A8, values, 2, a8);
    EXPECT_EQ(a8[1], 0xF7);
    // In memory the alpha of this format is the last of four bytes, so the two pixels have theirs
    // at indexes 3 and 7.
    std::uint8_t argb[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    VisualDarkness::WriteAlpha(plat::GlFormat::A8R8G8B8, values, 2, argb);
    EXPECT_EQ(argb[3], 0x12);
    EXPECT_EQ(argb[7], 0xF7);
    EXPECT_EQ(argb[4], 5) << "colour untouched";
    // Two bytes per pixel with alpha in the second; the first holds the colour and must survive.
    std::uint8_t a8r3g3b2[4] = {0xAA, 0, 0xBB, 0};
    VisualDarkness::WriteAlpha(plat::GlFormat::A8R3G3B2, values, 2, a8r3g3b2);
    EXPECT_EQ(a8r3g3b2[1], 0x12);
    EXPECT_EQ(a8r3g3b2[2], 0xBB);
    // Alpha has only the upper four bits of the second byte. 0x12 is reduced to 1 and joined to
    // the stored 5 as 0x15; 0xF7 becomes F beside the stored A, giving 0xFA.
    std::uint8_t a4r4g4b4[4] = {0x34, 0x05, 0x67, 0x0A};
    VisualDarkness::WriteAlpha(plat::GlFormat::A4R4G4B4, values, 2, a4r4g4b4);
    EXPECT_EQ(a4r4g4b4[1], 0x15);
    EXPECT_EQ(a4r4g4b4[3], 0xFA);
    EXPECT_EQ(a4r4g4b4[0], 0x34);
}

class VisualDarknessTest : public ::testing::Test {
protected:
    FakeGameView game;
    ScopedGameView installed{&game};
};

TEST_F(VisualDarknessTest, AFadeRunsDownToZeroAndStaysThere) {
    VisualDarkness darkness({});
    darkness.SetFade(60);
    // The loop covers 59 updates, each lowering the fade by 1/60; the sixtieth, after the loop,
    // must land on exactly zero.
    for (int i = 59; i >= 1; --i) {
        darkness.Update();
        ASSERT_FLOAT_EQ(darkness.fade, static_cast<float>(i) / 60.0f) << i;
    }
    darkness.Update();
    EXPECT_EQ(darkness.fade, 0.0f);
    EXPECT_EQ(darkness.fadeFrames, 0);
    for (int i = 0; i < 5; ++i)
        darkness.Update();
    EXPECT_EQ(darkness.fade, 0.0f);
    darkness.Reset();
    EXPECT_EQ(darkness.fade, 1.0f);

    // A length of zero or less starts no fade, so the value stays at the 1 that Reset restored and
    // nothing is divided by zero.
    for (std::int32_t none : {0, -5}) {
        darkness.SetFade(none);
        darkness.Update();
        EXPECT_EQ(darkness.fade, 1.0f) << none;
    }
}

TEST_F(VisualDarknessTest, TheLivingPlayerClearsAHoleEveryFrameAndLightsLastUntilCleared) {
    VisualDarkness darkness({});
    game.player.exists = true;
    game.player.x = 320;
    game.player.y = 240;
    // Negative hit points mean dead; zero, used further down, still counts as alive.
    game.player.hitPoints = -1;
    darkness.AddLight(320, 240, 200, 1);
    darkness.Update();
    EXPECT_GE(Cell(darkness.mask, 80, 60), 250) << "a dead player gives no light";
    EXPECT_EQ(darkness.frame, 1);

    game.player.hitPoints = 0;
    // Dropping the light leaves the darkness it has already spread, so the player's hole is cut
    // into that and no light darkens it again.
    darkness.ClearLights();
    darkness.Update();
    EXPECT_LE(Cell(darkness.mask, 80, 60), 1);
    // 25 cells are 100 pixels from the centre, beyond the player's hole but well inside the radius
    // of 200 that was darkened.
    EXPECT_GT(Cell(darkness.mask, 80 + 25, 60), 150) << "the darkness outside the player's light stays";

    // Spread darkness stays on the mask until a reset; a light stays until the lights are cleared.
    game.player.exists = false;
    darkness.AddLight(100, 100, 20, 1);
    darkness.Update();
    // The second update shows that a light is not used up by being stamped.
    darkness.Update();
    EXPECT_EQ(darkness.lights.size(), 1u);
    darkness.Reset();
    EXPECT_EQ(Sum(darkness.mask), 0);
    EXPECT_EQ(darkness.frame, 0);
}

TEST_F(VisualDarknessTest, AStageScriptCreatesItInTheInGameGroup) {
    VisualManager manager;
    const std::string keyword = Txt(txt::VisualTypeDarkness);
    // The same word serves as the kind and as the new visual's name, which is why the identical
    // request further down is refused.
    ASSERT_TRUE(manager.CreateFromScript({keyword, keyword}));
    auto* darkness = dynamic_cast<VisualDarkness*>(manager.Find(keyword));
    ASSERT_NE(darkness, nullptr);
    EXPECT_FALSE(darkness->active);
    EXPECT_EQ(darkness->groupMask, kVisualGroupInGame);
    EXPECT_EQ(darkness->fade, 1.0f);
    // The follow command of cameras still works.
    EXPECT_TRUE(manager.SendCommand(keyword + " " + Txt(txt::VisualCameraKeywordFollowVisual) + " " +
                                    Txt(txt::VisualCameraNone)));
    EXPECT_FALSE(manager.CreateFromScript({keyword, keyword}));
    // Shader model 3 devices take the second file.
    EXPECT_EQ(gGraphicsDevice.EffectRegistry().at(Txt(txt::VisualDarknessEffectName)),
              Txt(txt::VisualDarknessEffectFile));
    manager.Shutdown();
}

class VisualDarknessDraw : public BatchTestDevice {
protected:
    void SetUp() override {
        BatchTestDevice::SetUp();
        // A skipped base setup must not go on to the effect file.
        if (IsSkipped())
            return;
        const std::string fx = ShippedEffectSource("XELDarkness2.fx");
        ASSERT_FALSE(fx.empty());
        // The real shader source is put in place here so that it is available before a test body
        // constructs its darkness.
        files->AddData(Txt(txt::VisualDarknessEffectFile), fx);
    }
    FakeGameView game;
    ScopedGameView installed{&game};
};

TEST_F(VisualDarknessDraw, TheMaskDarkensThePictureByTheAmount) {
    VisualDarkness darkness({});
    ASSERT_GE(darkness.maskTexture, 0);
    std::fill(darkness.mask.begin(), darkness.mask.end(), 255);
    game.player.exists = true;
    game.player.x = 320;
    game.player.y = 240;
    game.difficulty = 3;
    // Cuts the player's hole into the fully dark mask, but also advances the frame counter. The
    // counter is put back to 0 because difficulty 3 is at its full strength of 1.0 there, which
    // makes the corners black.
    darkness.Update();
    darkness.frame = 0;

    // The second round draws after the device reset without another Update, so the picture must
    // come from the mask and texture that were kept.
    for (int round = 0; round < 2; ++round) {
        ClearTo(0xFFFFFFFFu);
        ASSERT_TRUE(darkness.Draw());
        EXPECT_TRUE(RgbNear(Pixel(320, 240), 0xFFFFFFFFu, 8)) << std::hex << Pixel(320, 240);
        EXPECT_TRUE(RgbNear(Pixel(20, 20), 0xFF000000u, 8)) << std::hex << Pixel(20, 20);
        EXPECT_TRUE(RgbNear(Pixel(620, 460), 0xFF000000u, 8)) << std::hex << Pixel(620, 460);
        EXPECT_EQ(gGraphicsDevice.GetDevice()->GetRenderState(plat::GlRenderState::ZEnable), 1u);
        // A window / full-screen switch leaves the mask and its texture as they were.
        ASSERT_TRUE(gGraphicsDevice.Reset(false));
    }

    // Half the amount at the weakest point of difficulty 1 (0.6) with half the fade left.
    game.difficulty = 1;
    // 0.6 times 0.5 darkens by 0.3, which leaves 0.7 of 255, about 178 or 0xB2.
    darkness.frame = 150;
    darkness.fade = 0.5f;
    ClearTo(0xFFFFFFFFu);
    darkness.Draw();
    EXPECT_TRUE(RgbNear(Pixel(20, 20), 0xFFB2B2B2u, 8)) << std::hex << Pixel(20, 20);

    // At difficulty 0 there is no darkness at all.
    game.difficulty = 0;
    ClearTo(0xFFFFFFFFu);
    darkness.Draw();
    EXPECT_TRUE(RgbNear(Pixel(20, 20), 0xFFFFFFFFu, 2)) << std::hex << Pixel(20, 20);
}

TEST_F(VisualDarknessDraw, DarknessSourcesGetAFaintDisc) {
    VisualDarkness darkness({});
    game.difficulty = 3;
    // No Update follows, so the light never reaches the mask and Draw can take the disc only from
    // the list of lights.
    darkness.AddLight(100, 100, 30, 1);
    ClearTo(0xFF000000u);
    darkness.Draw();
    // Only the disc shows on black (the mask is clear): 0x80FFFF at about 0.15 in its middle.
    const std::uint32_t p = Pixel(110, 100);
    // 0.15 of a full blue channel is about 38, or 0x26, and the bounds leave room on both sides.
    // The sample is 10 pixels from the centre of a disc of radius 30.
    EXPECT_GT(p & 0xFF, 0x18u) << std::hex << p;
    EXPECT_LT(p & 0xFF, 0x40u) << std::hex << p;
    EXPECT_EQ(Pixel(200, 100), 0xFF000000u);
}

} // namespace
