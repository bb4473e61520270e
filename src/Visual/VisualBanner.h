#pragma once
// The in-game letterbox banner. It draws nothing yet: its layer arrives with the game core.
#include "Visual/Visual.h"

class VisualBanner : public Visual {
public:
    VisualBanner() { groupMask = kVisualGroupInGame; }
};
