#pragma once
// The trail missile: an enemy with an exhaust drawn as world billboards on the stage camera, either
// smoke puffs that leave its nozzle and drift back, or one flame at the nozzle whose length follows
// its speed. The kind's creator picks one of six classes by stage and tag.
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/TrailParticle.h"
#include "Graphics/Color.h"
#include "Graphics/MotionTrack.h"

#include <list>

class EnemyTrailMissile : public Enemy {
public:
    EnemyTrailMissile();
    ~EnemyTrailMissile() override;
    static Character* Create(const SpawnParameters& params);
    // Both exhaust pictures into the device's cache, so that the first missile of a run does not
    // decode one in its frame.
    static void PreloadTextures();

    // The exhaust step; every class calls it first in its own update.
    bool Update() override;
    void Draw2D() override;

    const std::list<TrailParticle>& Particles() const { return particles; }
    bool IsEmitting() const { return emitting; }
    bool IsFlameMode() const { return flameMode; }
    float GetDirection() const { return direction; }

protected:
    // After the class set the mode flags: loads the exhaust picture, finds the tail and the nozzle.
    bool BindTrail();
    // Turns the model to a movement direction.
    void TurnTo(float value);
    // Six debris bursts along the body from tail to nose.
    void BurstAlongBody(std::uint8_t smoke, float scale);
    void MoveAlong(float speed);
    bool OutOfBounds(float left) const;

    std::int32_t exhaustTexture = -1;
    // Parts of the missile's own node, looked up again by id on each use.
    std::int32_t tailNode = -1;
    std::int32_t nozzleNode = -1;
    std::list<TrailParticle> particles;
    Color trailColour{1.0f, 1.0f, 1.0f, 1.0f};
    bool emitting = true;
    bool flameMode = false;
    bool flashDone = false;
    float direction = 0.0f;

private:
    void StepSmoke();
    void StepFlame();
};

// Stage 4, tagged: a slow giant that crosses the field spinning.
class EnemyTrailMissileGiant : public EnemyTrailMissile {
public:
    explicit EnemyTrailMissileGiant(const SpawnParameters& params);
    ~EnemyTrailMissileGiant() override;
    bool Update() override;
    bool OnKilled() override;

private:
    std::int32_t engineCue = -1;
};

// Stage 4: small missiles launched from a node, or straight up or down from a point.
class EnemyTrailMissileSmall : public EnemyTrailMissile {
public:
    explicit EnemyTrailMissileSmall(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;
    float GetTurnRate() const { return turnRate; }

private:
    float speed = 0.0f;
    float turnRate = 0.0f;
};

// Stage 1, tagged: fades in behind the field, then flies at where the player was.
class EnemyTrailMissileLarge : public EnemyTrailMissile {
public:
    explicit EnemyTrailMissileLarge(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

private:
    float speed = 0.0f;
};

// Every stage without a class of its own: bends a little off its start direction, speeding up.
class EnemyTrailMissileTurning : public EnemyTrailMissile {
public:
    EnemyTrailMissileTurning(const SpawnParameters& params, float x, float y, float startDirection);
    bool Update() override;
    bool OnKilled() override;
    float GetSpeed() const { return speed; }
    float GetTargetDirection() const { return targetDirection; }

private:
    float speed = 3.0f;
    float startDirection = 0.0f;
    float targetDirection = 0.0f;
};

// Stage 3: rises to the middle row and drifts right.
class EnemyTrailMissileBlast : public EnemyTrailMissile {
public:
    EnemyTrailMissileBlast(const SpawnParameters& params, const plat::Vec3& start);
    ~EnemyTrailMissileBlast() override;
    bool Update() override;
    bool OnKilled() override;

private:
    MotionTrack path;
    plat::Vec3 startPosition;
    std::int32_t engineCue = -1;
};

// Stage 1: follows a path, turns to aim at the player, then launches and homes slowly.
class EnemyTrailMissileAimed : public EnemyTrailMissile {
public:
    explicit EnemyTrailMissileAimed(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;
    float GetAim() const { return aimDirection; }
    float GetSpeed() const { return speed; }
    bool IsStrong() const { return strong != 0; }

private:
    MotionTrack path;
    float pathClock = 0.0f;
    float aimFrame = 0.0f;
    float arrivalFrame = 0.0f;
    float startAngle = 0.0f;
    float aimDirection = 0.0f;
    float speed = 0.0f;
    std::int32_t strong = 0;
};
