#pragma once
// The screen-capture layer, the one built-in visual that starts active. Told to capture, it copies
// the picture drawn so far into the capture target (a stage visual found by its fixed name) at its
// next draw. While a capture is pending the frame runs no further updates.
#include "Visual/Visual.h"

#include <cstdint>

class VisualCapture : public Visual {
public:
    bool Draw() override;
    // After the base keywords: the capture keyword.
    bool Command(const VisualCommand& command) override;

    std::uint8_t capturePending = 0;
};
