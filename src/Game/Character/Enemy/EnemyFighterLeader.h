#pragma once
// The fighter leader: one of a wheel of fighters about a centre. It fades in far off, flies forward
// to the player's plane while its ring widens, circles and fires for 900 frames, and warps out.
// Shot down in numbers, the dying leader calls in further rings of twelve.
//
// Spawn tokens: kind key, instance name, ten integers (centre x, centre y, start depth, start
// radius, phase and angular speed in tenths of a degree, end radius, fade frames, approach frames,
// radial drift in hundredths of a pixel), then the leader tag.
#include "Game/Character/Enemy/EnemyFighter.h"

class EnemyFighterLeader : public EnemyFighterBase {
public:
    static constexpr std::int32_t kArguments = 10;
    static constexpr std::int32_t kCircleFrames = 900;
    static constexpr std::int32_t kRingSize = 12;

    // Null for a command short of its ten numbers.
    static Character* Create(const SpawnParameters& params);
    explicit EnemyFighterLeader(const SpawnParameters& params);
    bool OnKilled() override;

    virtual void CallWingman1();
    virtual void CallWingman2();
    virtual void CallWingman3();

    float GetRadius() const { return radius; }
    float GetPhase() const { return phase; }
    float GetAngularSpeed() const { return angularSpeed; }

private:
    void Fly() override;
    void LeaveField() override;
    void Shoot(float h);
    // Opacity and scale at fade f.
    void Fade(float f);
    void CallRing(TextId calledCounter, TextId instanceName, std::int32_t delay, std::int32_t startRadius,
                  std::int32_t angularSpeed, std::int32_t drift);

    float fadeFrames = 1.0f;
    float approachFrames = 1.0f;
    float drift = 0.0f;
    float scaleBase = 0.2f;
    float phase = 0.0f;
    float startRadius = 0.0f;
    float endRadius = 0.0f;
    float angularSpeed = 0.0f;
    float kick = 0.0f;
    float radius = 0.0f;
    float centreX = 0.0f;
    float centreY = 0.0f;
    float startDepth = 0.0f;
};
