#pragma once
// The per-frame state of ten logical buttons and two axes: port 0 is live, port 1 the game's.
#include <cstdint>

struct InputPort {
    static constexpr int kButtons = 10;
    static constexpr int kHistoryFrames = 180;

    std::uint8_t current[kButtons] = {};
    // 1 in the frame in which the button went down.
    std::uint8_t triggered[kButtons] = {};
    std::uint8_t previous[kButtons] = {};
    std::int32_t holdFrames[kButtons] = {};
    std::int16_t axisX = 0;
    std::int16_t axisY = 0;
    std::uint8_t history[kButtons][kHistoryFrames] = {};
    std::int32_t historyIndex = 0;
};
