/*
 * Exercises the title visual at three depths. The state tests build it from an empty script line
 * and count its logo transition, menu fade and scene time in calls of Update. The drawing fixture
 * replaces its pictures with solid colours and reads back one pixel of the logo, which needs an
 * owner and a transition that has begun. The last test opens the real archives and, where a window
 * can be had, builds the title with its true scene on a fresh device.
 */
#include "Visual/VisualTitle.h"

#include "App/SceneTitle.h"
#include "App/Settings.h"
#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<VisualTitle> MakeTitle() {
    return std::make_unique<VisualTitle>(VisualScriptLine{});
}

// One Update is one frame here; the durations in these tests are numbers of calls, not times on a
// clock.
void Step(VisualTitle& title, int updates) {
    for (int i = 0; i < updates; ++i)
        title.Update();
}

TEST(VisualTitleState, TransitionStartsOnceCancelsAndFinishesAtOnce) {
    auto title = MakeTitle();
    title->StartTransition(60);
    Step(*title, 1);
    EXPECT_FLOAT_EQ(title->transitionProgress, 1.0f / 60.0f);

    // Ignored while one runs.
    title->StartTransition(120);
    // The stored length still reads 60, so the second request left nothing behind; 1 + 29 updates
    // are then 30 of 60, which is 0.5.
    EXPECT_EQ(title->transitionFrames, 60);
    Step(*title, 29);
    EXPECT_FLOAT_EQ(title->transitionProgress, 0.5f);

    // A negative length gets through while a transition runs, where a positive one is refused. It
    // drops the progress to zero, and later updates leave it there.
    title->StartTransition(-1);
    EXPECT_EQ(title->transitionFrames, -1);
    EXPECT_FLOAT_EQ(title->transitionProgress, 0.0f);
    Step(*title, 5);
    EXPECT_FLOAT_EQ(title->transitionProgress, 0.0f);

    // A length of zero completes within the call itself, so the progress is read before any
    // Update.
    title->StartTransition(0);
    EXPECT_FLOAT_EQ(title->transitionProgress, 1.0f);
    Step(*title, 5);
    EXPECT_FLOAT_EQ(title->transitionProgress, 1.0f);

    // A finished logo is not restarted by a later intro.
    title->StartTransition(300);
    EXPECT_EQ(title->transitionFrames, 0);
}

TEST(VisualTitleState, TheMenuFadesInOverFifteenFramesAndHidesAtOnce) {
    auto title = MakeTitle();
    title->ShowMenu(true, false);
    Step(*title, 14);
    // The fade counts one per update: 14 after 14. Five more would make 19, but it is held at 15.
    EXPECT_EQ(title->menuFade, 14);
    Step(*title, 5);
    EXPECT_EQ(title->menuFade, 15);

    // With a false second argument the menu fades out a frame at a time, 15 to 14; a true one sets
    // the end value inside the call, in either direction.
    title->ShowMenu(false, false);
    Step(*title, 1);
    EXPECT_EQ(title->menuFade, 14);

    title->ShowMenu(false, true);
    EXPECT_EQ(title->menuFade, 0);
    Step(*title, 3);
    EXPECT_EQ(title->menuFade, 0);

    title->ShowMenu(true, true);
    EXPECT_EQ(title->menuFade, 15);
}

TEST(VisualTitleState, ResetPlaysTheSceneOnceAndSlowToStopBrakesOverThreeHundredFrames) {
    ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    auto title = MakeTitle();
    // The camera is made by hand and passed by index, so that the time Reset gives the scene can
    // be read back from the camera itself.
    title->cameraIndex = gGraphicsDevice.CreateCamera();
    // The menu starts fully visible, otherwise the checks after Reset would pass without it hiding
    // anything.
    title->ShowMenu(true, true);
    title->Reset();
    EXPECT_TRUE(title->playing);
    EXPECT_FALSE(title->looping);
    EXPECT_FLOAT_EQ(title->loopStart, 4.0f);
    EXPECT_FLOAT_EQ(title->loopEnd, 25.0f);
    EXPECT_FLOAT_EQ(title->time, 4.0f);
    EXPECT_FLOAT_EQ(gGraphicsDevice.GetCamera(title->cameraIndex)->GetTime(), 4.0f);
    EXPECT_FALSE(title->menuShown);
    EXPECT_EQ(title->menuFade, 0);

    title->SlowToStop();
    Step(*title, 299);
    // Still moving after 299 of the 300 frames; the last one brings the speed to zero within float
    // error. The time then stands short of the loop end at 25, so the brake stopped the scene and
    // not its end.
    EXPECT_GT(title->speed, 0.0f);
    Step(*title, 1);
    EXPECT_NEAR(title->speed, 0.0f, 1e-7f);
    const float stopped = title->time;
    Step(*title, 10);
    EXPECT_NEAR(title->time, stopped, 1e-5f);
    EXPECT_LT(stopped, 25.0f);
}

// The title on a real device with solid pictures, so that the logo's pieces show as their colour.
class VisualTitleDraw : public BatchTestDevice {
protected:
    static constexpr std::uint32_t kLogo = 0xFF3366CCu;
    static constexpr std::uint32_t kBackground = 0xFF000000u;

    // The base class goes first because it provides the file list, and its skip or fatal failure
    // only returns from its own SetUp, hence the test here. The pictures must be registered before
    // MakeTitle, since the title looks them up while it is constructed.
    void SetUp() override {
        BatchTestDevice::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        files->AddTexture(Txt(txt::VisualTitleLogoFile), TestDds(512, 256, 1, false, kLogo));
        files->AddTexture(Txt(txt::VisualTitleGlintFile), TestDds(512, 256, 1, false, 0xFFFFFFFFu));
        files->AddTexture(Txt(txt::VisualTitleMenuFileEn), TestDds(256, 128, 1, false, 0xFFFFFFFFu));
        files->AddTexture(Txt(txt::VisualTitleMenuFileJa), TestDds(256, 128, 1, false, 0xFFFFFFFFu));
        title = MakeTitle();
        title->active = true;
    }
    // The title is destroyed before the base class takes down what it set up.
    void TearDown() override {
        title.reset();
        BatchTestDevice::TearDown();
    }

    // A pixel inside the name piece of the finished logo, away from the glints and the menu.
    uint32_t LogoPixel() {
        // Clearing first means the pixel shows this draw alone, so repeated calls within one
        // expectation are independent of each other.
        ClearTo(kBackground);
        title->Draw();
        return Pixel(450, 390);
    }

    Settings settings;
    // Takes the address of settings, which therefore has to be declared above it: members are
    // initialised in the order of declaration.
    SceneTitle owner{&settings};
    std::unique_ptr<VisualTitle> title;
};

TEST_F(VisualTitleDraw, WithoutAnOwnerNothingIsDrawn) {
    // With the logo loaded and the transition finished, the missing owner is the only reason left
    // for an empty picture.
    ASSERT_NE(title->logoTexture, -1);
    title->StartTransition(0);
    EXPECT_FALSE(title->Draw());
    EXPECT_TRUE(RgbNear(kBackground, LogoPixel())) << std::hex << LogoPixel();
}

TEST_F(VisualTitleDraw, TheFinishedLogoAppearsAndTheStatesArePutBack) {
    title->owner = &owner;
    EXPECT_TRUE(RgbNear(kBackground, LogoPixel())) << "before the transition the logo is transparent";

    title->StartTransition(0);
    const uint32_t pixel = LogoPixel();
    EXPECT_TRUE(RgbNear(kLogo, pixel)) << std::hex << pixel;

    // Whatever Draw sets for its own blending, the usual inverse source alpha and a zero mip bias
    // must be back for the next thing drawn.
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    EXPECT_EQ(plat::kGlBlendInvSrcAlpha, device->GetRenderState(plat::GlRenderState::DestBlend));
    EXPECT_EQ(0u, device->GetSamplerState(0, plat::GlSamplerState::MipLodBias));
}

TEST_F(VisualTitleDraw, HalfWayTheLogoIsHalfTransparent) {
    title->owner = &owner;
    title->StartTransition(20);
    // 9 of 20 frames give 0.45, a point at which the logo's alpha is already 0.5.
    Step(*title, 9);
    ASSERT_NEAR(title->transitionProgress, 0.45f, 1e-6f);
    // Alpha 0.5 over black; the piece is still 20 pixels below its final place but covers this pixel.
    const uint32_t pixel = LogoPixel();
    // Half of each channel of 0x3366CC: 0x33 gives 0x1A, 0x66 gives 0x33 and 0xCC gives 0x66, with
    // 4 steps allowed for rounding.
    EXPECT_TRUE(RgbNear(0x1A3366, pixel, 4)) << std::hex << pixel;
}

// The title's pictures and scene, from the archives beside the tests.
TEST(VisualTitleShipped, ThePicturesAndTheTitleSceneAreInTheDefaultArchives) {
    // The archives may already be open from an earlier test; only when they cannot be opened at
    // all is the test skipped.
    if (!gPackArchiveSet.IsInitialised() && !gPackArchiveSet.Init(4))
        GTEST_SKIP() << "default archives not built here";
    for (TextId file : {txt::VisualTitleLogoFile, txt::VisualTitleGlintFile, txt::VisualTitleMenuFileEn,
                        txt::VisualTitleMenuFileJa, txt::VisualTitleSceneFile, txt::VisualSceneEffectFile}) {
        PackFile* member = pack_open_data(Txt(file));
        EXPECT_NE(member, nullptr) << Txt(file);
        if (member != nullptr)
            pack_close(member);
    }
    // Without a window the archive checks above still count; only the part that needs a device is
    // left out.
    if (GlTestContext::Window() == nullptr)
        return;
    // Starts from a closed device whatever ran before. The title below lives in its own block so
    // that it is destroyed before the second Shutdown.
    gGraphicsDevice.Shutdown();
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(640, 480));
    {
        // Made as the built-in title is made.
        VisualTitle title(VisualScriptLine{"title", "title", Txt(txt::VisualTitleSceneFile),
                                           Txt(txt::VisualTitleSceneFolder)});
        EXPECT_GE(title.logoTexture, 0);
        EXPECT_GE(title.glintTexture, 0);
        EXPECT_GE(title.menuTexture, 0);
        ASSERT_NE(title.cameraIndex, -1);
        // The title model follows the scene's camera by this name.
        EXPECT_EQ(gGraphicsDevice.FindCamera("Earth_title"), gGraphicsDevice.GetCamera(title.cameraIndex));
    }
    gGraphicsDevice.Shutdown();
}

} // namespace
