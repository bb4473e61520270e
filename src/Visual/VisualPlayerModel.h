#pragma once
// The in-game layer that draws the player's ship. It draws nothing yet: its layer arrives with the game core.
#include "Visual/Visual.h"

class VisualPlayerModel : public Visual {
public:
    VisualPlayerModel() { groupMask = kVisualGroupInGame; }
};
