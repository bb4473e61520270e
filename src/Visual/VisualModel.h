#pragma once
// (Interface placeholder; being built.)
#include "Visual/Visual.h"

class VisualModel : public Visual {
public:
    VisualModel();
};
