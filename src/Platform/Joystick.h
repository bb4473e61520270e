#pragma once
// The joystick reads the input manager needs, behind an interface so that tests can script them.
#include <cstdint>
#include <string>

namespace plat {

struct JoystickCaps {
    std::uint16_t manufacturerId = 0;
    std::uint16_t productId = 0;
    std::string productName;
};

struct JoystickState {
    // 0..65535, 0x8000 centred.
    std::uint16_t x = 0x8000;
    std::uint16_t y = 0x8000;
    // Bit n-1 is button n.
    std::uint32_t buttons = 0;
};

class Joystick {
public:
    virtual ~Joystick() = default;
    // Number of joystick numbers worth asking about.
    virtual int Count() = 0;
    // False when the number names no usable device.
    virtual bool Caps(int id, JoystickCaps& caps) = 0;
    // False when the device cannot be read (unplugged, never there).
    virtual bool Read(int id, JoystickState& state) = 0;
};

} // namespace plat
