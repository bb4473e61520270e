#pragma once
// The in-game layer that draws the player's attack objects: each queues its sprites into layer 0,
// which is drawn over everything before it without the depth test.
#include "Visual/Visual.h"

class VisualPlayerShots : public Visual {
public:
    VisualPlayerShots() { groupMask = kVisualGroupInGame; }

    bool Draw() override;
};
