#pragma once
// Keyboard and one joystick as ten logical buttons and two axes per port. Port 0 is the live
// input read by Poll; port 1 is the game's, fed one packed word per frame so that replays can
// reproduce it.
#include "Input/GamepadEntry.h"
#include "Input/InputPort.h"

#include <cstdint>
#include <vector>

namespace plat {
class Joystick;
class Keyboard;
} // namespace plat

class InputManager {
public:
    static constexpr int kPorts = 2;
    static constexpr int kActions = 5;
    // Frames carried by a saved history block.
    static constexpr int kHistoryWords = 179;
    static constexpr std::size_t kHistoryBlockBytes = 720;

    InputManager() = default;
    virtual ~InputManager();
    InputManager(const InputManager&) = delete;
    InputManager& operator=(const InputManager&) = delete;

    // Appends the usable joysticks to `gamepads`, then deselects the joystick and resets both ports.
    void EnumerateJoysticks();
    // Reads the live input of port 0 for this frame.
    virtual void Poll();
    // Out-of-range ports are ignored.
    void ResetPort(int port);
    // False for a button outside 0..9 or a port outside 0..1.
    bool IsHeld(int button, int port) const;
    // The button went down this frame.
    bool IsTriggered(int button, int port) const;
    int HoldFrames(int button, int port) const;
    // Presses within the newest `frames` history entries (at most 179).
    int CountPresses(int button, int frames, int port) const;
    // 1..32, the first pressed joystick button; 0 when none.
    int FirstPressedPadButton();
    std::uint32_t PackFrame(int port) const;
    // Advances port 1 by one frame holding `word`.
    void UnpackFrame(std::uint32_t word);
    // Returns kHistoryWords and a malloc'd block of kHistoryBlockBytes the caller frees.
    int SaveHistory(std::uint16_t** block) const;
    void LoadHistory(int count, const std::uint16_t* words);
    void Shutdown() {}

    // Where Poll reads from; null restores the system devices. Not owned.
    void SetDevices(plat::Joystick* joystick, plat::Keyboard* keyboard);

    // -1 none.
    std::int32_t joystickId = -1;
    std::vector<GamepadEntry> gamepads;
    // Keys are read only while set.
    std::uint8_t keyboardFocus = 1;
    InputPort ports[kPorts];
    // Actions 1-5: pad-button numbers (0 none, n = button n) and virtual-key codes (-1 none),
    // copied from the settings by the application.
    int padButtons[kActions] = {1, 2, 0, 0, 3};
    int keyCodes[kActions] = {88, 90, -1, -1, 67};

private:
    void PrepareEdges(int port);
    void UpdateEdges(int port);
    plat::Joystick& JoystickDevice();
    plat::Keyboard& KeyboardDevice();

    plat::Joystick* joystick_ = nullptr;
    plat::Keyboard* keyboard_ = nullptr;
};

extern InputManager gInputManager;
