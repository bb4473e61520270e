#pragma once
// The launch menu: screen mode, size, colour depth, vsync, graphics options, gamepad and language,
// chosen before the game window opens while the loading thread already reads the data.
#include "Input/GamepadEntry.h"
#include "Platform/Dialog.h"

#include <functional>
#include <string>
#include <vector>

class Settings;

// Which of the six sizes each way of showing the game allows, filled by start-up from the
// display's modes.
struct DisplayModeTable {
    static constexpr int kFullScreen32 = 0;
    static constexpr int kFullScreen16 = 1;
    static constexpr int kWindow = 2;
    bool possible[3][6] = {};
};


// What the menu needs from the rest of the program, so that it can be driven without it.
struct LaunchMenuServices {
    std::vector<GamepadEntry> gamepads;
    int joystickSlots = 0;
    // Starts the loading thread; false when it cannot be created.
    std::function<bool()> startLoadingThread;
    std::function<void()> reportThreadFailure;
    std::function<void(int joystickId)> setJoystickId;
    std::function<void()> writeSettings;
};

class LaunchMenuDialog : public plat::Dialog {
public:
    enum Result { kLaunch = 0, kExit = 1, kThreadFailed = 2 };
    enum Kind { kKindFullScreen32 = 0, kKindFullScreen16 = 1, kKindWindow = 2 };

    static constexpr int kIdLaunch = 1;
    static constexpr int kIdExit = 2;
    static constexpr int kIdColor16 = 1001;
    static constexpr int kIdHighQuality = 1002;
    static constexpr int kIdWindow = 1005;
    static constexpr int kIdVersion = 1006;
    static constexpr int kIdFullScreen = 1007;
    static constexpr int kIdOptimised = 1012;
    static constexpr int kIdSoftwareVertexShader = 1013;
    static constexpr int kIdUseGamepad = 1015;
    static constexpr int kIdSaveSettings = 1016;
    static constexpr int kIdGamepadList = 1017;
    static constexpr int kIdNoVsync = 1018;
    static constexpr int kIdRelease = 1020;
    static constexpr int kIdJapanese = 1022;
    static constexpr int kIdEnglish = 1023;
    static constexpr int kSizeIds[6] = {1003, 1004, 1008, 1009, 1010, 1011};

    LaunchMenuDialog(Settings& settings, const DisplayModeTable& modes, LaunchMenuServices services, bool japanese);

    static std::string FormatVersion(int major, int minor);

    void OnInitDialog() override;
    void OnCommand(int id) override;
    void OnDestroy() override;

    void UpdateSizeButtons(int kind);
    void FillGamepadList();

    // The pad picked in the list drives the menu at once, whether or not it is to be used in the
    // game, so that a player with only a pad can start.
    plat::DialogGamepad Gamepad() const override;

    int result = kExit;
    int sizeIndex = 0;
    int gamepadId = 0;
    std::string versionText;

private:
    int CheckedSizeIndex() const;

    Settings& settings_;
    DisplayModeTable modes_;
    LaunchMenuServices services_;
};
