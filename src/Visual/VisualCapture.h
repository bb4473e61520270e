#pragma once
// The screen-capture layer, the one built-in visual that starts active. While a capture is pending
// the frame runs no further updates. Capturing arrives with the game core; until then nothing is
// ever pending.
#include "Visual/Visual.h"

#include <cstdint>

class VisualCapture : public Visual {
public:
    std::uint8_t capturePending = 0;
};
