#pragma once
// The seeker: a small dart a seeker pod releases. It sets off toward where the player was (turned
// by its heading offset), flies straight on slowly while spinning, and when destroyed far enough
// from the player on the field bursts into crossed rings of bullets.
//
// Spawn tokens: kind key, instance name, x, y, heading offset (1/10000 half-turn).
#include "Game/Character/Enemy.h"

class EnemySeeker : public Enemy {
public:
    static constexpr std::int32_t kHitFrame = 10;
    static constexpr std::int32_t kBreakFrames = 40;

    static Character* Create(const SpawnParameters& params);
    explicit EnemySeeker(const SpawnParameters& params);

    bool Update() override;
    bool OnKilled() override;

    float GetHeading() const { return heading; }

private:
    void Rings();

    float speed = 1.5f;
    float heading = 0.0f;
};
