#pragma once
// One resumable stretch of a recorded run: the seeds, the stage, the player and weapon state and
// the input history at its start, and one input word per frame.
#include "Game/Character/ChargeWeaponSnapshot.h"
#include "Game/ReplaySeed.h"

#include <cstdint>
#include <vector>

struct ReplaySection {
    ReplaySeed effectSeed;
    ReplaySeed gameSeed;
    std::int32_t stage = 0;
    std::int64_t startScore = 0;
    std::int64_t endScore = 0;
    std::int32_t hitPoints = 0;
    std::int32_t countdown = 0;
    std::int32_t invulnerableFrames = 0;
    float x = 0.0f;
    float y = 0.0f;
    ChargeWeaponSnapshot weapon;
    std::int32_t frameCounter = 0;
    std::vector<std::uint16_t> history;
    std::vector<std::uint32_t> inputs;
    // Read or write position in `inputs`.
    std::size_t position = 0;
};
