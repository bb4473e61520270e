#pragma once
// Keyboard and joystick as ten logical buttons per port. Reading the devices arrives with the
// input subsystem; until then Poll and the joystick operations do nothing and say so in the log,
// and the buttons read what the ports hold.
#include "Input/GamepadEntry.h"
#include "Input/InputPort.h"

#include <cstdint>
#include <vector>

class InputManager {
public:
    static constexpr int kPorts = 2;

    InputManager() = default;
    virtual ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    void EnumerateJoysticks();
    // Reads the live input of port 0 for this frame.
    virtual void Poll();
    // False for a button outside 0..9 or a port outside 0..1.
    bool IsHeld(int button, int port) const;
    // The button went down this frame.
    bool IsTriggered(int button, int port) const;
    // 1..32, the first pressed joystick button; 0 when none.
    int FirstPressedPadButton();
    void Shutdown() {}

    // -1 none.
    std::int32_t joystickId = -1;
    std::vector<GamepadEntry> gamepads;
    // Keys are read only while set.
    std::uint8_t keyboardFocus = 1;
    InputPort ports[kPorts];
};

extern InputManager gInputManager;
