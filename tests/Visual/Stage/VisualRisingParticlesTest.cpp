// The gradient with rising particles: the cells of its sheet, its start and reset states, the
// fades (count first) and colour commands with their arguments, spawning by rate and the sprites'
// rise and end, what it queues in its layer, and a drawn frame.
#include "Visual/Stage/VisualRisingParticles.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/SceneTestDevice.h"
#include "Visual/LayerDrawing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The visual is made after the device opens and destroyed before it shuts down. Each test gets a
// fresh one, so no fade or sprite carries over.
class RisingParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
        rising = std::make_unique<VisualRisingParticles>(VisualScriptLine{"risingparticles", "r"});
    }
    void TearDown() override {
        rising.reset();
        gGraphicsDevice.Shutdown();
    }
    // Puts the visual's name in front as the first token and passes on Command's answer: true when
    // taken, false when refused.
    bool Send(std::vector<std::string> args) {
        VisualCommand c{"r"};
        c.insert(c.end(), args.begin(), args.end());
        return rising->Command(c);
    }
    std::unique_ptr<VisualRisingParticles> rising;
};

TEST_F(RisingParticlesTest, ItStartsBlackTransparentAndEmptyWithFourCellsOfItsSheet) {
    EXPECT_EQ(rising->groupMask, kVisualGroupStage);
    EXPECT_EQ(rising->top.ToArgb(), 0xFF000000u);
    EXPECT_EQ(rising->bottom.ToArgb(), 0xFF000000u);
    EXPECT_EQ(rising->opacity.value, 0.0f);
    EXPECT_EQ(rising->rate.value, 0.0f);
    // Two rows of two cells, 128 pixels each, numbered row by row; the pivot of 64 is a cell's
    // middle.
    const float cells[4][2] = {{0, 0}, {128, 0}, {0, 128}, {128, 128}};
    for (int i = 0; i < 4; ++i) {
        const TextureRegion& r = rising->cells[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.left, cells[i][0]) << i;
        EXPECT_EQ(r.top, cells[i][1]) << i;
        EXPECT_EQ(r.width, 128.0f);
        EXPECT_EQ(r.pivotX, 64.0f);
        EXPECT_EQ(r.pivotY, 64.0f);
    }
    // Reset does not bring back the constructed state: the bottom turns from black to a dark red.
    rising->Reset();
    EXPECT_EQ(rising->bottom.ToArgb(), 0xFF400000u);
    EXPECT_EQ(rising->opacity.frames, -1);
}

TEST_F(RisingParticlesTest, FadesTakeTheirCountFirstAndAreRefusedWithoutATarget) {
    // From 0 to 0.8 in four frames is 0.2 an update, so three updates give 0.6. The fifth update
    // would show an overshoot as 1.0.
    ASSERT_TRUE(Send({Txt(txt::FadeParticleOpacity), "4", "0.8"}));
    for (int f = 0; f < 3; ++f)
        rising->Update();
    EXPECT_NEAR(rising->opacity.value, 0.6f, 1e-6f);
    rising->Update();
    rising->Update();
    EXPECT_NEAR(rising->opacity.value, 0.8f, 1e-6f) << "reached after exactly four updates";
    for (const char* frames : {"0", "-3"}) {
        ASSERT_TRUE(Send({Txt(txt::FadeParticleOpacity), frames, "0.25"}));
        EXPECT_EQ(rising->opacity.value, 0.25f) << "fewer than one frame: at once";
        // Back to 0.5, so that the second pass also has a change to show and the refused commands
        // below have a known value to leave alone.
        ASSERT_TRUE(Send({Txt(txt::FadeParticleOpacity), "0", "0.5"}));
    }
    EXPECT_FALSE(Send({Txt(txt::FadeParticleOpacity), "10"}));
    EXPECT_FALSE(Send({Txt(txt::FadeParticleRate)}));
    EXPECT_EQ(rising->opacity.value, 0.5f);

    // A rate fade still running when Reset zeroes the rate goes on from 0 with its step.
    ASSERT_TRUE(Send({Txt(txt::FadeParticleRate), "10", "50"}));
    rising->Update();
    // The step is 50 / 10 = 5. A step worked out anew after Reset, over the nine frames left,
    // would give about 5.56 below.
    EXPECT_NEAR(rising->rate.value, 5.0f, 1e-5f);
    rising->Reset();
    EXPECT_EQ(rising->rate.value, 0.0f);
    rising->Update();
    EXPECT_NEAR(rising->rate.value, 5.0f, 1e-5f);
}

TEST_F(RisingParticlesTest, GradientColoursFadeInIntegerStepsAndNeedAllSevenTokens) {
    ASSERT_TRUE(Send({Txt(txt::GradientKeyColor), "0", "2", "255", "0", "10"}));
    ASSERT_TRUE(Send({Txt(txt::GradientKeyColor), "7", "0", "1", "2", "3"})) << "not 0: the bottom";
    EXPECT_EQ(rising->bottom.ToArgb(), 0xFF010203u);
    rising->Update();
    // Half of 255 is 127.5, cut to 127 (0x7F). Two steps of 127 would end at 254, so the last
    // update has to land on the target itself.
    EXPECT_EQ(rising->top.ToArgb(), 0xFF7F0005u);
    rising->Update();
    EXPECT_EQ(rising->top.ToArgb(), 0xFFFF000Au);
    EXPECT_FALSE(Send({Txt(txt::GradientKeyColor), "0", "0", "1", "2"}));
    EXPECT_FALSE(rising->Command({"r"}));
    EXPECT_FALSE(Send({"nosuchkeyword"}));
}

TEST_F(RisingParticlesTest, SpritesStartByRateRiseThirtyFiveAFrameAndLiveNineteenFrames) {
    gEffectRandom.Seed(5);
    rising->Update();
    EXPECT_TRUE(rising->sprites.empty()) << "a rate of 0 never starts one";
    ASSERT_TRUE(Send({Txt(txt::FadeParticleRate), "0", "100"}));
    for (int f = 0; f < 200; ++f)
        rising->Update();
    ASSERT_FALSE(rising->sprites.empty());
    // The last sprite must come from the last of the 200 updates: an older one would already have
    // risen above 544.
    const VisualRisingParticles::Sprite& s = rising->sprites.back();
    EXPECT_EQ(s.y, 544.0f) << "a new sprite does not move in its first frame";
    EXPECT_EQ(s.speed, 35.0f);
    // The range is the 640 pixel width with half a cell, 64, added on both sides; likewise the
    // start height 544 is 480 + 64.
    EXPECT_TRUE(s.x >= -64.0f && s.x < 704.0f);
    EXPECT_TRUE(s.cell >= 0 && s.cell <= 3);

    // One sprite alone: it is removed on its nineteenth update (544 - 19 x 35 = -121).
    ASSERT_TRUE(Send({Txt(txt::FadeParticleRate), "0", "0"}));
    // The braces copy the sprite before the assignment replaces the vector that s refers to; s is
    // not read after this. With the rate at 0 no other sprite joins it.
    rising->sprites = {s};
    for (int f = 1; f <= 18; ++f) {
        rising->Update();
        ASSERT_EQ(rising->sprites.size(), 1u) << f;
    }
    // 544 - 630 = -86: above the top edge, yet still kept.
    EXPECT_EQ(rising->sprites.front().y, 544.0f - 18.0f * 35.0f);
    rising->Update();
    EXPECT_TRUE(rising->sprites.empty());
}

TEST_F(RisingParticlesTest, ItQueuesTheGradientAndTheStretchedSpritesInItsLayer) {
    ASSERT_TRUE(Send({Txt(txt::FadeParticleOpacity), "0", "0.5"}));
    ASSERT_TRUE(Send({Txt(txt::GradientKeyColor), "0", "0", "10", "20", "30"}));
    rising->sprites = {{100.0f, 200.0f, 3, 35.0f}};
    std::vector<LayerFlush> log;
    gLayerFlushLog = &log;
    EXPECT_TRUE(rising->Draw());
    // The log is a local, so the global pointer is cleared before a failing ASSERT below can leave
    // the test.
    gLayerFlushLog = nullptr;
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].layer, 11);
    EXPECT_EQ(log[0].kind, LayerFlush::Triangles);
    ASSERT_EQ(log[0].triangles.size(), 2u);
    EXPECT_EQ(log[1].kind, LayerFlush::Sprites);
    ASSERT_EQ(log[1].sprites.size(), 1u);
    EXPECT_EQ(log[1].sprites[0].scaleX, 3.5f);
    EXPECT_EQ(log[1].sprites[0].scaleY, 1.0f);
    // 0.3 of the opacity 0.5.
    EXPECT_NEAR(static_cast<int>(log[1].sprites[0].colour >> 24), 38, 1);
}

TEST(RisingParticlesDraw, ADrawnFrameShowsTheGradientAtItsOpacityAndLeavesDepthWritesOn) {
    SceneTestDevice device;
    ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
    if (!device.hasDevice) {
        // GTEST_SKIP returns at once and this test has no fixture to clean up, so the device is
        // shut down first.
        gGraphicsDevice.Shutdown();
        GTEST_SKIP() << "no window";
    }
    {
        // The inner block destroys the visual before the device is shut down.
        VisualRisingParticles rising(VisualScriptLine{"risingparticles", "r"});
        rising.Command({"r", Txt(txt::FadeParticleOpacity), "0", "1"});
        rising.Command({"r", Txt(txt::GradientKeyColor), "0", "0", "0", "0", "255"});
        rising.Command({"r", Txt(txt::GradientKeyColor), "1", "0", "255", "0", "0"});
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
        rising.Draw();
        std::vector<std::uint32_t> pixels;
        dev->ReadBackBuffer(&pixels);
        EXPECT_EQ(dev->GetRenderState(plat::GlRenderState::ZWriteEnable), 1u);
        EXPECT_EQ(dev->GetRenderState(plat::GlRenderState::ZEnable), 1u);
        dev->EndScene();
        // Pixels are stored row by row as ARGB. Rows 5 and 474 lie five rows inside the edges,
        // where the blend is about 1% on its way: blue near 252 at the top, with red near 3. The
        // limits 0xE0 and 0x20 leave room for rounding.
        const std::uint32_t top = pixels[5 * 640 + 320];
        const std::uint32_t bottom = pixels[474 * 640 + 320];
        EXPECT_GT(top & 0xFFu, 0xE0u) << std::hex << top;
        EXPECT_LT((top >> 16) & 0xFFu, 0x20u) << std::hex << top;
        EXPECT_GT((bottom >> 16) & 0xFFu, 0xE0u) << std::hex << bottom;
    }
    gGraphicsDevice.Shutdown();
}

} // namespace
