#pragma once
#include "Platform/Dialog.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace plat {

class Joystick;

// Runs a dialog modally in its own small window until it ends, and returns its end code. The
// window's close button and Escape send command 2, as a dialog's Cancel would; the keyboard and
// the dialog's gamepad move the focus and press controls (Dialog::Key). Headless, or when no
// window can be opened, nobody can answer: the default button (if any) is pressed at once, and the
// dialog then runs on its timer alone until it ends. The drawing context current before the call
// is current again after it.
int RunDialogModal(Dialog& dialog, bool japanese);

// The windowed run alone, also where the process counts as headless (tests drive it with events
// they push): false, with nothing run, when no window could be opened.
bool RunDialogInWindow(Dialog& dialog, bool japanese, int& endCode);

// The joysticks dialogs read (null: SDL's); for tests that script a pad.
void SetDialogJoystick(Joystick* joystick);

// A control's box in its dialog's window (pixels from the window's corner), and whether its text
// is cut: it needs more width than the box, or the box passes the window's content edge.
struct DialogFitControl {
    int id = -1;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    bool cut = false;
};

// How a dialog's window came out as it is about to be shown: its place and size, the room it had
// (its owner's window, else the screen), the face's scale and its controls as drawn.
struct DialogFit {
    ChooserRect window;
    ChooserRect room;
    float fontScale = 1.0f;
    std::vector<DialogFitControl> controls;
};

// Told of every dialog window's fit before it is first shown (empty: nobody); for tests.
void SetDialogFitObserver(std::function<void(const DialogFit&)> observer);

// Turns a pad's state, read once per frame, into dialog keys: a stick or pad direction pushed
// past half way, and the press and cancel buttons, each when it begins.
class GamepadKeys {
public:
    // The keys that begin with this state; `pad` names the buttons.
    std::vector<DialogKey> Next(std::uint16_t x, std::uint16_t y, std::uint32_t buttons, const DialogGamepad& pad);

private:
    int lastX_ = 0;
    int lastY_ = 0;
    bool lastPress_ = false;
    bool lastCancel_ = false;
    // Held since before the dialog's first read: ignored until released, so that the press that
    // opened a dialog does not also answer it.
    bool first_ = true;
};

} // namespace plat
