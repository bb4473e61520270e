#pragma once
// The twin-unit boss's gun turret: the first group fires one shockwave per opening towards the
// player; the second group, once released, keeps a spark beam along its barrel. Shot down, it falls
// for 60 frames and bursts; a first-group loss sends a fighter, a second-group loss reverses the spin.
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy/TwinUnits/TwinUnit.h"

class SparkBeam;

Character* CreateEnemyBossTwinUnitA(const SpawnParameters& params);

class EnemyBossTwinUnitA : public TwinUnit {
public:
    static constexpr std::int32_t kFallFrames = 60;

    explicit EnemyBossTwinUnitA(const SpawnParameters& params);
    ~EnemyBossTwinUnitA() override;
    bool Update() override;
    bool OnKilled() override;
    virtual void PrimaryAttack(const Facing& facing);
    virtual void SecondaryAttack();

    SparkBeam* GetBeam() const { return beam.Get(); }
    // x and y movement per frame, x and y turn per frame (degrees).
    const float* GetFallMotion() const { return fallMotion; }

private:
    void Setup(const SpawnParameters& params);
    void Fall();
    void FireShockwave();
    void DropBeam();

    ObjectRef<SparkBeam> beam;
    float fallMotion[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::int32_t beamSound = -1;
};
