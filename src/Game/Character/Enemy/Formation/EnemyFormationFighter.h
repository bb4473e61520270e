#pragma once
// The fighters of the formation boss's waves. A holds wave 0 and raises its fire level with the
// wave's pulses and kills; B flies beside the launcher and takes its attack mode; C opens wave 2
// with aimed volleys; D is a leader's wing and widens its burst window as the wave thins out. The
// spawn command's last token chooses the class.
#include "Game/Character/Enemy/Formation/FormationUnit.h"

#include <array>

Character* CreateEnemyFormationFighter(const SpawnParameters& params);

class EnemyFormationFighterA : public FormationUnit {
public:
    explicit EnemyFormationFighterA(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    // Periods passed plus fighters down, at most 4.
    static std::int32_t Level();
    std::int32_t GetVolleyInterval() const { return volleyInterval; }
    std::int32_t GetShotInterval() const { return shotInterval; }

private:
    void Volley(std::int32_t level, float offset);
    void Shot(std::int32_t level, float angle);

    std::int32_t volleyInterval = 0;
    std::int32_t shotInterval = 0;
    std::int32_t volleyCounter = 0;
    std::int32_t shotCounter = 0;
};

class EnemyFormationFighterB : public FormationUnit {
public:
    explicit EnemyFormationFighterB(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetMode() const { return mode; }
    float GetSweep() const { return sweep; }

private:
    void Attack();

    float sweep = 0.0f;
    std::int32_t mode = 0;
    std::int32_t index = 0;
};

class EnemyFormationFighterC : public FormationUnit {
public:
    explicit EnemyFormationFighterC(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    static std::int32_t Level();
    std::int32_t GetInterval() const { return interval; }

private:
    std::int32_t interval = 0;
    std::int32_t counter = 0;
};

class EnemyFormationFighterD : public FormationUnit {
public:
    explicit EnemyFormationFighterD(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    float GetAim() const { return aim; }

private:
    std::int32_t interval = 0;
    std::int32_t counter = 0;
    float aim = 0.0f;
};
