#pragma once
// The sprite shot: a slow, shootable 2-D projectile fired by other enemies. The ordinary shot dies
// at one hit; the armoured one (while the counter asks for it) takes several kills, growing with its
// lives and turning towards the player after each.
#include "Game/Character/Enemy.h"

class EnemySpriteShot : public Enemy {
public:
    explicit EnemySpriteShot(const SpawnParameters& params);
    // Armoured while the armoured-mode counter is 1; never declines.
    static Character* Create(const SpawnParameters& params);

    bool Update() override;
    void Draw2D() override;
    bool OnKilled() override;

    std::int32_t GetSpriteCell() const { return spriteCell; }
    float GetDisplayAngle() const { return displayAngle; }
    float GetSpin() const { return spin; }
    float GetVelocityX() const { return velocityX; }
    float GetVelocityY() const { return velocityY; }

private:
    void Setup(const SpawnParameters& params);

    std::int32_t spriteCell = 330;
    float direction = 0.0f;
    float speed = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float displayAngle = 0.0f;
    float spin = 0.0f;
};

class EnemySpriteShotArmoured : public Enemy {
public:
    explicit EnemySpriteShotArmoured(const SpawnParameters& params);

    bool Update() override;
    void Draw2D() override;
    bool OnKilled() override;

    std::int32_t GetSpriteCell() const { return spriteCell; }
    std::int32_t GetLivesLeft() const { return livesLeft; }
    float GetDirection() const { return direction; }
    float GetVelocityX() const { return velocityX; }
    float GetVelocityY() const { return velocityY; }
    // The scale of the sprite: 1.3 to the power lives - 1.
    float SpriteScale() const;

private:
    void Setup(const SpawnParameters& params);
    void AddArmourShapes();
    // Lives 0 once the stage's timeline visual (watched on one stage only) reached its last states.
    bool TimelineEnded() const;

    std::int32_t spriteCell = 330;
    std::int32_t livesLeft = 1;
    float direction = 0.0f;
    float speed = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float displayAngle = 0.0f;
    float spin = 0.0f;
    // The timeline visual is looked up by name on each use, never kept.
    bool watchesTimeline = false;
};
