#pragma once
// A modal dialog as plain data: its controls, their states, and the handler methods that react to
// commands. The logic runs and is tested without a display; DialogWindow only draws the controls
// and forwards clicks.
#include <string>
#include <vector>

namespace plat {

class Event;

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
};

class Dialog {
public:
    static constexpr int kTimerNone = 0;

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

private:
    std::vector<DialogControl> controls_;
    bool ended_ = false;
    int endCode_ = 0;
};

} // namespace plat
