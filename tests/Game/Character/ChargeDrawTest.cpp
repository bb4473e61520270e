// The charge weapon drawn on the test window: the held ball, its outlines while the scene fades the
// sprites out, the launch guide, and the device left as it was found.
#include "Game/Character/ChargeWeapon.h"

#include "Game/Character/PlayerTestSupport.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};

// Holds a fully charged ball at (320, 240), the middle of the 640 x 480 window, so that a test
// sets flags and counters, draws one frame and compares pixels.
class ChargeDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure inside a helper returns from that helper alone, so the macro is needed
        // to end SetUp as well.
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device_));
        if (!device_.hasDevice)
            GTEST_SKIP() << "no window";
        // Plain white textures leave the tint of the pixels to the colours the weapon draws with.
        device_.opener->AddTexture(Txt(txt::ChargeSparkFile), TestDds(64, 64, 1, false, 0xFFFFFFFFu));
        device_.opener->AddTexture(Txt(txt::ChargeGlowFile), TestDds(64, 64, 1, false, 0xFFFFFFFFu));
        device_.opener->AddTexture(Txt(txt::ChargeGuideFile), TestDds(512, 256, 1, false, 0xFFFFFFFFu));
        weapon_ = std::make_unique<ChargeWeapon>();
        weapon_->ResetShot();
        owner_.SetXY(320.0f, 240.0f);
        weapon_->SetChargeState(1);
        // The level rises by 1/90 a step, so ninety steps bring it to 1.
        for (int i = 0; i < 90; ++i)
            weapon_->Step(&owner_);
    }
    void TearDown() override {
        // GoogleTest runs TearDown after a skipped SetUp too, when weapon_ is still null; reset
        // accepts that.
        weapon_.reset();
        gGraphicsDevice.Shutdown();
    }

    // Draws the weapon on a black frame and reads it back.
    std::vector<std::uint32_t> Frame() {
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
        weapon_->Draw2D();
        std::vector<std::uint32_t> px;
        dev->ReadBackBuffer(&px);
        dev->EndScene();
        return px;
    }
    static Rgb At(const std::vector<std::uint32_t>& px, int x, int y) {
        // The frame is stored row by row: (320, 240) is index 240 * 640 + 320 = 153920. The colour
        // is unpacked from 0xAARRGGBB, and at() throws for an index past the frame.
        const std::uint32_t c = px.at(static_cast<std::size_t>(y) * 640u + static_cast<std::size_t>(x));
        return {static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF)};
    }
    static bool IsBlack(const Rgb& c) { return c.r + c.g + c.b == 0; }

    SceneTestDevice device_;
    SessionState state_;
    Character owner_;
    std::unique_ptr<ChargeWeapon> weapon_;
};

TEST_F(ChargeDrawTest, TheHeldBallGlowsWhereTheChargeBeganAndTheDeviceIsPutBack) {
    // With the run flag at 0 the launch guide stays out of the frame, so the black points 60
    // pixels away measure the extent of the glow alone.
    state_.session.runFlag = 0;
    const auto px = Frame();
    const Rgb centre = At(px, 320, 240);
    EXPECT_GT(centre.r + centre.g + centre.b, 300);
    EXPECT_TRUE(IsBlack(At(px, 320 + 60, 240)));
    EXPECT_TRUE(IsBlack(At(px, 320, 240 - 60)));

    const plat::GlDevice* dev = gGraphicsDevice.GetDevice();
    EXPECT_EQ(dev->GetRenderState(plat::GlRenderState::ZEnable), 1u);
    EXPECT_EQ(dev->GetRenderState(plat::GlRenderState::DestBlend), static_cast<std::uint32_t>(plat::kGlBlendInvSrcAlpha));
    // Its layers are drawn and emptied.
    for (const int layer : {10, 11, 12, 30})
        EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(layer)->GroupCount(), 0) << layer;

    // A disabled weapon draws nothing.
    weapon_->Disable();
    EXPECT_TRUE(IsBlack(At(Frame(), 320, 240)));
}

TEST_F(ChargeDrawTest, WhileTheSceneFadesTheSpritesOutOnlyTheOutlinesRemain) {
    state_.session.runFlag = 0;
    state_.session.counters.Set(Txt(txt::VisualSceneCounterMode), 3);
    state_.session.counters.Set(Txt(txt::VisualSceneCounterBlend), 10000);
    const auto px = Frame();
    // The faint fill of the hexagons, in their lilac.
    const Rgb centre = At(px, 320, 240);
    EXPECT_GT(centre.r, 0);
    // The sum of 300 divides the two looks: the full ball lies above it, the fill of the outlines
    // below.
    EXPECT_LT(centre.r + centre.g + centre.b, 300);
    EXPECT_GE(centre.r, centre.g);
    EXPECT_TRUE(IsBlack(At(px, 320 + 60, 240)));
}

TEST_F(ChargeDrawTest, TheGuideShowsTheLaunchLineOnlyWithTheRunFlag) {
    // The ship moves 80 pixels right of the charge point at (320, 240), which aims the launch line
    // to the right; the point read at x = 620 lies on it.
    owner_.SetXY(400.0f, 240.0f);
    weapon_->Step(&owner_);
    state_.session.runFlag = 0;
    EXPECT_TRUE(IsBlack(At(Frame(), 320 + 300, 240)));
    state_.session.runFlag = 1;
    const auto px = Frame();
    const Rgb ahead = At(px, 320 + 300, 240);
    EXPECT_GT(ahead.g, 0);
    EXPECT_GE(ahead.g, ahead.r);
    // Nothing behind the charge point or across the line.
    EXPECT_TRUE(IsBlack(At(px, 320 - 100, 240)));
    EXPECT_TRUE(IsBlack(At(px, 320 + 300, 240 + 40)));
}

} // namespace
