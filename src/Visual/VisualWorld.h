#pragma once
// The in-game layer that draws the enemies and the stage scene. It draws nothing yet: its layer arrives with
// the game core.
#include "Visual/Visual.h"

class VisualWorld : public Visual {
public:
    VisualWorld() { groupMask = kVisualGroupInGame; }
};
