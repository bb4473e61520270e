#pragma once
// The replicator of stages 0 and 7: a triangle craft that glides in from the right to a resting
// point, tilts its triangle to face the player, fires fans from its three corners, tilts back
// and leaves to the right, firing aimed shots on the hard difficulties.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class EnemyReplicatorStage0 : public Enemy {
public:
    explicit EnemyReplicatorStage0(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    plat::Vec3 GetTarget() const { return target; }

private:
    void Setup();
    void Act(float side);
    void FireFan(float side);

    MotionTrack path;
    plat::Vec3 target{0.0f, 0.0f, 0.0f};
};
