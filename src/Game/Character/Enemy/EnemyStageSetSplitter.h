#pragma once
// The stage-set unit of stage 5: it slides in from the right edge, keeps its gun on the player and
// alternates attacks (bursts of shots, or a yellow bending laser on the top difficulty) with
// retreats. While the replicator keeps the respawn counter set, a shot-down unit comes back and
// units back off after each attack instead of leaving.
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/HeldLaser.h"
#include "Graphics/MotionTrack.h"

class EnemyStageSetSplitter : public Enemy {
public:
    static constexpr std::int32_t kEntryFrames = 30;
    static constexpr std::int32_t kAttackFrames = 100;
    static constexpr std::int32_t kRetreatFrames = 80;
    static constexpr std::int32_t kRespawnDelay = 80;

    explicit EnemyStageSetSplitter(const SpawnParameters& params);
    ~EnemyStageSetSplitter() override;
    bool Update() override;
    bool OnKilled() override;

    float GetHeight() const { return height; }
    float GetDirection() const { return direction; }
    BendingLaser* GetLaser() const { return laser.Get(); }

private:
    void Attack();
    void Retreat();

    HeldLaser laser;
    MotionTrack path;
    float height = 0.0f;
    // The gun's direction in half-turns, and the spin about the unit's axis in degrees.
    float direction = 0.0f;
    float spin = 0.0f;
};
