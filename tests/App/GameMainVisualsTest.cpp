/*
 * Checks when the game makes its visuals, how the title is uncovered after loading and what the
 * overlay hook answers. LoadStep makes the visuals the title needs, each tick after it adds one
 * batch, and a switch to another scene makes the rest at once unless the game is quitting. The
 * tests that load end by shutting down their rig's visuals.
 */
#include "App/FrameProfiler.h"
#include "App/GameMainFakes.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Visual/VisualFader.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(GameMainVisuals, LoadingEndsWithTheFaderUncoveringTheTitleOverAHundredFrames) {
    GameMainRig rig;
    // Asks for pass 1 first, so that the 0 checked at the end has to come from the end of loading.
    rig.visuals.FadeToPass(1, 0);
    ASSERT_TRUE(rig.game.LoadStep());

    auto* fader = dynamic_cast<VisualFader*>(rig.visuals.Find(Txt(txt::VisualNameFader)));
    ASSERT_NE(fader, nullptr);
    EXPECT_TRUE(fader->active);
    EXPECT_EQ(fader->alpha, 1.0f);
    for (int frame = 0; frame < 50; ++frame) {
        fader->Update();
    }
    // Halfway, 1 - 50/100 = 0.5 may carry rounding from the steps; the end is compared exactly,
    // since no remainder of the cover may stay.
    EXPECT_FLOAT_EQ(fader->alpha, 0.5f);
    for (int frame = 0; frame < 50; ++frame) {
        fader->Update();
    }
    EXPECT_EQ(fader->alpha, 0.0f);
    EXPECT_EQ(rig.visuals.shownPass, 0);
    rig.visuals.Shutdown();
}

// One visual of each built-in batch the title does not show, in batch order.
constexpr TextId kLaterVisuals[] = {
    txt::VisualNameSystemBG,     txt::VisualNameMessageBox, txt::VisualNameOptions,
    txt::VisualNameReplaySelect, txt::VisualNameWorld,      txt::VisualNameEffects,
    txt::VisualNamePlayerShots,  txt::VisualNameBullets,    txt::VisualNameWarning,
    txt::VisualNameBanner,
};

TEST(GameMainVisuals, TheTitleShowsFirstAndTheOtherVisualsFollowOneBatchAFrame) {
    GameMainRig rig;
    ASSERT_TRUE(rig.game.LoadStep());
    for (TextId shown : {txt::VisualNameTitle, txt::VisualNameTitleModel, txt::VisualNameFader,
                         txt::VisualNameCaption, txt::VisualNamePauseMenu})
        EXPECT_NE(rig.visuals.Find(Txt(shown)), nullptr) << Txt(shown);
    for (std::size_t frame = 0; frame < std::size(kLaterVisuals); ++frame) {
        // Absent before the tick and present after it: this ties each batch to its own frame,
        // neither earlier nor later.
        EXPECT_EQ(rig.visuals.Find(Txt(kLaterVisuals[frame])), nullptr) << frame;
        ASSERT_TRUE(rig.TickOnTime());
        EXPECT_NE(rig.visuals.Find(Txt(kLaterVisuals[frame])), nullptr) << frame;
        // Made in their batch's order, the list is sorted again before it is next drawn.
        EXPECT_TRUE(rig.visuals.resortPending) << frame;
        // Cleared by hand, as nothing is drawn here; left set, it would satisfy the check of the
        // next frame and fail the one after the loop.
        rig.visuals.resortPending = false;
    }
    ASSERT_TRUE(rig.TickOnTime());
    EXPECT_FALSE(rig.visuals.resortPending);
    rig.visuals.Shutdown();
}

TEST(GameMainVisuals, LeavingTheTitleMakesEveryVisualLeftAtOnceButAQuitMakesNone) {
    struct Case {
        int scene;
        bool made;
    };
    for (const Case c : {Case{GameMain::kSceneOptions, true}, Case{GameMain::kSceneQuit, false}}) {
        SCOPED_TRACE(c.scene);
        GameMainRig rig;
        ASSERT_TRUE(rig.game.LoadStep());
        ASSERT_TRUE(rig.TickOnTime());
        // No tick follows, so whatever is found below was made inside this call.
        rig.game.SwitchScene(c.scene);
        // The first tick made the first batch either way.
        for (std::size_t i = 1; i < std::size(kLaterVisuals); ++i)
            EXPECT_EQ(rig.visuals.Find(Txt(kLaterVisuals[i])) != nullptr, c.made) << Txt(kLaterVisuals[i]);
        rig.visuals.Shutdown();
    }
}

TEST(GameMainVisuals, TheVisualsDrawTheOverlayLayerWhileTheProfilersSwitchIsSet) {
    GameMainRig rig;
    rig.game.PrepareLoading();
    ASSERT_NE(rig.visuals.hooks.overlayShown, nullptr);
    for (const bool shown : {true, false}) {
        // Set after the hook was installed and in both directions, so a hook that had copied the
        // value would fail. Ending on false leaves the shared profiler's overlay off.
        gFrameProfiler.overlayShown = shown;
        EXPECT_EQ(rig.visuals.hooks.overlayShown(), shown);
    }
}

} // namespace
