#pragma once
// The sprite shot: a slow, shootable 2-D projectile fired by other enemies. The ordinary shot dies
// at one hit; the armoured one (while the counter asks for it) takes several kills, growing with its
// lives and turning towards the player after each.
#include "Game/Character/Enemy.h"

// The straight, spinning flight both shots share.
struct SpriteFlight {
    float direction = 0.0f;
    float speed = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float displayAngle = 0.0f;
    float spin = 0.0f;

    // Places the shot at the command's start, heading and speed; draws the spin's sign.
    void Start(const SpawnParameters& params, Enemy& shot);
    void Advance(Enemy& shot);
    // A new heading at the same speed; the display angle and the spin stay.
    void Turn(float newDirection);
};

class EnemySpriteShot : public Enemy {
public:
    explicit EnemySpriteShot(const SpawnParameters& params);
    // Armoured while the armoured-mode counter is 1; never declines.
    static Character* Create(const SpawnParameters& params);

    bool Update() override;
    void Draw2D() override;
    bool OnKilled() override;

    std::int32_t GetSpriteCell() const { return spriteCell; }
    float GetDisplayAngle() const { return flight.displayAngle; }
    float GetSpin() const { return flight.spin; }
    float GetVelocityX() const { return flight.velocityX; }
    float GetVelocityY() const { return flight.velocityY; }

private:
    void Setup(const SpawnParameters& params);

    std::int32_t spriteCell = 330;
    SpriteFlight flight;
};

class EnemySpriteShotArmoured : public Enemy {
public:
    explicit EnemySpriteShotArmoured(const SpawnParameters& params);

    bool Update() override;
    void Draw2D() override;
    bool OnKilled() override;

    std::int32_t GetSpriteCell() const { return spriteCell; }
    std::int32_t GetLivesLeft() const { return livesLeft; }
    float GetDirection() const { return flight.direction; }
    float GetVelocityX() const { return flight.velocityX; }
    float GetVelocityY() const { return flight.velocityY; }
    // The scale of the sprite: 1.3 to the power lives - 1.
    float SpriteScale() const;

private:
    void Setup(const SpawnParameters& params);
    void AddArmourShapes();
    // Lives 0 once the stage's timeline visual (watched on one stage only) reached its last states.
    bool TimelineEnded() const;

    std::int32_t spriteCell = 330;
    std::int32_t livesLeft = 1;
    SpriteFlight flight;
    // The timeline visual is looked up by name on each use, never kept.
    bool watchesTimeline = false;
};
