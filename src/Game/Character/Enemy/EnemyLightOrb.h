#pragma once
// The light orb: an untouchable drifting light for the stages in darkness. It lights its circle
// of the darkness layer, bounces off a ring around the player with a cue while near, and leaves
// once off screen by more than its radius.
#include "Game/Character/Enemy.h"

class EnemyLightOrb : public Enemy {
public:
    explicit EnemyLightOrb(const SpawnParameters& params);
    // Declines a command without the three decimal numbers after x and y.
    static Character* Create(const SpawnParameters& params);

    // The heading after meeting the player's ring at direction `toPlayer`: mirrored when it points
    // at the player within a quarter turn, else unchanged.
    static float BounceHeading(float heading, float toPlayer);

    bool Update() override;

    float GetHeading() const { return heading; }
    float GetRadius() const { return radius; }
    float GetVelocityX() const { return velocityX; }
    float GetVelocityY() const { return velocityY; }

    static constexpr float kRingMargin = 80.0f;

private:
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float radius = 0.0f;
    float speed = 0.0f;
    float heading = 0.0f;
};
