#pragma once
// The in-game status display. It keeps the frame-rate and replay-speed values the frame gives it;
// its drawing arrives with the game core.
#include "Visual/Visual.h"

#include <cstdint>

class VisualStatus : public Visual {
public:
    VisualStatus() { groupMask = kVisualGroupInGame; }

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
