#pragma once
// A plain in-game layer that draws nothing of its own. It draws nothing yet: its layer arrives with the game
// core.
#include "Visual/Visual.h"

class VisualEmpty : public Visual {
public:
    VisualEmpty() { groupMask = kVisualGroupInGame; }
};
