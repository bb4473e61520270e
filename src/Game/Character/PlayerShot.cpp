/*
 * Builds one shot of the player's volley, then moves and draws it. The constructor reads offset,
 * power, width and sprite cell from a table by type, lets the outer types sway, and derives
 * velocity, hit segment and picture angle from one direction so that they agree. Update adds that
 * fixed velocity on each call, and Draw2D queues the sprite.
 */
#include "Game/Character/PlayerShot.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Player.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;
// The sway of the outer shots repeats every 50 frames.
constexpr std::int32_t kSwayFrames = 50;
constexpr float kHalfLength = 30.0f;
constexpr float kAlpha = 0.6f;
constexpr float kBlendUnit = 0.0001f;
// The scene mode in which the stage scenes cross-fade to their alternative look.
constexpr std::int32_t kCrossFadeMode = 3;
// The alternative look of cell c is cell c + 5.
constexpr std::int32_t kAlternativeCellOffset = 5;
constexpr float kShotZ = 0.0f;
constexpr int kShotLayer = 0;

struct ShotType {
    float offsetX;
    float offsetY;
    std::int32_t power;
    float width;
    std::int32_t cell;
};

constexpr ShotType kShotTypes[PlayerShot::kTypes] = {
    {4.0f, -7.0f, 7, 6.0f, 53},  {4.0f, 7.0f, 7, 6.0f, 53},  {3.0f, -12.0f, 5, 5.0f, 52},
    {3.0f, 12.0f, 5, 5.0f, 52}, {2.0f, -16.0f, 4, 2.0f, 51}, {2.0f, 16.0f, 4, 2.0f, 51},
};

// Directions count in half turns, so 1.0 is an angle of pi. Types 2 and 3 mirror each other about
// it, as do 4 and 5: at sway 1 they give 0.94 and 1.06, 0.90 and 1.10.
float ShotDirection(std::int32_t type, float sway) {
    switch (type) {
    case 2:
        return 1.0f - 0.06f * sway;
    case 3:
        return 1.0f + 0.06f * sway;
    case 4:
        return 1.0f - (0.08f + 0.02f * sway);
    case 5:
        return 1.08f + 0.02f * sway;
    default:
        return 1.0f;
    }
}

void QueueCell(std::int32_t cell, float x, float y, float angle, float alpha) {
    const ImageTable& images = gGraphicsDevice.GetImageTable();
    const auto region = images.find(cell);
    if (region == images.end())
        return;
    gGraphicsDevice.GetSpriteBatch(kShotLayer)
        ->AddSprite(region->second, x, y, 1.0f, 1.0f, angle, alpha, kColorWhite, 0, kShotZ);
}

} // namespace

PlayerShot::PlayerShot() = default;

PlayerShot::PlayerShot(const Player* player, std::int32_t type, std::int32_t frameCounter) {
    shotKind = 0;
    // Tested before the table is indexed; a refused shot keeps power 0 and gets no hit shape.
    if (player == nullptr || type < 0 || type >= kTypes) {
        SetDead();
        return;
    }
    const plat::Vec3 p = player->GetPosition();
    const auto phase = static_cast<float>(frameCounter % kSwayFrames);
    const float sway = std::sin(phase * 2.0f * kPi / static_cast<float>(kSwayFrames));
    const ShotType& t = kShotTypes[type];
    const float direction = ShotDirection(type, sway);
    power = t.power;
    spriteCell = t.cell;
    if (type < 2) {
        AddHitShape(0, kHitSegment, -kHalfLength, 0.0f, kHalfLength, 0.0f, t.width);
    } else {
        // The segment runs through the centre with its ends cut to whole units: direction 0.90
        // gives c = -28 and s = 9.
        const auto c = std::trunc(kHalfLength * std::cos(direction * kPi));
        const auto s = std::trunc(kHalfLength * std::sin(direction * kPi));
        AddHitShape(0, kHitSegment, -c, -s, c, s, t.width);
    }
    heading = direction;
    displayDirection = direction;
    PolarToXY(heading, speed, &velocityX, &velocityY);
    SetXYZ(p.x + t.offsetX, p.y + t.offsetY, p.z);
    UpdateHitArea();
}

PlayerShot::~PlayerShot() = default;

bool PlayerShot::Update() {
    MoveBy(velocityX, velocityY, 0.0f);
    return true;
}

void PlayerShot::Draw2D() {
    const float angle = displayDirection + 1.0f;
    if (GetCounter(Txt(txt::VisualSceneCounterMode)) == kCrossFadeMode) {
        // A counter of 2500 gives a blend of 0.25, so the two cells get alpha 0.45 and 0.15,
        // together still 0.6.
        const float blend = static_cast<float>(GetCounter(Txt(txt::VisualSceneCounterBlend))) * kBlendUnit;
        QueueCell(spriteCell, position.x, position.y, angle, (1.0f - blend) * kAlpha);
        QueueCell(spriteCell + kAlternativeCellOffset, position.x, position.y, angle, blend * kAlpha);
        return;
    }
    QueueCell(spriteCell, position.x, position.y, angle, kAlpha);
}

// Takes only the power: the shot keeps its velocity, its picture and its hit shape.
void PlayerShot::Vanish() {
    power = 0;
}
