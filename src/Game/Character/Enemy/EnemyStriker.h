#pragma once
// The striker kind: a gunship that halts on its way to fire fans of bullets at the player. Stage 5
// places the small striker, whose volleys grow faster one after another before it veers away from
// the player's row; every other stage the striker, which either enters from the right (mode 0) or
// swings out of the depth into the lower left corner (mode 1).
//
// Spawn tokens: kind key, instance name, then the striker's mode and row y, or the small striker's
// row y; a difficulty tag may follow.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class EnemyStriker : public Enemy {
public:
    // Stage 5: a small striker under the exact tag of the difficulty only; elsewhere a striker under
    // the minimum-sense tags.
    static Character* Create(const SpawnParameters& params);
    explicit EnemyStriker(const SpawnParameters& params);

    bool Update() override;
    bool OnKilled() override;

    // The hull and segment hit shapes both classes carry.
    static void AddHitShapes(Enemy& striker);

    std::int32_t GetMode() const { return mode; }
    float GetAim() const { return aim; }

private:
    void UpdateEntering();
    void UpdateSwinging();
    // A fan centred on the aim, 0.04 between bullets.
    void Volley();

    MotionTrack path;
    std::int32_t mode = 0;
    float row = 0.0f;
    float aim = 0.0f;
};

class EnemyStrikerSmall : public Enemy {
public:
    explicit EnemyStrikerSmall(const SpawnParameters& params);

    bool Update() override;
    bool OnKilled() override;

    float GetAim() const { return aim; }
    float GetShotSpeed() const { return shotSpeed; }
    float GetShotLimit() const { return shotLimit; }

private:
    MotionTrack path;
    float shotSpeed = 0.0f;
    float shotLimit = 0.0f;
    float aim = 0.0f;
};
