#pragma once
// The in-game full-screen effects. It draws nothing yet: its layer arrives with the game core.
#include "Visual/Visual.h"

class VisualScreenEffects : public Visual {
public:
    VisualScreenEffects() { groupMask = kVisualGroupInGame; }
};
