#pragma once
// The pause menu. It draws nothing yet: it arrives with the game core. A system screen of no group.
#include "Visual/Visual.h"

class VisualPauseMenu : public Visual {
public:
    VisualPauseMenu() = default;
};
