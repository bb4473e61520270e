#pragma once
// The screen-capture layer. While a capture is pending the frame runs no further updates.
#include "Visual/Visual.h"

#include <cstdint>

class VisualCapture : public Visual {
public:
    std::uint8_t capturePending = 0;
};
