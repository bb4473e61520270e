#pragma once
// A small craft the Knight launches from its arm: it glides out for 30 frames (no hit shape yet),
// spins while it turns toward the player, pauses, and rams straight through the field until it
// leaves. It leaves a score item where it was launched.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

Character* CreateEnemyKnightDrone(const SpawnParameters& params);

class EnemyKnightDrone : public Enemy {
public:
    static constexpr float kGlideDepth = -120.0f;

    explicit EnemyKnightDrone(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetMount() const { return mount; }
    float GetLaunchDirection() const { return launchDirection; }
    plat::Vec3 GetVelocity() const { return velocity; }

private:
    std::int32_t mount = -1;
    float launchDirection = 0.0f;
    MotionTrack track;
    plat::Vec3 velocity;
};
