#pragma once
// What the in-game layers read of the stage's look: the stage-timeline visual's state and the
// stage's visual-mode and blend counters (read through the installed game view).
#include <cstdint>

// The state of the stage-timeline visual registered under its fixed name; -1 when there is none.
std::int32_t StageTimelineStateNow();
// The stage's visual-mode counter; 0 without a game.
std::int32_t StageVisualMode();
// The stage's blend counter (0..10000) times 0.0001.
float StageBlendLevel();
// 1, or 1 - the blend level (at least 0) while the visual mode is 3: the stage fades the in-game
// layers out.
float StageFadeFactor();
