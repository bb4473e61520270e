#pragma once
// A scene view lit by a fixed light, with one glow billboard at a scene node each frame.
#include "Graphics/TextureRef.h"
#include "Visual/VisualSceneCamera.h"

class VisualSceneGlow : public VisualSceneCamera {
public:
    explicit VisualSceneGlow(const VisualScriptLine& tokens);

    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    SceneNode* switchNode = nullptr;
    TextureSlot glowTexture = -1;
    SceneNode* glowPoint = nullptr;
};
