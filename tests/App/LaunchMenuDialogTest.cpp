/*
 * Drives the launch menu's controls and checks how they follow the settings and the table of
 * possible display modes, and what is written back at the end. Opening a dialog fills the controls
 * from the settings and starts the loading thread; clicks then change the controls, and OnDestroy
 * copies them to the settings and saves if asked. Most tests call these handlers directly through
 * a fixture whose service callbacks just count or record. The keyboard and pad tests run the real
 * dialog loop instead and skip where no window can be opened.
 */
#include "App/LaunchMenuDialog.h"
#include "App/DialogTexts.h"
#include "App/Settings.h"
#include "Platform/DialogWindow.h"
#include "Support/DialogKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using LM = LaunchMenuDialog;

// Every size in every mode row is allowed; tests then switch off the cells they care about.
DisplayModeTable AllPossible() {
    DisplayModeTable t;
    for (auto& row : t.possible) {
        for (bool& cell : row) {
            cell = true;
        }
    }
    return t;
}

// Holds the settings, the services and the dialog for one test. The callbacks capture this and
// write to the counters below, so a test can see which service the dialog used and how often.
struct LaunchMenuFixture : ::testing::Test {
    LaunchMenuFixture() {
        settings.SetDefaults();
        services.startLoadingThread = [this] {
            ++threadStarts;
            return threadStartSucceeds;
        };
        services.reportThreadFailure = [this] { ++failureReports; };
        services.setJoystickId = [this](int id) { joystickId = id; };
        services.writeSettings = [this] { ++writes; };
    }

    // Stands in for the window's opening by calling OnInitDialog itself. A second call destroys
    // the previous dialog, so references returned earlier must no longer be used.
    LM& Open(const DisplayModeTable& modes) {
        dialog = std::make_unique<LM>(settings, modes, services, false);
        dialog->OnInitDialog();
        return *dialog;
    }

    // Gives the index of the checked size button, or -1 if none is checked. It also reports a
    // failure if two are checked, since the sizes exclude one another.
    int CheckedSize() const {
        int found = -1;
        for (int i = 0; i < 6; ++i) {
            if (dialog->IsChecked(LM::kSizeIds[i])) {
                EXPECT_EQ(found, -1) << "two sizes checked";
                found = i;
            }
        }
        return found;
    }

    Settings settings;
    LaunchMenuServices services;
    std::unique_ptr<LM> dialog;
    bool threadStartSucceeds = true;
    int threadStarts = 0;
    int failureReports = 0;
    // -2 means that setJoystickId has not been called; -1 is a real argument that stands for no
    // pad.
    int joystickId = -2;
    int writes = 0;
};

} // namespace

TEST_F(LaunchMenuFixture, InitialisesFromSettingsAndStartsTheThread) {
    settings.fullScreen = true;
    settings.color16 = true;
    settings.screenSizeIndex = 9; // clamped to 5
    settings.english = true;
    LM& d = Open(AllPossible());
    EXPECT_EQ(threadStarts, 1);
    EXPECT_FALSE(d.HasEnded());
    EXPECT_TRUE(d.IsChecked(LM::kIdFullScreen));
    EXPECT_TRUE(d.IsChecked(LM::kIdColor16));
    EXPECT_TRUE(d.IsEnabled(LM::kIdColor16));
    EXPECT_EQ(d.sizeIndex, 5);
    EXPECT_EQ(CheckedSize(), 5);
    EXPECT_FALSE(d.IsEnabled(LM::kIdOptimised));
    EXPECT_TRUE(d.IsChecked(LM::kIdEnglish));
    EXPECT_TRUE(d.IsChecked(LM::kIdSaveSettings));
    EXPECT_TRUE(d.IsEnabled(LM::kIdLaunch));
}

// The wanted size is tried first, then index 1, then 0, then 2 to 5 in rising order. With only
// index 5 possible and 0 wanted, the tries 0 and 1 fail and the search ends at 5. Indexes 0 to 5
// run from 320 to 1600 pixels wide.
TEST_F(LaunchMenuFixture, SizeButtonsFollowTheModeRow) {
    // Window rows for an 800 x 600 desktop: 320, 640 and 800 fit.
    struct Case {
        bool row[6];
        int current;
        int checked; // -1: none, Launch disabled
    } cases[] = {
        {{true, true, true, false, false, false}, 4, 1},   // 1280 impossible: 640 first
        {{true, false, true, false, false, false}, 3, 0},  // then 320
        {{false, false, true, true, false, false}, 5, 2},  // then the next possible, from 800 up
        {{false, false, false, false, false, true}, 0, 5},
        {{true, true, true, false, false, false}, 2, 2},   // current size possible: kept
        {{false, false, false, false, false, false}, 1, -1},
    };
    for (const Case& c : cases) {
        DisplayModeTable modes = AllPossible();
        for (int i = 0; i < 6; ++i) {
            modes.possible[DisplayModeTable::kWindow][i] = c.row[i];
        }
        // Window mode makes the dialog read the kWindow row, the one this case has just filled.
        settings.fullScreen = false;
        settings.screenSizeIndex = c.current;
        LM& d = Open(modes);
        EXPECT_EQ(CheckedSize(), c.checked) << "current " << c.current;
        EXPECT_EQ(d.IsEnabled(LM::kIdLaunch), c.checked >= 0);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(d.IsEnabled(LM::kSizeIds[i]), c.row[i]);
        }
        // When no size is possible sizeIndex has no useful value, so it is not checked.
        if (c.checked >= 0) {
            EXPECT_EQ(d.sizeIndex, c.checked);
        }
    }
}

TEST_F(LaunchMenuFixture, SwitchingModesReappliesTheRows) {
    DisplayModeTable modes = AllPossible();
    for (int i = 3; i < 6; ++i) {
        modes.possible[DisplayModeTable::kWindow][i] = false; // desktop smaller than 1024 x 768
    }
    modes.possible[DisplayModeTable::kFullScreen16][5] = false;
    settings.fullScreen = true;
    settings.screenSizeIndex = 5;
    LM& d = Open(modes);
    EXPECT_EQ(CheckedSize(), 5);

    // Index 5 is missing from the 16-bit row, so the choice falls back to 1, as it does on
    // opening.
    d.Click(LM::kIdColor16); // 16-bit: 1600 x 1200 impossible
    EXPECT_EQ(CheckedSize(), 1);
    EXPECT_EQ(d.sizeIndex, 1);

    // The window row still allows index 1, so the size stays while the full-screen options are
    // disabled.
    d.Click(LM::kIdWindow);
    EXPECT_FALSE(d.IsEnabled(LM::kIdColor16));
    EXPECT_FALSE(d.IsEnabled(LM::kIdNoVsync));
    EXPECT_FALSE(d.IsEnabled(LM::kSizeIds[3]));
    EXPECT_EQ(CheckedSize(), 1);

    d.Click(LM::kSizeIds[2]);
    EXPECT_EQ(d.sizeIndex, 2);
    // Click returns false for a disabled control and leaves the choice as it was.
    EXPECT_FALSE(d.Click(LM::kSizeIds[4])) << "a disabled size cannot be chosen";
    EXPECT_EQ(d.sizeIndex, 2);

    d.Click(LM::kIdFullScreen);
    EXPECT_TRUE(d.IsEnabled(LM::kIdColor16));
    EXPECT_TRUE(d.IsEnabled(LM::kSizeIds[4]));
}

TEST_F(LaunchMenuFixture, ExitStillCopiesTheControlsAndSaves) {
    // These two start as the opposite of what is expected at the end, so the final values must
    // come from the controls.
    settings.fullScreen = false;
    settings.highQuality = false;
    LM& d = Open(AllPossible());
    // Full screen has to be chosen before the vsync box, which is disabled in window mode and
    // would ignore the click.
    d.Click(LM::kIdFullScreen);
    d.Click(LM::kIdNoVsync);
    d.Click(LM::kIdHighQuality);
    d.Click(LM::kIdEnglish);
    d.Click(LM::kSizeIds[3]);
    d.Click(LM::kIdExit);
    ASSERT_TRUE(d.HasEnded());
    EXPECT_EQ(d.EndCode(), LM::kExit);
    // Exit only ends the dialog; the test calls OnDestroy itself, where the controls are copied
    // and the settings saved.
    d.OnDestroy();
    EXPECT_TRUE(settings.fullScreen);
    EXPECT_TRUE(settings.noVsync);
    EXPECT_TRUE(settings.highQuality);
    EXPECT_FALSE(settings.optimised);
    EXPECT_TRUE(settings.english);
    EXPECT_EQ(settings.screenSizeIndex, 3);
    EXPECT_EQ(writes, 1);
}

TEST_F(LaunchMenuFixture, SettingsAreWrittenOnlyWhenAsked) {
    LM& d = Open(AllPossible());
    // The box is checked when the dialog opens, so this single click turns saving off.
    d.Click(LM::kIdSaveSettings);
    d.Click(LM::kIdLaunch);
    EXPECT_EQ(d.result, LM::kLaunch);
    d.OnDestroy();
    EXPECT_EQ(writes, 0);
}

TEST_F(LaunchMenuFixture, GamepadList) {
    // The ids have a gap, so id and list row differ: gamepadIndex 2 is an id and selects row 1.
    // Choosing row 0 later stores id 0.
    services.gamepads = {{0, "Pad A"}, {2, "Pad B"}};
    services.joystickSlots = 16;
    settings.useGamepad = true;
    settings.gamepadIndex = 2;
    LM& d = Open(AllPossible());
    const plat::DialogControl* list = d.Find(LM::kIdGamepadList);
    ASSERT_EQ(list->items.size(), 2u);
    EXPECT_EQ(list->selection, 1);
    EXPECT_TRUE(d.IsChecked(LM::kIdUseGamepad));
    d.Select(LM::kIdGamepadList, 0);
    d.OnDestroy();
    EXPECT_EQ(settings.gamepadIndex, 0);
    EXPECT_EQ(joystickId, 0);

    // With the box unchecked the joystick id becomes -1, even though a pad is still selected in
    // the list.
    d.Click(LM::kIdUseGamepad);
    d.OnDestroy();
    EXPECT_FALSE(settings.useGamepad);
    EXPECT_EQ(joystickId, -1);
}

TEST_F(LaunchMenuFixture, NoGamepadDisablesItsControls) {
    // The settings ask for a pad although none is listed. The dialog must correct both values, or
    // the stale request would be kept for later.
    settings.useGamepad = true;
    settings.gamepadIndex = -1;
    LM& d = Open(AllPossible());
    EXPECT_FALSE(d.IsEnabled(LM::kIdUseGamepad));
    EXPECT_FALSE(d.IsEnabled(LM::kIdGamepadList));
    EXPECT_EQ(d.gamepadId, 0);
    d.OnDestroy();
    EXPECT_FALSE(settings.useGamepad);
    EXPECT_EQ(settings.gamepadIndex, 0);
    EXPECT_EQ(joystickId, -1);
}

TEST_F(LaunchMenuFixture, ThreadFailureEndsWithTwo) {
    threadStartSucceeds = false;
    // The failure is handled during opening, so the dialog has already ended when Open returns.
    LM& d = Open(AllPossible());
    EXPECT_EQ(failureReports, 1);
    ASSERT_TRUE(d.HasEnded());
    EXPECT_EQ(d.EndCode(), LM::kThreadFailed);
    EXPECT_EQ(d.result, LM::kThreadFailed);
}

TEST_F(LaunchMenuFixture, KeysAloneChooseEverythingAndLaunch) {
    // Return presses the focused button, which is Exit after one Tab, but launches when the focus
    // is on a size or language button.
    struct Case {
        const char* what;
        std::vector<std::pair<SDL_Keycode, bool>> keys; // key, with Shift
        int result;
        bool fullScreen;
        int sizeIndex;
        bool english;
    };
    // The focus starts on Launch; the walk wraps from Exit to the first control.
    const Case cases[] = {
        {"Return launches", {{SDLK_RETURN, false}}, LM::kLaunch, true, 1, true},
        {"Space launches", {{SDLK_SPACE, false}}, LM::kLaunch, true, 1, true},
        {"Exit by Tab", {{SDLK_TAB, false}, {SDLK_RETURN, false}}, LM::kExit, true, 1, true},
        {"Escape exits", {{SDLK_ESCAPE, false}}, LM::kExit, true, 1, true},
        // Window, then past the colour and vsync boxes it disables to 320x240.
        {"window at 320x240",
         {{SDLK_TAB, false}, {SDLK_TAB, false}, {SDLK_SPACE, false}, {SDLK_TAB, false}, {SDLK_TAB, false},
          {SDLK_SPACE, false}, {SDLK_RETURN, false}},
         LM::kLaunch, false, 0, true},
        // Back from Launch over Save settings to English, left to Japanese.
        {"Japanese",
         {{SDLK_TAB, true}, {SDLK_TAB, true}, {SDLK_LEFT, false}, {SDLK_SPACE, false}, {SDLK_RETURN, false}},
         LM::kLaunch, true, 1, false},
    };
    for (const Case& c : cases) {
        // Each run writes its choices back to the settings, so they are reset to keep one case
        // from changing the next.
        settings.SetDefaults();
        settings.fullScreen = true;
        settings.screenSizeIndex = 1;
        settings.english = true;
        DialogKeys keys;
        if (!keys.Ready()) {
            GTEST_SKIP() << "no video here";
        }
        // The keys are handed over before the dialog exists; Run then plays them while the dialog
        // is open.
        for (const auto& [key, shift] : c.keys) {
            keys.Press(key, shift);
        }
        LM menu(settings, AllPossible(), services, false);
        int code = -1;
        if (!keys.Run(menu, code)) {
            GTEST_SKIP() << "no dialog window here";
        }
        EXPECT_EQ(menu.result, c.result) << c.what;
        EXPECT_EQ(settings.fullScreen, c.fullScreen) << c.what;
        EXPECT_EQ(settings.screenSizeIndex, c.sizeIndex) << c.what;
        EXPECT_EQ(settings.english, c.english) << c.what;
    }
}

TEST_F(LaunchMenuFixture, ThePadPickedInTheListDrivesTheMenu) {
    services.gamepads = {{0, "Pad A"}, {1, "Pad B"}};
    services.joystickSlots = 2;
    settings.gamepadIndex = 1;
    settings.padButtons[0] = 4;
    DialogKeys keys;
    if (!keys.Ready()) {
        GTEST_SKIP() << "no video here";
    }
    ScriptedJoystick pad;
    plat::JoystickState still;
    plat::JoystickState press = still;
    // Button numbers in the settings count from 1 and bits from 0, so button 4 is bit 3.
    press.buttons = 1u << 3;
    // The pad is seen released first, so that the second state is a fresh press and not a button
    // held since before the menu opened.
    pad.states = {still, press};
    plat::SetDialogJoystick(&pad);
    LM menu(settings, AllPossible(), services, false);
    int code = -1;
    const bool ran = keys.Run(menu, code);
    // The pad is a local object, so the pointer is cleared before the skip below can leave the
    // test.
    plat::SetDialogJoystick(nullptr);
    if (!ran) {
        GTEST_SKIP() << "no dialog window here";
    }
    EXPECT_EQ(menu.result, LM::kLaunch) << "the pad's button 4 pressed the focused Launch";
    ASSERT_FALSE(pad.ids.empty());
    EXPECT_EQ(pad.ids.front(), 1);
}

// The second number is padded with zeros to four digits, so 7 becomes 0007.
TEST(LaunchMenu, FormatsTheVersion) { EXPECT_EQ(LaunchMenuDialog::FormatVersion(16, 7), "PL 16.0007"); }

TEST(LaunchMenu, TheGraphicsFrameAndNoTextNameALibrary) {
    EXPECT_STREQ(DialogText(kGroupGraphicsText, false), "Graphics Settings");
    EXPECT_STREQ(DialogText(kGroupGraphicsText, true), "グラフィック設定");
    // The scan builds a string from each result, so DialogText has to return a non-null pointer
    // for every id in this range.
    for (int id = -200; id <= 1100; ++id) {
        for (bool japanese : {false, true}) {
            EXPECT_EQ(std::string(DialogText(id, japanese)).find("DirectX"), std::string::npos) << id;
        }
    }
}
