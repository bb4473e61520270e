#pragma once
// The in-game layer that owns the stage camera: enemies attach their nodes under it, and it draws
// the enemy list and then the stage's 3-D scene with the stage's depth and fog rules.
#include "Graphics/Color.h"
#include "Visual/VisualCamera.h"

#include <cstdint>

class VisualWorld : public VisualCamera {
public:
    // How one stage's scene is drawn at one stage time.
    struct StageLook {
        // The depth buffer is cleared before the scene (the scene draws over the enemies).
        bool clearDepth = true;
        bool fog = false;
        float fogStart = 0.0f;
        float fogEnd = 0.0f;
        Color fogColour{0.0f, 0.0f, 0.0f, 1.0f};
        // Drawn twice through the stage effect's two techniques.
        bool stageEffect = false;
    };

    VisualWorld();

    bool Update() override;
    bool Draw() override;
    // Nothing followed; the default light.
    void Reset() override;
    // After those of the camera visual: the light keyword (default light).
    bool Command(const VisualCommand& command) override;

    // Re-parents the node under the stage camera; false when no node has the id.
    bool AttachNode(std::int32_t nodeId);

    // The rule of a stage at a stage time; the timeline state and the depth-clear counter are
    // read on stage 5 only.
    static StageLook LookOf(std::int32_t stage, std::int32_t stageTime, std::int32_t timelineState,
                            std::int32_t depthClearCounter);

    // The stage camera: the camera of the visual named as the world, or null without it.
    static CameraNode* StageCamera();
};
