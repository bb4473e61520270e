/*
 * Drifts a sprite in a straight line and, when it is shot, splits it into three bullets. The size
 * class read at the spawn picks one table row, which fixes the hit box, the drawn scale, the value
 * of the item dropped at birth and the bullet types. Direction and speed stay as spawned, so
 * Update and OnKilled work out the same velocity from them.
 */
#include "Game/Character/Enemy/EnemySpriteBurst.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackSupport.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Game/GameSession.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"

#include <new>

namespace {

constexpr std::int32_t kBurstLayer = 14;
constexpr std::int32_t kVelocityMode = 2;
constexpr float kNotAimed = -1.0f;
constexpr float kMargin = 100.0f;

struct SizeRow {
    float halfBox;
    float scale;
    std::int32_t itemValue;
    std::array<std::int32_t, 3> bullets;
};

constexpr SizeRow kSizes[3] = {
    {5.0f, 1.0f, 37, {39, 43, 34}},
    {3.0f, 0.75f, 27, {359, 363, 354}},
    {1.0f, 0.5f, 19, {339, 343, 334}},
};

// Unknown classes fall back to 0, the largest. The constructor stores the result, so OnKilled can
// index the table without another check.
std::int32_t KnownClass(std::int32_t sizeClass) {
    return sizeClass >= 0 && sizeClass < 3 ? sizeClass : 0;
}

} // namespace

std::array<std::int32_t, 3> EnemySpriteBurst::BulletTypes(std::int32_t sizeClass) {
    return kSizes[KnownClass(sizeClass)].bullets;
}

Character* EnemySpriteBurst::Create(const SpawnParameters& params) {
    return new (std::nothrow) EnemySpriteBurst(params);
}

EnemySpriteBurst::EnemySpriteBurst(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindSpriteBurst));
    enemykind::SetHitPointsProperty(*this, 1);
    SetProperty(Txt(txt::CharacterPropertyScore), "100");
    SetXYZ(static_cast<float>(enemykind::Number(params, 1)), static_cast<float>(enemykind::Number(params, 2)), 0.0f);
    enemykind::TokenFloat(params, 5, &direction);
    enemykind::TokenFloat(params, 6, &speed);
    sizeClass = KnownClass(enemykind::Number(params, 3));
    const SizeRow& row = kSizes[sizeClass];
    scale = row.scale;
    AddHitShape(0, kHitBox, -row.halfBox, -row.halfBox, row.halfBox, row.halfBox);
    // The item falls when the sprite appears, not when it is shot, and needs the position set
    // above.
    if (gGameSession != nullptr)
        gGameSession->DropScoreItem(position.x, position.y, row.itemValue, 0.0f, 0.0f, true, false, false);
    moved = 1;
    UpdateHitArea();
}

bool EnemySpriteBurst::Update() {
    float vx = 0.0f;
    float vy = 0.0f;
    PolarToXY(direction, speed, &vx, &vy);
    MoveBy(vx, vy, 0.0f);
    // The sprite lives until it is 50 pixels outside the 640 by 480 field.
    if (position.x < -50.0f || position.y < -50.0f || position.y > 530.0f || position.x > 690.0f)
        SetDead();
    return true;
}

void EnemySpriteBurst::Draw2D() {
    gGraphicsDevice.GetSpriteBatch(kBurstLayer)
        ->AddSprite(ImageRegion(spriteCell), position.x, position.y, scale, scale, direction + 1.0f, 1.0f,
                    kColorWhite, 0, 0.0f);
}

bool EnemySpriteBurst::OnKilled() {
    SetDead();
    PlaySound(Txt(txt::CueSpriteBurstBreak));
    float vx = 0.0f;
    float vy = 0.0f;
    PolarToXY(direction, speed, &vx, &vy);
    const float lo = enemykind::D(0.0f, 0.5f, 0.75f, 1.0f);
    const float hi = enemykind::D(0.0f, 0.5f, 1.0f, 1.2f);
    // On the lowest difficulty both bounds are 0, so the three bullets leave with the sprite's own
    // velocity and fly together.
    const float r = gGameRandom.NextFloat(lo, hi);
    const std::array<std::int32_t, 3>& types = kSizes[sizeClass].bullets;
    for (int i = 0; i < 3; ++i) {
        float bx = 0.0f;
        float by = 0.0f;
        PolarToXY(static_cast<float>(i) * 0.6667f, r, &bx, &by);
        // This mode takes x and y velocities in place of direction and speed, so the sprite's
        // motion can simply be added. A sprite moving at (-2, 0) with r = 0.5 gives (-1.5, 0) and
        // two bullets at about (-2.25, 0.43) and (-2.25, -0.43).
        FireBullet(position.x, position.y, types[static_cast<std::size_t>(i)], kVelocityMode, kNotAimed, bx + vx,
                   by + vy, 0.0f, 0.0f, kMargin);
    }
    return true;
}
