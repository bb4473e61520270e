#pragma once
// (Interface placeholder; being built.)
#include "Visual/Visual.h"

class VisualTitleModel : public Visual {
public:
    VisualTitleModel();
};
