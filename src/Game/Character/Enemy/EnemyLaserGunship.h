#pragma once
// A gun platform riding the tracked floor: its node and a node of its own (its place on the
// floor) hang under the floor visual's main node, so it travels with the floor. It arms once the
// floor comes near the front; at a scripted frame it slides along the floor while its hull turns
// toward the slide, and its turret keeps turning toward the player. The gun variant fires volleys
// from the turret; the laser variant fires one bending laser in its life, once the turret has held
// the player in its sights for ten frames.
//
// Spawn tokens: kind key (the laser key makes the laser variant), instance name, x, y, hull yaw,
// start frame, move angle, move distance, slide frames [difficulty tag].
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/HeldLaser.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>

class EnemyLaserGunship : public Enemy {
public:
    static constexpr float kArmingDepth = 1.3f;
    static constexpr std::int32_t kLaserFrames = 180;
    static constexpr std::int32_t kSightFrames = 10;

    // Minimum-sense difficulty tag; declines a command short of its tokens and a stage without
    // the tracked floor it rides.
    static Character* Create(const SpawnParameters& params);
    explicit EnemyLaserGunship(const SpawnParameters& params);
    // Destroys its anchor node; a laser it still holds is marked dead.
    ~EnemyLaserGunship() override;

    bool Update() override;
    bool OnKilled() override;

    bool IsLaserVariant() const { return variant == 1; }
    bool IsArmed() const { return armed; }
    float GetAim() const { return aim; }
    float GetHullYaw() const { return hullYaw; }
    std::int32_t GetAimCounter() const { return aimCounter; }
    std::int32_t GetAnchorNode() const { return anchorNode; }
    BendingLaser* GetLaser() const { return laser.Get(); }
    bool LaserSpent() const { return laserLock != 0; }

private:
    void Setup(const SpawnParameters& params);
    // The floor's front depth; false without the floor.
    bool FrontDepth(float* depth) const;
    void AddHitShapes();
    void StartSlide();
    void TurnHull();
    void SteerTurret();
    void KeepLaser();
    void GunVolley();
    void MakeLaser();

    MotionTrack path;
    std::int32_t anchorNode = -1;
    float scaleValue = 0.6f;
    float hullYaw = 0.0f;
    float targetYaw = 0.0f;
    float aim = 0.0f;
    float turretTurnLimit = 0.007f;
    float hullTurnLimit = 0.01f;
    std::int32_t startFrame = 0;
    std::int32_t slideFrames = 0;
    float moveAngle = 0.0f;
    float moveDistance = 0.0f;
    std::int32_t turretNode = -1;
    std::int32_t variant = 0;
    std::int32_t aimCounter = 0;
    bool armed = false;
    std::int32_t laserLock = 0;
    HeldLaser laser;
};
