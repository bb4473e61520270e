#pragma once
// The in-game boss warning. It draws nothing yet: its layer arrives with the game core.
#include "Visual/Visual.h"

class VisualWarning : public Visual {
public:
    VisualWarning() { groupMask = kVisualGroupInGame; }
};
