#pragma once
// The in-game layer of score pop-ups. It draws nothing yet: its layer arrives with the game core.
#include "Visual/Visual.h"

class VisualScorePopups : public Visual {
public:
    VisualScorePopups() { groupMask = kVisualGroupInGame; }
};
