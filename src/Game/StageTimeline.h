#pragma once
// What game objects read of the stage timeline visual that a stage script may create: its state,
// or -1 when the stage has no such visual (or a visual of another kind holds its name).
#include <cstdint>

std::int32_t CurrentTimelineState();
