#pragma once
// Key presses for dialogs run in their windows (headless too, on SDL's offscreen driver): the keys
// wait in SDL's event queue until the dialog's loop reads them, so a test pushes what the player
// would type and then runs the dialog.
#include "Platform/Dialog.h"
#include "Platform/Joystick.h"

#include <SDL.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

class DialogKeys {
public:
    // Needs SDL's video (and with it the event queue), which the shared test window keeps up.
    DialogKeys();
    ~DialogKeys();
    DialogKeys(const DialogKeys&) = delete;
    DialogKeys& operator=(const DialogKeys&) = delete;

    // False when there is no video here.
    bool Ready() const { return ready_; }
    // A key pressed and let go; Shift held with it when asked.
    void Press(SDL_Keycode key, bool shift = false);
    void Press(std::initializer_list<SDL_Keycode> keys);
    // Runs the dialog in its window after the keys pushed so far; false when no window opens.
    bool Run(plat::Dialog& dialog, int& endCode, bool japanese = false);

private:
    bool ready_ = false;
};

// A pad whose state moves on at every read and then stays at the last one; it notes which
// joystick numbers were read.
struct ScriptedJoystick : plat::Joystick {
    int Count() override { return 1; }
    bool Caps(int, plat::JoystickCaps&) override { return true; }
    bool Read(int id, plat::JoystickState& state) override {
        ids.push_back(id);
        state = states.empty() ? plat::JoystickState{} : states[std::min(next++, states.size() - 1)];
        return true;
    }
    std::vector<plat::JoystickState> states;
    size_t next = 0;
    std::vector<int> ids;
};
