#pragma once
// What the in-game layers read of the stage timeline visual that stage scripts create: its
// state. The timeline visual implements this; a layer finds the visual by name and asks through
// it, and skips the question when no such visual is there.
#include <cstdint>

class StageTimelineState {
public:
    virtual ~StageTimelineState() = default;
    virtual std::int32_t GetState() const = 0;
};
