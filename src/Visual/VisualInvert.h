#pragma once
// The in-game colour inversion layer: while active it inverts everything drawn before it.
#include "Visual/Visual.h"

class VisualInvert : public Visual {
public:
    VisualInvert() { groupMask = kVisualGroupInGame; }

    bool Draw() override;
};
