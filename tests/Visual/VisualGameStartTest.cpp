/*
 * Checks the start-game screen: how its panels fade between pages, how its glows follow the
 * selection, and what it draws. PanelVisibility has a static form that takes the page, the
 * previous page, the frame count and the row, and a member form that uses the screen's own state.
 * SetPage, SetRow, SetChoiceA and SetChoiceB change that state and Update moves it on. The drawing
 * tests add a backdrop, into which the screen writes the progress of the title strip.
 */
#include "Visual/VisualGameStart.h"

#include "App/Settings.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Support/BatchTestDevice.h"
#include "Visual/VisualSystemBG.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Panel = VisualGameStart::Panel;

TEST(VisualGameStartPanels, FadeInAndOutAsThePagesChange) {
    // Fades are linear over ten frames, so at frame 3 an opening panel stands at 0.3 and a closing
    // one at 0.7. Whether a panel fades or just stays depends on the previous page: Difficulty on
    // page 2 opens when coming from page 1 but is fully shown when coming back from page 4.
    struct Case {
        const char* what;
        Panel panel;
        int page;
        int previous;
        int row;
        float atFrame3;
    };
    const Case cases[] = {
        {"kind hidden while opening", Panel::GameKind, 0, 0, 1, 0.0f},
        {"kind opens after the opening", Panel::GameKind, 1, 0, 1, 0.3f},
        {"kind stays on later pages", Panel::GameKind, 1, 2, 1, 1.0f},
        {"kind stays while cancelling", Panel::GameKind, 7, 1, 1, 1.0f},
        {"difficulty opens", Panel::Difficulty, 2, 1, 1, 0.3f},
        {"difficulty closes", Panel::Difficulty, 1, 2, 1, 0.7f},
        {"difficulty hidden on the row page", Panel::Difficulty, 1, 0, 1, 0.0f},
        {"difficulty back from confirmation", Panel::Difficulty, 2, 4, 1, 1.0f},
        {"difficulty shown on confirmation", Panel::Difficulty, 4, 2, 1, 1.0f},
        {"difficulty hidden while cancelling", Panel::Difficulty, 7, 1, 1, 0.0f},
        {"practice opens", Panel::Practice, 3, 2, 2, 0.3f},
        {"practice closes from the stage page", Panel::Practice, 2, 3, 2, 0.7f},
        {"practice closes from confirmation", Panel::Practice, 2, 4, 2, 0.7f},
        {"practice hidden on a fresh mode page", Panel::Practice, 2, 1, 2, 0.0f},
        {"practice shown on confirmation", Panel::Practice, 4, 3, 2, 1.0f},
        {"practice only for the practice row", Panel::Practice, 3, 2, 1, 0.0f},
        {"summary opens from the mode page", Panel::Summary, 4, 2, 1, 0.3f},
        {"summary opens from the stage page", Panel::Summary, 4, 3, 2, 0.3f},
        {"summary closes to the stage page", Panel::Summary, 3, 4, 2, 0.7f},
        {"summary hidden on the stage page", Panel::Summary, 3, 2, 2, 0.0f},
        {"summary hidden while cancelling", Panel::Summary, 7, 1, 1, 0.0f},
    };
    // The 3 passed here is the number of frames spent on the page. The row matters to the Practice
    // panel, which shows only for row 2.
    for (const Case& c : cases) {
        EXPECT_NEAR(VisualGameStart::PanelVisibility(c.panel, c.page, c.previous, 3, c.row), c.atFrame3,
                    1e-6f)
            << c.what;
    }
    // Fades end after ten frames and stay there.
    EXPECT_EQ(VisualGameStart::PanelVisibility(Panel::Difficulty, 2, 1, 10, 1), 1.0f);
    EXPECT_EQ(VisualGameStart::PanelVisibility(Panel::Difficulty, 2, 1, 400, 1), 1.0f);
    EXPECT_EQ(VisualGameStart::PanelVisibility(Panel::Difficulty, 1, 2, 10, 1), 0.0f);
    EXPECT_EQ(VisualGameStart::PanelVisibility(Panel::Difficulty, 1, 2, 400, 1), 0.0f);
}

class VisualGameStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.gameMode = 2;
        settings.practiceStage = 4;
        // The screen keeps a pointer to the settings, which are declared before it and so outlive
        // it. Tests can change them and call Reset again.
        screen.settings = &settings;
        screen.Reset();
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            screen.Update();
        }
    }
    Settings settings;
    VisualGameStart screen;
};

TEST_F(VisualGameStartTest, ResetStartsFromTheSettingsChoicesWithSettledGlows) {
    EXPECT_EQ(screen.choiceA, 2);
    EXPECT_EQ(screen.choiceB, 4);
    EXPECT_EQ(screen.rowGlow[0], 1.0f);
    EXPECT_EQ(screen.rowGlow[1], 0.0f);
    EXPECT_EQ(screen.choiceAGlow[2], 1.0f);
    EXPECT_EQ(screen.choiceAGlow[0], 0.0f);
    EXPECT_EQ(screen.choiceBGlow[4], 1.0f);
    EXPECT_EQ(screen.choiceBGlow[3], 0.0f);
    EXPECT_TRUE(screen.sprites);
    EXPECT_TRUE(screen.triangles);

    // Saved values beyond the menus do not index past the glows.
    settings.gameMode = 9;
    settings.practiceStage = -3;
    screen.Reset();
    EXPECT_EQ(screen.choiceA, 3);
    EXPECT_EQ(screen.choiceB, 0);
}

TEST_F(VisualGameStartTest, SettingTheSamePageAgainRestartsItsFramesButKeepsThePreviousPage) {
    screen.SetPage(1);
    Step(4);
    screen.SetPage(2);
    // Twenty frames are well past the ten of the fade, so the panel is fully open before the page
    // is set again.
    Step(20);
    EXPECT_EQ(screen.previousPage, 1);
    EXPECT_EQ(screen.PanelVisibility(Panel::Difficulty), 1.0f);
    screen.SetPage(2);
    EXPECT_EQ(screen.pageFrames, 0);
    // If the previous page became 2 here, the panel would no longer count as opening from page 1
    // and its fade would not run again.
    EXPECT_EQ(screen.previousPage, 1);
    Step(3);
    // The fade that depends on the previous page runs again.
    EXPECT_NEAR(screen.PanelVisibility(Panel::Difficulty), 0.3f, 1e-6f);
}

TEST_F(VisualGameStartTest, GlowsReachTheirTargetInFifteenFramesOrAtOnceWhenSnapped) {
    screen.SetRow(2);
    // False lets the glow move over the following updates; true, used further down, puts it at its
    // target at once.
    screen.SetChoiceA(0, false);
    // One frame short of the end, the new row's glow is close to 1 and the old row's has not quite
    // gone.
    Step(14);
    EXPECT_GT(screen.rowGlow[2], 0.9f);
    EXPECT_LT(screen.rowGlow[2], 1.0f);
    EXPECT_GT(screen.rowGlow[0], 0.0f);
    Step(1);
    EXPECT_EQ(screen.rowGlow[2], 1.0f);
    EXPECT_EQ(screen.rowGlow[0], 0.0f);
    EXPECT_EQ(screen.choiceAGlow[0], 1.0f);
    EXPECT_EQ(screen.choiceAGlow[2], 0.0f);
    // Further updates must not carry a glow beyond 0 or 1.
    Step(30);
    EXPECT_EQ(screen.rowGlow[2], 1.0f);
    EXPECT_EQ(screen.rowGlow[1], 0.0f);

    screen.SetChoiceA(3, true);
    EXPECT_EQ(screen.choiceAGlow[3], 1.0f);
    EXPECT_EQ(screen.choiceAGlow[0], 0.0f);
    screen.SetChoiceB(6, true);
    EXPECT_EQ(screen.choiceBGlow[6], 1.0f);
    EXPECT_EQ(screen.choiceBGlow[4], 0.0f);
}

TEST_F(VisualGameStartTest, PracticeShowsAtLeastOneAndAtMostEightStages) {
    // The best stage is kept per game mode and limited to 1 to 8, so 0 still offers one stage and
    // 12 offers eight.
    settings.bestStage[0] = 0;
    settings.bestStage[1] = 3;
    settings.bestStage[2] = 12;
    EXPECT_EQ(screen.PracticeItems(0), 1);
    EXPECT_EQ(screen.PracticeItems(1), 3);
    EXPECT_EQ(screen.PracticeItems(2), 8);
}

class VisualGameStartDrawTest : public BatchTestDevice {
protected:
    void SetUp() override {
        BatchTestDevice::SetUp();
        // Without a device nothing is built, and the resets in TearDown then act on empty
        // pointers.
        if (IsSkipped()) {
            return;
        }
        backdrop = std::make_unique<VisualSystemBG>();
        screen = std::make_unique<VisualGameStart>();
        screen->settings = &settings;
        screen->backdrop = backdrop.get();
        screen->Reset();
    }
    void TearDown() override {
        // The screen holds a plain pointer to the backdrop, so it is destroyed first, and both go
        // before the device.
        screen.reset();
        backdrop.reset();
        BatchTestDevice::TearDown();
    }
    Settings settings;
    std::unique_ptr<VisualSystemBG> backdrop;
    std::unique_ptr<VisualGameStart> screen;
};

TEST_F(VisualGameStartDrawTest, TitleStripRestsAfterFiftyFiveOpeningFramesAndStaysThere) {
    screen->SetPage(0);
    for (int i = 0; i < 11; ++i) {
        screen->Update();
    }
    EXPECT_EQ(backdrop->panelStyle, 0);
    // The strip moves evenly over 55 frames, so after 11 it has covered 11 / 55 = 0.2 of its way.
    EXPECT_NEAR(backdrop->styleValue, 0.2f, 1e-6f);
    for (int i = 11; i < 55; ++i) {
        screen->Update();
    }
    EXPECT_EQ(backdrop->styleValue, 1.0f);
    screen->Update();
    EXPECT_EQ(backdrop->styleValue, 1.0f);
    // Changing page restarts the page's frame count, but the strip must not run in again.
    for (int page : {1, 2, 3, 4, 7}) {
        screen->SetPage(page);
        screen->Update();
        EXPECT_EQ(backdrop->styleValue, 1.0f) << page;
    }
}

TEST_F(VisualGameStartDrawTest, EveryPageDrawsAndLeavesItsBatchesEmpty) {
    settings.bestStage[1] = 9;
    for (int row = 0; row < 3; ++row) {
        screen->Reset();
        screen->SetRow(row);
        screen->SetChoiceA(row == 0 ? 1 : 3, true);
        screen->SetChoiceB(6, true);
        // Goes forward to the confirmation page, back again and then to cancelling, so panels are
        // drawn both opening and closing.
        for (int page : {0, 1, 2, 3, 4, 3, 2, 1, 7}) {
            screen->SetPage(page);
            // Four frames lie within the ten of a fade, so the panels are also drawn partly
            // visible.
            for (int i = 0; i < 4; ++i) {
                screen->Update();
                ASSERT_TRUE(screen->Draw());
            }
            // Draw has to flush what it queued; groups left behind would pile up from one frame to
            // the next.
            EXPECT_EQ(screen->sprites->GroupCount(), 0) << row << " " << page;
            EXPECT_EQ(screen->triangles->Count(), 0) << row << " " << page;
        }
    }
}

TEST_F(VisualGameStartDrawTest, HelpPanelIsDrawnOverTheBackdropOnEveryPage) {
    ClearTo(0xFF000000u);
    screen->SetPage(0);
    screen->Draw();
    // Inside the help panel's fill, away from its bands and caption.
    const std::uint32_t inside = Pixel(200, 400);
    EXPECT_TRUE(RgbNear(inside, 0x030619, 3)) << std::hex << inside;
    // Below the panel the screen still has the black it was cleared to.
    EXPECT_TRUE(RgbNear(Pixel(200, 470), 0x000000, 1));
}

} // namespace
