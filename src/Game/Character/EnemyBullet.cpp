/*
 * Moves, collides, scores and draws the bullets that enemies fire. A type code splits into a
 * family, type / 10, and a colour, type % 10; the family's table row supplies size, hit box, worth
 * and drawing style. The constructor turns its arguments into heading, speed and velocity
 * according to the mode, and may drop a score item. Update then moves the bullet, refits its shape
 * and prepares the next velocity, while Draw2D reads the sprite cell that Update left. A
 * vanishCounter of zero or more marks a bullet that is fading out and can no longer touch the
 * player.
 */
#include "Game/Character/EnemyBullet.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/StageTimeline.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

// Where the family's sprite turns, and in which layer it draws.
enum class Orientation { Fixed, Heading, Variant };
enum class Layer { Normal, AdditiveUnlessDark, Tinted };

// One row of birth values per family. Extents serve the off-screen test, scale sizes the whole
// sprite, and stretch multiplies only its width. The worth is the base score before the speed
// factor.
struct BulletFamily {
    std::int32_t family;
    float extentX;
    float extentY;
    float scale;
    float stretch;
    std::int32_t worth;
    // Birth hit box corners; family 100 turns its line upright for most variants.
    float box[4];
    Orientation orientation;
    Layer layer;
    // Families reached only through family 106's random offset get no setup of their own.
    bool setUp;
};

// clang-format off
constexpr BulletFamily kFamilies[] = {
    {0, 12, 12, 1, 1, 15, {0, 0, 0, 0}, Orientation::Fixed, Layer::Normal, true},
    {1, 18, 18, 1, 1, 20, {-2, -2, 2, 2}, Orientation::Fixed, Layer::Normal, true},
    {2, 23, 23, 1, 1, 29, {-3, -3, 3, 3}, Orientation::Fixed, Layer::Normal, true},
    {3, 29, 29, 1, 1, 23, {-3, -3, 3, 3}, Orientation::Fixed, Layer::AdditiveUnlessDark, true},
    {4, 29, 29, 1, 1, 23, {-3, -3, 3, 3}, Orientation::Fixed, Layer::AdditiveUnlessDark, true},
    {20, 40, 10, 1, 1, 18, {-4, -2, 4, 2}, Orientation::Heading, Layer::Normal, true},
    {21, 21, 9, 1, 1, 15, {0, 0, 0, 0}, Orientation::Heading, Layer::Normal, true},
    {22, 25, 5, 1, 1, 15, {-6, 0, 6, 0}, Orientation::Heading, Layer::Normal, true},
    {23, 27, 7, 1, 1, 20, {-6, 0, 6, 0}, Orientation::Heading, Layer::Normal, true},
    {24, 74, 5, 1, 0, 35, {0, 0, 0, 0}, Orientation::Heading, Layer::Normal, true},
    {31, 23, 23, 0.75f, 1, 25, {-2.25f, -2.25f, 2.25f, 2.25f}, Orientation::Fixed, Layer::Normal, true},
    {32, 23, 23, 1.25f, 1, 32, {-3.75f, -3.75f, 3.75f, 3.75f}, Orientation::Fixed, Layer::Normal, true},
    {33, 29, 29, 0.5f, 1, 15, {-1.5f, -1.5f, 1.5f, 1.5f}, Orientation::Fixed, Layer::AdditiveUnlessDark, true},
    {34, 29, 29, 0.5f, 1, 15, {-1.5f, -1.5f, 1.5f, 1.5f}, Orientation::Fixed, Layer::AdditiveUnlessDark, true},
    {35, 29, 29, 0.75f, 1, 19, {-2.25f, -2.25f, 2.25f, 2.25f}, Orientation::Fixed, Layer::AdditiveUnlessDark, true},
    {36, 29, 29, 0.75f, 1, 19, {-2.25f, -2.25f, 2.25f, 2.25f}, Orientation::Fixed, Layer::AdditiveUnlessDark, true},
    {37, 42, 42, 1.5f, 1, 26, {-4.5f, -4.5f, 4.5f, 4.5f}, Orientation::Fixed, Layer::AdditiveUnlessDark, true},
    {38, 42, 42, 1.5f, 1, 26, {-4.5f, -4.5f, 4.5f, 4.5f}, Orientation::Fixed, Layer::AdditiveUnlessDark, true},
    {40, 30, 6, 1.25f, 1, 18, {-7.5f, 0, 7.5f, 0}, Orientation::Heading, Layer::Normal, true},
    {41, 27, 7, 0.8f, 1, 18, {-4.8f, 0, 4.8f, 0}, Orientation::Heading, Layer::Normal, true},
    {42, 40, 10, 1.5f, 1, 22, {-9, 0, 9, 0}, Orientation::Heading, Layer::Normal, true},
    {45, 20, 4, 0.75f, 1, 13, {-4.5f, 0, 4.5f, 0}, Orientation::Heading, Layer::Normal, true},
    {100, 25, 5, 1, 1, 15, {-6, 0, 6, 0}, Orientation::Variant, Layer::Normal, true},
    {101, 11, 11, 1, 1, 13, {-1, -1, 1, 1}, Orientation::Heading, Layer::Normal, true},
    {102, 11, 11, 1, 1, 13, {-1, -1, 1, 1}, Orientation::Fixed, Layer::Normal, true},
    {103, 21, 21, 1, 1, 21, {-2, -2, 2, 2}, Orientation::Fixed, Layer::Normal, true},
    {104, 22, 4, 1, 1, 19, {-8, 0, 8, 0}, Orientation::Heading, Layer::Normal, true},
    {105, 16, 16, 1.5f, 1, 17, {-2, -2, 2, 2}, Orientation::Heading, Layer::Normal, true},
    {106, 16, 16, 3.0f, 1, 13, {-2, -2, 2, 2}, Orientation::Heading, Layer::Tinted, true},
    {107, 1, 1, 1, 1, 0, {0, 0, 0, 0}, Orientation::Fixed, Layer::Tinted, false},
    {108, 1, 1, 1, 1, 0, {0, 0, 0, 0}, Orientation::Fixed, Layer::Tinted, false},
    {109, 1, 1, 1, 1, 0, {0, 0, 0, 0}, Orientation::Fixed, Layer::Tinted, false},
};
// clang-format on

constexpr std::int32_t kLastFamily = 109;

// The family table indexed by family number; null for an unlisted family.
struct FamilyIndex {
    const BulletFamily* byFamily[kLastFamily + 1] = {};
    // The index is filled at compile time, so a row whose family number exceeds kLastFamily fails
    // to compile rather than writing past the array.
    constexpr FamilyIndex() {
        for (const BulletFamily& f : kFamilies)
            byFamily[f.family] = &f;
    }
};

constexpr FamilyIndex kFamilyIndex;

const BulletFamily* FamilyOf(std::int32_t type) {
    const std::int32_t family = type / 10;
    // The sign test is needed because integer division rounds toward zero: type -5 would otherwise
    // become family 0.
    return type >= 0 && family <= kLastFamily ? kFamilyIndex.byFamily[family] : nullptr;
}

constexpr std::int32_t kNormalLayer = 15;
constexpr std::int32_t kAdditiveLayer = 16;
constexpr std::int32_t kDarkStage = 5;
constexpr std::int32_t kDarkState = 14;
constexpr std::int32_t kHalvedTypeStage = 3;
constexpr std::int32_t kHalvedType = 44;
constexpr std::int32_t kHalvingCounterStage = 6;
constexpr std::int32_t kRandomTypeFamily = 106;
constexpr std::int32_t kRandomTypeSpan = 35;
constexpr std::int32_t kVanishFrames = 10;
// Frames of homing per difficulty 0..3.
constexpr std::int32_t kHomingFrames[4] = {0, 0, 50, 100};
constexpr float kHomingTurn = 0.01f;
constexpr float kLongWidth = 2.0f;
constexpr float kTrailLength = 69.0f;
// This is 1 / kTrailLength; change the two together, or the trail will not reach full stretch at
// its full length.
constexpr float kTrailGrowth = 0.014492754f;
const Color kYellowTint(1.0f, 1.0f, 0.0f, 1.0f);

// n mod 8 folded back as 0 1 2 3 4 3 2 1.
std::int32_t Fold8(std::int32_t n) {
    const std::int32_t m = ((n % 8) + 8) % 8;
    return m <= 4 ? m : 8 - m;
}

// n mod 4 with 3 read as 1.
std::int32_t Fold4(std::int32_t n) {
    const std::int32_t m = ((n % 4) + 4) % 4;
    return m == 3 ? 1 : m;
}

// Unlike the plain % operator this never goes negative for a positive m: -3 with m = 10 gives 7.
std::int32_t Mod(std::int32_t n, std::int32_t m) {
    return ((n % m) + m) % m;
}

Player* SessionPlayer() {
    return gGameSession != nullptr ? gGameSession->player : nullptr;
}

std::int32_t SessionStage() {
    // With no session the stage is -1, which matches none of the stage rules below.
    return gGameSession != nullptr ? gGameSession->stage : -1;
}

void SetLine(HitArea& area, float x0, float y0, float x1, float y1, float width) {
    const float c[5] = {x0, y0, x1, y1, width};
    area.SetShape(0, 0, kHitSegment, true, c, 5);
}

void SetBox(HitArea& area, float x0, float y0, float x1, float y1) {
    const float c[4] = {x0, y0, x1, y1};
    area.SetShape(0, 0, kHitBox, true, c, 4);
}

} // namespace

// A cell is the family's first cell, plus the colour times the cells per colour, plus an animation
// step. Type 12 at age 10 gives 140 + 5 * 2 + Fold8(3) = 153. Unlisted families share cell 290.
std::int32_t BulletSpriteCell(std::int32_t age, std::int32_t type) {
    const std::int32_t c = Mod(type, 10);
    switch (FamilyOf(type) != nullptr ? type / 10 : -1) {
    case 0:
        return 100 + 5 * c + Fold8(age / 3);
    case 1:
        return 140 + 5 * c + Fold8(age / 3);
    case 2:
    case 31:
    case 32:
        return 350 + 2 * c + Mod(age / 5, 2);
    case 3:
    case 33:
    case 35:
    case 37:
        return 420 + c;
    case 4:
    case 34:
    case 36:
    case 38:
        return 430 + c;
    case 20:
        return 180 + 3 * c + Mod(age / 3, 3);
    case 21:
        return 270 + c;
    case 22:
    case 40:
    case 45:
        return 290 + c;
    case 23:
    case 41:
    case 42:
        return 310 + c;
    case 24:
        // This animation runs backwards: colour 0 goes from cell 377 down to 370, one step every 3
        // frames, then starts again.
        return 377 + 8 * c - Mod(age / 3, 8);
    case 100:
        return 291;
    case 101:
    case 102:
    case 105:
        return 240 + 3 * c + Fold4(age / 5);
    case 103:
        return 220 + c;
    case 104:
        return 230 + c;
    case 106:
        return 700 + c;
    case 107:
        return 710 + c;
    case 108:
    case 109:
        return 720 + c;
    default:
        return 290;
    }
}

EnemyBullet::EnemyBullet() = default;

// With an owner the offsets are relative to its position; without one they are the position
// itself.
EnemyBullet::EnemyBullet(Character* owner, float offsetX, float offsetY, std::int32_t typeCode,
                         std::int32_t motionMode, float angle, float startingSpeed, float accel, float limit,
                         float offScreenMargin) {
    if (owner != nullptr)
        SetXY(owner->GetX() + offsetX, owner->GetY() + offsetY);
    else
        SetXY(offsetX, offsetY);

    // The factor makes slow bullets worth more, as 3 / speed. Speeds up to 1.5 keep the full 3,
    // which avoids dividing by values near zero, and the clamp further down brings it to 1.5.
    float factor = 3.0f;
    if (motionMode == 2) {
        // In this mode angle and startingSpeed are really the x and y velocity; heading and speed
        // are derived from them for the sprite, the score and the dropped item.
        velocityX = angle;
        velocityY = startingSpeed;
        XYToPolar(velocityX, velocityY, &heading, &speed);
        if (speed > 1.5f)
            factor = 3.0f / speed;
    } else if (motionMode == 1) {
        heading = angle;
        speed = startSpeed = startingSpeed;
        speedLimit = limit;
        acceleration = accel;
        PolarToXY(heading, speed, &velocityX, &velocityY);
        // The faster of the start and limit speeds counts, with 15 percent on top for changing
        // speed: at 3 the factor is 1.15 where a straight bullet gets 1.
        const float m = std::max(std::fabs(startSpeed), std::fabs(speedLimit));
        factor = m < 1.5f ? 3.45f : 1.15f / m * 3.0f;
    } else {
        // Straight and homing; a mode outside 0..3 flies straight too.
        heading = angle;
        speed = startSpeed = speedLimit = startingSpeed;
        acceleration = 0.0f;
        PolarToXY(heading, speed, &velocityX, &velocityY);
        if (std::fabs(speed) > 1.5f)
            factor = 3.0f / std::fabs(speed);
    }

    margin = offScreenMargin;
    mode = motionMode;
    type = typeCode;
    colourVariant = Mod(typeCode, 10);

    std::int32_t baseWorth = 0;
    const BulletFamily* family = FamilyOf(typeCode);
    // Without a row, or with one not marked for setup, the bullet gets no hit shape and a worth of
    // 0.
    if (family != nullptr && family->setUp) {
        extentX = family->extentX;
        extentY = family->extentY;
        bulletScale = family->scale;
        stretch = family->stretch;
        baseWorth = family->worth;
        const float* b = family->box;
        // Swapping x and y turns the box {-6, 0, 6, 0} into (0, -6) to (0, 6). This fits variants
        // 1 and 3, whose display angles of 0.5 and 1.5 stand upright.
        if (family->family == 100 && colourVariant != 0 && colourVariant != 2)
            AddHitShape(0, kHitBox, b[1], b[0], b[3], b[2]);
        else
            AddHitShape(0, kHitBox, b[0], b[1], b[2], b[3]);
        if (family->orientation == Orientation::Heading)
            displayAngle = heading;
        else if (family->orientation == Orientation::Variant)
            displayAngle = static_cast<float>(colourVariant) * 0.5f;
        // Only the type changes here; size, scale and hit box stay those of family 106. Type 1060
        // plus 25 becomes 1085, which draws cell 725. This must come before the sprite cell is
        // chosen.
        if (family->family == kRandomTypeFamily)
            type += gGameRandom.NextInt(0, kRandomTypeSpan);
    }

    // Drawn before its first update (a bullet made after the object pass) it shows its first frame.
    spriteCell = BulletSpriteCell(0, type);
    factor = std::clamp(factor, 0.5f, 1.5f);
    // The product is cut to a whole number: a straight family 2 bullet at speed 4 scores 29 * 0.75
    // = 21.75, stored as 21.
    SetScoreValue(static_cast<std::int64_t>(static_cast<float>(baseWorth) * factor));

    // This has to come last: the off-screen test needs the margin and extents, and the item takes
    // its worth from the score value and its direction from the heading.
    if (!IsOffScreen())
        DropBirthItem();
}

EnemyBullet::~EnemyBullet() = default;

// Halves only the item's worth; the bullet's own score value stays as it is. Each stage has its
// own condition, and an odd worth rounds down, so 21 gives 10.
std::int32_t EnemyBullet::BirthItemWorth() const {
    auto w = static_cast<std::int32_t>(scoreValue);
    const std::int32_t stage = SessionStage();
    if (stage == kHalvedTypeStage) {
        if (type == kHalvedType)
            w /= 2;
    } else if (stage == kDarkStage) {
        if (CurrentTimelineState() == kDarkState)
            w /= 2;
    } else if (stage == kHalvingCounterStage) {
        if (GetCounter(Txt(txt::BulletHalfWorthCounter)) > 0)
            w /= 2;
    }
    return w;
}

void EnemyBullet::DropBirthItem() {
    const float r1 = gGameRandom.NextFloat(1.0f, 2.0f);
    const float r2 = gGameRandom.NextFloat(-0.01f, 0.01f);
    float vx = 0.0f;
    float vy = 0.0f;
    // The item follows the bullet's heading within 0.01 half turns, or 1.8 degrees, to either
    // side, at a speed of 1 to 2.
    PolarToXY(heading + r2, r1, &vx, &vy);
    if (gGameSession != nullptr)
        gGameSession->DropScoreItem(static_cast<float>(static_cast<std::int32_t>(position.x)),
                                    static_cast<float>(static_cast<std::int32_t>(position.y)),
                                    BirthItemWorth(), vx, vy, true, false, false);
}

// Returns whether the bullet touches the player this frame and leaves the consequences to the
// caller. Without a player the bullet stands still.
bool EnemyBullet::Update() {
    Player* player = SessionPlayer();
    if (player == nullptr)
        return false;
    MoveBy(velocityX, velocityY, 0.0f);
    spriteCell = BulletSpriteCell(frame, type);
    UpdateHitShape(1.0f);
    // Runs after the move, so a change of speed or heading first shows in the next frame's step.
    UpdateMotion();
    if (IsOffScreen())
        SetDead();
    const bool touched = vanishCounter < 0 && Touches(*player);
    // Vanish sets the counter to 0, so the tenth update after it marks the bullet dead.
    if (vanishCounter >= 0 && ++vanishCounter >= kVanishFrames)
        SetDead();
    return touched;
}

void EnemyBullet::UpdateMotion() {
    if (mode == 1) {
        speed += acceleration;
        // The limit works in both directions, depending on which side the start speed lies. From 2
        // with acceleration 0.3 and limit 3, the speeds are 2.3, 2.6, 2.9 and then 3 instead of
        // 3.2.
        if ((startSpeed < speedLimit && speed > speedLimit) ||
            (startSpeed > speedLimit && speed < speedLimit))
            speed = speedLimit;
        PolarToXY(heading, speed, &velocityX, &velocityY);
    } else if (mode == 3) {
        // The clamp keeps the difficulty a valid index into kHomingFrames, and no session counts
        // as 0.
        const std::int32_t difficulty =
            gGameSession != nullptr ? std::clamp(gGameSession->difficulty, 0, 3) : 0;
        const Player* player = SessionPlayer();
        // Once its homing frames have passed, the bullet flies straight on along its last heading.
        if (player != nullptr && frame <= kHomingFrames[difficulty])
            heading += TurnStep(heading, DirectionTo(position.x, position.y, player->GetX(), player->GetY()),
                                kHomingTurn);
        PolarToXY(heading, speed, &velocityX, &velocityY);
    }
}

// Fits the line or box to the display angle. The factor k scales only families 103 and 104;
// families not listed keep their birth shape.
void EnemyBullet::UpdateHitShape(float k) {
    // An empty area stays empty, so a vanishing bullet does not get its shape back.
    if (hitArea_.Shapes().empty())
        return;
    const float theta = displayAngle * kPi;
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    switch (type / 10) {
    case 20:
        // The end points lie on an ellipse, so the line reaches 4 units each way when level but
        // only 2 when upright.
        SetLine(hitArea_, -4.0f * c, -2.0f * s, 4.0f * c, 2.0f * s, kLongWidth);
        break;
    case 22:
    case 23:
    case 40:
    case 41:
    case 42:
    case 45: {
        // Six units times the scale gives the same reach as the birth box, such as 6 * 1.5 = 9 for
        // family 42.
        const float half = 6.0f * bulletScale;
        SetLine(hitArea_, -half * c, -half * s, half * c, half * s, kLongWidth);
        break;
    }
    case 24:
        // The trail grows with the distance flown, from the bullet's position along its display
        // angle, and at speed 3 is full after 69 / 3 = 23 frames. The same stretch widens the
        // sprite, so picture and hit line grow together.
        travelled += std::fabs(speed);
        stretch = std::min(1.0f, travelled * kTrailGrowth);
        SetLine(hitArea_, 0.0f, 0.0f, kTrailLength * stretch * c, kTrailLength * stretch * s, kLongWidth);
        break;
    case 103:
        SetBox(hitArea_, -2.0f * k, -2.0f * k, 2.0f * k, 2.0f * k);
        break;
    case 104:
        SetLine(hitArea_, -8.0f * k * c, -8.0f * k * s, 8.0f * k * c, 8.0f * k * s, k);
        break;
    default:
        break;
    }
}

bool EnemyBullet::IsOffScreen() {
    // An unlisted type counts as off screen, so such a bullet drops no birth item and dies at its
    // first update.
    if (FamilyOf(type) == nullptr)
        return true;
    // The extent is added only on the left and top sides. With a margin of 100 the bullet is gone
    // at x 740, or once x + extentX falls to -100.
    return position.x + extentX <= -margin || position.x >= 640.0f + margin ||
           position.y + extentY <= -margin || position.y >= 480.0f + margin;
}

// A second call does nothing, so a bullet cannot drop its half-worth item twice or restart the
// fade.
void EnemyBullet::Vanish() {
    if (vanishCounter >= 0)
        return;
    vanishCounter = 0;
    ClearHitArea();
    if (gGameSession != nullptr)
        gGameSession->DropScoreItem(static_cast<float>(static_cast<std::int32_t>(position.x)),
                                    static_cast<float>(static_cast<std::int32_t>(position.y)),
                                    static_cast<std::int32_t>(scoreValue / 2), 0.0f, 0.0f, true, false,
                                    false);
}

void EnemyBullet::Draw2D() {
    const BulletFamily* family = FamilyOf(type);
    if (family == nullptr)
        return;
    // Opacity and size shrink together by a tenth per step: a counter of 4 draws at 0.6 of both.
    const float base = vanishCounter < 0 ? 1.0f : 1.0f - 0.1f * static_cast<float>(vanishCounter);
    float alpha = base;
    float size = base * bulletScale;
    ApplyBirthFlash(&alpha, &size);

    std::int32_t layer = kNormalLayer;
    if (family->layer == Layer::AdditiveUnlessDark) {
        // From kDarkState onward, not just in that one state, these bullets leave the additive
        // layer; the halved birth worth applies in that state alone.
        const bool dark = SessionStage() == kDarkStage && CurrentTimelineState() >= kDarkState;
        layer = dark ? kNormalLayer : kAdditiveLayer;
    }
    const Color& tint = family->layer == Layer::Tinted ? kYellowTint : kColorWhite;

    QueueSprite(layer, size, alpha, tint);
}

// For its first three frames a bullet appears larger and fainter, then settles. The factors
// multiply what is already there, so they combine with a fade and with the family's scale.
void EnemyBullet::ApplyBirthFlash(float* alpha, float* size) const {
    if (frame == 1) {
        *alpha *= 0.5f;
        *size *= 2.5f;
    } else if (frame == 2) {
        *alpha *= 0.8f;
        *size *= 1.5f;
    } else if (frame == 3) {
        *alpha *= 0.9f;
        *size *= 1.2f;
    }
}

void EnemyBullet::QueueSprite(std::int32_t layer, float size, float alpha, const Color& tint) const {
    const ImageTable& images = gGraphicsDevice.GetImageTable();
    // A cell without an image is drawn with a default region instead of being skipped.
    const auto found = images.find(spriteCell);
    const TextureRegion region = found != images.end() ? found->second : TextureRegion();
    gGraphicsDevice.GetSpriteBatch(layer)->AddSprite(region, position.x, position.y, size * stretch, size,
                                                     displayAngle, alpha, tint, 0, 0.0f);
}
