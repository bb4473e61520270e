#pragma once
// The options screen. (Interface placeholder; being built.)
#include "Visual/Visual.h"

#include <cstdint>

class VisualOptions : public Visual {
public:
    VisualOptions();
    // 0..4.
    void SetPage(std::int32_t page);
};
