// The game's own screens from the default archives, drawn offscreen by the real frame loop: the
// title with its menu and the system screens, at each of the six window sizes, and again after a
// full-screen switch; the second ending after such switches. Set QF_SCREEN_DUMP to a folder to get
// the checked frames as PNG files.
#include "App/SceneEnding.h"
#include "App/Settings.h"
#include "ScreensRig.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/FakeGameView.h"
#include "Visual/VisualCommand.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualGameStart.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualTitle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct WindowSize {
    int width;
    int height;
};

// The title with its menu, then the game-start screen over the system background, from a loaded
// rig; false when a check failed.
bool TitleAndGameStart(ScreensRig& rig, Frame* titleFrame, Frame* menuFrame) {
    EXPECT_EQ(rig.game.CurrentScene(), 0);
    // The title: the fader uncovers it over 100 frames; the start button finishes the logo's
    // transition at once and fades the menu in.
    rig.Ticks(120);
    rig.Press(kInputStart);
    rig.Ticks(30);
    auto* title = dynamic_cast<VisualTitle*>(gVisualManager.Find(Txt(txt::VisualNameTitle)));
    EXPECT_NE(title, nullptr);
    if (title == nullptr)
        return false;
    EXPECT_TRUE(title->active);
    EXPECT_EQ(title->menuFade, 15);
    *titleFrame = rig.Read();

    rig.Press(kInputStart); // "game start" is the first item
    rig.Ticks(260);
    EXPECT_EQ(rig.game.CurrentScene(), 1);
    auto* gameStart = dynamic_cast<VisualGameStart*>(gVisualManager.Find(Txt(txt::VisualNameGameStart)));
    EXPECT_NE(gameStart, nullptr);
    if (gameStart == nullptr)
        return false;
    EXPECT_TRUE(gameStart->active);
    EXPECT_EQ(gVisualManager.shownPass, 1);
    *menuFrame = rig.Read();
    return !::testing::Test::HasFailure();
}

// Reference grids at 640 x 480, made by the 640 x 480 case or, in a process that runs other sizes
// only, before the first of them.
Grid gTitleReference;
Grid gMenuReference;
bool gHaveReference = false;

void KeepReference(const Frame& titleFrame, const Frame& menuFrame) {
    gTitleReference = titleFrame.Cells();
    gMenuReference = menuFrame.Cells();
    gHaveReference = true;
}

// Empty when made; otherwise why the test cannot run here.
std::string MakeReference() {
    ScreensDevice screens;
    const std::string skip = screens.Open(640, 480);
    if (skip.empty()) {
        ScreensRig rig;
        Frame titleFrame;
        Frame menuFrame;
        if (rig.Load() && TitleAndGameStart(rig, &titleFrame, &menuFrame))
            KeepReference(titleFrame, menuFrame);
        else
            ADD_FAILURE() << "the 640 x 480 reference could not be drawn";
    }
    screens.Close();
    return skip;
}

// The game's screens on the default archives at the window size of the parameter.
class ScreensAtSize : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        std::string skip =
            WantsReference() && GetParam().width != 640 && !gHaveReference ? MakeReference() : std::string();
        if (skip.empty())
            skip = screens_.Open(GetParam().width, GetParam().height);
        if (!skip.empty()) {
            GTEST_SKIP() << skip;
        }
        ASSERT_FALSE(HasFailure());
    }
    void TearDown() override { screens_.Close(); }
    virtual bool WantsReference() const { return false; }

    std::string Name(const char* screen) const {
        return std::string(screen) + "_" + std::to_string(GetParam().width);
    }

    ScreensDevice screens_;
};

class GameScreens : public ScreensAtSize {
protected:
    bool WantsReference() const override { return true; }
};

TEST_P(GameScreens, TitleAndSystemScreensDrawAtTheWindowSizeAndAfterAFullScreenSwitch) {
    ScreensRig rig;
    ASSERT_TRUE(rig.Load());
    Frame titleFrame;
    Frame menuFrame;
    ASSERT_TRUE(TitleAndGameStart(rig, &titleFrame, &menuFrame));
    Dump(titleFrame, Name("title"));
    // Logo pictures with their blur and the menu items.
    EXPECT_GT(titleFrame.ColoursIn(150, 340, 630, 470), 30u);
    EXPECT_GT(titleFrame.ColoursIn(440, 210, 640, 350), 20u);
    // The version caption in the top-left corner is bitmap text.
    EXPECT_GT(titleFrame.ColoursIn(0, 0, 200, 24), 4u);

    // The game-start screen: panels, bars, text and pictures.
    Dump(menuFrame, Name("gamestart"));
    EXPECT_GT(menuFrame.ColoursIn(0, 0, 640, 480), 200u);

    if (GetParam().width == 640)
        KeepReference(titleFrame, menuFrame);
    // Every size shows the same field, scaled; the animated backdrop moves a little.
    ASSERT_TRUE(gHaveReference);
    EXPECT_LT(GridDistance(menuFrame.Cells(), gMenuReference), 40.0f);

    // The window/full-screen switch resets the device; the screens draw on as before.
    ASSERT_TRUE(gGraphicsDevice.Reset(true));
    rig.Ticks(2);
    const Frame afterSwitch = rig.Read();
    Dump(afterSwitch, Name("gamestart_switched"));
    EXPECT_EQ(afterSwitch.width, menuFrame.width);
    EXPECT_LT(GridDistance(afterSwitch.Cells(), menuFrame.Cells()), 40.0f);
    ASSERT_TRUE(gGraphicsDevice.Reset(true));
    rig.Ticks(2);
    EXPECT_LT(GridDistance(rig.Read().Cells(), menuFrame.Cells()), 40.0f);
}

// The window/full-screen switch resets the device; the second ending, shown after two of them,
// scrolls its picture strips as textured polygons across the letterbox.
class GameEnding : public ScreensAtSize {};

TEST_P(GameEnding, TheSecondEndingScrollsItsPicturesAfterFullScreenSwitches) {
    ScreensRig rig;
    ASSERT_TRUE(rig.Load());
    rig.Ticks(2);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(gGraphicsDevice.Reset(true));
        rig.Ticks(2);
    }
    rig.game.GetSceneEnding().endingKind = true;
    ASSERT_TRUE(rig.game.SwitchScene(3));
    rig.Ticks(200);
    ASSERT_TRUE(gVisualManager.Find(Txt(txt::VisualNameEnding))->active);
    const Frame endingFrame = rig.Read();
    Dump(endingFrame, Name("ending"));
    EXPECT_GT(endingFrame.ColoursIn(64, 64, 576, 124), 10u);
    EXPECT_GT(endingFrame.ColoursIn(64, 388, 576, 420), 10u);
}

// The in-game pictures that are scaled most: the stage title card and the warning's large picture,
// over an empty field, at the smallest and the largest window. Drawn from their sheets, they show
// many shades; a sheet sampled at a level too small, or not at all, leaves flat blocks.
class GameOverlays : public ScreensAtSize {};

TEST_P(GameOverlays, TitleCardAndWarningPictureDrawAsPicturesNotFlatBlocks) {
    ScreensRig rig;
    ASSERT_TRUE(rig.Load());
    for (TextId name : {txt::VisualNameTitle, txt::VisualNameTitleModel, txt::VisualNameSystemBG}) {
        if (Visual* v = gVisualManager.Find(Txt(name)))
            v->Deactivate();
    }
    gVisualManager.FadeToPass(kPassGame, 0);
    FakeGameView view;
    ScopedGameView installed(&view);

    struct OverlayCase {
        TextId visual;
        const char* cell; // the stage cell the show command names, if any
        int ticks;        // to the frame looked at
        const char* dumpName;
        int region[4];    // a picture area of the field
        int hideTicks;
    };
    const OverlayCase cases[] = {
        // Every piece, the number and the subtitle are in.
        {txt::VisualNameStageTitle, "1", 110, "titlecard", {0, 200, 300, 300}, 80},
        // Line, band and stripes open; the picture stands blurred in the band, the texts have come
        // in. The area is inside the picture, between the title's line and the subtitle's.
        {txt::VisualNameWarning, nullptr, 30 + 100 + 40 + 100, "warning", {120, 250, 520, 285}, 100},
    };
    for (const OverlayCase& c : cases) {
        const std::string name = Txt(c.visual);
        Visual* overlay = gVisualManager.Find(name);
        ASSERT_NE(overlay, nullptr) << name;
        overlay->Activate();
        VisualCommand show{name, Txt(txt::VisualKeywordShow)};
        if (c.cell != nullptr)
            show.push_back(c.cell);
        ASSERT_TRUE(overlay->Command(show)) << name;
        rig.Ticks(c.ticks);
        const Frame frame = rig.Read();
        Dump(frame, Name(c.dumpName));
        EXPECT_GT(frame.ColoursIn(c.region[0], c.region[1], c.region[2], c.region[3]), 30u) << name;
        overlay->Command({name, Txt(txt::VisualKeywordHide)});
        rig.Ticks(c.hideTicks);
        overlay->Deactivate();
    }
}

// The title's attract mode names a replay file of a stage reached; when that file is missing, the
// run does not start and the title comes back, uncovered again, not under the white the
// demonstration's start faded to.
TEST(GameDemoStart, AMissingReplayFileBringsBackTheTitleUncovered) {
    ScreensDevice screens;
    const std::string skip = screens.Open(640, 480);
    if (!skip.empty())
        GTEST_SKIP() << skip;
    {
        ScreensRig rig;
        ASSERT_TRUE(rig.Load());
        Settings& settings = rig.game.GetSettings();
        settings.bestStage[0] = 3;
        settings.demoCounter = 12; // replay/demo12.qfrep, never shipped
        ASSERT_FALSE(std::filesystem::exists("replay/demo12.qfrep"));
        rig.Ticks(SceneTitle::kIdleFrames + SceneTitle::kLeaveFrames + 2);
        // The file is looked for on a thread of its own.
        for (int i = 0; i < 2000 && rig.game.CurrentScene() != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            rig.Ticks(1);
        }
        ASSERT_EQ(rig.game.CurrentScene(), 0);
        rig.Ticks(120);
        auto* fader = dynamic_cast<VisualFader*>(gVisualManager.Find(Txt(txt::VisualNameFader)));
        ASSERT_NE(fader, nullptr);
        EXPECT_FLOAT_EQ(fader->alpha, 0.0f);
        const Frame frame = rig.Read();
        Dump(frame, "demo_missing_title");
        // The dark title with its logo, not a flat sheet.
        EXPECT_GT(frame.ColoursIn(150, 340, 630, 470), 30u);
        EXPECT_LT((frame.AtField(320, 60) & 0xffu), 0xc0u);
    }
    screens.Close();
}

const auto kSixWindowSizes = ::testing::Values(WindowSize{640, 480}, WindowSize{320, 240}, WindowSize{800, 600},
                                               WindowSize{1024, 768}, WindowSize{1280, 960}, WindowSize{1600, 1200});

std::string SizeName(const ::testing::TestParamInfo<WindowSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// 640 x 480 first: it makes the reference the other sizes in its process are compared with.
INSTANTIATE_TEST_SUITE_P(SixWindowSizes, GameScreens, kSixWindowSizes, SizeName);
INSTANTIATE_TEST_SUITE_P(SixWindowSizes, GameEnding, kSixWindowSizes, SizeName);
INSTANTIATE_TEST_SUITE_P(SmallestAndLargest, GameOverlays,
                         ::testing::Values(WindowSize{320, 240}, WindowSize{1600, 1200}), SizeName);

} // namespace
