#pragma once
// The in-game stage title card. It draws nothing yet: its layer arrives with the game core.
#include "Visual/Visual.h"

class VisualStageTitle : public Visual {
public:
    VisualStageTitle() { groupMask = kVisualGroupInGame; }
};
