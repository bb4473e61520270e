#pragma once
// The pod: on stage index 3 a tumbling pod that drifts and leaves an energy orb when shot down;
// elsewhere one of a ring of pods another enemy places, which flashes in, then hops along a heading
// across the ring and fires small volleys back the way it came.
#include "Game/Character/Enemy.h"

#include <array>
#include <cstdint>

class EnemyPod {
public:
    static Character* Create(const SpawnParameters& params);
};

class EnemyGunPod : public Enemy {
public:
    explicit EnemyGunPod(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    float GetHeading() const { return heading; }

private:
    float heading = 0.0f;
    float hopSpeed = 2.2f;
};

// Start x, start y, 0; velocity x, velocity y, 0; push x, push y, push z.
using OrbPodMotion = std::array<float, 9>;

class EnemyOrbPod : public Enemy {
public:
    EnemyOrbPod(const SpawnParameters& params, const OrbPodMotion& motion);
    bool Update() override;
    bool OnKilled() override;

    const OrbPodMotion& GetMotion() const { return motion; }

private:
    float spinX = 0.0f, spinY = 0.0f, spinZ = 0.0f;
    OrbPodMotion motion{};
    bool burst = false;
};
