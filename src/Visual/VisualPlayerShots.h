#pragma once
// The in-game layer that draws the player's attack objects. It draws nothing yet: its layer arrives with the
// game core.
#include "Visual/Visual.h"

class VisualPlayerShots : public Visual {
public:
    VisualPlayerShots() { groupMask = kVisualGroupInGame; }
};
