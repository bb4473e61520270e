#pragma once
// A modal dialog as plain data: its controls, their states, and the handler methods that react to
// commands. The logic runs and is tested without a display; DialogWindow only draws the controls
// and forwards clicks.
#include <string>
#include <vector>

struct SDL_Window;

namespace plat {

class Event;

// What a keyboard or a gamepad asks of a dialog; the window turns key presses and pad moves into
// these.
enum class DialogKey { Up, Down, Left, Right, Tab, BackTab, Return, Space, Escape };

// The gamepad that may drive a dialog: a joystick number (-1 none) and its two buttons (1-based),
// the one that presses the focused control and the one that cancels.
struct DialogGamepad {
    int joystickId = -1;
    int pressButton = 1;
    int cancelButton = 2;
};

// The pad every dialog starts with: the one chosen in the launch menu, set once it closed.
void SetDefaultDialogGamepad(const DialogGamepad& pad);
DialogGamepad DefaultDialogGamepad();

struct ChooserRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a dialog goes to sit centred over its owner (integer halves, size unchanged).
ChooserRect CentreOver(const ChooserRect& owner, const ChooserRect& dialog);

enum class ControlKind { PushButton, DefaultButton, RadioButton, CheckBox, ComboBox, Text, RightText, CentredText };

struct ComboItem {
    std::string text;
    int data = 0;
};

struct DialogControl {
    int id = -1;
    ControlKind kind = ControlKind::Text;
    std::string text;
    // Frame the control is drawn in (empty: none); also the radio buttons' exclusive group.
    std::string group;
    bool enabled = true;
    bool checked = false;
    std::vector<ComboItem> items;
    int selection = -1;
    // Radio buttons per line in this control's group (the first radio button's value counts);
    // 0: as many as fit. Fixing it keeps the group's shape whatever the face's widths.
    int columns = 0;
};

class Dialog {
public:
    static constexpr int kTimerNone = 0;
    // The command of a dialog's Cancel, which Escape and the window's close button send too.
    static constexpr int kCancelCommand = 2;

    Dialog() : gamepad(DefaultDialogGamepad()) {}
    virtual ~Dialog() = default;

    virtual void OnInitDialog() {}
    virtual void OnCommand(int id) = 0;
    virtual void OnTimer() {}
    virtual void OnDestroy() {}

    // What a user's click does before the command reaches OnCommand: a radio button becomes the
    // one checked in its group, a check box toggles. False when the control is missing or disabled.
    bool Click(int id);
    // Picks a combo-box item as the user would.
    bool Select(int id, int index);

    // The keyboard as a standard dialog takes it. Tab, the arrows and Shift+Tab move the focus
    // through the enabled controls (a focused combo box takes Up and Down for its own selection);
    // Space presses the focused control (a combo box steps to its next item); Return presses the
    // focused push button, else the default button; Escape sends command 2. False when nothing
    // happened.
    bool Key(DialogKey key);
    // The id of the control with the focus, -1 when none can have it. The focus starts on the
    // enabled default button, else on the first control that can take it.
    int FocusedId() const;
    // False when the control cannot take the focus (missing, disabled or a text).
    bool SetFocus(int id);

    void AddControl(DialogControl control) { controls_.push_back(std::move(control)); }
    DialogControl* Find(int id);
    const DialogControl* Find(int id) const;
    const std::vector<DialogControl>& Controls() const { return controls_; }

    bool IsChecked(int id) const;
    void SetCheck(int id, bool checked);
    bool IsEnabled(int id) const;
    void Enable(int id, bool enabled);
    void SetText(int id, const std::string& text);

    void EndDialog(int code);
    bool HasEnded() const { return ended_; }
    int EndCode() const { return endCode_; }

    std::string caption;
    // Milliseconds between OnTimer calls while the dialog runs; kTimerNone for none.
    int timerMilliseconds = kTimerNone;
    // When set (from any thread) while the timer runs, OnTimer comes at once rather than at the
    // next tick; the ticks go on as before.
    Event* wake = nullptr;
    // The window the dialog is centred over; none: the screen.
    SDL_Window* owner = nullptr;
    // Width of the dialog's window; 0 fits it to its widest text. The height always fits.
    int windowWidth = 520;
    // The pad that drives the dialog besides the keyboard; a dialog may change its choice while
    // it runs.
    virtual DialogGamepad Gamepad() const { return gamepad; }
    DialogGamepad gamepad;

private:
    bool Focusable(const DialogControl& c) const;
    // The control the focus would be on now, moved on when it became disabled.
    int ResolveFocus() const;
    void MoveFocus(int step);

    std::vector<DialogControl> controls_;
    int focus_ = -1;
    bool ended_ = false;
    int endCode_ = 0;
};

} // namespace plat
