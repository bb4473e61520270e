/*
 * Plays the mode select screen by button presses, one Update per tick, and checks the sub-state,
 * the screen visual, the sounds and the settings after each step. The way runs from the opening
 * through the row menu and the mode menu, for practice also through the stage menu, to a
 * confirmation, and it ends in the title or the game. A press is written into port 0 before Update
 * and cleared after it, so it lasts one tick. The tests set the saved choices before entering,
 * because Enter takes them over; confirming writes them back.
 */
#include "App/SceneModeSelect.h"

#include "App/GameMain.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualGameStart.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualStatus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Indices into the triggered array of port 0.
constexpr int kUp = 0;
constexpr int kDown = 2;
constexpr int kDecide = 4;
constexpr int kCancel = 5;

// Presses reach port 0 directly; polling is not involved.
class PressInput : public InputManager {
public:
    void Press(int button) { ports[0].triggered[button] = 1; }
    // Clears the whole array, not just the buttons of the last tick, so that no press triggers
    // twice.
    void Release() {
        for (auto& t : ports[0].triggered) {
            t = 0;
        }
    }
};

// Hands out a new handle for each sound, from 10 upwards, so that a stop can be matched to the
// announcement it ended.
class CueLog : public SoundManager {
public:
    int PlaySound(const std::string& name, int volume) override {
        played.emplace_back(name, volume);
        return nextCue++;
    }
    bool StopSound(int handle) override {
        stopped.push_back(handle);
        return true;
    }
    bool FadeMusic(int frames, int target) override {
        fades.emplace_back(frames, target);
        return true;
    }
    // An empty log gives an empty string, because back() on an empty vector is undefined.
    std::string Last() const { return played.empty() ? std::string() : played.back().first; }

    std::vector<std::pair<std::string, int>> played;
    std::vector<int> stopped;
    std::vector<std::pair<int, int>> fades;
    int nextCue = 10;
};

class SceneModeSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto start = std::make_unique<VisualGameStart>();
        start->name = Txt(txt::VisualNameGameStart);
        // The visual and the scene share one settings object, so both see what a test changes in
        // it.
        start->settings = &settings;
        screen = start.get();
        visuals.Add(std::move(start));
        auto bg = std::make_unique<VisualStatus>();
        bg->name = Txt(txt::VisualNameSystemBG);
        backdrop = bg.get();
        visuals.Add(std::move(bg));
        auto f = std::make_unique<VisualFader>();
        f->name = Txt(txt::VisualNameFader);
        fader = f.get();
        visuals.Add(std::move(f));
        scene = std::make_unique<SceneModeSelect>(
            &settings, SceneModeSelect::Services{
                           .input = &input, .sound = &sound, .visuals = &visuals, .session = &session});
    }

    // One tick with the buttons pressed in it.
    int Tick(std::initializer_list<int> buttons = {}) {
        for (int b : buttons) {
            input.Press(b);
        }
        // The result is the next scene, or -1 while the scene stays. It is kept over the release
        // so that the caller can check this very tick.
        const int next = scene->Update();
        input.Release();
        return next;
    }
    // Drops the results, so a tick whose scene change matters has to be run with Tick.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            Tick();
        }
    }
    // Entered and past the opening, in the row menu.
    void EnterRowMenu() {
        // A failed ASSERT returns from this helper only; the calling test goes on after it.
        ASSERT_TRUE(scene->Enter());
        Ticks(SceneModeSelect::kOpeningFrames);
        ASSERT_EQ(scene->SubState(), SceneModeSelect::kRowMenu);
    }
    std::string Voice(TextId id) const { return Txt(id); }

    Settings settings;
    PressInput input;
    CueLog sound;
    VisualManager visuals;
    GameSession session;
    VisualGameStart* screen = nullptr;
    Visual* backdrop = nullptr;
    VisualFader* fader = nullptr;
    std::unique_ptr<SceneModeSelect> scene;
};

TEST_F(SceneModeSelectTest, EnterStartsTheOpeningWithTheSettingsChoices) {
    // The best stage 3 in mode 1 makes this a returning player, so the saved row 2 is kept.
    // Without a best stage the row falls back to 0, as the next test shows.
    settings.bestStage[1] = 3;
    settings.menuChoice = 2;
    settings.practiceStage = 5;
    settings.gameMode = 1;
    sound.muteMode = 1;
    ASSERT_TRUE(scene->Enter());
    EXPECT_FALSE(scene->FirstTime());
    EXPECT_EQ(scene->Row(), 2);
    EXPECT_EQ(scene->Stage(), 5);
    EXPECT_EQ(scene->GameMode(), 1);
    EXPECT_EQ(scene->SubState(), SceneModeSelect::kOpening);
    EXPECT_TRUE(screen->active);
    EXPECT_TRUE(backdrop->active);
    EXPECT_EQ(screen->owner, scene.get());
    EXPECT_EQ(screen->row, 2);
    EXPECT_EQ(screen->page, 0);
    EXPECT_EQ(visuals.targetPass, kPassSystem);
    EXPECT_EQ(visuals.fadeFrames, SceneModeSelect::kFadeFrames);

    // Input is ignored while opening; the mute ends on the first tick.
    EXPECT_EQ(Tick({kDecide}), -1);
    EXPECT_EQ(sound.muteMode, 0);
    // One tick has run already, so these bring the count to kOpeningFrames - 1, which is still the
    // opening. The single tick after them reaches the row menu.
    Ticks(SceneModeSelect::kOpeningFrames - 2);
    EXPECT_EQ(scene->SubState(), SceneModeSelect::kOpening);
    Tick();
    EXPECT_EQ(scene->SubState(), SceneModeSelect::kRowMenu);
    EXPECT_EQ(screen->page, 1);
}

TEST_F(SceneModeSelectTest, FirstTimePlayersNeverReachStagePractice) {
    settings.menuChoice = 2;
    EnterRowMenu();
    EXPECT_TRUE(scene->FirstTime());
    EXPECT_EQ(scene->Row(), 0);
    std::vector<int> rows;
    // Two rows are left, so the cursor wraps between 0 and 1: down gives 1, 0, 1 and up gives 0,
    // 1, 0.
    for (int b : {kDown, kDown, kDown, kUp, kUp, kUp}) {
        Tick({b});
        rows.push_back(scene->Row());
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(screen->row, 0);
    EXPECT_EQ(sound.Last(), Txt(txt::SceneModeSelectCueCursor));
    EXPECT_EQ(sound.played.back().second, 100);
}

TEST_F(SceneModeSelectTest, ARowChoiceMovesToTheModeMenuWithItsAnnouncement) {
    // The demonstration ignores the saved mode 3 and begins at 0, while a new game keeps it.
    // Practice with saved mode 0, which has no best stage, moves on to mode 2; saved mode 3 has
    // one and stays.
    struct Case {
        int row;
        int savedMode;
        int mode;
        TextId voice;
    };
    const Case cases[] = {
        {0, 3, 0, txt::SceneModeSelectVoiceDemo},
        {1, 3, 3, txt::SceneModeSelectVoiceNewGame},
        // Practice in a mode without a best stage takes the first mode that has one.
        {2, 0, 2, txt::SceneModeSelectVoicePractice},
        {2, 3, 3, txt::SceneModeSelectVoicePractice},
    };
    // The same scene is entered again for each case while it still stands in the mode menu of the
    // case before, so Enter has to start over from any menu it was left in.
    for (const Case& c : cases) {
        settings.bestStage[2] = 2;
        settings.bestStage[3] = 4;
        settings.gameMode = c.savedMode;
        settings.menuChoice = c.row;
        sound.played.clear();
        EnterRowMenu();
        Tick({kDecide});
        EXPECT_EQ(scene->SubState(), SceneModeSelect::kModeMenu) << c.row;
        EXPECT_EQ(scene->GameMode(), c.mode) << c.row;
        EXPECT_EQ(screen->choiceA, c.mode) << c.row;
        EXPECT_EQ(screen->choiceAGlow[c.mode], 1.0f) << "set by the program: no glide";
        EXPECT_EQ(screen->page, 2) << c.row;
        // The log was cleared before entering, so a count of 2 also shows that the opening played
        // nothing.
        ASSERT_EQ(sound.played.size(), 2u);
        EXPECT_EQ(sound.played[0].first, Txt(txt::SceneModeSelectCueDecide));
        EXPECT_EQ(sound.played[1].first, Voice(c.voice)) << c.row;
    }
}

TEST_F(SceneModeSelectTest, PracticeModeMenuStopsOnlyOnModesWithABestStage) {
    settings.bestStage[0] = 1;
    settings.bestStage[2] = 5;
    settings.menuChoice = 2;
    settings.gameMode = 0;
    EnterRowMenu();
    Tick({kDecide});
    std::vector<int> modes;
    // Only modes 0 and 2 have a best stage. Down goes from 0 over 1 to 2, then past 3 round to 0;
    // up from 0 goes round past 3 to 2.
    for (int b : {kDown, kDown, kDown, kUp, kUp}) {
        Tick({b});
        modes.push_back(scene->GameMode());
    }
    EXPECT_EQ(modes, (std::vector<int>{2, 0, 2, 0, 2}));
}

TEST_F(SceneModeSelectTest, DemonstrationOffersTwoModesAndStartsTheChosenOne) {
    settings.bestStage[0] = 1;
    settings.menuChoice = 0;
    EnterRowMenu();
    Tick({kDecide});
    // Up from mode 0 gives 1 and not 3, because the demonstration wraps within modes 0 and 1.
    Tick({kUp});
    EXPECT_EQ(scene->GameMode(), 1);
    Tick({kDown});
    EXPECT_EQ(scene->GameMode(), 0);
    // Back to mode 1, so that the announcement checked below is the one for mode 1.
    Tick({kDown});
    Tick({kDecide});
    EXPECT_EQ(scene->SubState(), SceneModeSelect::kConfirm);
    EXPECT_EQ(sound.Last(), Voice(txt::SceneModeSelectVoiceDemoMode1));
    // The second decide confirms, and startFlag is set in that same tick.
    Tick({kDecide});
    EXPECT_EQ(scene->SubState(), SceneModeSelect::kConfirmed);
    EXPECT_EQ(settings.startFlag, 1);
    EXPECT_EQ(sound.Last(), Voice(txt::SceneModeSelectVoiceCloseDemo));
}

TEST_F(SceneModeSelectTest, StageMenuLowersASavedStageBeyondTheBestAndWrapsBelowIt) {
    struct Case {
        int saved;
        int best;
        int shown;
        bool lowered;
    };
    // Stages count from 0, so a best stage of 3 offers stages 0 to 2. Saved stages 6 and 3 are
    // both lowered to 2, while 1 is within the range and stays.
    const Case cases[] = {{6, 3, 2, true}, {3, 3, 2, true}, {1, 3, 1, false}};
    for (const Case& c : cases) {
        settings.bestStage[1] = c.best;
        settings.menuChoice = 2;
        settings.gameMode = 1;
        settings.practiceStage = c.saved;
        EnterRowMenu();
        Tick({kDecide});
        // The visual outlives each case, so its choice is put on stage 0 first. A glow of 1 on the
        // shown stage then has to come from opening the stage menu, not from the case before.
        screen->SetChoiceB(0, true);
        Tick({kDecide});
        EXPECT_EQ(scene->SubState(), SceneModeSelect::kStageMenu);
        EXPECT_EQ(screen->page, 3);
        EXPECT_EQ(scene->Stage(), c.shown) << c.saved;
        EXPECT_EQ(screen->choiceB, c.shown) << c.saved;
        // A lowered stage is shown at once; otherwise the glow is left to glide.
        EXPECT_EQ(screen->choiceBGlow[c.shown], c.lowered ? 1.0f : 0.0f) << c.saved;
        EXPECT_EQ(sound.Last(), Voice(txt::SceneModeSelectVoiceMode1));
    }
    std::vector<int> stages;
    // Goes on from the last case, stage 1 of 0 to 2: down gives 2, 0, 1, and up gives 0.
    for (int b : {kDown, kDown, kDown, kUp}) {
        Tick({b});
        stages.push_back(scene->Stage());
    }
    EXPECT_EQ(stages, (std::vector<int>{2, 0, 1, 0}));
}

TEST_F(SceneModeSelectTest, StageAnnouncementsHaveOneVoicePerEarlyStageAndACommonOneAbove) {
    // Best stage 7 offers stages 0 to 6, so the saved stage 6 below is the highest one that is not
    // lowered.
    settings.bestStage[3] = 7;
    settings.menuChoice = 2;
    settings.gameMode = 3;
    for (const auto& [stage, voice] :
         std::vector<std::pair<int, TextId>>{{0, txt::SceneModeSelectVoiceStage0},
                                             {5, txt::SceneModeSelectVoiceStage5},
                                             {6, txt::SceneModeSelectVoiceStageCommon}}) {
        settings.practiceStage = stage;
        EnterRowMenu();
        Tick({kDecide});
        Tick({kDecide});
        // Counted before the last decide, which has to add exactly two sounds, the decide cue and
        // the stage announcement.
        const int before = static_cast<int>(sound.played.size());
        Tick({kDecide});
        EXPECT_EQ(scene->SubState(), SceneModeSelect::kConfirm);
        ASSERT_EQ(static_cast<int>(sound.played.size()), before + 2);
        EXPECT_EQ(sound.Last(), Voice(voice)) << stage;
        // The previous announcement was stopped first.
        EXPECT_EQ(sound.stopped.back(), sound.nextCue - 3);
    }
}

TEST_F(SceneModeSelectTest, CancelStepsBackOnePageAtATime) {
    settings.bestStage[0] = 2;
    settings.menuChoice = 2;
    EnterRowMenu();
    Tick({kDecide});
    Tick({kDecide});
    Tick({kDecide});
    ASSERT_EQ(scene->SubState(), SceneModeSelect::kConfirm);
    // Sub-state and page for each cancel, starting from the confirmation.
    const std::vector<std::pair<int, int>> back = {
        {SceneModeSelect::kStageMenu, 3}, {SceneModeSelect::kModeMenu, 2}, {SceneModeSelect::kRowMenu, 1}};
    for (const auto& [state, page] : back) {
        Tick({kCancel});
        EXPECT_EQ(scene->SubState(), state);
        EXPECT_EQ(screen->page, page);
        EXPECT_EQ(sound.Last(), Txt(txt::SceneModeSelectCueCancel));
    }
    // A new game's confirmation goes back to the mode menu.
    Tick({kUp});
    // Up moved from practice to the new game, which has no stage menu, so two decides are enough
    // to reach the confirmation.
    ASSERT_EQ(scene->Row(), 1);
    Tick({kDecide});
    Tick({kDecide});
    Tick({kCancel});
    EXPECT_EQ(scene->SubState(), SceneModeSelect::kModeMenu);
}

TEST_F(SceneModeSelectTest, CancelInTheRowMenuLeavesToTheTitle) {
    EnterRowMenu();
    EXPECT_EQ(Tick({kCancel}), GameMain::kSceneTitle);
    EXPECT_EQ(scene->SubState(), SceneModeSelect::kLeavingToTitle);
    EXPECT_EQ(screen->page, 7);
    EXPECT_EQ(visuals.targetPass, kPassGame);
    // The scene change is returned with the press itself, but the screen stays for the fade: it is
    // still active after 99 more ticks and hidden by the hundredth.
    Ticks(99);
    EXPECT_TRUE(screen->active);
    EXPECT_EQ(Tick(), -1);
    EXPECT_FALSE(screen->active);
    EXPECT_EQ(scene->SubState(), SceneModeSelect::kIdle);
}

TEST_F(SceneModeSelectTest, ConfirmingWritesTheChoiceAndLeavesForTheGame) {
    settings.bestStage[2] = 4;
    settings.menuChoice = 2;
    settings.gameMode = 2;
    settings.practiceStage = 1;
    // Set to true so that the check for false further down shows a real change.
    settings.playSwitch = true;
    EnterRowMenu();
    Tick({kDecide});
    Tick({kDecide});
    // Best stage 4 offers stages 0 to 3, so down takes the saved stage 1 to 2 without wrapping.
    Tick({kDown});
    Tick({kDecide});
    Tick({kDecide});
    ASSERT_EQ(scene->SubState(), SceneModeSelect::kConfirmed);
    EXPECT_EQ(settings.practiceStage, 2);
    EXPECT_EQ(settings.gameMode, 2);
    EXPECT_EQ(sound.Last(), Voice(txt::SceneModeSelectVoiceClosePractice));
    // The -1 is a mark that shows when startKind is written: it survives two ticks after the
    // confirmation and is replaced by row 2 in the third.
    settings.startKind = -1;
    Ticks(2);
    EXPECT_EQ(settings.startKind, -1);
    Tick();
    EXPECT_EQ(settings.startKind, 2);
    EXPECT_EQ(settings.menuChoice, 2);
    EXPECT_FALSE(settings.playSwitch);
    ASSERT_EQ(sound.fades.size(), 1u);
    EXPECT_EQ(sound.fades[0], std::make_pair(100, 0));
    EXPECT_EQ(scene->SubState(), SceneModeSelect::kLeavingToGame);
    EXPECT_EQ(fader->pass, kPassSystem);
    EXPECT_EQ(fader->targetAlpha, 1.0f);
    EXPECT_EQ(fader->frames, 100);

    // Frames stand still while the session is paused.
    session.paused = 1;
    // Twice the 150 ticks that leaving takes, so a counter that ran on during the pause would have
    // changed the scene here.
    Ticks(300);
    EXPECT_EQ(scene->SubStateFrames(), 0);
    session.paused = 0;
    // With the pause over, the 150th tick returns the game scene and hides the screen. The scene
    // is returned once; the tick after it gives -1 again.
    Ticks(149);
    EXPECT_EQ(Tick(), GameMain::kSceneGame);
    EXPECT_FALSE(screen->active);
    EXPECT_EQ(scene->SubState(), SceneModeSelect::kIdle);
    EXPECT_EQ(Tick(), -1);
}

} // namespace
