#pragma once
// The in-game layer that draws the player's charge weapon. It draws nothing yet: its layer arrives with the
// game core.
#include "Visual/Visual.h"

class VisualWeapon : public Visual {
public:
    VisualWeapon() { groupMask = kVisualGroupInGame; }
};
