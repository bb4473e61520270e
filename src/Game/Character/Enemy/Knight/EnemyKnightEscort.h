#pragma once
// A small spinning drone the Knight scatters in its second life: it drifts out from a point and
// slows down; on the easiest difficulty it drifts off the screen, on the others it bursts into
// rings after 150 frames and destroys itself. Shot down on the hardest, it answers with a ring
// while the Knight is not yet destroyed.
#include "Game/Character/Enemy.h"

Character* CreateEnemyKnightEscort(const SpawnParameters& params);

class EnemyKnightEscort : public Enemy {
public:
    static constexpr std::int32_t kBurstFrame = 150;

    explicit EnemyKnightEscort(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    float GetVelocityX() const { return velocityX; }
    float GetVelocityY() const { return velocityY; }
    bool HasBurst() const { return burst; }

private:
    void Burst();

    float velocityX = 0.0f;
    float velocityY = 0.0f;
    bool burst = false;
};
