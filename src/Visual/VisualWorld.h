#pragma once
// The in-game layer that owns the stage camera: enemies attach their nodes under it, and it draws
// the enemy list and then the stage's 3-D scene with the stage's depth and fog rules.
#include "Visual/VisualCamera.h"

#include <cstdint>

class VisualWorld : public VisualCamera {
public:
    VisualWorld();

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    // Re-parents the node under the stage camera; false when no node has the id.
    bool AttachNode(std::int32_t nodeId);
};
