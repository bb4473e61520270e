#pragma once
// A scene view on a background of the scene's fog colour, with a node that commands take out of
// the picture until the next reset, and an extra model hung hidden into the stage camera's scene.
#include "Visual/VisualSceneCamera.h"

#include <cstdint>

class SceneCamera;

class VisualSceneGrid : public VisualSceneCamera {
public:
    explicit VisualSceneGrid(const VisualScriptLine& tokens);
    ~VisualSceneGrid() override;

    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    SceneNode* shipNode = nullptr;
    SceneNode* detachable = nullptr;
    // The device may destroy the scene first (at shut-down): the node is trusted only while its id
    // still names it.
    std::int32_t detachableId = -1;
    SceneNode* homeParent = nullptr;
    SceneNode* entryNode = nullptr;
    // Node ids; -1 none.
    std::int32_t gridMesh = -1;
    SceneCamera* sceneCamera = nullptr;
    std::int32_t extraModel = -1;
};
