#pragma once
// The small craft that other enemies release: it pops out along a short spline, spins down and
// answers its destruction with bullets by difficulty. On stage index 2 the creator builds the ring
// form, which enters at a given point, drifts off to the left and answers with aimed rings.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>

class EnemySmallCraft : public Enemy {
public:
    static Character* Create(const SpawnParameters& params);

    EnemySmallCraft(const SpawnParameters& params, float x, float y);
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetSpin() const { return spin; }

private:
    MotionTrack path;
    std::int32_t spin = 0;
};

class EnemySmallCraftRing : public Enemy {
public:
    explicit EnemySmallCraftRing(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

private:
    MotionTrack path;
    std::int32_t spin = 0;
};
