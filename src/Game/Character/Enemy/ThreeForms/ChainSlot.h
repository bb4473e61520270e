#pragma once
// One chain of the three-form boss's lattice: the chain it runs (held by reference, the session
// deletes it), the parameters it is handed every frame, and the headings its path follows.
#include "Data/ObjectRef.h"
#include "Game/Character/BulletChain.h"

#include <cstdint>
#include <vector>

struct ChainSlot {
    ObjectRef<BulletChain> chain;
    BulletChainParams params;
    // Aim of an aimed slot, half-turns.
    float heading = 0.0f;
    // An aimed slot's path swings from one list to the other; a plain slot keeps its one heading
    // first in list A.
    std::vector<float> headingsA;
    std::vector<float> headingsB;
    // Fade-in clock: negative while the chain appears, harmful from 60.
    std::int32_t timer = 0;
};
