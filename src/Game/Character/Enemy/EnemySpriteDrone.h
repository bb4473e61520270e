#pragma once
// The sprite drone: a fast 2-D shot of the rival ship that flies to the left in one of several
// shapes, some straight, some at a small angle swept by a phase, with a thick segment along its body.
#include "Game/Character/Enemy.h"

#include <cstdint>

// What a drone's shape and variant give it: the start offset, flight, cell and hit segment (from
// `segmentA` to `segmentB` along the direction, or a straight horizontal segment when not angled).
struct SpriteDroneShape {
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float direction = 0.0f;
    float speed = 20.0f;
    std::int32_t cell = 70;
    std::int32_t shapeId = 0;
    float segmentA = -20.0f;
    float segmentB = 2.0f;
    float width = 5.0f;
};

class EnemySpriteDrone : public Enemy {
public:
    explicit EnemySpriteDrone(const SpawnParameters& params);
    static Character* Create(const SpawnParameters& params);

    // The table row of shape type t, variant v and phase p; rows the table leaves out take the row
    // of unknown shapes.
    static SpriteDroneShape ShapeFor(std::int32_t type, std::int32_t variant, std::int32_t phase);

    bool Update() override;
    void Draw2D() override;
    bool OnKilled() override;

    std::int32_t GetSpriteCell() const { return spriteCell; }
    float GetDirection() const { return direction; }
    float GetVelocityX() const { return velocityX; }
    float GetVelocityY() const { return velocityY; }
    float DrawAlpha() const;

private:
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float direction = 0.0f;
    std::int32_t spriteCell = 70;
    std::int32_t shapeType = 0;
    std::int32_t variant = 0;
};
