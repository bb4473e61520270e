#pragma once
// A scene view with two textured cones that fade in and turn against each other, while the scene
// stops at a fixed time until a script releases it.
#include "Visual/VisualSceneCamera.h"

#include <cstdint>

class VisualSceneCones : public VisualSceneCamera {
public:
    explicit VisualSceneCones(const VisualScriptLine& tokens);
    ~VisualSceneCones() override;

    bool Update() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    static constexpr float kHoldTime = 2.6666667f;
    static constexpr std::int32_t kFadeFrames = 150;

    // Node ids of the two cone meshes; -1 none.
    std::int32_t cones[2] = {-1, -1};
    std::uint8_t fading = 0;
    std::uint8_t released = 0;
    std::int32_t fadeFrame = 0;
};
