#pragma once
// The stage-set unit: one model that plays a different role on each stage. Built here: the basic
// unit that streams bullets to the left, and the gunner that opens, fires bursts and leaves.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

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
