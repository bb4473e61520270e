#pragma once
// The heavy carrier: a large ship that comes out of the depth, halts in the upper middle, opens
// and launches one blast missile, then sails off to the left. Its hull takes shots only once it
// is close to the player's plane; shot down, it sinks away shedding debris before it bursts.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class EnemyHeavyCarrier : public Enemy {
public:
    static constexpr std::int32_t kLaunchFrame = 550;

    static Character* Create(const SpawnParameters& params);

    explicit EnemyHeavyCarrier(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

private:
    MotionTrack path;
    std::int32_t launchFrame = kLaunchFrame;
};
