#pragma once
// The stage visual whose main node travels along motion tracks. Game objects that ride with it
// hang their nodes under its main node and read how deep the tracks have carried it; stage
// scripts create it under its type keyword, which is also the name it is found by.
#include "Visual/Visual.h"

#include <cstdint>

class VisualTrackedModels : public Visual {
public:
    // Sideways distance travelled since the last column move; a carrier that does not travel
    // sideways stays at 0.
    virtual float GetPhase() const { return 0.0f; }
    // View depth of the main node on its track now.
    virtual float GetTrackDepth() const = 0;
    // The depth riders arm by: a little in front of the main node.
    virtual float GetRideDepth() const { return GetTrackDepth() - kRideOffset; }
    // Scene-node id of the main node; -1 when there is none.
    virtual std::int32_t GetMainNode() const = 0;

    static constexpr float kRideOffset = 0.3f;
};
