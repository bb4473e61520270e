#pragma once
// (Interface placeholder; being built.)
#include "Visual/Visual.h"

class VisualSystemBG : public Visual {
public:
    VisualSystemBG();
};
