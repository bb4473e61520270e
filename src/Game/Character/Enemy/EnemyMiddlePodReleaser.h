#pragma once
// The pod releaser: a middle enemy built like a many-jointed machine, a core and eighteen rigid
// links. It glides in from the right, waits, then runs its attack cycle twice (gun and arm bursts
// while it sways; an arm swung at the player under an aiming trail, a braid of track lasers and a
// dense burst; homing trail shots from four launchers) and leaves to the lower left. Destroyed, it
// dissolves and schedules seeker pods until the stage script reaches frame 2400.
//
// Spawn tokens: kind key, instance name, entry (0: from x 750, else from x 850 with the other
// pose), waiting frames before the first cycle.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>
#include <string>

class EnemyMiddlePodReleaser : public Enemy {
public:
    static constexpr std::int32_t kLinks = 18;
    static constexpr std::int32_t kCycles = 2;
    static constexpr std::int32_t kDissolveFrames = 60;
    static constexpr std::int32_t kPodsUntil = 2400;

    explicit EnemyMiddlePodReleaser(const SpawnParameters& params);
    ~EnemyMiddlePodReleaser() override;

    bool Update() override;
    bool OnKilled() override;

    // Parts of link pair k (1 to 18): the first is the arm's tip.
    static std::string LinkFirstPart(std::int32_t k);
    static std::string LinkSecondPart(std::int32_t k);
    static std::string GunPart(std::int32_t g);
    static std::string LauncherPart(std::int32_t k);
    // Frames between the pods a kill schedules.
    static std::int32_t PodStep();

    std::int32_t GetCycles() const { return cycles; }
    float GetAimAngle() const { return aimAngle; }
    std::int32_t GetAimTrail() const { return aimTrail; }
    std::int32_t GetDelay() const { return delay; }
    float GetSavedDirection() const { return savedDirection; }

private:
    // Direction from the second part of link pair k to its first.
    float Arm(std::int32_t k);
    void Arm();
    void Bursts();
    void SwingStart();
    void SwingAndVolley();
    void Turn(float e);
    void Lasers();
    void Burst();
    void Homing();
    void Depart();

    MotionTrack path;
    bool laserFired = false;
    float aimAngle = 0.0f;
    std::int32_t delay = 0;
    std::int32_t aimTrail = -1;
    std::int32_t cycles = 0;
    float savedDirection = 0.0f;
};

Character* CreateEnemyMiddlePodReleaser(const SpawnParameters& params);
