#pragma once
// (Interface placeholder; being built.)
#include "Visual/Visual.h"

class VisualReplaySelect : public Visual {
public:
    VisualReplaySelect();
};
