#pragma once
// A named in-game layer that draws nothing of its own.
#include "Visual/Visual.h"

class VisualEmpty : public Visual {
public:
    VisualEmpty() { groupMask = kVisualGroupInGame; }

    bool Draw() override { return false; }
};
