/*
 * Drives a title scene tick by tick with scripted button presses and checks the sub-state, cursor,
 * sounds, visuals and next scene that result. The fixture gives the scene pointers to its own
 * settings, session, visual manager, scripted input and recording sound. A tick sets the tapped
 * buttons, runs Update once and clears them again; Update answers -1 until the scene wants to
 * leave. Enter has to come before the ticks, and calling it again restarts the scene, which is how
 * the table-driven tests run their cases on one fixture.
 */
#include "App/SceneTitle.h"

#include "App/GameMain.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualTitle.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kUp = 0;
constexpr int kDown = 2;
constexpr int kStart = 4;
constexpr int kCancel = 5;
constexpr int kEscape = 9;

// Buttons go down for exactly one tick.
class TapInput : public InputManager {
public:
    // Left empty so that polling cannot overwrite the flags; Tap and Release alone decide what the
    // scene sees.
    void Poll() override {}
    void Tap(std::initializer_list<int> buttons) {
        for (int b : buttons)
            ports[0].triggered[b] = 1;
    }
    // Clears the whole port rather than the buttons last tapped, so no press can carry over into
    // the next tick.
    void Release() {
        for (auto& t : ports[0].triggered)
            t = 0;
    }
};

// Notes the name and volume of a requested cue instead of playing it, so the tests can count and
// compare cues.
class CueRecorder : public SoundManager {
public:
    int PlaySound(const std::string& name, int volume) override {
        cues.push_back(name);
        volumes.push_back(volume);
        return 0;
    }
    std::vector<std::string> cues;
    std::vector<int> volumes;
};

class SceneTitleTest : public ::testing::Test {
protected:
    // The visuals are registered before the scene is built, so they are in the manager whenever
    // the scene looks them up.
    SceneTitleTest() {
        title = Register<VisualTitle>(txt::VisualNameTitle, VisualScriptLine{});
        fader = Register<VisualFader>(txt::VisualNameFader);
        model = Register<Visual>(txt::VisualNameTitleModel);
        for (TextId name : {txt::VisualNameMessageBox, txt::VisualNameOptions, txt::VisualNameGameStart,
                            txt::VisualNameReplaySelect})
            screens.push_back(Register<Visual>(name));
        scene = std::make_unique<SceneTitle>(
            &settings,
            SceneTitle::Services{.input = &input, .sound = &sound, .visuals = &visuals, .session = &session});
    }

    // Ownership goes to the manager. The raw pointer is taken before the move because v is empty
    // afterwards, and it is usable only while the manager keeps the visual.
    template <class T, class... Args> T* Register(TextId name, Args&&... args) {
        auto v = std::make_unique<T>(std::forward<Args>(args)...);
        v->name = Txt(name);
        T* raw = v.get();
        visuals.Add(std::move(v));
        return raw;
    }

    // One tick with the buttons tapped; the scene number it answers.
    int Tick(std::initializer_list<int> buttons = {}) {
        input.Tap(buttons);
        const int result = scene->Update();
        input.Release();
        return result;
    }
    // Ticks until one answers a scene number; -1 when none does within the limit.
    int TickUntilLeaving(int limit) {
        // The answering tick counts toward the limit: with a limit of 3, a scene number on the
        // third tick is still returned.
        for (int i = 0; i < limit; ++i)
            if (int r = Tick(); r != -1)
                return r;
        return -1;
    }
    // A failed ASSERT returns from this helper alone; the test is marked as failed, but its body
    // goes on.
    void OpenMenu() {
        ASSERT_TRUE(scene->Enter());
        Tick({kStart});
        ASSERT_EQ(scene->SubState(), SceneTitle::kMenu);
    }

    Settings settings;
    TapInput input;
    CueRecorder sound;
    VisualManager visuals;
    GameSession session;
    VisualTitle* title = nullptr;
    VisualFader* fader = nullptr;
    Visual* model = nullptr;
    std::vector<Visual*> screens;
    // Declared last so that it is destroyed first, while the settings, input, sound, visuals and
    // session it points to still exist.
    std::unique_ptr<SceneTitle> scene;
};

// The menu and a transition are started beforehand, so the checks show that Enter resets them and
// does not merely find them untouched.
TEST_F(SceneTitleTest, EnterPreparesTheTitleVisuals) {
    title->ShowMenu(true, true);
    title->StartTransition(0);
    ASSERT_TRUE(scene->Enter());
    EXPECT_TRUE(title->active);
    EXPECT_TRUE(model->active);
    EXPECT_EQ(title->owner, scene.get());
    EXPECT_EQ(title->menuFade, 0);
    EXPECT_EQ(title->transitionFrames, -1);
    EXPECT_FLOAT_EQ(title->transitionProgress, 0.0f);
    EXPECT_FLOAT_EQ(title->loopStart, 4.0f);
    EXPECT_EQ(scene->MenuCursor(), 0);
    EXPECT_EQ(scene->SubState(), SceneTitle::kPressStart);
}

TEST_F(SceneTitleTest, TheIntroStartsAfterThreeSecondsAndStartOpensTheMenu) {
    ASSERT_TRUE(scene->Enter());
    // At 60 ticks a second three seconds are 180 ticks: the first 179 must leave the intro
    // unstarted, and the next one starts it.
    for (int i = 0; i < 179; ++i)
        EXPECT_EQ(Tick(), -1);
    EXPECT_EQ(title->transitionFrames, -1);
    Tick();
    EXPECT_EQ(title->transitionFrames, SceneTitle::kIntroFrames);

    // Leaves sound muted, another pass shown and the fader in use, so that Start has something to
    // undo. It also cuts the running intro short, taking its progress straight to 1.
    sound.muteMode = 1;
    visuals.FadeToPass(1, 0);
    fader->FadeOut(0);
    Tick({kStart});
    EXPECT_EQ(scene->SubState(), SceneTitle::kMenu);
    EXPECT_EQ(sound.muteMode, 0);
    EXPECT_EQ(visuals.shownPass, 0);
    EXPECT_FLOAT_EQ(fader->alpha, 0.0f);
    EXPECT_FLOAT_EQ(title->transitionProgress, 1.0f);
    EXPECT_TRUE(title->menuShown);
    EXPECT_EQ(title->menuFade, 0) << "the menu fades in";
}

// Cues are counted as well as positions. Down, Up, Up goes 0, 1, 0, 3 with three cues, and Escape
// from item 1 jumps to 3 with one. In the last case Cancel closes the menu and Start reopens it,
// both silently, so only the final Down is heard.
TEST_F(SceneTitleTest, TheCursorWrapsAndEscapeMovesToQuitFirst) {
    struct Case {
        std::vector<int> taps;
        int cursor;
        int cues;
    };
    const Case cases[] = {
        {{kUp}, 3, 1},
        {{kDown, kDown, kDown, kDown}, 0, 4},
        {{kDown, kUp, kUp}, 3, 3},
        {{kDown, kEscape}, 3, 2},
        {{kCancel, kStart, kDown}, 1, 1},
    };
    for (const Case& c : cases) {
        OpenMenu();
        sound.cues.clear();
        for (int b : c.taps)
            Tick({b});
        EXPECT_EQ(scene->MenuCursor(), c.cursor);
        EXPECT_EQ(static_cast<int>(sound.cues.size()), c.cues);
        for (const std::string& cue : sound.cues)
            EXPECT_EQ(cue, Txt(txt::SceneTitleCueCursor));
        EXPECT_EQ(scene->SubState(), SceneTitle::kMenu);
    }
}

// The tick that takes the press answers -1, as do the next two, and the third after it gives the
// scene number. Quit differs from the other items in that its sub-state stays at kChosen.
TEST_F(SceneTitleTest, AChosenItemLeavesForItsSceneThreeTicksLater) {
    struct Case {
        int downs;
        int scene;
        int subState;
    };
    const Case cases[] = {
        {0, GameMain::kSceneModeSelect, SceneTitle::kLeftToModeSelect},
        {1, GameMain::kSceneReplay, SceneTitle::kLeftToReplay},
        {2, GameMain::kSceneOptions, SceneTitle::kLeftToOptions},
        {3, GameMain::kSceneQuit, SceneTitle::kChosen},
    };
    for (const Case& c : cases) {
        OpenMenu();
        for (int i = 0; i < c.downs; ++i)
            Tick({kDown});
        // Switched on by hand, so that finding them off at the end proves the scene hid them.
        for (Visual* v : screens)
            v->active = true;
        sound.cues.clear();
        EXPECT_EQ(Tick({kStart}), -1);
        EXPECT_EQ(Tick(), -1);
        EXPECT_EQ(Tick(), -1);
        EXPECT_EQ(Tick(), c.scene) << "item " << c.downs;
        EXPECT_EQ(scene->SubState(), c.subState);
        ASSERT_EQ(sound.cues.size(), 1u);
        EXPECT_EQ(sound.cues[0], Txt(txt::SceneTitleCueDecide));
        EXPECT_EQ(sound.volumes[0], 100);
        for (Visual* v : screens)
            EXPECT_FALSE(v->active) << v->name;
    }
}

// The count starts after the tick that answered the scene number. The visuals must last
// kLeaveFrames - 1 further ticks and go off on the following one, so the scene has to be updated
// even after it has asked to leave.
TEST_F(SceneTitleTest, TheTitleVisualsStayUntilTheNextScreenHasFadedIn) {
    OpenMenu();
    Tick({kStart});
    ASSERT_EQ(TickUntilLeaving(10), GameMain::kSceneModeSelect);
    for (int i = 1; i < SceneTitle::kLeaveFrames; ++i)
        EXPECT_EQ(Tick(), -1);
    EXPECT_TRUE(title->active);
    EXPECT_TRUE(model->active);
    EXPECT_EQ(Tick(), -1);
    EXPECT_FALSE(title->active);
    EXPECT_FALSE(model->active);
}

TEST_F(SceneTitleTest, EscapeOnThePressStartScreenQuitsWithoutTheMenu) {
    ASSERT_TRUE(scene->Enter());
    Tick({kEscape});
    EXPECT_EQ(scene->MenuCursor(), SceneTitle::kItemQuit);
    EXPECT_FALSE(title->menuShown);
    EXPECT_EQ(TickUntilLeaving(3), GameMain::kSceneQuit);
}

// The first Escape only moves the cursor to Quit; the second, with the cursor already there,
// chooses it.
TEST_F(SceneTitleTest, EscapeTwiceInTheMenuQuits) {
    OpenMenu();
    Tick({kEscape});
    EXPECT_EQ(scene->SubState(), SceneTitle::kMenu);
    EXPECT_EQ(scene->MenuCursor(), SceneTitle::kItemQuit);
    Tick({kEscape});
    EXPECT_EQ(scene->SubState(), SceneTitle::kChosen);
    EXPECT_EQ(TickUntilLeaving(3), GameMain::kSceneQuit);
}

TEST_F(SceneTitleTest, ThirtyIdleSecondsStartADemonstrationThatLeavesForTheGame) {
    ASSERT_TRUE(scene->Enter());
    // Opening and closing the menu restarts the idle time.
    for (int i = 0; i < 1000; ++i)
        Tick();
    Tick({kStart});
    Tick({kCancel});
    EXPECT_FALSE(title->menuShown);
    // These ticks use up the full idle time without a demonstration, which would begin early if
    // the 1000 ticks before the menu still counted. One more tick starts it.
    for (int i = 0; i < SceneTitle::kIdleFrames; ++i)
        Tick();
    EXPECT_EQ(scene->SubState(), SceneTitle::kPressStart);
    Tick();
    EXPECT_EQ(scene->SubState(), SceneTitle::kDemoStarting);
    EXPECT_FLOAT_EQ(fader->targetAlpha, 1.0f);
    EXPECT_EQ(fader->frames, SceneTitle::kDemoFadeFrames);
    for (int i = 1; i < SceneTitle::kLeaveFrames; ++i)
        EXPECT_EQ(Tick(), -1);
    EXPECT_TRUE(title->active);
    // Here the scene number and the hiding of the visuals come on the same tick, unlike a menu
    // choice, where the number comes first.
    EXPECT_EQ(Tick(), GameMain::kSceneGame);
    EXPECT_FALSE(title->active);
    EXPECT_FALSE(model->active);
}

// In the replay rows the counter's tens digit is the game mode plus one and its units digit a
// stage index below that mode's bestStage. With {3, 2, 0, 0}, 13 is past the first mode's 10 to
// 12, so demo20 plays and 21 is stored. With {3, 2, 0, 7}, 22 skips the empty third mode and gives
// 40. Past the last mode, as with 47, it falls back to the first built-in demonstration and stores
// 1.
TEST_F(SceneTitleTest, TheAttractModeWalksTheDemonstrationCounter) {
    struct Case {
        int counter;
        int bestStage[Settings::kModes];
        int startKind;
        int startFlag;
        const char* path;
        int nextCounter;
    };
    const Case cases[] = {
        // No stage reached: the two built-in demonstrations alternate.
        {0, {0, 0, 0, 0}, 0, 0, "", 1},
        {1, {0, 0, 0, 0}, 0, 1, "", 2},
        {2, {0, 0, 0, 0}, 0, 0, "", 1},
        {49, {7, 7, 7, 7}, 0, 0, "", 1},
        {50, {0, 0, 0, 0}, 0, 0, "", 1},
        // Replay files of the stages reached in each game mode.
        {2, {3, 0, 0, 0}, 4, -1, "replay/demo10.qfrep", 11},
        {13, {3, 2, 0, 0}, 4, -1, "replay/demo20.qfrep", 21},
        {22, {3, 2, 0, 7}, 4, -1, "replay/demo40.qfrep", 41},
        {46, {0, 0, 0, 7}, 4, -1, "replay/demo46.qfrep", 47},
        {47, {0, 0, 0, 7}, 0, 0, "", 1},
    };
    for (const Case& c : cases) {
        settings.demoCounter = c.counter;
        for (int m = 0; m < Settings::kModes; ++m)
            settings.bestStage[m] = c.bestStage[m];
        // A value no built-in demonstration uses, so the replay rows can expect it to be still
        // there. startKind is not reset, so the last row also checks that 4 goes back to 0.
        settings.startFlag = -1;
        settings.replayPath.clear();
        ASSERT_TRUE(scene->Enter());
        // The bound is inclusive because the demonstration starts on the tick after kIdleFrames
        // idle ones.
        for (int i = 0; i <= SceneTitle::kIdleFrames; ++i)
            Tick();
        ASSERT_EQ(scene->SubState(), SceneTitle::kDemoStarting) << "counter " << c.counter;
        EXPECT_EQ(settings.startKind, c.startKind) << "counter " << c.counter;
        EXPECT_EQ(settings.startFlag, c.startFlag) << "counter " << c.counter;
        EXPECT_EQ(settings.replayPath, c.path) << "counter " << c.counter;
        EXPECT_EQ(settings.demoCounter, c.nextCounter) << "counter " << c.counter;
    }
}

// Two counters are told apart: the frame counter advances during a pause and still triggers the
// slow-down, while sub-state time, which the intro depends on, stands still and reaches 1 on the
// first tick after the pause.
TEST_F(SceneTitleTest, WhileThePauseIsSetOnlyTheFrameCounterRuns) {
    ASSERT_TRUE(scene->Enter());
    session.paused = 1;
    for (int i = 0; i < SceneTitle::kSlowDownAt; ++i)
        Tick();
    EXPECT_EQ(scene->FrameCounter(), SceneTitle::kSlowDownAt);
    EXPECT_EQ(scene->SubStateFrames(), 0);
    EXPECT_EQ(title->transitionFrames, -1) << "the intro waits for sub-state time";
    EXPECT_EQ(title->rampFrames, 300) << "the scene slows down after 2000 frames of any kind";

    session.paused = 0;
    Tick();
    EXPECT_EQ(scene->SubStateFrames(), 1);
}

} // namespace
