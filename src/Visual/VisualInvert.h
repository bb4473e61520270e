#pragma once
// The in-game colour inversion layer. It draws nothing yet: its layer arrives with the game core.
#include "Visual/Visual.h"

class VisualInvert : public Visual {
public:
    VisualInvert() { groupMask = kVisualGroupInGame; }
};
