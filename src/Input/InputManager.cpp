/*
 * Turns device state into button levels, press edges, hold counts and a history ring for each
 * port. Poll fills port 0 from keyboard and pad; UnpackFrame fills port 1 from a word in the
 * layout PackFrame writes. Both save the old levels first, then store the new ones, then derive
 * the edges, and that order must be kept. SaveHistory and LoadHistory carry port 1's ring out and
 * in, newest frame first.
 */
#include "Input/InputManager.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/JoystickSdl.h"
#include "Platform/KeyboardSdl.h"
#include "Platform/KeyboardVk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kUp = 0;
constexpr int kRight = 1;
constexpr int kDown = 2;
constexpr int kLeft = 3;
constexpr int kFirstAction = 4;
// Lies beyond the eight buttons of the packed word, so PackFrame does not carry it.
constexpr int kEscape = 9;
// The packed word carries buttons 0..7 only.
constexpr int kWordButtons = 8;

bool ValidButton(int button, int port) {
    return button >= 0 && button < InputPort::kButtons && port >= 0 && port < InputManager::kPorts;
}

// Port 1 is fed from packed words, so its buttons from 8 up get no edge, hold or history update.
int TrackedButtons(int port) {
    return port == 0 ? InputPort::kButtons : kWordButtons;
}

int Older(int position) {
    return position == 0 ? InputPort::kHistoryFrames - 1 : position - 1;
}

// Leaves the top 12 bits, just what the packed word holds, so packing loses nothing: 32767 becomes
// 32752 and -32767 becomes -32768.
std::int16_t ClearLowBits(int value) {
    return static_cast<std::int16_t>(value & ~0xF);
}

// Pad buttons count from 1. Any number outside 1 to 32 gives an empty mask that matches nothing,
// and also avoids an undefined shift.
std::uint32_t PadMask(int number) {
    return number >= 1 && number <= 32 ? 1u << (number - 1) : 0u;
}

} // namespace

InputManager::~InputManager() = default;

void InputManager::SetDevices(plat::Joystick* joystick, plat::Keyboard* keyboard) {
    joystick_ = joystick;
    keyboard_ = keyboard;
}

plat::Joystick& InputManager::JoystickDevice() {
    return joystick_ != nullptr ? *joystick_ : plat::JoystickSdl::Instance();
}

plat::Keyboard& InputManager::KeyboardDevice() {
    return keyboard_ != nullptr ? *keyboard_ : plat::KeyboardSdl::Instance();
}

void InputManager::EnumerateJoysticks() {
    plat::Joystick& device = JoystickDevice();
    const int count = device.Count();
    for (int id = 0; id < count; ++id) {
        plat::JoystickCaps caps;
        if (!device.Caps(id, caps)) {
            continue;
        }
        // Unsigned 64-bit: two 16-bit ids can overflow a signed 32-bit product.
        if (static_cast<std::uint64_t>(caps.manufacturerId) * caps.productId == 0) {
            // A zero in either id makes the product zero and leaves the device out.
            continue;
        }
        char name[256];
        std::snprintf(name, sizeof name, Txt(txt::InputGamepadNameFormat), id, caps.productName.c_str());
        // Stores the device's own index, which differs from the list position once a device is
        // skipped: with 0 left out, the first entry holds 1.
        gamepads.push_back({id, name});
    }
    joystickId = -1;
    ResetPort(0);
    ResetPort(1);
}

void InputManager::ResetPort(int port) {
    if (port < 0 || port >= kPorts) {
        return;
    }
    InputPort& p = ports[port];
    for (int b = 0; b < InputPort::kButtons; ++b) {
        p.current[b] = 0;
        p.triggered[b] = 0;
        p.previous[b] = 1;
        p.holdFrames[b] = 0;
        std::memset(p.history[b], 0, sizeof p.history[b]);
    }
    p.axisX = 0;
    p.axisY = 0;
    p.historyIndex = 0;
}

// Must run before the current levels are overwritten, or the edge comparison would see the new
// frame twice.
void InputManager::PrepareEdges(int port) {
    InputPort& p = ports[port];
    for (int b = 0; b < InputPort::kButtons; ++b) {
        p.previous[b] = p.current[b] != 0 ? 1 : 0;
    }
}

// For a button read as 0, 1, 1 over three frames, triggered gives 0, 1, 0 and the hold count 0, 1,
// 2.
void InputManager::UpdateEdges(int port) {
    InputPort& p = ports[port];
    for (int b = 0; b < TrackedButtons(port); ++b) {
        const bool held = p.current[b] != 0;
        p.triggered[b] = held && p.previous[b] == 0 ? 1 : 0;
        p.history[b][p.historyIndex] = p.current[b];
        p.holdFrames[b] = held ? p.holdFrames[b] + 1 : 0;
    }
    // The index now names the next slot to write, so the newest frame is the one just before it.
    p.historyIndex = (p.historyIndex + 1) % InputPort::kHistoryFrames;
}

void InputManager::Poll() {
    PrepareEdges(0);
    InputPort& p = ports[0];

    plat::JoystickState pad;
    bool padRead = false;
    if (joystickId >= 0) {
        padRead = JoystickDevice().Read(joystickId, pad);
        if (!padRead) {
            // A failed read drops the pad until one is selected again; the keyboard still works in
            // this frame.
            joystickId = -1;
        }
    }

    plat::Keyboard& keys = KeyboardDevice();
    const bool focus = keyboardFocus != 0;
    // Without focus every key reads as up, while the pad still counts.
    auto query = [&](int vk) { return focus && keys.Query(vk); };
    const bool up = query(plat::kVkUp);
    const bool right = query(plat::kVkRight);
    const bool down = query(plat::kVkDown);
    const bool left = query(plat::kVkLeft);

    // Clears the levels, since the keyboard results below are merged into whatever the pad sets.
    std::memset(p.current, 0, sizeof p.current);
    if (padRead) {
        // The axes are centred on 0x8000, so a direction counts once the stick is more than
        // halfway towards that end.
        p.current[kUp] = pad.y < 0x4000 ? 1 : 0;
        p.current[kRight] = pad.x > 0xC000 ? 1 : 0;
        p.current[kDown] = pad.y > 0xC000 ? 1 : 0;
        p.current[kLeft] = pad.x < 0x4000 ? 1 : 0;
        for (int a = 0; a < kActions; ++a) {
            p.current[kFirstAction + a] = (pad.buttons & PadMask(padButtons[a])) != 0 ? 1 : 0;
        }
    }
    p.current[kUp] |= up ? 1 : 0;
    p.current[kRight] |= right ? 1 : 0;
    p.current[kDown] |= down ? 1 : 0;
    p.current[kLeft] |= left ? 1 : 0;
    for (int a = 0; a < kActions; ++a) {
        // A key code of -1 stands for no key and is not queried.
        if (keyCodes[a] != -1 && query(keyCodes[a])) {
            p.current[kFirstAction + a] = 1;
        }
    }
    if (query(plat::kVkEscape)) {
        p.current[kEscape] = 1;
    }

    int x = 0;
    int y = 0;
    // A direction key overrides the stick. With both left and right down the axis goes left,
    // though both button levels are set.
    if (left) {
        x = -32767;
    } else if (right) {
        x = 32767;
    } else if (padRead) {
        // Moves the centre to zero: 0 becomes -32768, 0x8000 becomes 0 and 0xFFFF becomes 32767.
        x = static_cast<std::int16_t>(static_cast<std::uint16_t>(pad.x - 0x8000));
    }
    if (up) {
        y = -32767;
    } else if (down) {
        y = 32767;
    } else if (padRead) {
        y = static_cast<std::int16_t>(static_cast<std::uint16_t>(pad.y - 0x8000));
    }
    p.axisX = ClearLowBits(x);
    p.axisY = ClearLowBits(y);

    UpdateEdges(0);
}

bool InputManager::IsHeld(int button, int port) const {
    return ValidButton(button, port) && ports[port].current[button] != 0;
}

bool InputManager::IsTriggered(int button, int port) const {
    return ValidButton(button, port) && ports[port].triggered[button] != 0;
}

int InputManager::HoldFrames(int button, int port) const {
    return ValidButton(button, port) ? ports[port].holdFrames[button] : 0;
}

// Counts changes from up to down by walking back from the newest frame. Levels of 1, 0, 1, 1, 0,
// newest first, give two presses over five frames. A window of n frames has n - 1 pairs, so one
// frame gives 0, and a press on the oldest frame is not counted.
int InputManager::CountPresses(int button, int frames, int port) const {
    if (!ValidButton(button, port) || frames < 1) {
        return 0;
    }
    if (frames > kHistoryWords) {
        frames = kHistoryWords;
    }
    const std::uint8_t* ring = ports[port].history[button];
    int newer = Older(ports[port].historyIndex);
    int presses = 0;
    for (int step = 1; step < frames; ++step) {
        const int older = Older(newer);
        if (ring[newer] != 0 && ring[older] == 0) {
            ++presses;
        }
        newer = older;
    }
    return presses;
}

// Reads the pad directly, apart from the polled levels, and returns the lowest pressed number in
// the 1-based form PadMask takes, or 0 for none.
int InputManager::FirstPressedPadButton() {
    if (joystickId < 0) {
        return 0;
    }
    plat::JoystickState pad;
    if (!JoystickDevice().Read(joystickId, pad)) {
        joystickId = -1;
        return 0;
    }
    for (int n = 1; n <= 32; ++n) {
        if ((pad.buttons & PadMask(n)) != 0) {
            return n;
        }
    }
    return 0;
}

// Button 0 is at bit 7 down to button 7 at bit 0, with the Y axis in bits 8 to 19 and X in bits 20
// to 31.
std::uint32_t InputManager::PackFrame(int port) const {
    if (port < 0 || port >= kPorts) {
        return 0;
    }
    const InputPort& p = ports[port];
    std::uint32_t word = 0;
    for (int b = 0; b < kWordButtons; ++b) {
        if (p.current[b] != 0) {
            word |= 1u << (7 - b);
        }
    }
    // The unsigned 16-bit cast stops a negative axis from spreading its sign: -32768 is 0x8000,
    // then 0x800, and ends up as 0x80000000.
    word |= (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.axisX)) >> 4) << 20;
    word |= (static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.axisY)) >> 4) << 8;
    return word;
}

void InputManager::UnpackFrame(std::uint32_t word) {
    PrepareEdges(1);
    InputPort& p = ports[1];
    for (int b = 0; b < kWordButtons; ++b) {
        p.current[b] = (word >> (7 - b)) & 1u;
    }
    // Puts the 12 bits back with the low four zero, so 0x7FF00000 gives 0x7FF0, which is 32752.
    p.axisX = static_cast<std::int16_t>(static_cast<std::uint16_t>((word >> 16) & 0xFFF0u));
    p.axisY = static_cast<std::int16_t>(static_cast<std::uint16_t>((word >> 4) & 0xFFF0u));
    UpdateEdges(1);
}

// Returns the word count and a block from calloc that the caller must free; when allocation fails
// the block is null and the count 0.
int InputManager::SaveHistory(std::uint16_t** block) const {
    auto* words = static_cast<std::uint16_t*>(std::calloc(1, kHistoryBlockBytes));
    if (words == nullptr) {
        *block = nullptr;
        return 0;
    }
    const InputPort& p = ports[1];
    int position = Older(p.historyIndex);
    for (int k = 0; k < kHistoryWords; ++k) {
        std::uint16_t word = 0;
        for (int b = 0; b < InputPort::kButtons; ++b) {
            if (p.history[b][position] != 0) {
                // Button 0 goes to bit 9, so a frame with only that button held is 0x200.
                word |= static_cast<std::uint16_t>(1u << (9 - b));
            }
        }
        words[k] = word;
        position = Older(position);
    }
    *block = words;
    return kHistoryWords;
}

// Writes the frames back from the newest slot without moving the ring index; slots beyond the
// given count keep their contents.
void InputManager::LoadHistory(int count, const std::uint16_t* words) {
    if (count > kHistoryWords) {
        count = kHistoryWords;
    }
    if (count < 1 || words == nullptr) {
        return;
    }
    InputPort& p = ports[1];
    int position = Older(p.historyIndex);
    for (int k = 0; k < count; ++k) {
        for (int b = 0; b < InputPort::kButtons; ++b) {
            const std::uint8_t bit = (words[k] >> (9 - b)) & 1u;
            p.history[b][position] = bit;
            // The newest word also sets the current levels, so the next UnpackFrame compares
            // against it and a button still held is not a new press.
            if (k == 0) {
                p.current[b] = bit;
            }
        }
        position = Older(position);
    }
}
