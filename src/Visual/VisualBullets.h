#pragma once
// The in-game layer that draws the enemy-side objects. It draws nothing yet: its layer arrives with the game
// core.
#include "Visual/Visual.h"

class VisualBullets : public Visual {
public:
    VisualBullets() { groupMask = kVisualGroupInGame; }
};
