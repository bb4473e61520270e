#pragma once
// The boss of stage index 1: a body drawn as an animated scene at its own invisible node, and six
// turrets riding mounts of its model that it commands through named counters. Its first life
// cycles volleys, a burst, a spinning stream, turret lasers and boomerangs under a time limit; its
// second exposes only its core and the now hittable turrets, cycling turret spin fire, lightning
// links, a core spiral gated by the lost turrets and missile volleys, and ends in an orbit of energy
// orbs. The first death hands the script clock to 30000, the second to 40000.
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/LightningLink.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <string>

class VisualSceneGraph;

Character* CreateEnemyBossSixTurrets(const SpawnParameters& params);

class EnemyBossSixTurrets : public Enemy {
public:
    static constexpr std::int32_t kTurrets = 6;
    static constexpr std::int32_t kFirstDeathTime = 30000;
    static constexpr std::int32_t kSecondDeathTime = 40000;
    static constexpr std::int32_t kDefeatFrames = 600;

    explicit EnemyBossSixTurrets(const SpawnParameters& params);
    ~EnemyBossSixTurrets() override;
    bool Update() override;
    bool OnKilled() override;

    void AddHitShapes(bool full);

    float GetAnimationTime() const { return animTime; }
    float GetBossScale() const { return bossScale; }
    float GetFade() const { return fade; }
    std::int32_t GetCycles() const { return cycles; }
    std::int32_t GetDestroyedTurrets() const { return destroyed; }
    bool GetSpinDirection() const { return spinDirection; }
    std::int32_t GetInterval() const { return interval; }
    std::int32_t GetCloseOffset() const { return closeOffset; }
    LightningLink* Link(std::int32_t slot) const { return links[static_cast<std::size_t>(slot)].Get(); }

    static std::string MountPart(std::int32_t i);
    static std::string ArmPointPart(std::int32_t arm, std::int32_t point);
    static std::string ArmTipPart(std::int32_t arm);
    static std::string LauncherPart(std::int32_t launcher);
    static std::string TurretInstance(std::int32_t i);
    static std::string TurretName(std::int32_t i);

private:
    void Act();
    void SpawnTurrets();
    void FollowTrack(bool useTime, bool useScale, bool useFade);
    void FollowTrackAndTurn(bool move, bool turn);
    // Turns about y in the spin direction by the difficulty's step times the factor.
    void Turn(float factor);
    void SetTurretPhase(std::int32_t phase);
    void PublishSpinAngle();
    void SetInterval(std::int32_t value);
    void CountTurrets();
    void EndLinks();
    void DropLinks();
    // Aimed bullets of type 17 from the core: n of them, speeds rising from 2.
    void AimedVolley(bool triple);
    void Burst();
    void SpinTo(float radians);
    void CoreSpiral();
    void Missiles();
    void Orbit();
    void KeyFlightTo(float frames, const plat::Vec3& to, const plat::Vec3& tangent);
    void KeyPoseTo(float frames, const plat::Vec3& to);

    float animTime = 0.0f;
    float bossScale = 6.0f;
    float fade = 0.0f;
    std::int32_t cycles = 0;
    float fadeCeiling = 0.8f;
    plat::Quat initialRotation;
    plat::Quat quarterRoll;
    plat::Quat spin;
    MotionTrack flight;
    MotionTrack pose;
    std::array<ObjectRef<LightningLink>, kTurrets> links{};
    std::array<bool, kTurrets> turretAlive{};
    std::int32_t destroyed = 0;
    bool spinDirection = true;
    std::int32_t closeOffset = 0;
    std::int32_t interval = 1;
    std::int32_t orbTimer = 0;
};
