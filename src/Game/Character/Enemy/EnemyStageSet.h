#pragma once
// The stage-set unit: one model that plays a different role on each stage. Built here: the basic
// unit that streams bullets to the left, the gunner that opens, fires bursts and leaves, and the
// laser unit that comes out of the background and sweeps a green laser.
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/HeldLaser.h"
#include "Graphics/MotionTrack.h"

#include <string>

class EnemyStageSet {
public:
    static Character* Create(const SpawnParameters& params);
    // Gun to core, the core, and the three fins: the hit area of most units.
    static void AddStandardHitArea(Enemy& unit);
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
