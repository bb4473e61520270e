#pragma once
// The last normal stage's background: two scenes drawn through one effect, scene A the rig that
// holds the twin-unit boss's two units and scene B the backdrop round it, seen by a camera that
// orbits the rig. A numbered timeline state, moved by script commands, by the boss and by the
// visual's own timers, picks the camera's motion and which of five looks is drawn or cross-faded;
// state -1 takes the rig apart and state 15 ends it.
#include "Graphics/MatrixRef.h"
#include "Graphics/MotionTrack.h"
#include "Platform/GfxMath.h"
#include "Visual/StageTimelineRig.h"
#include "Visual/Visual.h"
#include "Visual/VisualScriptLine.h"

#include "Data/TextIds.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

class CameraNode;
class Effect;
class SceneNode;

class VisualStageTimeline : public Visual, public StageTimelineRig {
public:
    static constexpr int kParts = 10;
    static constexpr int kUnitBodies = 2;
    static constexpr int kGroupA = 3;
    static constexpr int kGroupB = 6;
    static constexpr float kHomeSlow = -0.006f;
    static constexpr float kHomeFast = -0.009f;
    static constexpr float kRollSpeed = 0.002f;
    static constexpr float kFlashDecay = 0.985f;
    static constexpr float kFadeStep = 0.01f;
    static constexpr float kRampStep = 0.02f;
    static constexpr int kWalkerSteps = 20;
    static constexpr float kFadeInFrames = 1500.0f;

    // One detachable piece of scene A: the two unit bodies, then the eight parts.
    struct Part {
        std::int32_t kind = 0;
        // Node ids, so that a scene gone with its camera is never touched again; -1 none.
        std::int32_t node = -1;
        std::int32_t homeParent = -1;
        plat::Vec3 velocity;
        plat::Vec3 lastPosition;
        float startTime = 0.0f;
        float endTime = 0.0f;
        // 0 waiting, 1 flying, 2 burst.
        std::int32_t phase = 0;
    };
    // A past view of scene B, replayed faded by the echo passes.
    struct Echo {
        MatrixRef matrix;
        std::int32_t age = 0;
        float phaseAngle = 0.0f;
        float alpha = 0.0f;
    };
    struct Walker {
        std::int32_t count = 0;
        std::int32_t direction = 1;
        float nextTime = 0.0f;
    };
    // Where the camera stands and looks for a state, and what it leaves for the next track keys.
    struct CameraInputs {
        std::int32_t state = 0;
        float angle = 0.0f;
        // Camera track 1 (look yaw offset, radius, height) and 2 (up turn, look-at height, tilt)
        // at the current time.
        plat::Vec3 p;
        plat::Vec3 q;
        // The averaged trail B (sum and count; a count of 0 counts as 1).
        float trailSumX = 0.0f;
        float trailSumY = 0.0f;
        std::int32_t trailCount = 0;
        // The roll angle after this frame's step (states 9-14) or the track's value (state -1).
        float roll = 0.0f;
    };
    struct CameraPose {
        plat::Vec3 eye;
        plat::Vec3 at;
        plat::Vec3 up;
        // The look yaw offset the pose implies; not set where the state leaves it as it is.
        float lookYaw = 0.0f;
        bool setsLookYaw = true;
        // Camera values (look yaw offset, radius, height) remembered for the next track keys.
        plat::Vec3 values;
        bool setsValues = false;
    };
    // One phase of a drawn frame: which look, its alpha and its pass mask (bits 1 scene B, 2
    // scene A, 4 scene A in two passes).
    struct PhaseDraw {
        char look = 'A';
        float alpha = 1.0f;
        std::int32_t mask = 7;
    };

    // The script line's tokens after the type and the name are not read.
    explicit VisualStageTimeline(const VisualScriptLine& tokens);
    ~VisualStageTimeline() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool Command(const VisualCommand& command) override;

    // What the twin-unit boss calls.
    std::int32_t GetAnchorNodeId() const override;
    void SetBoundNode(std::int32_t id) override;
    void SetStateFor(std::int32_t state, std::int32_t duration) override;
    void SetState(std::int32_t state) override;
    std::int32_t GetState() const override;
    void AddSpinTarget(float delta, float frames);
    void ReverseSpin(float frames) override;
    void RestoreSpin(float frames) override;
    void SetRollSpeed(float value) override;
    void SetFlash(float value) override;
    void SetEffectLevel(float value) override;
    void ShowUnitParts(bool firstUnit, bool visible) override;
    void SetSpinTarget(float target, float frames) override;
    float GetOrbitAngle() const override { return angle; }
    float GetSpinSpeed() const override { return spinSpeed; }
    float GetSpinTarget() const override { return spinTarget; }
    float GetSpinHome() const override { return spinHome; }

    // The camera of a state; pure, so that the formulas can be checked on their own.
    static CameraPose CameraFor(const CameraInputs& in);
    // The phases drawn in a state at time `time`, in order; the interleaved cross-fades of states
    // 5 and 8 come as four entries.
    static std::vector<PhaseDraw> PhasesFor(std::int32_t state, float time, float stateStart,
                                            std::int32_t duration);

    float angle = 0.0f;
    float spinSpeed = 0.0f;
    float spinTarget = 0.0f;
    float spinHome = kHomeSlow;
    float time = 0.0f;
    float stateStart = 0.0f;
    float state14Start = 0.0f;
    float lookYaw = 0.0f;
    std::int32_t anchorNode = -1;
    std::int32_t stateDuration = 0;
    plat::Vec4 noise;
    std::deque<plat::Vec2> trailA;
    std::deque<plat::Vec2> trailB;
    std::deque<Echo> echoes;
    float flash = 0.0f;
    float effectLevel = 0.0f;
    float fadeAlpha = 1.0f;
    float fadeStep = 0.0f;
    std::int32_t boundNode = -1;
    plat::Vec4 drifts;
    plat::Vec3 spinAxis{0.0f, 1.0f, 0.0f};
    plat::Quat precession;
    float ramp = 0.0f;
    std::int32_t state = 0;
    // Scene B's camera; scene A's is the base's camera index. -1 when a scene did not load.
    std::int32_t sceneBCamera = -1;
    MotionTrack cameraTrack1;
    MotionTrack cameraTrack2;
    MotionTrack spinTrack;
    plat::Vec3 cameraValues;
    plat::Vec3 cameraDeltas;
    float rollAngle = 0.0f;
    float rollSpeed = kRollSpeed;
    Part parts[kParts];
    std::vector<Walker> walkers;
    bool finalBurstDone = false;

private:
    CameraNode* SceneA() const;
    CameraNode* SceneB() const;
    // A node of scene A by its name; null without the scene or the node.
    SceneNode* FindInA(const char* name) const;
    SceneNode* Node(std::int32_t id) const;
    plat::Vec3 ViewPosition(SceneNode* node) const;
    void SetFadeNodes(float alpha);
    void KeyStateTracks(std::int32_t newState, float duration);
    void RunStateHandler();
    void TrackEdges();
    void BreakUp();
    void StepPart(Part& part);
    void PlaceCamera();
    void KeepEcho();
    // Reset draws roll, sign, pitch, yaw; the hundredth updates roll, pitch, sign, yaw.
    void NewPrecession(float rollRange, float pitchLow, float pitchHigh, float yawLow, float yawHigh,
                       bool signOnPitch);

    // The drawing looks and their passes.
    void DrawLookABC(char look, std::int32_t mask) const;
    void DrawLookD(Effect& effect) const;
    void DrawLookE() const;
    void DrawSkyBox(TextId technique) const;
    void DrawEchoes(TextId technique, bool doubled) const;
    void RenderA(TextId technique, std::initializer_list<TextId> hidden) const;
    void RenderB(TextId technique, const plat::Matrix* stackMatrix, float phaseAngle) const;
    void SetPhaseAngle(float value) const;
};
