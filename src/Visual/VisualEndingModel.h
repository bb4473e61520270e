#pragma once
// (Interface placeholder; being built.)
#include "Visual/Visual.h"

class VisualEndingModel : public Visual {
public:
    VisualEndingModel();
};
