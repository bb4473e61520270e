#pragma once
// The swarm craft: small spinning craft that come in numbers. The creator picks the class by stage:
// the shooter (stage 0 and stages without a class of their own), the spray (stage 2), the aimer
// (stage 3, while the carrier allows) and the path craft (stage 4).
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class EnemySwarm {
public:
    static Character* Create(const SpawnParameters& params);
};

// What every swarm craft shares: its properties and hit segment, its spin and its death.
class EnemySwarmCraft : public Enemy {
protected:
    void SetupCommon(float scale, std::int32_t hitPoints, std::int32_t score);
    void Spin();
    // From the gun part; aimed adds the direction to the player to the angle.
    void Shoot(std::int32_t type, bool aimed, float angle, float speed, std::int32_t mode = 0,
               float acceleration = 0.0f, float limit = 0.0f);
    bool Gone() const;
    // The crafts' death.
    bool Burst(TextId cue);
};

class EnemySwarmShooter : public EnemySwarmCraft {
public:
    explicit EnemySwarmShooter(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;
    std::int32_t GetShotsFired() const { return shotsFired; }

private:
    std::int32_t variant = 0;
    std::int32_t shotsFired = 0;
};

class EnemySwarmAimer : public EnemySwarmCraft {
public:
    explicit EnemySwarmAimer(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;
    float GetVelocityX() const { return velocityX; }
    float GetVelocityY() const { return velocityY; }

private:
    void Volley();

    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float aimOffset = 0.0f;
};

class EnemySwarmSpray : public EnemySwarmCraft {
public:
    explicit EnemySwarmSpray(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;
    virtual void UpdateLoop();
    virtual void UpdateCruise();
    void Fire();
    std::int32_t GetShotsFired() const { return shotsFired; }

private:
    MotionTrack path;
    std::int32_t variant = 0;
    std::int32_t shotsFired = 0;
};

class EnemySwarmPath : public EnemySwarmCraft {
public:
    EnemySwarmPath(const SpawnParameters& params, float launchX, float launchY);
    bool Update() override;
    bool OnKilled() override;
    std::int32_t GetVolleysFired() const { return volleysFired; }

private:
    std::int32_t volleysFired = 0;
    MotionTrack path;
};
