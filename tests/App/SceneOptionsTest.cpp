/*
 * Runs the options screen by button presses and checks the working copy, the cues, the posted
 * window commands and the settings. Enter loads the working copy from the settings. Edits change
 * the copy, though volumes reach the sound manager at once; applying writes the copy back, and
 * cancelling loads it afresh. Each Tick sets the port's buttons itself and then calls Update,
 * while raw pad buttons for the assignment come from a fake joystick. Presses count only after the
 * opening, so most tests begin with EnterMainPage.
 */
#include "App/SceneOptions.h"

#include "App/GameMain.h"
#include "App/MainWindow.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"
#include "Platform/Joystick.h"
#include "Platform/Keyboard.h"
#include "SettingsTestSupport.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualOptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Indices into the port's button arrays, with the directions clockwise from up. They are not the
// raw pad buttons, which the assignment test sets as bits in pad.buttons.
constexpr int kUp = 0;
constexpr int kRight = 1;
constexpr int kDown = 2;
constexpr int kLeft = 3;
constexpr int kDecide = 4;
constexpr int kStop = 5;
constexpr int kFade = 8;

// Reports each key as up, so the keyboard of the machine cannot change a result.
class NoKeys : public plat::Keyboard {
public:
    bool Query(int) override { return false; }
};

// One pad with id 0 whose raw buttons a test sets as bits, bit 0 being button 1. A read for
// another id gives an empty state and fails.
class OnePad : public plat::Joystick {
public:
    int Count() override { return 1; }
    bool Caps(int, plat::JoystickCaps&) override { return true; }
    bool Read(int id, plat::JoystickState& state) override {
        state = plat::JoystickState{};
        state.buttons = id == 0 ? buttons : 0;
        return id == 0;
    }
    std::uint32_t buttons = 0;
};

// Records the calls in place of playing. Cues are kept by name without their volume, and the
// master volumes stay with the base class, whose fields the volume checks read.
class CueRecorder : public SoundManager {
public:
    int PlaySound(const std::string& name, int) override {
        cues.push_back(name);
        return 0;
    }
    bool PlayMusic(const std::string& name, int volume) override {
        music.emplace_back(name, volume);
        return true;
    }
    bool StopMusic() override {
        ++stops;
        return true;
    }
    bool FadeMusic(int frames, int target) override {
        fades.emplace_back(frames, target);
        return true;
    }

    std::vector<std::string> cues;
    std::vector<std::pair<std::string, int>> music;
    std::vector<std::pair<int, int>> fades;
    int stops = 0;
};

// A global, because RecordCommand is a plain function that cannot reach the fixture. SetUp clears
// it so that commands do not carry over from one test to the next.
std::vector<int> gPosted;
void RecordCommand(int command) {
    gPosted.push_back(command);
}

class SceneOptionsTest : public SettingsFolderTest {
protected:
    void SetUp() override {
        SettingsFolderTest::SetUp();
        // Comes before the first Txt call of this fixture, which names the visuals the scene looks
        // for.
        TextTable::Unscramble();
        gPosted.clear();
        input.SetDevices(&pad, &keys);
        input.joystickId = 0;
        auto screenVisual = std::make_unique<VisualOptions>();
        screenVisual->name = Txt(txt::VisualNameOptions);
        screen = screenVisual.get();
        visuals.Add(std::move(screenVisual));
        auto backdropVisual = std::make_unique<Visual>();
        backdropVisual->name = Txt(txt::VisualNameSystemBG);
        backdrop = backdropVisual.get();
        visuals.Add(std::move(backdropVisual));

        SceneOptions::Services services;
        services.settings = &settings;
        services.input = &input;
        services.sound = &sound;
        services.visuals = &visuals;
        services.session = &session;
        services.postWindowCommand = RecordCommand;
        scene = std::make_unique<SceneOptions>(services);
    }
    void TearDown() override {
        // pad and keys are declared after input and so are destroyed before it; the pointers are
        // taken back while both still exist.
        input.SetDevices(nullptr, nullptr);
        SettingsFolderTest::TearDown();
    }

    // One tick with the buttons pressed (down this frame) and the buttons held from before.
    int Tick(std::initializer_list<int> pressed = {}, std::initializer_list<int> held = {}) {
        // Both arrays are rewritten from zero, so a button not named in this call is up. A pressed
        // button sets current and triggered, a held one sets current alone, which is what
        // separates a first step from a repeat.
        InputPort& port = input.ports[0];
        for (int b = 0; b < InputPort::kButtons; ++b) {
            port.current[b] = 0;
            port.triggered[b] = 0;
        }
        for (int b : held) {
            port.current[b] = 1;
        }
        for (int b : pressed) {
            port.current[b] = 1;
            port.triggered[b] = 1;
        }
        return scene->Update();
    }
    // Enters and waits out the opening, on the main page.
    void EnterMainPage() {
        // Failed asserts leave only this helper, so the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE. The cues are cleared at the end to let each test count from
        // zero.
        ASSERT_TRUE(scene->Enter());
        for (int i = 0; i < SceneOptions::kOpeningFrames; ++i) {
            Tick();
        }
        ASSERT_EQ(SceneOptions::kStateMain, scene->State());
        sound.cues.clear();
    }
    // Goes down only and relies on the wrap to reach items above the cursor. The second argument
    // has to be the item count of the page shown: a target the cursor cannot take would keep the
    // loop running. The cues of the way are dropped.
    void MoveCursorTo(int item, int items) {
        while (scene->Working().cursor != item % items) {
            Tick({kDown});
        }
        sound.cues.clear();
    }
    int CountCue(const char* name) const {
        int n = 0;
        for (const std::string& cue : sound.cues) {
            n += cue == name ? 1 : 0;
        }
        return n;
    }

    Settings settings;
    InputManager input;
    OnePad pad;
    NoKeys keys;
    CueRecorder sound;
    VisualManager visuals;
    GameSession session;
    VisualOptions* screen = nullptr;
    Visual* backdrop = nullptr;
    std::unique_ptr<SceneOptions> scene;
};

TEST(SceneOptionsRepeatTest, OneStepAtOnceThenEveryOtherTickAfterTwenty) {
    // The sign of the counter is the direction, and only its size decides. Size 1 steps at once,
    // 2, 20 and 21 wait, then 22 steps, 23 does not and 24 does.
    const struct {
        int counter;
        bool step;
    } cases[] = {{0, false}, {1, true},   {-1, true}, {2, false},  {20, false}, {21, false},
                 {22, true}, {23, false}, {24, true}, {-22, true}, {-21, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.step, SceneOptions::IsRepeatStep(c.counter)) << c.counter;
    }
}

TEST_F(SceneOptionsTest, EnteringShowsBothScreensAndIgnoresInputWhileOpening) {
    settings.musicVolume = 40;
    // Index 4 in the settings arrives as index 2 in the copy, so an index cannot be carried over
    // between the two arrays.
    settings.padButtons[4] = 7;
    // The sum 13 is split into optionValue 1, bit 2 and bit 3.
    settings.optionBits = 1 + 4 + 8;
    // The copy holds thousands, so 15999 becomes 15. Lives work in the same way with 100000 hit
    // points each: 500000 becomes 5.
    settings.optionA[2] = 15999;
    settings.startHitPoints = 500000;
    ASSERT_TRUE(scene->Enter());
    EXPECT_TRUE(screen->active);
    EXPECT_TRUE(backdrop->active);
    // The screen reads the working copy by address, so an edit shows without being passed on.
    EXPECT_EQ(&scene->Working(), screen->source);
    EXPECT_EQ(VisualOptions::kPageNone, screen->page);
    EXPECT_EQ(1, visuals.targetPass);
    const OptionsWorkingCopy& w = scene->Working();
    EXPECT_EQ(40, w.musicVolume);
    EXPECT_EQ(7, w.padButtons[2]);
    EXPECT_EQ(1, w.optionValue);
    EXPECT_EQ(1, w.optionBit2);
    EXPECT_EQ(1, w.optionBit3);
    EXPECT_EQ(15, w.rateA[2]) << "integer division";
    EXPECT_EQ(5, w.startLives);
    EXPECT_EQ(1, w.bottomRow);

    // Runs one tick less than the opening takes; the single tick after the checks completes it.
    for (int i = 1; i < SceneOptions::kOpeningFrames; ++i) {
        EXPECT_EQ(-1, Tick({kDown, kDecide}));
    }
    EXPECT_EQ(0, scene->Working().cursor);
    EXPECT_TRUE(sound.cues.empty());
    Tick();
    EXPECT_EQ(SceneOptions::kStateMain, scene->State());
    EXPECT_EQ(VisualOptions::kPageMain, screen->page);
}

TEST_F(SceneOptionsTest, CursorWrapsOnBothPages) {
    ASSERT_NO_FATAL_FAILURE(EnterMainPage());
    // The main page has items 0 to 8, so up from 0 gives 8.
    Tick({kUp});
    EXPECT_EQ(8, scene->Working().cursor);
    Tick({kDown});
    EXPECT_EQ(0, scene->Working().cursor);
    EXPECT_EQ(2, CountCue("Cursor"));

    // Changed after Enter and still effective: bit 1 adds position 4 to the bottom row, so left
    // from position 1 wraps to 4 instead of 3.
    settings.endingsSeen = 2;
    MoveCursorTo(8, SceneOptions::kMainItems);
    Tick({kLeft});
    EXPECT_EQ(4, scene->Working().bottomRow);
    Tick({kDecide});
    ASSERT_EQ(SceneOptions::kStateGame, scene->State());
    // The game page opens with the cursor on its last item, 11, which is its bottom row.
    EXPECT_EQ(11, scene->Working().cursor);
    Tick({kDown});
    EXPECT_EQ(0, scene->Working().cursor);
    Tick({kUp});
    EXPECT_EQ(11, scene->Working().cursor);
}

TEST_F(SceneOptionsTest, HeldRightRaisesTheVolumeOnceThenEverySecondTickAfterTwentyAndStopsAtTheTop) {
    // Leaves three steps to the limit of 100: the first press, two repeats, and then the stop.
    settings.musicVolume = 97;
    ASSERT_NO_FATAL_FAILURE(EnterMainPage());
    MoveCursorTo(2, SceneOptions::kMainItems);
    std::vector<int> seen;
    Tick({kRight});
    seen.push_back(scene->Working().musicVolume);
    // seen[n] is the volume after tick n + 1. Tick 1 gives 98, ticks 2 to 21 wait, tick 22 gives
    // 99 and tick 24 gives 100. Ticks 26, 28 and 30 are steps too, but stay at the limit without a
    // cue.
    for (int t = 2; t <= 30; ++t) {
        Tick({}, {kRight});
        seen.push_back(scene->Working().musicVolume);
    }
    EXPECT_EQ(98, seen[0]);
    EXPECT_EQ(98, seen[20]) << "nothing for twenty ticks";
    EXPECT_EQ(99, seen[21]);
    EXPECT_EQ(99, seen[22]);
    EXPECT_EQ(100, seen[23]);
    EXPECT_EQ(100, seen[29]);
    EXPECT_EQ(3, CountCue("Step")) << "no cue for the step beyond the limit";
    EXPECT_EQ(100.0f, sound.musicMaster) << "applied at once";

    // Left from the bottom, on the effects volume.
    Tick({kDown});
    // Set in the copy directly, so that a single press reaches the bottom.
    scene->Working().effectsVolume = 1;
    Tick({kLeft});
    EXPECT_EQ(0, scene->Working().effectsVolume);
    EXPECT_EQ(0.0f, sound.effectsMaster);
    Tick({}, {kLeft});
    EXPECT_EQ(0, scene->Working().effectsVolume);
    // Left counts below zero: -1 in the tick of the press, -2 in the held one. A tick with neither
    // direction resets the counter to 0.
    EXPECT_EQ(-2, scene->HoldCounter());
    Tick();
    EXPECT_EQ(0, scene->HoldCounter());
}

TEST_F(SceneOptionsTest, AssigningAButtonAnotherActionHasSwapsThemAndHoldingAssignsOnce) {
    ASSERT_NO_FATAL_FAILURE(EnterMainPage());
    ASSERT_EQ(1, scene->Working().padButtons[0]);
    ASSERT_EQ(2, scene->Working().padButtons[1]);
    // Item 6 edits padButtons[1] of the copy, which holds button 2 at this point.
    MoveCursorTo(6, SceneOptions::kMainItems);
    pad.buttons = 1u << 0; // button 1, which action 4 has
    // Entry 1 takes button 1, and entry 0, which had it, gets the old button 2, so no two actions
    // share a button. The next two ticks find the button still down and change nothing, which
    // leaves one cue.
    Tick();
    Tick();
    Tick();
    EXPECT_EQ(1, scene->Working().padButtons[1]);
    EXPECT_EQ(2, scene->Working().padButtons[0]);
    EXPECT_EQ(3, scene->Working().padButtons[2]);
    EXPECT_EQ(1, CountCue("Assign"));

    pad.buttons = 0;
    // A tick with the button up has to come between, so that the next one counts as a new press.
    Tick();
    pad.buttons = 1u << 9; // button 10, which no action has
    Tick();
    EXPECT_EQ(10, scene->Working().padButtons[1]);
    EXPECT_EQ(2, scene->Working().padButtons[0]);
    EXPECT_EQ(2, CountCue("Assign"));
}

TEST_F(SceneOptionsTest, TheGamePageIsOfferedOnlyAfterTheSecondEnding) {
    // Four presses of right from position 1. With endings 1 the row runs over 1 to 3, so the
    // fourth press lands on 2; with endings 2 position 4 joins in, and the fourth press is back at
    // 1.
    const struct {
        unsigned endings;
        std::vector<int> positions;
    } cases[] = {{1, {2, 3, 1, 2}}, {2, {2, 3, 4, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endings);
        settings.endingsSeen = c.endings;
        ASSERT_NO_FATAL_FAILURE(EnterMainPage());
        MoveCursorTo(8, SceneOptions::kMainItems);
        for (int expected : c.positions) {
            Tick({kRight});
            EXPECT_EQ(expected, scene->Working().bottomRow);
        }
        EXPECT_EQ(4, CountCue("Toggle"));
    }
}

TEST_F(SceneOptionsTest, DefaultsOnTheMainPageLeaveTheScreenModeAlone) {
    settings.fullScreen = false;
    settings.secondSwitch = false;
    settings.musicVolume = 10;
    settings.padButtons[0] = 5;
    ASSERT_NO_FATAL_FAILURE(EnterMainPage());
    Tick({kRight}); // screen mode to full screen
    ASSERT_EQ(1, scene->Working().fullScreen);
    MoveCursorTo(8, SceneOptions::kMainItems);
    Tick({kRight});
    Tick({kRight});
    // Position 3 is the defaults, two steps right of position 1.
    ASSERT_EQ(3, scene->Working().bottomRow);
    Tick({kDecide});
    const OptionsWorkingCopy& w = scene->Working();
    // The edited screen mode survives, while the second switch, the volumes and the buttons go
    // back to their defaults.
    EXPECT_EQ(1, w.fullScreen);
    EXPECT_EQ(1, w.secondSwitch);
    EXPECT_EQ(100, w.musicVolume);
    EXPECT_EQ(100, w.effectsVolume);
    EXPECT_EQ(1, w.padButtons[0]);
    EXPECT_EQ(2, w.padButtons[1]);
    EXPECT_EQ(3, w.padButtons[2]);
    EXPECT_EQ(100.0f, sound.musicMaster);
    EXPECT_EQ(1, CountCue("Decide"));
    EXPECT_EQ(SceneOptions::kStateMain, scene->State());
    // The switch of the screen mode is posted when the page is applied, so neither the edit nor
    // the defaults post one.
    EXPECT_TRUE(gPosted.empty());
}

TEST_F(SceneOptionsTest, ApplyingWritesTheCopyBackAndPostsTheScreenModeSwitch) {
    const struct {
        bool fullScreenBefore;
        int command;
    } cases[] = {{false, MainWindow::kCommandToFullScreen}, {true, MainWindow::kCommandToWindow}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        gPosted.clear();
        settings.fullScreen = c.fullScreenBefore;
        settings.secondSwitch = true;
        // The second case enters again while the scene is still leaving from the first, so Enter
        // has to start over from there too.
        ASSERT_NO_FATAL_FAILURE(EnterMainPage());
        // The screen mode has two values, so left flips it from either start, and one sequence of
        // presses serves both cases.
        Tick({kLeft});
        Tick({kDown});
        Tick({kRight});
        MoveCursorTo(8, SceneOptions::kMainItems);
        ASSERT_EQ(1, scene->Working().bottomRow);
        // Position 1 applies. The write back, the command and the return to the title happen in
        // this one tick.
        EXPECT_EQ(GameMain::kSceneTitle, Tick({kDecide}));
        EXPECT_EQ(std::vector<int>{c.command}, gPosted);
        EXPECT_EQ(!c.fullScreenBefore, settings.fullScreen);
        EXPECT_FALSE(settings.secondSwitch);
        EXPECT_EQ(SceneOptions::kStateLeaving, scene->State());
        EXPECT_EQ(0, visuals.targetPass);
        ASSERT_FALSE(sound.fades.empty());
        EXPECT_EQ(std::make_pair(100, 0), sound.fades.back());
        EXPECT_TRUE(std::filesystem::exists(Settings::IniPath()));
    }
    // The leaving state hides the screen after 100 frames and then idles.
    for (int i = 1; i < SceneOptions::kLeavingFrames; ++i) {
        EXPECT_EQ(-1, Tick({kDecide}));
    }
    EXPECT_TRUE(screen->active);
    Tick();
    EXPECT_FALSE(screen->active);
    EXPECT_EQ(SceneOptions::kStateIdle, scene->State());
}

TEST_F(SceneOptionsTest, CancellingDropsTheEdits) {
    settings.fullScreen = false;
    settings.effectsVolume = 50;
    ASSERT_NO_FATAL_FAILURE(EnterMainPage());
    // The screen mode is edited as well, so that the empty command list below proves that
    // cancelling dropped it.
    Tick({kRight});
    MoveCursorTo(3, SceneOptions::kMainItems);
    Tick({kRight});
    ASSERT_EQ(51, scene->Working().effectsVolume);
    MoveCursorTo(8, SceneOptions::kMainItems);
    Tick({kRight});
    ASSERT_EQ(2, scene->Working().bottomRow);
    // Position 2 cancels. It leaves for the title just as applying does; the difference shows in
    // the settings and the commands.
    EXPECT_EQ(GameMain::kSceneTitle, Tick({kDecide}));
    EXPECT_TRUE(gPosted.empty());
    EXPECT_FALSE(settings.fullScreen);
    EXPECT_EQ(50, settings.effectsVolume);
    EXPECT_EQ(50, scene->Working().effectsVolume) << "the copy is reloaded";
    EXPECT_EQ(0, scene->Working().fullScreen);
}

TEST_F(SceneOptionsTest, GamePageValuesKeepTheirLimitsAndApplyInTheirUnits) {
    settings.endingsSeen = 3;
    settings.optionBits = 8; // bit 3 alone, which only the defaults clear
    ASSERT_NO_FATAL_FAILURE(EnterMainPage());
    MoveCursorTo(8, SceneOptions::kMainItems);
    Tick({kLeft});
    Tick({kDecide});
    ASSERT_EQ(SceneOptions::kStateGame, scene->State());
    EXPECT_EQ(VisualOptions::kPageGame, screen->page);

    // The page opens on item 11, so one step down wraps to item 0.
    Tick({kDown}); // rate A of mode 0
    // Written into the copy directly, to start at the upper limit without stepping there.
    scene->Working().rateA[0] = 30;
    Tick({kRight});
    EXPECT_EQ(30, scene->Working().rateA[0]);
    Tick({kLeft});
    EXPECT_EQ(29, scene->Working().rateA[0]);
    EXPECT_EQ(1, CountCue("Step")) << "the step beyond 30 is dropped without a cue";
    MoveCursorTo(7, SceneOptions::kGameItems); // rate B of mode 3
    scene->Working().rateB[3] = 0;
    Tick({kLeft});
    EXPECT_EQ(0, scene->Working().rateB[3]);
    EXPECT_EQ(0, CountCue("Step"));

    MoveCursorTo(8, SceneOptions::kGameItems);
    // These end at 5 lives, which applying turns into 500000 hit points.
    for (int i = 0; i < 4; ++i) {
        Tick({kRight});
    }
    EXPECT_EQ(5, scene->Working().startLives);
    Tick({kDown});
    // optionValue runs over 0 to 2: left from 0 wraps to 2, and two steps right give 0 and then 1.
    Tick({kLeft});
    EXPECT_EQ(2, scene->Working().optionValue);
    Tick({kRight});
    Tick({kRight});
    EXPECT_EQ(1, scene->Working().optionValue);
    Tick({kDown});
    Tick({kRight});
    EXPECT_EQ(1, scene->Working().optionBit2);

    Tick({kDown});
    ASSERT_EQ(11, scene->Working().cursor);
    Tick({kRight});
    ASSERT_EQ(1, scene->Working().bottomRow);
    EXPECT_EQ(GameMain::kSceneTitle, Tick({kDecide}));
    // Value 1, bit 2 and the untouched bit 3 pack to 1 + 4 * 3 = 13. The rates go back in
    // thousands, so 29 becomes 29000.
    EXPECT_EQ(1 + 4 * (1 + 2 * 1), settings.optionBits);
    EXPECT_EQ(500000, settings.startHitPoints);
    EXPECT_EQ(29000, settings.optionA[0]);
    EXPECT_EQ(0, settings.optionB[3]);
}

TEST_F(SceneOptionsTest, GamePageDefaultsAndTheWayBack) {
    settings.endingsSeen = 2;
    // Sets the option bits, so that the defaults have something to clear.
    settings.optionBits = 15;
    // The default rates come from the reference arrays, in thousands as well: 12345 gives 12.
    settings.optionARef[1] = 12345;
    ASSERT_NO_FATAL_FAILURE(EnterMainPage());
    MoveCursorTo(8, SceneOptions::kMainItems);
    Tick({kLeft});
    Tick({kDecide});
    // The bottom row of this page starts at 0, the way back, so left wraps to 3, its defaults.
    Tick({kLeft});
    ASSERT_EQ(3, scene->Working().bottomRow);
    Tick({kDecide});
    // A reference, so the checks after the way back see the current copy.
    const OptionsWorkingCopy& w = scene->Working();
    EXPECT_EQ(0, w.optionValue);
    EXPECT_EQ(0, w.optionBit2);
    EXPECT_EQ(0, w.optionBit3);
    EXPECT_EQ(3, w.startLives);
    EXPECT_EQ(12, w.rateA[1]);
    EXPECT_EQ(settings.optionBRef[3] / 1000, w.rateB[3]);

    Tick({kRight});
    ASSERT_EQ(0, scene->Working().bottomRow);
    Tick({kDecide});
    EXPECT_EQ(SceneOptions::kStateMain, scene->State());
    // Going back restores the place the game page was opened from, item 8 and position 4, not the
    // top of the main page.
    EXPECT_EQ(8, w.cursor);
    EXPECT_EQ(4, w.bottomRow);
    EXPECT_EQ(VisualOptions::kPageMain, screen->page);
    EXPECT_EQ(VisualOptions::kPageGame, screen->previousPage);
}

TEST_F(SceneOptionsTest, MusicTestSkipsUnheardTracksAndPlaysStopsAndFades) {
    // A set bit marks a heard track, here 0, 5 and 19. Right goes 0, 5, 19 and round to 0, and
    // left from 0 goes round to 19.
    settings.musicHeard = (1u << 0) | (1u << 5) | (1u << 19);
    ASSERT_NO_FATAL_FAILURE(EnterMainPage());
    MoveCursorTo(4, SceneOptions::kMainItems);
    Tick({kRight});
    EXPECT_EQ(5, scene->Working().musicTrack);
    Tick({kRight});
    EXPECT_EQ(19, scene->Working().musicTrack);
    Tick({kRight});
    EXPECT_EQ(0, scene->Working().musicTrack);
    Tick({kLeft});
    EXPECT_EQ(19, scene->Working().musicTrack);

    Tick({kDecide});
    ASSERT_EQ(1u, sound.music.size());
    EXPECT_EQ(std::string(Txt(VisualOptions::MusicName(19))), sound.music[0].first);
    EXPECT_EQ(100, sound.music[0].second);
    Tick({kFade});
    EXPECT_TRUE(scene->MusicFading());
    EXPECT_EQ(std::make_pair(600, 0), sound.fades.back());
    Tick({kStop});
    EXPECT_EQ(1, sound.stops);
    // Starting a track again ends the fading state, so a later fade can be told from the old one.
    Tick({kDecide});
    EXPECT_FALSE(scene->MusicFading());

    // With no bit set there is no track to stop at, so the search has to give up after a round and
    // keep track 19.
    settings.musicHeard = 0;
    Tick({kRight});
    EXPECT_EQ(19, scene->Working().musicTrack) << "no heard track: the track stays";
}

} // namespace
