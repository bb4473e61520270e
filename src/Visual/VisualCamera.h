#pragma once
// (Interface placeholder; being built.)
#include "Visual/Visual.h"

class VisualCamera : public Visual {
public:
    VisualCamera();
};
