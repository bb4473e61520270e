#pragma once
// The boss of stage index 3: a shell of light (the morphing sphere visual) round an invisible model,
// with difficulty + 3 lives. Each life picks one attack from a table by kill count and difficulty and
// alternates between a hub, in which it drifts and fires the attack's volley, and the attack itself.
// It can be hit only once an attack has run long enough to raise its level to 0.7. Its last death
// (300 frames of convulsions) and the time-out of its last life hand the script clock to 50000.
#include "Data/ObjectRef.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/SparkBeam.h"
#include "Game/Character/TrackLaser.h"
#include "Graphics/MotionTrack.h"
#include "Visual/Stage/SphereTarget.h"

#include <cstdint>
#include <vector>

class TweakTable;
class VisualTargetSphere;

struct DelegatorWhipRecord {
    ObjectRef<TrackLaser> laser;
    // Frames after the state's first launch frame at which it was launched.
    std::int32_t launchOffset = 0;
    MotionTrack whip;
    MotionTrack lag;
};

struct DelegatorDelayedShot {
    // Half-turns, absolute.
    float angle = 0.0f;
    std::int32_t delay = 0;
    float x = 0.0f;
    float y = 0.0f;
    float speed = 0.0f;
    float acceleration = 0.0f;
    float limit = 0.0f;
    // x and y are an offset from the boss's track position at the time of firing.
    bool relative = false;
};

struct DelegatorSeed {
    std::int32_t age = 0;
    std::int32_t generation = 0;
    std::int32_t kind = 0;
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    // Half-turns.
    float direction = 0.0f;
    float spread = 0.0f;
    float branch = 0.0f;
    float speed = 0.0f;
    float startSpeed = 0.0f;
    float acceleration = 0.0f;
    float limit = 0.0f;
    std::int32_t shotType = 10;

    void Step();
    // Bounds included.
    bool IsOnScreen() const { return x >= -10.0f && x <= 650.0f && y >= -10.0f && y <= 490.0f; }
};

Character* CreateEnemyBossDelegator(const SpawnParameters& params);

// (x cos a - y sin a, x sin a + y cos a, 0).
plat::Vec3 RotateVec2(const plat::Vec3& v, float radians);

class EnemyBossDelegator : public Enemy, public SphereTarget {
public:
    static constexpr std::int32_t kScriptTimeAtEnd = 50000;

    explicit EnemyBossDelegator(const SpawnParameters& params);
    ~EnemyBossDelegator() override;
    bool Update() override;
    bool OnKilled() override;

    std::int32_t SphereNode() const override { return nodeId; }
    float SphereFlash() const override { return flashIntensity; }

    // The attack code of a life; 0 outside the difficulty's lives.
    static std::int32_t AttackCode(std::int32_t killCount, std::int32_t difficulty);
    // The state that runs an attack code.
    static std::int32_t AttackState(std::int32_t code);
    // The tuning section; empty (and not kept) until the tuning tables are loaded.
    static const TweakTable& Tweaks();

    void StopAttachedAttacks();
    void ReleaseFinishedBeam();
    // One jolt of the final death.
    void Convulse();

    float GetLevel() const { return level; }
    std::int32_t GetHubVisits() const { return hubVisits; }
    std::int32_t GetNextConvulsion() const { return nextConvulsion; }
    std::int32_t GetSeedClock() const { return seedClock; }
    const std::vector<DelegatorWhipRecord>& Whips() const { return whips; }
    const std::vector<DelegatorDelayedShot>& DelayedShots() const { return delayedShots; }
    const std::vector<DelegatorSeed>& Seeds() const { return seeds; }
    SparkBeam* Beam() const { return beam.Get(); }

private:
    void Setup();
    void Act(std::int32_t code);
    void AddHitShapes();
    void SetSphereShapes(std::int32_t code);
    VisualTargetSphere* Sphere() const;
    void Sparkles(std::int64_t value);
    // Position keys cleared, then a key now at the track's place and velocity.
    void RestartPath();
    float ToPlayer() const;
    float DamageShare() const;
    // Fires the due delayed shots with the type; true when any fired.
    bool ServeDelayedShots(std::int32_t type);
    std::int32_t TweakFor(TextId keyFormat, std::int32_t code, bool perDifficulty) const;
    // A laser of the boss's look, 15 wide, its track starting at time 0: red (the hub's waves) or
    // blue; anchored to the boss's node and following it when `anchored`.
    TrackLaserParams LaserParams(bool red, bool anchored, float endTime, float length, std::int32_t segments,
                                 float hitWidth, float hitFraction, std::int32_t items, std::int32_t worth) const;

    // Hub and whips.
    void Hub(std::int32_t code);
    void LaserWaves();
    void HubVolley(std::int32_t code);
    void WhipState(bool second);
    void WhipPath(bool second);
    // The whip state's first launch frame, laser life, launches, interval and length.
    static void WhipTimes(bool second, std::int32_t* first, std::int32_t* life, std::int32_t* launches,
                          std::int32_t* interval, std::int32_t* length);
    void LaunchWhip(bool second, std::int32_t w, std::int32_t q);
    void ServeWhips(bool second, std::int32_t w);

    // Special attacks.
    void Columns();
    void Orb();
    void Sweep();
    void SeedsState();
    void StepSeeds();
    void LaunchSeed(std::int32_t kind, float direction, float spread, float branch, std::int32_t shotType);
    void ArmVolleys();
    void ArmVolleyStep();
    void CounterBeam();

    MotionTrack body;
    MotionTrack offset;
    std::vector<DelegatorWhipRecord> whips;
    std::vector<DelegatorDelayedShot> delayedShots;
    std::vector<DelegatorSeed> seeds;
    plat::Vec3 home{520.0f, 240.0f, 0.0f};
    plat::Vec3 homeScale{0.6f, 0.6f, 0.6f};
    plat::Quat homeRotation;
    std::int32_t volleyCounter = 0;
    std::int32_t repeatCounter = 0;
    float sweepAim = 0.0f;
    float level = 0.0f;
    std::int32_t hubVisits = 0;
    std::int32_t hubVolleys = 0;
    float hubAim = 0.0f;
    std::int32_t orbDelay = 0;
    std::int32_t seedClock = 0;
    float seedTurn = 0.0f;
    ObjectRef<SparkBeam> beam;
    std::int32_t nextConvulsion = 0;
    // This frame's body track place and velocity.
    plat::Vec3 trackPosition{0.0f, 0.0f, 0.0f};
    plat::Vec3 trackVelocity{0.0f, 0.0f, 0.0f};
};
