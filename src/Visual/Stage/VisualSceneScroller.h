#pragma once
// An animated scene with a field of sixteen loose objects hanging under one of its nodes. Told to
// scroll, its camera climbs ever faster and every object that leaves the top of the screen comes
// back below the bottom, so the field seems endless, until recycling stops; the objects can fade
// out. One marked node is drawn first, then the field through the stage-object effect with fog,
// then a marked overlay node.
#include "Visual/VisualScene.h"

#include <array>
#include <cstdint>
#include <vector>

class SceneNode;

class VisualSceneScroller : public VisualScene {
public:
    static constexpr int kModels = 4;
    static constexpr int kObjects = 16;
    static constexpr int kRampFrames = 120;
    static constexpr float kAcceleration = 0.00015f;
    static constexpr float kFadeStep = 0.0022222223f;
    static constexpr float kRecycleAbove = -250.0f;
    static constexpr float kRecycleTo = 730.0f;

    // Tokens 2 and 3: the scene file and its objects' folder. A scene without the group node
    // keeps its objects unplaced and draws the passes it has nodes for.
    explicit VisualSceneScroller(const VisualScriptLine& tokens);
    ~VisualSceneScroller() override;

    bool Update() override;
    bool Draw() override;
    // Still, recycling, opaque; the objects scattered anew from the effect generator.
    void Reset() override;
    // After the scene's keywords: start scrolling, stop recycling, fade the objects out.
    bool Command(const VisualCommand& command) override;

    // The acceleration after `frames` frames of scrolling: a ramp over 120 frames.
    static float Acceleration(std::int32_t frames);
    // The node of the scene named by the text `name`, or null.
    SceneNode* SceneNodeNamed(const char* name) const;
    const std::vector<std::int32_t>& Objects() const { return objects_; }
    std::int32_t GroupNode() const { return group_; }

    bool scrolling = false;
    bool recycling = true;
    bool fading = false;
    float scrollSpeed = 0.0f;
    float fadeAlpha = 1.0f;
    std::int32_t frame = 0;
    std::int32_t scrollFrames = 0;

private:
    void ScatterObjects();
    void SetFieldAlpha(float alpha);

    std::int32_t group_ = -1;
    std::array<std::int32_t, kModels> models_{-1, -1, -1, -1};
    std::vector<std::int32_t> objects_;
};
