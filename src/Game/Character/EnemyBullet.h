#pragma once
// The common enemy bullet: its type code (family x 10 + colour variant) selects look, size, hit
// shape and the worth of the items it leaves; four motion modes (straight, speed ramp, velocity
// vector, homing).
#include "Game/Character/AttackObject.h"

#include <cstdint>

class Color;

class EnemyBullet : public AttackObject {
public:
    // In motion mode 2 angle and speed are the velocity's x and y.
    EnemyBullet(Character* owner, float offsetX, float offsetY, std::int32_t type, std::int32_t mode, float angle,
                float speed, float acceleration, float limit, float margin);
    ~EnemyBullet() override;

    bool Update() override;
    void Draw2D() override;
    bool IsOffScreen() override;
    void Vanish() override;
    float GetAngle() override { return heading; }

    void UpdateMotion();
    void UpdateHitShape(float k);

    std::int32_t GetType() const { return type; }
    std::int32_t GetMode() const { return mode; }
    std::int32_t GetSpriteCell() const { return spriteCell; }
    std::int32_t GetVanishCounter() const { return vanishCounter; }
    float GetHeading() const { return heading; }
    float GetSpeed() const { return speed; }
    float GetLimit() const { return speedLimit; }
    float GetAcceleration() const { return acceleration; }
    float GetVelocityX() const { return velocityX; }
    float GetVelocityY() const { return velocityY; }
    float GetDisplayAngle() const { return displayAngle; }
    float GetBulletScale() const { return bulletScale; }
    float GetStretch() const { return stretch; }
    float GetExtentX() const { return extentX; }
    float GetExtentY() const { return extentY; }
    // The worth of the item left at birth: the bullet's worth, halved by the rule of the stage.
    std::int32_t BirthItemWorth() const;

protected:
    void DropBirthItem();
    // Larger and fainter in the first three frames.
    void ApplyBirthFlash(float* alpha, float* size) const;
    // The sprite of the current cell at the bullet, with the display angle and stretch.
    void QueueSprite(std::int32_t layer, float size, float alpha, const Color& tint) const;

    // Subclasses (pattern bullets) build themselves without the family setup.
    EnemyBullet();

    float heading = 0.0f;
    float speed = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    std::int32_t colourVariant = 0;
    float displayAngle = 0.0f;
    float startSpeed = 0.0f;
    float speedLimit = 0.0f;
    float acceleration = 0.0f;
    float bulletScale = 1.0f;
    float stretch = 1.0f;
    float travelled = 0.0f;
    std::int32_t type = 0;
    std::int32_t mode = 0;
    std::int32_t spriteCell = 0;
    std::int32_t vanishCounter = -1;
    float extentX = 1.0f;
    float extentY = 1.0f;
    float margin = 0.0f;
};

// Image id of a bullet's sprite at an age (frames) for a type code.
std::int32_t BulletSpriteCell(std::int32_t age, std::int32_t type);
