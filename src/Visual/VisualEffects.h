#pragma once
// The in-game effects overlay (flashes and bursts). It draws nothing yet: its layer arrives with the game
// core.
#include "Visual/Visual.h"

class VisualEffects : public Visual {
public:
    VisualEffects() { groupMask = kVisualGroupInGame; }
};
