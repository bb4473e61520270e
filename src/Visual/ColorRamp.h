#pragma once
// An integer RGB colour that fades linearly to a target over a number of frames. Channels are
// nominally 0..255 but are kept unlimited; only the packed form limits them.
#include <cstdint>

struct ColorRamp {
    // Frames > 0 fade from the current colour; otherwise the colour is taken at once.
    bool Start(std::int32_t frames, std::int32_t red, std::int32_t green, std::int32_t blue);
    // One frame of the fade, in integer steps; nothing once the fade has ended.
    bool Step();
    // Alpha 255; each channel read as unsigned and limited to 255, so a negative one gives 255.
    std::uint32_t ToArgb() const;
    // Current colour, start and target at once, with no fade running.
    void Set(std::int32_t red, std::int32_t green, std::int32_t blue);

    std::int32_t duration = 0;
    std::int32_t frame = 0;
    std::int32_t current[3] = {0, 0, 0};
    std::int32_t start[3] = {0, 0, 0};
    std::int32_t target[3] = {0, 0, 0};
};
