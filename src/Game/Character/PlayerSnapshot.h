#pragma once
// What a replay section stores of the player.
#include <cstdint>

struct PlayerSnapshot {
    std::int32_t hitPoints = 0;
    std::int32_t countdown = 0;
    std::int32_t invulnerableFrames = 0;
    float x = 0.0f;
    float y = 0.0f;
};
