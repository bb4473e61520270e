#pragma once
// The scene view that takes over from the tracked floor: it waits, frozen, until the floor's
// sideways phase passes a threshold, then switches the floor off, starts its own scene at the
// matching time and hangs a tube of 36 copies of one segment model into it. Script commands then
// loop a section of the scene while the player's height steers the spin of one node, and finally
// run the scene to its end. Its anchor node carries the turntable.
#include "Data/TextIds.h"
#include "Visual/VisualSceneCamera.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>

class SceneNode;

class VisualSceneLinked : public VisualSceneCamera {
public:
    static constexpr int kRings = 9;
    static constexpr int kSides = 4;
    static constexpr float kJoinPhase = 0.195f;
    static constexpr float kJoinTimeScale = 64.51613f;
    static constexpr float kSteerRate = 0.000025f;
    static constexpr float kSteerCentre = 240.0f;
    static constexpr float kFramesPerSecond = 30.0f;
    static constexpr float kLoopEndFrame = 400.0f;
    static constexpr float kLoopLength = 3.3333333f;
    static constexpr float kFinishFrame = 500.0f;
    static constexpr float kFinishTime = 16.666666f;

    // Tokens as for VisualSceneCamera.
    explicit VisualSceneLinked(const VisualScriptLine& tokens);
    ~VisualSceneLinked() override;

    bool Update() override;
    void Reset() override;
    // LinkedJoin, LinkedSteer, LinkedLoop, LinkedFinish set states 1, 3, 4 and 5.
    bool Command(const VisualCommand& command) override;

    // The scene's anchor node, looked up on each call; null without one.
    virtual SceneNode* GetAnchorNode() const;

    std::int32_t GetState() const { return state; }
    float GetYawSpeed() const { return yawSpeed; }
    std::int32_t GetRootNode() const { return rootId; }
    // Where a floor phase starts the scene when the join happens now; false while it would wait.
    static bool JoinTime(float phase, float sceneSpeed, float* time);

    std::int32_t state = 0;
    float yawSpeed = 0.0f;

private:
    SceneNode* FindInScene(TextId name) const;
    void Join();

    std::int32_t rootId = -1;
    std::int32_t modelId = -1;
    std::int32_t spinId = -1;
};
