#pragma once
// The laser battleship: a warship that sails the stage's scene along a node of its scene camera.
// While the stage script lets it attack, four turrets fire three aimed bursts each and up to four
// bending lasers charge and fire once each from the muzzles of one side; the script can make it
// retreat, which ends its lasers and takes its hit shapes away.
//
// Spawn tokens: kind key, instance name, course node name, side (0: the B muzzles bending one way,
// else the A muzzles bending the other), laser start angle (decimal half-turns).
#include "Game/Character/Enemy/EnemyBattleship.h"
#include "Game/Character/Enemy/HeldLaser.h"

#include <array>
#include <cstdint>
#include <string>

class EnemyLaserBattleship : public EnemyBattleship {
public:
    static constexpr std::int32_t kSinkFrames = 240;
    static constexpr std::int32_t kBursts = 3;

    struct Turret {
        std::int32_t phase = 0;
        std::int32_t frames = 0;
        float aim = 0.0f;
        std::int32_t bursts = 0;
    };
    struct LaserSlot {
        HeldLaser laser;
        BendingLaserParams params;
        bool used = false;
    };

    static Character* Create(const SpawnParameters& params);
    EnemyLaserBattleship(const SpawnParameters& params, std::int32_t course);
    ~EnemyLaserBattleship() override;

    bool Update() override;
    bool OnKilled() override;

    const Turret& GetTurret(std::size_t i) const { return turrets[i]; }
    const LaserSlot& GetSlot(std::size_t j) const { return slots[j]; }
    float GetLaserAngle() const { return laserAngle; }
    // The muzzle of slot j (0 to 3) for the side.
    static std::string MuzzlePart(std::int32_t side, std::int32_t j);

private:
    void KeepLasers(bool retreat);
    void StepTurret(std::size_t i);
    void MakeLaser(std::int32_t j);
    void ReleaseLasers();

    std::int32_t side = 0;
    float laserAngle = 0.0f;
    std::array<Turret, 4> turrets{};
    std::array<LaserSlot, 4> slots{};
};
