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

// What the numbered types share: their model parts, hit shapes, shots, the off-field rule and the
// frame: each type flies by its own states, then leaves once off the field and places its model.
class EnemyFighterBase : public Enemy {
public:
    ~EnemyFighterBase() override;
    bool Update() final;

protected:
    // The type's own states for one frame.
    virtual void Fly() = 0;
    // Gone without a kill once off the field.
    virtual void LeaveField();
    void SetupCommon(TextId name, std::int32_t hitPoints, std::int32_t score, bool harmlessTips, float x, float y);
    // Decides whether the approach passed the level, moves by the vertical speed, and says so.
    bool Approach(float verticalSpeed, float level);
    // Killed: gone; 0: the approach; 1: on to 2 at once. False in the class's own states.
    bool EntryStates(float verticalSpeed, float level);
    // A new random spin and vertical drift for a tumbling type.
    void Tumble();
    // The plain single shot of the interval frames: down from tip A or up from tip B.
    void SingleShot(std::int32_t counter, float verticalSpeed);
    // Outward along the axis of a tip pair.
    void AxisShot(TextId from, TextId other, std::int32_t type, float acceleration, float limit);
    // Four axis shots from tips A, C, B, D.
    void CrossVolley();
    // Whether this frame fires in a cross-volley burst of the harder difficulties: the first ten
    // frames of the state, one in `interval`, while the fighter is well on the field.
    bool BurstVolleyFrame(std::int32_t interval) const;
    // A marker on the node while the fighter lives.
    void AddMarker();
    // The death of the gunner and the sweeper.
    bool BurstAndLeave();

    // A tumbling type's spin and vertical drift.
    float tumbleSpin = 0.0f;
    float tumbleDrift = 0.0f;

private:
    bool marked_ = false;
};

class EnemyFighterStraight : public EnemyFighterBase {
public:
    EnemyFighterStraight(const SpawnParameters& params, const FighterValues& values);
    bool OnKilled() override;

private:
    void Fly() override;

    float startX, startY, levelY, horizontalSpeed, verticalSpeed;
};

class EnemyFighterWanderer : public EnemyFighterBase {
public:
    EnemyFighterWanderer(const SpawnParameters& params, const FighterValues& values);
    bool OnKilled() override;
    void FireVolley();

private:
    void Fly() override;

    float startX, startY, levelY, horizontalSpeed, verticalSpeed;
};

class EnemyFighterGunner : public EnemyFighterBase {
public:
    EnemyFighterGunner(const SpawnParameters& params, const FighterValues& values);
    bool OnKilled() override;

private:
    void Fly() override;

    float startX, startY, stopX, levelY, horizontalSpeed, verticalSpeed;
};

class EnemyFighterSplitter : public EnemyFighterBase {
public:
    EnemyFighterSplitter(const SpawnParameters& params, const FighterValues& values);
    bool OnKilled() override;

private:
    void Fly() override;

    float startX, startY, horizontalSpeed;
};

class EnemyFighterSweeper : public EnemyFighterBase {
public:
    EnemyFighterSweeper(const SpawnParameters& params, const FighterValues& values);
    bool OnKilled() override;

private:
    void Fly() override;

    float startX, startY, driftVerticalSpeed, levelY, driftHorizontalSpeed, approachVerticalSpeed;
};
