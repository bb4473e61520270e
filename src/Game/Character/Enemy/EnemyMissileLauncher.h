#pragma once
// The missile launcher kind: gun platforms that travel across the field at the command's height.
// The launcher crosses from the left in the depth, comes forward near the right edge, opens, fires
// sprite shots and launches trail missiles from its rail (each launch leaving a score item), then
// slides off to the left; shot down, its two halves drift apart and burst. On stage 5 the kind is
// the hatch carrier instead, which slides in from the right, drops one craft hatch and slides out.
//
// Spawn tokens: kind key, instance name, y; the launcher may end with difficulty tag 2, the hatch
// carrier must end with the exact tag of the difficulty.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class EnemyMissileLauncher : public Enemy {
public:
    static constexpr std::int32_t kApproachFrames = 210;
    static constexpr std::int32_t kOpeningFrames = 90;
    static constexpr std::int32_t kAttackFrames = 70;
    static constexpr std::int32_t kWreckFrames = 35;

    static Character* Create(const SpawnParameters& params);
    explicit EnemyMissileLauncher(const SpawnParameters& params);

    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetMissileCount() const { return missileCount; }
    plat::Vec3 GetDriftA() const { return driftA; }
    plat::Vec3 GetDriftB() const { return driftB; }

private:
    void AddHitShapes();
    void Attack();
    void LaunchMissile();
    void UpdateWreck();

    MotionTrack path;
    std::int32_t missileCount = 0;
    plat::Vec3 driftA{};
    plat::Vec3 driftB{};
};

class EnemyHatchCarrier : public Enemy {
public:
    static constexpr std::int32_t kStopFrame = 70;

    explicit EnemyHatchCarrier(const SpawnParameters& params);

    bool Update() override;
    bool OnKilled() override;

private:
    MotionTrack path;
    std::int32_t stopFrame = kStopFrame;
};
