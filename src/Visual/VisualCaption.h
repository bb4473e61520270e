#pragma once
// The in-game caption strip. It draws nothing yet: its layer arrives with the game core.
#include "Visual/Visual.h"

class VisualCaption : public Visual {
public:
    VisualCaption() { groupMask = kVisualGroupInGame; }
};
