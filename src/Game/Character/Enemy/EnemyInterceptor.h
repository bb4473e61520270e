#pragma once
// The interceptor craft. The creator picks by stage: on index 1 a laser craft on a scripted path
// that turns to a direction and attacks along it with bullets and a red bending laser; on index 4
// a gunner that hops about the scrolling ground and fires five-barrel salvos at each stop; on the
// others a small craft launched from another enemy's node that eases out, lays mines and leaves.
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/HeldLaser.h"
#include "Graphics/MotionTrack.h"

#include <array>

class EnemyInterceptor : public Enemy {
public:
    static Character* Create(const SpawnParameters& params);
    // (x, y) the launching node's screen position; the four values are the offset's direction and
    // distance, then the exit's direction and speed.
    EnemyInterceptor(const SpawnParameters& params, float x, float y, const std::array<float, 4>& values);
    bool Update() override;
    bool OnKilled() override;

private:
    MotionTrack path;
    std::int32_t arrivalFrame = 60;
};

class EnemyInterceptorLaser : public Enemy {
public:
    explicit EnemyInterceptorLaser(const SpawnParameters& params);
    ~EnemyInterceptorLaser() override;
    bool Update() override;
    bool OnKilled() override;

    float GetLaserDirection() const { return laserDirection; }
    // The display turn of the last update (half-turns).
    float GetTurn() const { return turn; }
    BendingLaser* GetLaser() const { return laser.Get(); }

private:
    void Fire();

    MotionTrack path;
    float pathClock = 0.0f;
    float turnStartFrame = 0.0f;
    float arrivalFrame = 0.0f;
    float laserDirection = 0.0f;
    float turn = 0.0f;
    HeldLaser laser;
};

class EnemyInterceptorGunner : public Enemy {
public:
    explicit EnemyInterceptorGunner(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    // Radians, screen y down: downwards near the top, upwards near the bottom, else by a draw.
    float PickDirection();
    std::int32_t GetHopFrames() const { return hopFrames; }

private:
    void Salvos();
    void NewHop(const plat::Vec3& from);

    MotionTrack path;
    std::int32_t hopFrames = 0;
    std::int32_t openFrames = 20;
    std::int32_t closeFrames = 20;
    std::int32_t firingFrames = 30;
};
