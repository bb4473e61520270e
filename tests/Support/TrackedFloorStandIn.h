#pragma once
// The tracked floor as riders see it, with its main node, depth and phase set by the test.
#include "Visual/VisualTrackedModels.h"

#include <cstdint>

class TrackedFloorStandIn : public VisualTrackedModels {
public:
    float GetPhase() const override { return phase; }
    float GetTrackDepth() const override { return depth; }
    std::int32_t GetMainNode() const override { return node; }
    float phase = 0.0f;
    float depth = 2.5f;
    std::int32_t node = -1;
};
