#pragma once
// A value a stage visual fades to a target over a number of frames. A command starts the fade;
// every update with frames left adds the step. A fade over 0 frames takes the target at once; a
// negative count never moves the value.
#include "Visual/VisualCommand.h"

#include <cstdint>
#include <cstdlib>

template <typename T> struct StageFade {
    void Start(T target, std::int32_t count) {
        frames = count;
        if (count == 0)
            value = target;
        else
            step = (target - value) / static_cast<T>(count);
    }
    void Step() {
        if (frames > 0) {
            frames -= 1;
            value += step;
        }
    }

    T value{};
    T step{};
    std::int32_t frames = 0;
};

// Starts the fade from a command's target (token 2) and frame count (token 3); false, changing
// nothing, when either is missing.
template <typename T> bool StartFadeFromCommand(StageFade<T>& fade, const VisualCommand& command) {
    if (command.size() < 4)
        return false;
    fade.Start(static_cast<T>(std::atof(command[2].c_str())), std::atoi(command[3].c_str()));
    return true;
}
