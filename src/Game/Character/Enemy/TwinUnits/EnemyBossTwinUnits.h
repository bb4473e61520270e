#pragma once
// The boss of the last stage: no body that moves of its own, it is the centre of the rig that the
// stage timeline visual turns and copies that visual's anchor every frame. Its phases are numbered
// like the timeline's states and stay in step with them. Two lives are fought by its mounted units
// (their summed hit points are its gauge), two with its own hit points; it hands the script clock
// back at 10000 and 30000 between lives and at 50000 when it falls, then leaves after 600 frames.
#include "Data/ObjectRef.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class SparkBeam;
struct TimelineRig;

Character* CreateEnemyBossTwinUnits(const SpawnParameters& params);

class EnemyBossTwinUnits : public Enemy {
public:
    static constexpr std::int32_t kLeaveFrames = 600;
    static constexpr std::int32_t kReinforceTime = 10000;
    static constexpr std::int32_t kOwnLifeTime = 30000;
    static constexpr std::int32_t kEndTime = 50000;
    static constexpr std::int32_t kOwnHitPoints = 20000;
    // The stage on which a leaving boss goes at once (it was carried over by the extra route).
    static constexpr std::int32_t kCarriedOverStage = 6;

    explicit EnemyBossTwinUnits(const SpawnParameters& params);
    ~EnemyBossTwinUnits() override;
    bool Update() override;
    bool OnKilled() override;

    void SetPhase(std::int32_t phase);
    void SpawnUnits(bool firstGroup);
    // Adds (never replaces) the shapes of a configuration 2 to 5.
    void SetHitShapes(std::int32_t configuration);

    // The first of the next five rig positions in the turning direction whose mount still holds a
    // live unit, 1..5, from the rig's orbit angle; 0 when none does.
    static std::int32_t PositionWorthTurning(float angle);
    // A line of sprite shots of the orb phase at v (2 x hit-point share - 1).
    struct ShotLine {
        float spacing = 0.0f;
        std::int32_t nextDelay = 0;
        std::int32_t lowLevel = 1;
        std::int32_t highLevel = 1;
        std::int32_t count = 0;
        std::int32_t offset = 0;
    };
    static ShotLine OrbPhaseLine(float v, std::int32_t volleyCounter);
    // The storm's intensity in the last stand.
    static float StormIntensity(std::int32_t countdown, float hitPointShare);
    static std::int32_t LastStandHitPoints();

    SparkBeam* GetBeam() const { return beam.Get(); }
    std::int32_t GetVolleyCounter() const { return volleyCounter; }
    std::int32_t GetVolleyCountdown() const { return volleyCountdown; }
    MotionTrack& GetTurnTrack() { return turnTrack; }

private:
    void Setup();
    void ReleaseFinishedBeam();
    // Phase steps; h receives the units' summed hit points where the phase has units.
    void StepPhase(const TimelineRig& timeline, std::int32_t* h);
    void FollowTimeline(const TimelineRig& timeline);
    void Leave(const TimelineRig& timeline);
    void FinalDeath();
    std::int32_t ReadGroupHealth(TextId counter);
    void TurnHub(const TimelineRig& timeline, float share);
    void UpdateTurnPhase(const TimelineRig& timeline);
    void UpdateReinforcePhase(const TimelineRig& timeline);
    void UpdateSpinPhase(const TimelineRig& timeline);
    void UpdateOrbPhase(const TimelineRig& timeline);
    void UpdateBeamPhase(const TimelineRig& timeline);
    void UpdateLastStand(const TimelineRig& timeline);
    void FireOrb(float v);
    // The unit vector of the core's facing (its line direction on side 1).
    plat::Vec3 FacingVector(float* facing);
    // Level 0 draws each shot's level between the line's bounds (game generator).
    void SpawnSpriteShotLine(std::int32_t side, const plat::Vec3& along, float spacing, std::int32_t count,
                             float offset, float direction, float speed, std::int32_t level, const ShotLine& line);
    bool SideNode(std::int32_t side, plat::Vec3* at);
    void SetCentreEffect();

    ObjectRef<SparkBeam> beam;
    std::uint8_t spriteShotEnable = 1;
    std::int32_t deathSound = -1;
    std::int32_t volleyCounter = 0;
    std::int32_t volleyDelay = 0;
    std::int32_t volleyCountdown = 0;
    MotionTrack turnTrack;
    // The model's node, kept while the boss's own node id is dropped after its last death.
    std::int32_t ownNode = -1;
};
