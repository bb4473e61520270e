#pragma once
// Two set-piece fighters. The swooper dives in along a parabola from far off, tumbling and
// shrinking, turns at its vertex, then chases toward the left edge at the player's height (mode 0)
// or shoots off sideways ever faster (modes 1 and 2), firing aimed shots. The cruiser enters from
// the right, hovers with a wobble near the right side firing along its wing axes, and leaves left.
//
// Spawn tokens: swooper: kind key, instance name, mode, vertex x, vertex y, swooper tag; cruiser:
// kind key, instance name, height, cruiser tag.
#include "Game/Character/Enemy/EnemyFighter.h"
#include "Graphics/MotionTrack.h"

class EnemyFighterSwooper : public EnemyFighterBase {
public:
    static constexpr std::int32_t kTurnFrame = 80;
    static constexpr std::int32_t kDiveEnd = kTurnFrame + 15;

    // Null on difficulty 0 and for a short command.
    static Character* Create(const SpawnParameters& params);
    explicit EnemyFighterSwooper(const SpawnParameters& params);
    bool OnKilled() override;

    float GetSide() const { return side; }
    float GetExitSpeed() const { return exitSpeed; }
    std::int32_t GetShotPhase() const { return shotPhase; }

private:
    void Fly() override;
    void LeaveField() override;
    // One frame of the dive; true at its end.
    bool Dive();
    void BuildChase();
    void Chase();
    void Flight();

    std::int32_t mode = 0;
    float vertexX = 0.0f;
    float vertexY = 0.0f;
    float exitSpeed = 0.0f;
    float side = 1.0f;
    float ax = -0.0625f;
    float ay = 0.046875f;
    std::int32_t turnFrame = kTurnFrame;
    MotionTrack track;
    std::int32_t shotPhase = 0;
};

class EnemyFighterCruiser : public EnemyFighterBase {
public:
    static constexpr std::int32_t kHoverKeys = 16;

    // Null for a command without its height.
    static Character* Create(const SpawnParameters& params);
    explicit EnemyFighterCruiser(const SpawnParameters& params);
    bool OnKilled() override;

    const MotionTrack& GetTrack() const { return track; }

private:
    void Fly() override;
    void LeaveField() override;
    void Attack();

    MotionTrack track;
};
