#pragma once
// One of the six-turret boss's turrets: it rides a mount of the boss's model and does what the
// boss's counters say (which attack, whether it shows and can be hit, its opacity, the angle its
// laser sweeps, how often it fires spin shots). Destroyed, it drifts away burning for 90 frames.
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/HeldLaser.h"

Character* CreateEnemyBossTurret(const SpawnParameters& params);

class EnemyBossTurret : public Enemy {
public:
    static constexpr std::int32_t kWreckFrames = 90;

    explicit EnemyBossTurret(const SpawnParameters& params);
    ~EnemyBossTurret() override;
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetSlot() const { return slot; }
    bool IsActive() const { return active; }
    bool IsActing() const;
    BendingLaser* GetLaser() const { return laser.Get(); }
    std::int32_t GetSpinCounter() const { return spinCounter; }
    std::int32_t GetLaserFrames() const { return laserFrames; }
    // The angle the sweeping laser follows: the boss's spin angle less a third per slot.
    float SweepAngle() const;

private:
    void Act(std::int32_t phase);
    void DriveLaser(std::int32_t phase);
    void MakeLaser(float angle, std::int32_t chargeFrames, std::uint32_t colour);
    void SpinShots();

    std::int32_t mount = -1;
    std::int32_t slot = 0;
    bool active = false;
    std::int32_t laserFrames = 0;
    HeldLaser laser;
    std::int32_t spinCounter = 0;
    plat::Vec3 drift;
};
