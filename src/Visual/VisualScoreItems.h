#pragma once
// The in-game layer that draws the score items and their value texts. It draws nothing yet: its layer arrives
// with the game core.
#include "Visual/Visual.h"

class VisualScoreItems : public Visual {
public:
    VisualScoreItems() { groupMask = kVisualGroupInGame; }
};
