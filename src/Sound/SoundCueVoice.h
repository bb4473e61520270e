#pragma once

#include <cstdint>

// One voice of a cue: which engine voice plays, how loud, after how many frames, looping or not.
struct SoundCueVoice {
    static constexpr std::int32_t kNotStarted = -100;

    std::int32_t bank = -1;
    std::int32_t volume = 100;
    std::int32_t delay = 0;
    std::uint8_t loop = 0;
    // Engine voice number * 1000 + buffer index while started.
    std::int32_t handle = kNotStarted;
};
