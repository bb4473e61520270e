/*
 * Exercises plat::Dialog on three levels: direct calls on the controls, keys and gamepad reads
 * turned into presses, and whole modal runs with or without a window. Small dialogs record the
 * commands they receive, so a test can check both the resulting state and which actions reached
 * OnCommand. Window tests queue their input first and then run the dialog, which has to end
 * through that input. They skip themselves where no video or dialog window is available.
 */
#include "Platform/Dialog.h"
#include "Platform/DialogWindow.h"
#include "Platform/Event.h"
#include "Platform/FileChooser.h"
#include "Platform/Joystick.h"
#include "Platform/MessageBox.h"
#include "Platform/StringResources.h"
#include "Support/DialogKeys.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

plat::DialogControl Control(int id, plat::ControlKind kind, const char* group = "") {
    plat::DialogControl c;
    c.id = id;
    c.kind = kind;
    c.group = group;
    return c;
}

// Logs its callbacks in order. Control commands are logged by id, with -100 for the start and -200
// for the destruction, values no control here uses. Button 1 ends it with 7 rather than its own
// id, which shows that the result comes from EndDialog.
struct RecordingDialog : plat::Dialog {
    RecordingDialog() {
        caption = "test";
        AddControl(Control(1, plat::ControlKind::DefaultButton));
        AddControl(Control(10, plat::ControlKind::RadioButton, "g"));
        AddControl(Control(11, plat::ControlKind::RadioButton, "g"));
        AddControl(Control(12, plat::ControlKind::RadioButton, "other"));
        AddControl(Control(20, plat::ControlKind::CheckBox));
        plat::DialogControl combo = Control(30, plat::ControlKind::ComboBox);
        // Two items, so the valid selections are 0 and 1. A selection is an index into this list
        // and not the number paired with the text.
        combo.items = {{"x", 5}, {"y", 6}};
        AddControl(combo);
    }
    void OnInitDialog() override { events.push_back(-100); }
    void OnCommand(int id) override {
        events.push_back(id);
        if (id == 1) {
            EndDialog(7);
        }
    }
    void OnDestroy() override { events.push_back(-200); }
    std::vector<int> events;
};

} // namespace

TEST(Dialog, ClicksActLikeControls) {
    RecordingDialog d;
    // Checked without a click, so it adds nothing to the events compared at the end.
    d.SetCheck(12, true);
    EXPECT_TRUE(d.Click(10));
    EXPECT_TRUE(d.IsChecked(10));
    EXPECT_TRUE(d.Click(11));
    EXPECT_FALSE(d.IsChecked(10)) << "radio buttons of one group exclude each other";
    EXPECT_TRUE(d.IsChecked(11));
    EXPECT_TRUE(d.IsChecked(12)) << "other groups are untouched";
    d.Click(20);
    EXPECT_TRUE(d.IsChecked(20));
    d.Click(20);
    EXPECT_FALSE(d.IsChecked(20));
    d.Enable(20, false);
    EXPECT_FALSE(d.Click(20));
    EXPECT_FALSE(d.Click(99));
    // Index 2 is one past the last item and is refused.
    EXPECT_FALSE(d.Select(30, 2));
    EXPECT_TRUE(d.Select(30, 1));
    EXPECT_EQ(d.Find(30)->selection, 1);
    // One entry for each accepted click or selection. The disabled check box, the unknown id 99
    // and the refused selection leave no trace.
    EXPECT_EQ(d.events, (std::vector<int>{10, 11, 20, 20, 30}));
}

TEST(DialogWindow, HeadlessPressesTheDefaultButton) {
    RecordingDialog d;
    // Without a window nobody can press anything, so the run presses the default button itself.
    // OnDestroy still follows the command that ended the dialog.
    EXPECT_EQ(plat::RunDialogModal(d, false), 7);
    EXPECT_EQ(d.events, (std::vector<int>{-100, 1, -200}));
}

namespace {

// Ends at its first timer call; its ticks are two minutes apart.
struct SlowTimerDialog : plat::Dialog {
    void OnInitDialog() override { timerMilliseconds = 120 * 1000; }
    void OnCommand(int) override {}
    void OnTimer() override {
        ++ticks;
        EndDialog(4);
    }
    int ticks = 0;
};

} // namespace

TEST(DialogWindow, HeadlessWakeRunsTheTimerAtOnce) {
    plat::Event wake(plat::EventReset::Auto);
    SlowTimerDialog d;
    d.wake = &wake;
    // The future from std::async waits for its thread when destroyed. Being declared after wake
    // and d, it goes first, so the thread cannot outlive the objects it uses.
    auto run = std::async(std::launch::async, [&d] { return plat::RunDialogModal(d, false); });
    // This may run before the other thread has reached its wait, so the event has to hold the
    // signal until then.
    wake.Set();
    // Without the wake the dialog would sit out its two-minute tick.
    ASSERT_EQ(run.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(run.get(), 4);
    EXPECT_EQ(d.ticks, 1);
}

namespace {

// Launch-menu-like: a default button first, then the controls a keyboard walks through.
struct KeyDialog : plat::Dialog {
    KeyDialog() {
        caption = "keys";
        AddControl(Control(1, plat::ControlKind::DefaultButton));
        AddControl(Control(2, plat::ControlKind::PushButton));
        AddControl(Control(10, plat::ControlKind::RadioButton, "g"));
        AddControl(Control(11, plat::ControlKind::RadioButton, "g"));
        AddControl(Control(20, plat::ControlKind::CheckBox));
        AddControl(Control(21, plat::ControlKind::Text));
        plat::DialogControl combo = Control(30, plat::ControlKind::ComboBox);
        combo.items = {{"x", 5}, {"y", 6}, {"z", 7}};
        // Starting on the first item lets a test reach both ends of the list.
        combo.selection = 0;
        AddControl(combo);
    }
    void OnCommand(int id) override {
        commands.push_back(id);
        if (id == 1 || id == 2) {
            EndDialog(id);
        }
    }
    std::vector<int> commands;
};

} // namespace

TEST(DialogKeyboard, FocusWalksTheControlsAndKeysPressThem) {
    using K = plat::DialogKey;
    KeyDialog d;
    EXPECT_EQ(d.FocusedId(), 1) << "the focus starts on the default button";

    struct Step {
        K key;
        int focus;
    };
    // Texts are passed over; the order wraps both ways.
    const Step walk[] = {{K::Tab, 2},   {K::Right, 10}, {K::Down, 11},   {K::Tab, 20}, {K::Tab, 30},
                         {K::Tab, 1},   {K::BackTab, 30}, {K::Left, 20}, {K::Up, 11}};
    for (const Step& s : walk) {
        d.Key(s.key);
        EXPECT_EQ(d.FocusedId(), s.focus) << static_cast<int>(s.key);
    }
    // Arriving on a radio button by key only moved the focus; it takes Space to check it, and so
    // 11 appears just once in the commands.
    EXPECT_TRUE(d.Key(K::Space));
    EXPECT_TRUE(d.IsChecked(11)) << "Space checks the focused radio button";
    d.SetFocus(20);
    d.Key(K::Space);
    EXPECT_TRUE(d.IsChecked(20)) << "Space toggles the focused check box";
    // 20 has the focus at this moment, so disabling it must move the focus on to the next control
    // that can take it.
    d.Enable(20, false);
    EXPECT_EQ(d.FocusedId(), 30) << "a disabled control hands the focus on";
    EXPECT_FALSE(d.SetFocus(20));
    EXPECT_FALSE(d.SetFocus(21)) << "texts take no focus";

    // A focused combo box takes Up and Down itself, within its items; Space steps round.
    d.Key(K::Down);
    EXPECT_EQ(d.Find(30)->selection, 1);
    EXPECT_EQ(d.FocusedId(), 30);
    d.Key(K::Down);
    // Already on the last item, so the key changes nothing, returns false and sends no command.
    EXPECT_FALSE(d.Key(K::Down));
    EXPECT_EQ(d.Find(30)->selection, 2);
    // From the last item, index 2, Space goes round to 0, while Up on index 0 stays where it is.
    d.Key(K::Space);
    EXPECT_EQ(d.Find(30)->selection, 0);
    d.Key(K::Up);
    EXPECT_EQ(d.Find(30)->selection, 0);

    // Return away from the buttons presses the default one.
    EXPECT_TRUE(d.Key(K::Return));
    EXPECT_EQ(d.EndCode(), 1);
    // 30 appears three times: for the two Down keys that moved the selection and for Space. The
    // Down at the end of the list and the Up at its start are missing.
    EXPECT_EQ(d.commands, (std::vector<int>{11, 20, 30, 30, 30, 1}));
}

TEST(DialogKeyboard, ReturnPressesTheFocusedButtonAndEscapeCancels) {
    using K = plat::DialogKey;
    KeyDialog focused;
    focused.SetFocus(2);
    focused.Key(K::Return);
    EXPECT_EQ(focused.EndCode(), 2);

    KeyDialog escaped;
    escaped.Key(K::Escape);
    EXPECT_EQ(escaped.commands, std::vector<int>{2});

    KeyDialog noDefault;
    noDefault.Enable(1, false);
    EXPECT_EQ(noDefault.FocusedId(), 2) << "without a usable default button the first control has the focus";
    // Moved off the buttons, so that Return has to look for the default button instead of pressing
    // the focused one.
    noDefault.SetFocus(20);
    EXPECT_FALSE(noDefault.Key(K::Return)) << "a disabled default button is not pressed";
    EXPECT_FALSE(noDefault.HasEnded());
}

TEST(DialogKeyboard, GamepadMovesBecomeKeysWhenTheyBegin) {
    using K = plat::DialogKey;
    // Remembers the previous read, so the rows below form one sequence and depend on their order.
    plat::GamepadKeys pad;
    plat::DialogGamepad buttons;
    // Button numbers count from 1 while the state is a bit mask: button 3 is bit 2, or 0b100, and
    // button 1 is 0b001.
    buttons.pressButton = 3;
    buttons.cancelButton = 1;
    constexpr std::uint16_t kLow = 0x1000;
    constexpr std::uint16_t kMid = 0x8000;
    constexpr std::uint16_t kHigh = 0xF000;
    struct Read {
        std::uint16_t x, y;
        std::uint32_t buttons;
        std::vector<K> keys;
    };
    const Read reads[] = {
        {kMid, kMid, 0b100, {}},          // held when the dialog opened: ignored
        {kMid, kMid, 0b100, {}},          // still held
        {kMid, kMid, 0, {}},
        {kMid, kMid, 0b100, {K::Space}},  // the press button, newly
        {kMid, kHigh, 0b100, {K::Down}},  // held buttons do not repeat
        {kMid, kHigh, 0, {}},             // a held direction does not repeat
        {kLow, kLow, 0, {K::Up, K::Left}},
        {kHigh, kMid, 0b001, {K::Right, K::Escape}},
        {0x9000, 0x7000, 0b010, {}},      // small moves and other buttons are nothing
    };
    for (const Read& r : reads) {
        EXPECT_EQ(pad.Next(r.x, r.y, r.buttons, buttons), r.keys);
    }
}

TEST(DialogWindow, KeysAloneDriveADialogInItsWindow) {
    struct Case {
        std::vector<SDL_Keycode> keys;
        int endCode;
        bool radio;
        bool check;
    };
    // In the second case two Tabs reach radio button 10 and two more reach check box 20, each set
    // by Space. Return on the check box then presses the default button, giving 1. In the last
    // case Escape ends the dialog with 2, though the focus is on 10.
    const Case cases[] = {
        {{SDLK_RETURN}, 1, false, false},
        {{SDLK_TAB, SDLK_TAB, SDLK_SPACE, SDLK_TAB, SDLK_TAB, SDLK_SPACE, SDLK_RETURN}, 1, true, true},
        {{SDLK_RIGHT, SDLK_SPACE}, 2, false, false},
        {{SDLK_DOWN, SDLK_DOWN, SDLK_SPACE, SDLK_ESCAPE}, 2, true, false},
    };
    for (const Case& c : cases) {
        // New for each case, so that keys left over from one run cannot reach the next dialog.
        DialogKeys keys;
        if (!keys.Ready()) {
            GTEST_SKIP() << "no video here";
        }
        for (SDL_Keycode key : c.keys) {
            keys.Press(key);
        }
        KeyDialog d;
        int code = -1;
        if (!keys.Run(d, code)) {
            GTEST_SKIP() << "no dialog window here";
        }
        EXPECT_EQ(code, c.endCode);
        EXPECT_EQ(d.IsChecked(10), c.radio);
        EXPECT_EQ(d.IsChecked(20), c.check);
    }
}

TEST(DialogWindow, TheDialogsGamepadDrivesItToo) {
    DialogKeys keys;
    if (!keys.Ready()) {
        GTEST_SKIP() << "no video here";
    }
    ScriptedJoystick pad;
    plat::JoystickState still;
    plat::JoystickState down = still;
    down.y = 0xFFFF;
    plat::JoystickState press = still;
    press.buttons = 0b100;
    plat::JoystickState cancel = still;
    cancel.buttons = 0b010;
    // A held direction or button gives one key only, so each move is followed by a still state
    // before the next. The leading still state matters too, since buttons already down at the
    // first read are ignored.
    pad.states = {still, down, still, down, still, press, still, cancel};
    plat::SetDialogJoystick(&pad);
    KeyDialog d;
    d.gamepad.joystickId = 3;
    d.gamepad.pressButton = 3;
    int code = -1;
    const bool ran = keys.Run(d, code);
    // The pointer refers to the local pad, so it is cleared before the test can return through the
    // skip below.
    plat::SetDialogJoystick(nullptr);
    if (!ran) {
        GTEST_SKIP() << "no dialog window here";
    }
    // Down twice from the default button reaches the first radio button, which the press checks;
    // the cancel button then ends the dialog as Escape would.
    EXPECT_TRUE(d.IsChecked(10));
    EXPECT_EQ(code, 2);
    // The dialog has to read the joystick named in its own gamepad settings.
    EXPECT_EQ(pad.ids.front(), 3);
}

TEST(DialogWindow, MessageBoxClosesByAnyKeyThatAnswersIt) {
    for (SDL_Keycode key : {SDLK_RETURN, SDLK_SPACE, SDLK_ESCAPE, SDLK_KP_ENTER}) {
        DialogKeys keys;
        if (!keys.Ready()) {
            GTEST_SKIP() << "no video here";
        }
        // Tab comes first to show that moving the focus does not stop the next key from answering
        // the box. Even Escape has to give kOk.
        keys.Press(SDLK_TAB);
        keys.Press(key);
        plat::MessageBoxDialog box(nullptr, "Title", "A line\nand another, long enough to widen the box");
        int code = -1;
        if (!keys.Run(box, code)) {
            GTEST_SKIP() << "no dialog window here";
        }
        EXPECT_EQ(code, plat::MessageBoxDialog::kOk) << key;
    }
}

namespace {

// A file chooser over a folder of long replay names, and the longest message a replay can bring.
struct FitCase {
    const char* what;
    bool chooser;
    bool japanese;
};

} // namespace

TEST(DialogWindow, EveryDialogFitsInsideTheGameWindowAtEveryOfferedSize) {
    PlatformTestFolder temp;
    std::filesystem::create_directory("replay");
    for (const char* name : {"qf_2026-12-14_23-59-59_lunatic.qfrep", "qf_2026-12-15_00-00-01_normal.qfrep"}) {
        std::ofstream(std::filesystem::path("replay") / name) << "x";
    }
    const FitCase cases[] = {{"chooser", true, false},
                             {"chooser", true, true},
                             {"message", false, false},
                             {"message", false, true}};
    const int sizes[][2] = {{320, 240}, {640, 480}, {800, 600}, {1024, 768}, {1280, 960}, {1600, 1200}};
    for (const auto& size : sizes) {
        for (const FitCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (c.japanese ? " ja " : " en ") + std::to_string(size[0]));
            DialogKeys keys;
            if (!keys.Ready()) {
                GTEST_SKIP() << "no video here";
            }
            // The window is placed at 40, 30 rather than at the origin, so a dialog that ignored
            // its owner's position and opened at 0, 0 would fail the checks.
            SDL_Window* owner = SDL_CreateWindow("game", 40, 30, size[0], size[1], SDL_WINDOW_HIDDEN);
            ASSERT_NE(owner, nullptr) << SDL_GetError();
            const plat::Language language = c.japanese ? plat::Language::Japanese : plat::Language::English;
            std::unique_ptr<plat::Dialog> dialog;
            if (c.chooser) {
                plat::FileChooserRequest request;
                request.title = plat::ResourceString(124, language);
                request.folder = "replay";
                request.filters = {{"Replay files (*.qfrep)", "*.qfrep"}, {"All files (*.*)", "*.*"}};
                request.owner = owner;
                request.japanese = c.japanese;
                dialog = std::make_unique<plat::FileChooserDialog>(request);
            } else {
                const std::string text = std::string(plat::ResourceString(133, language)) +
                                         plat::ResourceString(131, language) + "-7)";
                dialog = std::make_unique<plat::MessageBoxDialog>(owner, plat::ResourceString(132, language),
                                                                  text.c_str());
            }
            std::vector<plat::DialogFit> fits;
            // Installed before the run and removed right after it, because the callback holds a
            // reference to the local fits and must not be called once that is gone.
            plat::SetDialogFitObserver([&fits](const plat::DialogFit& fit) { fits.push_back(fit); });
            // Queued before Run so that the modal loop finds it and ends.
            keys.Press(SDLK_ESCAPE);
            int code = -1;
            const bool ran = keys.Run(*dialog, code, c.japanese);
            plat::SetDialogFitObserver(nullptr);
            SDL_DestroyWindow(owner);
            if (!ran) {
                GTEST_SKIP() << "no dialog window here";
            }
            // The layout is reported once per run, and the checks below need that one entry to
            // exist.
            ASSERT_EQ(fits.size(), 1u);
            const plat::DialogFit& fit = fits.front();
            // Inside the game's window, every control whole and inside the dialog's.
            EXPECT_GE(fit.window.x, 40);
            EXPECT_GE(fit.window.y, 30);
            EXPECT_LE(fit.window.x + fit.window.width, 40 + size[0]);
            EXPECT_LE(fit.window.y + fit.window.height, 30 + size[1]);
            ASSERT_FALSE(fit.controls.empty());
            for (const plat::DialogFitControl& control : fit.controls) {
                EXPECT_FALSE(control.cut) << "control " << control.id;
                // Control edges are measured from the dialog's own corner, so they run from 0 to
                // its width and height.
                EXPECT_GE(control.left, 0.0f) << "control " << control.id;
                EXPECT_GE(control.top, 0.0f) << "control " << control.id;
                EXPECT_LE(control.right, static_cast<float>(fit.window.width)) << "control " << control.id;
                EXPECT_LE(control.bottom, static_cast<float>(fit.window.height)) << "control " << control.id;
            }
            // Room to spare keeps the face at its full size.
            if (size[0] >= 640) {
                // At 320 x 240 the scale is left unchecked, so the text may shrink there to fit.
                EXPECT_EQ(fit.fontScale, 1.0f);
            }
        }
    }
}
