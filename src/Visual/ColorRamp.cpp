/*
 * Fades a colour by blending start and target by frame count, so rounding errors do not add up.
 */
#include "Visual/ColorRamp.h"

#include <algorithm>

bool ColorRamp::Start(std::int32_t frames, std::int32_t red, std::int32_t green, std::int32_t blue) {
    frame = 0;
    duration = frames;
    target[0] = red;
    target[1] = green;
    target[2] = blue;
    for (int i = 0; i < 3; ++i) {
        if (frames > 0)
            start[i] = current[i];
        else
            current[i] = target[i];
    }
    return true;
}

bool ColorRamp::Step() {
    // Also keeps duration above 0 for the division below.
    if (frame >= duration)
        return true;
    frame += 1;
    // From 100 to 200 over 4 frames, frame 1 gives (200 * 1 + 100 * 3) / 4 = 125. On the last
    // frame start weighs 0, so the target is hit exactly.
    for (int i = 0; i < 3; ++i)
        current[i] = static_cast<std::int32_t>(
            (std::int64_t{target[i]} * frame + std::int64_t{start[i]} * (duration - frame)) / duration);
    return true;
}

std::uint32_t ColorRamp::ToArgb() const {
    std::uint32_t argb = 0xFF000000u;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t c = std::min(static_cast<std::uint32_t>(current[i]), 255u);
        argb |= c << (16 - 8 * i);
    }
    return argb;
}

void ColorRamp::Set(std::int32_t red, std::int32_t green, std::int32_t blue) {
    duration = 0;
    frame = 0;
    const std::int32_t c[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i)
        current[i] = start[i] = target[i] = c[i];
}
