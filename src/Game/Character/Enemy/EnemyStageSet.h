#pragma once
// The stage-set unit: one model that plays a different role on each stage. Built here: the basic
// unit that streams bullets to the left, the gunner that opens, fires bursts and leaves, and the
// laser unit that comes out of the background and sweeps a green laser, and the heavy unit that
// glides in, fires bending lasers from two fins (and a beam from its gun) and withdraws.
#include "Game/Character/Enemy.h"
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy/HeldLaser.h"
#include "Game/Character/TimedBeam.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <string>

class EnemyStageSet {
public:
    static Character* Create(const SpawnParameters& params);
    // Gun to core, the core, and the three fins: the hit area of most units.
    static void AddStandardHitArea(Enemy& unit);
    // Core to gun and the three fins, thicker: the hit area of the larger units.
    static void AddWideHitArea(Enemy& unit);
};

class EnemyStageSetBasic : public Enemy {
public:
    explicit EnemyStageSetBasic(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    float GetShotSpeed() const { return shotSpeed; }
    // The frame its approach ends at (0: never).
    std::int32_t ApproachFrames() const;

private:
    MotionTrack path;
    float shotSpeed = 0.0f;
    float setupShotSpeed = 0.0f;
};

class EnemyStageSetGunner : public Enemy {
public:
    explicit EnemyStageSetGunner(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    float GetDirection() const { return direction; }
    float GetSpin() const { return spin; }

private:
    float direction = 0.0f;
    MotionTrack path;
    float spin = 0.0f;
};

class EnemyStageSetLaser : public Enemy {
public:
    explicit EnemyStageSetLaser(const SpawnParameters& params);
    ~EnemyStageSetLaser() override;
    bool Update() override;
    bool OnKilled() override;

    float GetAim() const { return aim; }
    bool IsTurnedAbout() const { return turnedAbout; }
    bool IsChained() const { return chain; }
    BendingLaser* GetLaser() const { return laser.Get(); }
    std::int32_t GetFinShots() const { return finCounter; }

    // The root and tip part of fin n (1..3), named by the kind's patterns.
    static std::string FinRootPart(std::int32_t n);
    static std::string FinTipPart(std::int32_t n);

private:
    void Aim();
    void DriveLaser();
    void FinShot();

    MotionTrack path;
    float aim = 1.0f;
    bool turnedAbout = false;
    bool chain = false;
    HeldLaser laser;
    std::int32_t finCounter = 0;
};

class EnemyStageSetHeavy : public Enemy {
public:
    // Start (750, y), its tangent (-3, 0) and the goal, from the creator.
    EnemyStageSetHeavy(const SpawnParameters& params, const plat::Vec3& start, const plat::Vec3& startTangent,
                       const plat::Vec3& goal);
    ~EnemyStageSetHeavy() override;
    bool Update() override;
    bool OnKilled() override;

    BendingLaser* GetLaser(std::size_t i) const { return lasers[i].Get(); }
    TimedBeam* GetBeam() const { return beam.Get(); }

private:
    void Attack(const plat::Vec3& p, const plat::Vec3& v);
    void MakeWeapons();
    void SteerLasers();
    void Fans();
    void AimedLine();
    void StopWeapons();
    void DropWeapons();
    void StopCue();

    // The lasers of fins 2 and 3.
    std::array<ObjectRef<BendingLaser>, 2> lasers;
    ObjectRef<TimedBeam> beam;
    MotionTrack path;
    plat::Vec3 start, startTangent, goal;
    std::int32_t cue = -1;
};
