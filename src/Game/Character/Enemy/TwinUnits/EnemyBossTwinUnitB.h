#pragma once
// The twin-unit boss's pod: the first group tilts towards the player and fires a splitting shot per
// opening; the second group, once released, streams bullets faster and wider as the group's pods
// fall. Shot down, it is gone at once and speeds up the rig's spin.
#include "Game/Character/Enemy/TwinUnits/TwinUnit.h"

Character* CreateEnemyBossTwinUnitB(const SpawnParameters& params);

class EnemyBossTwinUnitB : public TwinUnit {
public:
    static constexpr float kStartTilt = 0.08f;

    explicit EnemyBossTwinUnitB(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;
    virtual void PrimaryAttack(const Facing& facing);
    virtual void SecondaryAttack();

    float GetTilt() const { return tilt; }
    // One tilt step towards the player at (px, py), in half-turns, within its limits.
    static float StepTilt(float tilt, float px, float py);
    // The second group's firing interval with k of its pods lost.
    static std::int32_t StreamInterval(std::int32_t k);

private:
    void Setup(const SpawnParameters& params);
    void FireSplittingShot();

    float tilt = kStartTilt;
};
