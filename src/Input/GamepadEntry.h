#pragma once
// One joystick found at start-up, as the launch menu lists it.
#include <cstdint>
#include <string>

struct GamepadEntry {
    std::int32_t joystickId = -1;
    std::string displayName;
};
