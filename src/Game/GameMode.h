#pragma once
// What the game session is running. Stored and compared as a 32-bit number (modes below 8 are
// play-like, see the activation handling).
#include <cstdint>

enum class GameMode : std::int32_t {
    Play = 0,
    ReplayFromFile = 1,
    ReplayPlayback = 2,
    StagePractice = 3,
    Demo = 4,
    GameOver = 5,
    LeaveToTitle = 6,
    LeaveToResults = 7,
    ContinueCountdown = 8,
    HitPause = 10,
};
