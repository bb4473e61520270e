#pragma once
// The fighter's two steering classes. The aimer closes on the player while right of it and turns
// away to the left once past, and dies with a line of bullets along its flight. The tracker flies
// to points on the far side of the middle from the player, spins there while it shoots, hops on,
// and when killed calls its own replacement.
#include "Game/Character/Enemy/EnemyFighter.h"
#include "Graphics/MotionTrack.h"

class EnemyFighterAimer : public EnemyFighterBase {
public:
    // x, y, velocity x, velocity y.
    EnemyFighterAimer(const SpawnParameters& params, const FighterValues& values);
    bool OnKilled() override;

    plat::Vec3 GetVelocity() const { return velocity; }

private:
    void Fly() override;
    void LeaveField() override;
    void DyingVolley();

    plat::Vec3 velocity;
};

class EnemyFighterTracker : public EnemyFighterBase {
public:
    explicit EnemyFighterTracker(const SpawnParameters& params);
    bool OnKilled() override;

    float GetFacing() const { return facing; }

private:
    void Fly() override;
    void LeaveField() override;
    void NewLeg();
    void Attack();
    void FaceThePlayer();

    MotionTrack track;
    float facing = 0.0f;
};
