#pragma once
// The ending screen. (Interface placeholder; being built.)
#include "Visual/Visual.h"

class VisualEnding : public Visual {
public:
    VisualEnding();
    // 1.0 normal, 3.0 fast.
    void SetSpeed(float rate);
    bool IsFinished() const;
};
