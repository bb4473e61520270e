#pragma once
// The escort craft: small craft on one model whose whole flight is a path keyed at setup. The
// creator picks by stage: a gunner (or, tagged, a harmless decoy) on stage index 1, a hatch that
// releases small craft on index 2, and elsewhere a squadron leader that attacks from a station and
// summons its successor when it goes.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class EnemyEscort {
public:
    static Character* Create(const SpawnParameters& params);
};

class EnemyEscortLeader : public Enemy {
public:
    explicit EnemyEscortLeader(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    void SpawnSuccessor(bool boost);
    std::int32_t GetSquadron() const { return squadron; }
    // The attack pattern of a squadron number: 0 none, 1 single, 2 fan, 3 spread, else a ring.
    static std::int32_t Pattern(std::int32_t squadron);

private:
    void Attack();
    void Leave();
    plat::Vec3 PathPosition();

    MotionTrack path;
    std::int32_t arrivalFrame = 230;
    std::int32_t squadron = 0;
};

class EnemyEscortHatch : public Enemy {
public:
    EnemyEscortHatch(const SpawnParameters& params, bool randomRow);
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetPhase() const { return phase; }
    std::int32_t GetInterval() const { return interval; }

private:
    MotionTrack path;
    std::int32_t phase = 0;
    std::int32_t interval = 25;
};

class EnemyEscortGunner : public Enemy {
public:
    explicit EnemyEscortGunner(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    void LaunchMissiles(float a, float b);

private:
    MotionTrack path;
};

class EnemyEscortDecoy : public Enemy {
public:
    explicit EnemyEscortDecoy(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

private:
    MotionTrack path;
};
