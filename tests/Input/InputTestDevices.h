/*
 * Keyboard queries and joystick reads are answered from plain containers that the test fills, and
 * are logged so that it can also check what was asked.
 */
#pragma once
// Scripted stand-ins for the keyboard and joystick, set frame by frame by a test.
#include "Platform/Joystick.h"
#include "Platform/Keyboard.h"

#include <map>
#include <set>
#include <vector>

class ScriptedKeyboard : public plat::Keyboard {
public:
    bool Query(int virtualKey) override {
        // Logged before the answer, so keys that are up show in the list as well.
        queried.push_back(virtualKey);
        return down.count(virtualKey) != 0;
    }

    std::set<int> down;
    std::vector<int> queried;
};

class ScriptedJoystick : public plat::Joystick {
public:
    struct Device {
        bool capsOk = true;
        plat::JoystickCaps caps;
    };

    int Count() override { return static_cast<int>(devices.size()); }
    bool Caps(int id, plat::JoystickCaps& caps) override {
        if (id < 0 || id >= Count() || !devices[static_cast<size_t>(id)].capsOk) {
            return false;
        }
        caps = devices[static_cast<size_t>(id)].caps;
        return true;
    }
    bool Read(int id, plat::JoystickState& out) override {
        // Counts failed reads too. Reading looks only at states, so a test can script an id
        // without listing a device for it.
        ++reads;
        if (failReads || states.count(id) == 0) {
            return false;
        }
        out = states[id];
        return true;
    }

    std::vector<Device> devices;
    std::map<int, plat::JoystickState> states;
    bool failReads = false;
    int reads = 0;
};
