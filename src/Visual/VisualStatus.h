#pragma once
// The in-game status display. For now it keeps the values it is given; drawing arrives with the
// visual framework.
#include "Visual/Visual.h"

#include <cstdint>

class VisualStatus : public Visual {
public:
    // Frames per second, which may be not-a-number.
    void SetFps(float value) { fps = value; }
    // 0 white, 1 yellow, 2 red.
    void SetFpsState(std::int32_t value) { fpsState = value; }
    // 0 half speed, 1, 2 or 8.
    void SetReplaySpeed(std::int32_t value) { replaySpeed = value; }

    float fps = 0.0f;
    std::int32_t fpsState = 0;
    std::int32_t replaySpeed = 1;
};
