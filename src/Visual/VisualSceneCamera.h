#pragma once
// A stage scene on its own camera that can take over the player's ship for scripted sequences: a
// stand-in of the ship appears where the player's model is drawn, flies a short path inside the
// scene, can glow with trails or burst, and is given back on command.
#include "Graphics/MotionTrack.h"
#include "Platform/GfxMath.h"
#include "Visual/VisualScene.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>

class SceneNode;

class VisualSceneCamera : public VisualScene {
public:
    // Tokens 0-3 as for VisualScene, 4 the anchor node's name, 5 an optional second anchor.
    explicit VisualSceneCamera(const VisualScriptLine& tokens);
    ~VisualSceneCamera() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    void ShowPlayerStandIn() { showStandIn = 1; }
    void HidePlayerStandIn() { showStandIn = 0; }
    // Logical screen position of the stand-in's origin; x and y stay as they are without one.
    void GetStandInScreenPosition(float* x, float* y) const;
    // Set while the scene holds the player's model.
    bool HoldsPlayer() const { return modelAttached != 0; }
    // 0 off, 1 glowing nodes with trails, 2 a burst that fades everything out.
    void SetEffectMode(std::int32_t mode);

    static constexpr std::int32_t kEffectNodes = 6;
    static constexpr std::int32_t kBurstFrames = 135;

    std::uint8_t showStandIn = 1;
    std::uint8_t modelAttached = 0;
    // Node id of the stand-in model; -1 none.
    std::int32_t standInNode = -1;
    SceneNode* anchor = nullptr;
    SceneNode* secondAnchor = nullptr;
    std::int32_t attachFrame = 0;
    // Frames of the attach flight; -1: no attach since the last reset.
    std::int32_t attachDuration = -1;
    plat::Vec3 baseScale{1.0f, 1.0f, 1.0f};
    float referenceDepth = 1.0f;
    SceneNode* body = nullptr;
    SceneNode* effects = nullptr;
    SceneNode* effectNodes[kEffectNodes] = {};
    std::int32_t effectMode = 0;
    std::int32_t effectFrame = 0;
    // Positions are (screen x, screen y, view depth).
    MotionTrack flight;
    std::int32_t trails[2] = {-1, -1};

protected:
    SceneNode* StandIn() const;

private:
    void LoadPlayerStandIn(const VisualScriptLine& tokens);
    bool Attach(const VisualCommand& command);
    bool Detach();
    void StepEffect();
    void SearchRoll();
    void RemoveTrails();
};
