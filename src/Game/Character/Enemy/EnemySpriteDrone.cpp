/*
 * Turns a type, variant and phase from the spawn command into a row of flight, picture and hit
 * data, then flies the drone in a straight line at that speed. ShapeFor is a pure function of
 * those three numbers and the constructor applies its result once. Heading, velocity and hit
 * segment are not changed afterwards, so they stay in step with each other.
 */
#include "Game/Character/Enemy/EnemySpriteDrone.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackSupport.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"

#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr std::int32_t kDroneLayer = 14;
constexpr float kPi = std::numbers::pi_v<float>;

// One full sine wave spans 50 phases: 0 and 25 give about 0, 12 gives nearly 1 and 37 nearly -1.
float Sweep(std::int32_t phase) {
    // The phase's remainder keeps the sign of a negative phase, as the sine's argument may.
    return std::sin(2.0f * kPi * static_cast<float>(phase % 50) / 50.0f);
}

} // namespace

SpriteDroneShape EnemySpriteDrone::ShapeFor(std::int32_t type, std::int32_t variant, std::int32_t phase) {
    // Even and odd variants of a pair mirror each other through this sign.
    const float s = variant % 2 == 0 ? 1.0f : -1.0f;
    const float w = Sweep(phase);
    // Division cuts towards zero, so variant -1 also lands in pair 0; that is why the tests for
    // pair 0 ask for a variant of at least 0 as well. Type 2 with variant 3 gives s = -1 and pair
    // 1: an offset of (0, 3) and a sweep opposite to that of variant 2.
    const std::int32_t pair = variant / 2;
    SpriteDroneShape r;
    const auto set = [&r](float ox, float oy, float dir, float speed, std::int32_t cell, std::int32_t id, float a,
                          float b, float width) {
        r = {ox, oy, dir, speed, cell, id, a, b, width};
    };
    if (type == 1) {
        set(0, 0, 0, 18, 71, 0, -18, 4, 8);
    } else if (type == 2 && pair == 0 && variant >= 0) {
        set(-4, 4 * s, 0, 16, 72, 0, -16, 30, 6);
    } else if (type == 2 && pair == 1) {
        set(0, -3 * s, 0.05f * s * w, 16, 73, 2, -16, 32, 4);
    } else if (type == 2 && pair == 2) {
        set(0, -3 * s, s * (0.08f + 0.02f * w), 16, 74, 2, -16, 32, 4);
    } else if ((type == 3 || type == 4) && pair == 0 && variant >= 0) {
        set(4, 7 * s, 0, type == 3 ? 15.0f : 12.0f, 66, 0, -15, 15, 6);
    } else if (type == 3 && pair == 1) {
        set(3, -12, 0.06f * s * w, 15, 65, 2, -15, 15, 5);
    } else if (type == 4 && pair == 1) {
        set(0, 0, 0.06f * s, 9, 65, 2, -9, 15, 5);
    } else if (type == 4 && pair == 2) {
        set(0, 0, 0.1f * s, 7, 61, 2, -7, 10, 3);
    }
    // Anything else keeps the row of unknown shapes.
    return r;
}

Character* EnemySpriteDrone::Create(const SpawnParameters& params) {
    return new (std::nothrow) EnemySpriteDrone(params);
}

EnemySpriteDrone::EnemySpriteDrone(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindSpriteDrone));
    enemykind::SetHitPointsProperty(*this, 1);
    SetProperty(Txt(txt::CharacterPropertyScore), "10");
    shapeType = enemykind::Number(params, 1);
    variant = enemykind::Number(params, 2);
    // The phase is read only here, so the sweep sets the angle at which a drone starts and does
    // not swing it in flight.
    const SpriteDroneShape shape = ShapeFor(shapeType, variant, enemykind::Number(params, 3));
    direction = shape.direction;
    spriteCell = shape.cell;
    // Shape id 0 keeps a level segment, while the other rows turn theirs to the heading. Type 4
    // with variant 2 heads 0.06 half-turns off level, so its segment from -9 to 15 becomes (-8,
    // -1) to (14, 2).
    if (shape.shapeId == 0) {
        AddHitShape(0, kHitSegment, shape.segmentA, 0.0f, shape.segmentB, 0.0f, shape.width);
    } else {
        // Along the heading; each end cut to whole pixels.
        const float c = std::cos(direction * kPi);
        const float n = std::sin(direction * kPi);
        AddHitShape(shape.shapeId, kHitSegment, std::trunc(shape.segmentA * c), std::trunc(shape.segmentA * n),
                    std::trunc(shape.segmentB * c), std::trunc(shape.segmentB * n), shape.width);
    }
    PolarToXY(direction, shape.speed, &velocityX, &velocityY);
    SetXYZ(static_cast<float>(enemykind::Number(params, 4)) + shape.offsetX,
           static_cast<float>(enemykind::Number(params, 5)) + shape.offsetY, 0.0f);
    moved = 1;
    UpdateHitArea();
}

bool EnemySpriteDrone::Update() {
    MoveBy(velocityX, velocityY, 0.0f);
    if (position.x < -100.0f || position.y < -50.0f || position.y > 530.0f)
        SetDead();
    return true;
}

// The first pair of variants is drawn more solid than the rest, whatever the type.
float EnemySpriteDrone::DrawAlpha() const {
    return variant == 0 || variant == 1 ? 0.9f : 0.6f;
}

void EnemySpriteDrone::Draw2D() {
    gGraphicsDevice.GetSpriteBatch(kDroneLayer)
        ->AddSprite(ImageRegion(spriteCell), position.x, position.y, 1.0f, 1.0f, direction + 1.0f, DrawAlpha(),
                    kColorWhite, 0, 0.0f);
}

bool EnemySpriteDrone::OnKilled() {
    SetDead();
    PlaySound(Txt(txt::CueSpriteDroneBurst));
    return true;
}
