#pragma once
// The fighter kind: light craft on one shared model that fly in from an edge, fire a few plain
// bullets and leave. The creator chooses by tags, stage and a type number; the numbered types 0-4
// are built here.
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"

#include <string>

// The values a creator reads for a numbered type, in token order from token 3.
struct FighterValues {
    float v[6] = {0, 0, 0, 0, 0, 0};
};

class EnemyFighter {
public:
    static Character* Create(const SpawnParameters& params);
};

// What the numbered types share: their model parts, hit shapes, shots and the off-field rule.
class EnemyFighterBase : public Enemy {
protected:
    void SetupCommon(TextId name, std::int32_t hitPoints, std::int32_t score, bool harmlessTips, float x, float y);
    // Decides whether the approach passed the level, moves by the vertical speed, and says so.
    bool Approach(float verticalSpeed, float level);
    // Killed: gone; 0: the approach; 1: on to 2 at once. False in the class's own states.
    bool EntryStates(float verticalSpeed, float level);
    // The plain single shot of the interval frames: down from tip A or up from tip B.
    void SingleShot(std::int32_t counter, float verticalSpeed);
    // Outward along the axis of a tip pair.
    void AxisShot(TextId from, TextId other, std::int32_t type, float acceleration, float limit);
    // Four axis shots from tips A, C, B, D.
    void CrossVolley();
    void LeaveField();
    void AddMarker();
    void RemoveMarker();
    // The death of the gunner and the sweeper.
    bool BurstAndLeave();
};

class EnemyFighterStraight : public EnemyFighterBase {
public:
    EnemyFighterStraight(const SpawnParameters& params, const FighterValues& values);
    ~EnemyFighterStraight() override;
    bool Update() override;
    bool OnKilled() override;

private:
    float startX, startY, levelY, horizontalSpeed, verticalSpeed;
};

class EnemyFighterWanderer : public EnemyFighterBase {
public:
    EnemyFighterWanderer(const SpawnParameters& params, const FighterValues& values);
    bool Update() override;
    bool OnKilled() override;
    void FireVolley();

private:
    float startX, startY, levelY, horizontalSpeed, verticalSpeed;
    float spin = 0.0f;
    float driftVerticalSpeed = 0.0f;
};

class EnemyFighterGunner : public EnemyFighterBase {
public:
    EnemyFighterGunner(const SpawnParameters& params, const FighterValues& values);
    ~EnemyFighterGunner() override;
    bool Update() override;
    bool OnKilled() override;

private:
    float startX, startY, stopX, levelY, horizontalSpeed, verticalSpeed;
    bool marked = false;
};

class EnemyFighterSplitter : public EnemyFighterBase {
public:
    EnemyFighterSplitter(const SpawnParameters& params, const FighterValues& values);
    bool Update() override;
    bool OnKilled() override;

private:
    float startX, startY, horizontalSpeed;
    float spin = 0.0f;
    float driftVerticalSpeed = 0.0f;
};

class EnemyFighterSweeper : public EnemyFighterBase {
public:
    EnemyFighterSweeper(const SpawnParameters& params, const FighterValues& values);
    ~EnemyFighterSweeper() override;
    bool Update() override;
    bool OnKilled() override;

private:
    float startX, startY, driftVerticalSpeed, levelY, driftHorizontalSpeed, approachVerticalSpeed;
};
