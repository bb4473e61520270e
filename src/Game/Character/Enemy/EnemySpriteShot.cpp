/*
 * Flies small spinning shots in a plain form, which dies at the first kill, and an armoured form,
 * which spends a life, pauses and then heads for the player. A counter read at creation picks the
 * form. Both hold a SpriteFlight, which keeps the course apart from the drawn angle, so the
 * picture can spin without bending the flight. In the armoured form OnKilled and Update work as a
 * pair: the kill removes the hit shapes and sets state 1, and Update puts new shapes on and
 * resumes the flight.
 */
#include "Game/Character/Enemy/EnemySpriteShot.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Visual/StageTimelineState.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualManager.h"
#include "Game/StageTimeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

constexpr std::int32_t kFirstCell = 330;
constexpr std::int32_t kLastArmouredCell = 339;
constexpr std::int32_t kShotLayer = 14;
constexpr std::int32_t kTimelineStage = 5;
constexpr std::int32_t kTimelineEndState = 12;
constexpr float kSpinStep = 0.05f;
constexpr std::int32_t kTurnFrames = 40;

// Cells run 0, 1, 2, 1, five frames each.
std::int32_t AnimationStep(std::int32_t frame) {
    // A cycle lasts 20 frames: frame 12 gives 2, and frame 17 gives slot 3, which shows cell 1
    // again.
    const std::int32_t f = (frame / 5) % 4;
    return f == 3 ? 1 : f;
}

float DrawSpin() {
    // The spin only affects the picture, so it draws from the effect generator and leaves the
    // gameplay sequence alone.
    return gEffectRandom.NextInt(0, 1) == 1 ? kSpinStep : -kSpinStep;
}

void DropBirthItem(float x, float y) {
    if (gGameSession != nullptr)
        gGameSession->DropScoreItem(x, y, 8, 0.0f, 0.0f, true, false, false);
}

void BurstArc(float x, float y, float angle, float speed) {
    if (VisualEffects* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects))
        effects->EmitArcBurst(5, PackColorRGB(255, 255, 255), static_cast<std::int32_t>(x),
                              static_cast<std::int32_t>(y), 8, angle, 0.03f, speed, 1.0f);
}

TextureRegion CellRegion(std::int32_t cell) {
    const ImageTable& images = gGraphicsDevice.GetImageTable();
    // A cell that is not in the table yields a default region; the lookup adds no entry.
    const auto found = images.find(cell);
    return found != images.end() ? found->second : TextureRegion();
}

void AddShotSprite(std::int32_t cell, float x, float y, float scale, float angle, float alpha) {
    gGraphicsDevice.GetSpriteBatch(kShotLayer)
        ->AddSprite(CellRegion(cell), x, y, scale, scale, angle, alpha, kColorWhite, 0, 0.0f);
}

} // namespace

void SpriteFlight::Start(const SpawnParameters& params, Enemy& shot) {
    // x and y are read as integers, direction and speed as decimals.
    enemykind::TokenFloat(params, 5, &direction);
    enemykind::TokenFloat(params, 6, &speed);
    shot.SetXYZ(static_cast<float>(enemykind::Number(params, 1)), static_cast<float>(enemykind::Number(params, 2)),
                0.0f);
    PolarToXY(direction, speed, &velocityX, &velocityY);
    // The picture starts along the heading and then turns 0.05 half-turns a frame, a full turn in
    // 40 frames.
    displayAngle = direction;
    spin = DrawSpin();
}

void SpriteFlight::Advance(Enemy& shot) {
    displayAngle += spin;
    shot.MoveBy(velocityX, velocityY, 0.0f);
}

// Keeps the speed and leaves the drawn angle alone, so the sprite does not jump when the course
// changes.
void SpriteFlight::Turn(float newDirection) {
    direction = newDirection;
    PolarToXY(direction, speed, &velocityX, &velocityY);
}

Character* EnemySpriteShot::Create(const SpawnParameters& params) {
    if (enemykind::Counter(Txt(txt::SpriteShotArmouredMode)) == 1)
        return new (std::nothrow) EnemySpriteShotArmoured(params);
    return new (std::nothrow) EnemySpriteShot(params);
}

EnemySpriteShot::EnemySpriteShot(const SpawnParameters& params) {
    Initialize(params);
    Setup(params);
    RefreshNode();
}

void EnemySpriteShot::Setup(const SpawnParameters& params) {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindSpriteShot));
    enemykind::SetHitPointsProperty(*this, 1);
    SetProperty(Txt(txt::CharacterPropertyScore), "5");
    AddHitShape(0, kHitBox, -1.0f, -1.0f, 1.0f, 1.0f);
    flight.Start(params, *this);
    moved = 1;
    UpdateHitArea();
    spriteCell = kFirstCell;
    // The item needs the position that the flight's start has set.
    DropBirthItem(position.x, position.y);
}

bool EnemySpriteShot::Update() {
    flight.Advance(*this);
    spriteCell = kFirstCell + AnimationStep(frame);
    if (position.x < -20.0f || position.y < -20.0f || position.y > 500.0f || position.x > 660.0f)
        SetDead();
    return true;
}

void EnemySpriteShot::Draw2D() {
    AddShotSprite(spriteCell, position.x, position.y, 1.0f, flight.displayAngle + 1.0f, 1.0f);
}

bool EnemySpriteShot::OnKilled() {
    SetDead();
    PlaySound(Txt(txt::CueSpriteShotBurst));
    BurstArc(position.x, position.y, flight.displayAngle, flight.speed);
    return true;
}

EnemySpriteShotArmoured::EnemySpriteShotArmoured(const SpawnParameters& params) {
    Initialize(params);
    Setup(params);
    RefreshNode();
}

void EnemySpriteShotArmoured::Setup(const SpawnParameters& params) {
    // One text id serves both as this form's name and as the counter that selects it in Create.
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::SpriteShotArmouredMode));
    enemykind::SetHitPointsProperty(*this, 1);
    SetProperty(Txt(txt::CharacterPropertyScore), "20");
    flight.Start(params, *this);
    // Commands of the common firing helper carry no lives: such a shot has one. Fewer than one
    // would pick cells below the shot's own.
    livesLeft = std::max(1, enemykind::Number(params, 8, 1));
    // Each life up to four has its own block of three cells, starting at 330, 333, 336 and 339;
    // five or more share the last. Update picks the same block by capping the lives at 4.
    spriteCell = livesLeft < 5 ? kFirstCell + 3 * (livesLeft - 1) : kLastArmouredCell;
    AddArmourShapes();
    moved = 1;
    UpdateHitArea();
    DropBirthItem(position.x, position.y);
    watchesTimeline = enemykind::Stage() == kTimelineStage;
}

// Sizes the boxes by the lives left, so it must run after a life has been taken off. The halving
// is in whole numbers: 3 lives give half-widths of 2 and 4, and 1 life gives 1 and 2.
void EnemySpriteShotArmoured::AddArmourShapes() {
    const auto k = static_cast<float>(livesLeft / 2 + 1);
    const auto m = static_cast<float>(livesLeft + 1);
    AddHitShape(0, kHitBox, -k, -k, k, k);
    AddHitShape(kShapeHarmless, kHitBox, -m, -m, m, m);
}

bool EnemySpriteShotArmoured::TimelineEnded() const {
    if (!watchesTimeline)
        return false;
    Visual* visual = gVisualManager.Find(Txt(txt::StageTimelineVisualName));
    const auto* timeline = dynamic_cast<const StageTimelineState*>(visual);
    // A missing visual makes the cast null as well, so testing the timeline first also guards the
    // read through visual.
    return timeline != nullptr && visual->active && timeline->GetState() >= kTimelineEndState;
}

float EnemySpriteShotArmoured::SpriteScale() const {
    // Each life beyond the first enlarges the sprite by 1.3: 3 lives draw at 1.69.
    return livesLeft <= 1 ? 1.0f : std::pow(1.3f, static_cast<float>(livesLeft - 1));
}

bool EnemySpriteShotArmoured::Update() {
    if (TimelineEnded()) {
        // With no lives left OnKilled takes its final branch, so the shot bursts instead of
        // pausing.
        livesLeft = 0;
        OnKilled();
        return true;
    }
    // In state 1 the shot neither moves nor changes its cell. After 40 frames it gets boxes for
    // its reduced lives and flies on.
    if (state == 0) {
        flight.Advance(*this);
        spriteCell = kFirstCell + 3 * (std::min(livesLeft, 4) - 1) + AnimationStep(frame);
    } else if (state == 1 && stateFrames >= kTurnFrames) {
        AddArmourShapes();
        SetState(0);
    }
    // The bounds lie 100 pixels further out than the plain shot's, since extra lives enlarge the
    // sprite.
    if (position.x < -120.0f || position.y < -120.0f || position.y > 600.0f || position.x > 760.0f)
        SetDead();
    return true;
}

void EnemySpriteShotArmoured::Draw2D() {
    const float s = SpriteScale();
    AddShotSprite(spriteCell, position.x, position.y, s, flight.displayAngle + 1.0f, 1.0f);
    if (state == 1) {
        const auto f = static_cast<float>(stateFrames);
        // The ghost fades to nothing just as the pause ends: alpha 0.7 falls by 0.0175 a frame and
        // reaches 0 at frame 40, when the ghost's scale is 2 above the shot's.
        AddShotSprite(spriteCell, position.x, position.y, s + 0.05f * f, flight.displayAngle + 1.0f, 0.7f - 0.0175f * f);
    }
}

// Survives a kill by returning without SetDead while at least two lives remain; the last life ends
// in the burst.
bool EnemySpriteShotArmoured::OnKilled() {
    PlaySound(Txt(txt::CueSpriteShotHit));
    ClearHitArea();
    if (TimelineEnded())
        livesLeft = 0;
    if (livesLeft < 2) {
        SetDead();
        PlaySound(Txt(txt::CueSpriteShotBurst));
        BurstArc(position.x, position.y, flight.displayAngle, flight.speed);
        return true;
    }
    --livesLeft;
    SetState(1);
    // The kill used up the single hit point, so it is restored for the next life.
    enemykind::SetHitPointsProperty(*this, 1);
    // The new course is fixed at the moment of the hit, so the shot later flies to where the
    // player was then.
    flight.Turn(DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY()));
    return true;
}
