#pragma once
// The values the options screen shows: the options scene edits them and the screen reads them
// every frame. The settings values the screen needs travel with them, so that the screen does not
// reach into the application layer.
#include <cstdint>

struct OptionsWorkingCopy {
    static constexpr int kModes = 4;
    static constexpr int kPadActions = 3;
    static constexpr int kTracks = 20;

    // Selected item of the page shown.
    int cursor = 0;
    // Bottom-row position, which the hint line lights.
    int bottomRow = 1;
    int fullScreen = 0;
    int secondSwitch = 0;
    int musicVolume = 100;
    int effectsVolume = 100;
    // Joystick button numbers (1..32, 0 none) of the three assignable actions.
    int padButtons[kPadActions] = {1, 2, 3};
    // Start hit points in units of 100,000.
    int startLives = 3;
    // Option bits 0-1 as a value 0..2, then bits 2 and 3.
    int optionValue = 0;
    int optionBit2 = 0;
    int optionBit3 = 0;
    // Score rates in tenths, per game mode.
    int rateA[kModes] = {10, 10, 15, 25};
    int rateB[kModes] = {20, 10, 7, 4};
    // 0..19.
    int musicTrack = 0;

    // From the settings: the reference rates (10000 = 1.0), the endings-seen bits and the language.
    int defaultRateA[kModes] = {10000, 10000, 15000, 25000};
    int defaultRateB[kModes] = {20000, 10000, 7000, 4000};
    std::uint32_t endingsSeen = 0;
    bool english = true;
};
