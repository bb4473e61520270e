#pragma once
// The in-game layer of particle trails. It draws nothing yet: its layer arrives with the game core.
#include "Visual/Visual.h"

class VisualTrails : public Visual {
public:
    VisualTrails() { groupMask = kVisualGroupInGame; }
};
