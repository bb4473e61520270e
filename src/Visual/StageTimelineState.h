#pragma once
// What the stage-timeline visual (made by stage scripts under a fixed name) offers the in-game
// layers: the state of its timeline.
#include <cstdint>

class StageTimelineState {
public:
    virtual ~StageTimelineState() = default;
    // -1 none, 0..15.
    virtual std::int32_t GetState() const = 0;
};
