#include "App/FrameProfiler.h"
#include "App/GameMainFakes.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Visual/VisualFader.h"

#include <gtest/gtest.h>

namespace {

TEST(GameMainVisuals, LoadingEndsWithTheFaderUncoveringTheTitleOverAHundredFrames) {
    GameMainRig rig;
    rig.visuals.FadeToPass(1, 0);
    ASSERT_TRUE(rig.game.LoadStep());

    auto* fader = dynamic_cast<VisualFader*>(rig.visuals.Find(Txt(txt::VisualNameFader)));
    ASSERT_NE(fader, nullptr);
    EXPECT_TRUE(fader->active);
    EXPECT_EQ(fader->alpha, 1.0f);
    for (int frame = 0; frame < 50; ++frame) {
        fader->Update();
    }
    EXPECT_FLOAT_EQ(fader->alpha, 0.5f);
    for (int frame = 0; frame < 50; ++frame) {
        fader->Update();
    }
    EXPECT_EQ(fader->alpha, 0.0f);
    EXPECT_EQ(rig.visuals.shownPass, 0);
    rig.visuals.Shutdown();
}

TEST(GameMainVisuals, TheVisualsDrawTheOverlayLayerWhileTheProfilersSwitchIsSet) {
    GameMainRig rig;
    rig.game.PrepareLoading();
    ASSERT_NE(rig.visuals.hooks.overlayShown, nullptr);
    for (const bool shown : {true, false}) {
        gFrameProfiler.overlayShown = shown;
        EXPECT_EQ(rig.visuals.hooks.overlayShown(), shown);
    }
}

} // namespace
