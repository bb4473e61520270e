/*
 * Runs a charge weapon as a state machine whose state and frame count live in the ball it holds.
 * SetChargeState requests a start, a release or a cancel; Step then carries the ball from start
 * through charging and release into a cooldown and back to idle. On release the direction comes
 * from how far the weapon has moved since charging began, the fired ball passes to the game
 * session and a fresh one takes its place. Draw2D adds a guide along that same direction.
 * SaveState and RestoreState carry the charge across a snapshot.
 */
#include "Game/Character/ChargeWeapon.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualWeapon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Below this a movement gives no direction (single-precision epsilon).
constexpr float kMinLength = 1.1920929e-7f;
// One ninetieth per frame: age 45 gives level 0.5.
constexpr float kLevelStep = 0.011111111f;
constexpr float kChargingSpin = 0.4f;
constexpr float kFullSpin = 0.7f;
// The charging loop restarts every 61 frames, first at age 30.
constexpr std::int32_t kLoopPeriod = 61;
constexpr std::int32_t kLoopPhase = 30;
constexpr std::int32_t kFullFlashGrowths[] = {55, 67, 79, 91, 103};
constexpr std::int32_t kFullFlashLife = 25;
constexpr float kBonusSpread = 0.025f;
constexpr float kSmallLaunch = 0.3f;
constexpr float kMediumLaunch = 0.8f;

// The launch guide: a band along the launch direction and eight scrolling strips.
constexpr int kGuideBandLayer = 3;
constexpr int kGuideStripLayer = 30;
constexpr std::int32_t kGuideGrowFrames = 30;
constexpr float kGuideWidth = 12.0f;
constexpr float kGuideNear = 150.0f;
constexpr float kGuideFar = 800.0f;
constexpr float kGuideAlpha = 0.15f;
constexpr int kGuideStrips = 8;
constexpr float kGuideStripStep = 90.0f;
constexpr std::int32_t kGuideScrollPeriod = 90;
constexpr std::int32_t kGuideScrollSpeed = 3;
constexpr float kGuideStripLeft = 256.0f;
constexpr float kGuideStripTop = 166.0f;
constexpr float kGuideStripWidth = 90.0f;
constexpr float kGuideStripHeight = 7.0f;
const Color kGuideColour(0.3f, 1.0f, 1.0f, 0.2f);

constexpr float kFieldWidth = 640.0f;
constexpr float kFieldHeight = 480.0f;

// Stops at the largest value, since an idle weapon counts on without limit and signed overflow is
// undefined.
void Advance(std::int32_t& frames) {
    if (frames < std::numeric_limits<std::int32_t>::max())
        ++frames;
}

float Length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

bool OnField(float x, float y) {
    return std::isfinite(x) && std::isfinite(y) && x >= 0.0f && x <= kFieldWidth && y >= 0.0f && y <= kFieldHeight;
}

// The movement since charging began, against it when the weapon option says so.
void ChargeMovement(float x, float y, const ChargeShot& shot, float* dx, float* dy) {
    *dx = x - shot.originX;
    *dy = y - shot.originY;
    // Release and DrawGuide both take the direction from here, so the guide points where the shot
    // will fly. With the option set, a movement of (30, -40) becomes (-30, 40).
    if (gGameSession != nullptr && gGameSession->weaponOption != 0) {
        *dx = -*dx;
        *dy = -*dy;
    }
}

} // namespace

ChargeWeapon* ChargeWeapon::Create() {
    return new ChargeWeapon();
}

ChargeWeapon::ChargeWeapon() {
    guideTexture = gGraphicsDevice.LoadTextureSharpAlpha(Txt(txt::ChargeGuideFile), false);
}

ChargeWeapon::~ChargeWeapon() {
    if (VisualWeapon* layer = FindVisualAs<VisualWeapon>(txt::VisualNameWeapon))
        layer->SetActor(nullptr);
    // A looping cue would play on after its weapon is gone.
    StopLoopSound();
    delete shot;
    gGraphicsDevice.ReleaseTexture(guideTexture);
}

bool ChargeWeapon::ResetShot() {
    if (VisualWeapon* layer = FindVisualAs<VisualWeapon>(txt::VisualNameWeapon))
        layer->SetActor(this);
    delete shot;
    shot = new ChargeShot();
    return true;
}

bool ChargeWeapon::Step(Character* owner) {
    if (owner == nullptr)
        return false;
    SetPosition2D(0.0f, 0.0f, owner);
    if (shot == nullptr)
        return true;
    switch (shot->state) {
    case ChargeShot::kIdle:
        shot->SetXY(position.x, position.y);
        Advance(shot->age);
        break;
    case ChargeShot::kStart:
        guideFrames = 0;
        shot->SetXY(position.x, position.y);
        // The origin is fixed here for the whole charge and the ball stays on it while the weapon
        // moves on; the distance between the two later gives the launch direction.
        shot->originX = position.x;
        shot->originY = position.y;
        shot->level = 0.0f;
        PlaySound(Txt(txt::ChargeCueStart));
        // This zeroes the age before the first charging step, which runs in the same frame, so the
        // ball leaves this frame with age 1 and level 1/90.
        SetShotState(ChargeShot::kCharging);
        StepCharging();
        break;
    case ChargeShot::kCharging:
        StepCharging();
        break;
    case ChargeShot::kRelease:
        Release();
        break;
    case ChargeShot::kCooldown:
        break;
    default:
        return true;
    }
    // Stands outside the switch so that a release spends its first cooldown frame at once.
    // Clearing full lets the next charge play its full cue again. With cooldown 20 the state turns
    // idle when the age reaches 21.
    if (shot->state == ChargeShot::kCooldown) {
        shot->SetPosition2D(0.0f, 0.0f, owner);
        full = 0;
        Advance(shot->age);
        if (shot->age > cooldown)
            SetShotState(ChargeShot::kIdle);
    }
    return true;
}

void ChargeWeapon::StepCharging() {
    ChargeShot& s = *shot;
    if (s.level < 1.0f) {
        s.spin += kChargingSpin;
    } else {
        if (full == 0) {
            PlaySound(Txt(txt::ChargeCueFull));
            if (VisualEffects* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects)) {
                for (const std::int32_t growth : kFullFlashGrowths)
                    effects->AddFlash(growth, static_cast<std::int32_t>(s.originX),
                                      static_cast<std::int32_t>(s.originY), 1, kFullFlashLife);
            }
            full = 1;
        }
        s.spin += kFullSpin;
    }
    // True at ages 30, 91, 152 and so on. The old loop is stopped before its handle is
    // overwritten, and a charge that has filled up in between changes to the full loop only at the
    // next restart.
    if (s.age % kLoopPeriod == kLoopPhase) {
        StopLoopSound();
        loopSound = PlaySound(Txt(full != 0 ? txt::ChargeCueFullLoop : txt::ChargeCueLoop));
    }
    Advance(s.age);
    s.level = static_cast<float>(std::min(s.age, kFullChargeFrames)) * kLevelStep;
    if (s.level >= kLaunchLevel)
        Advance(guideFrames);
}

// The bonus must drop while the ball still exists, because it falls at the ball's origin, and
// level is copied because the ball is gone before its last use. Without the weapon option, moving
// from origin (300, 400) to (330, 360) gives the movement (30, -40), length 50, launch direction
// (0.6, -0.8) and bonus spread (0.75, -1).
void ChargeWeapon::Release() {
    StopLoopSound();
    const float level = shot->level;
    cooldown = static_cast<std::int32_t>(level * static_cast<float>(kMaxCooldown));
    float dx = 0.0f;
    float dy = 0.0f;
    ChargeMovement(position.x, position.y, *shot, &dx, &dy);
    float length = Length(dx, dy);
    DropHeldBonus(dx * kBonusSpread, dy * kBonusSpread);
    // Too weak a charge fires nothing but still costs its cooldown.
    if (level < kLaunchLevel) {
        delete shot;
    } else {
        // A weapon that has not moved gives no direction and would divide by zero, so the last
        // launch is repeated; its vector is stored unscaled.
        if (length < kMinLength) {
            dx = lastLaunchX;
            dy = lastLaunchY;
            length = Length(dx, dy);
        }
        shot->Launch(dx / length, dy / length);
        if (gGameSession != nullptr)
            gGameSession->AddShot(shot);
        else
            delete shot;
        lastLaunchX = dx;
        lastLaunchY = dy;
        if (level < kSmallLaunch)
            PlaySound(Txt(txt::ChargeCueLaunchSmall));
        else if (level < kMediumLaunch)
            PlaySound(Txt(txt::ChargeCueLaunchMedium));
        else
            PlaySound(Txt(txt::ChargeCueLaunchLarge));
    }
    // On each path above the old pointer is no longer the weapon's to use, so it is replaced
    // before SetShotState writes through it.
    shot = new ChargeShot();
    SetShotState(ChargeShot::kCooldown);
}

bool ChargeWeapon::IsChargeState(std::int32_t which) const {
    if (shot == nullptr)
        return false;
    if (which == 1)
        return shot->state == ChargeShot::kIdle;
    if (which == 2)
        return shot->state == ChargeShot::kCharging;
    return false;
}

// 1 starts a charge from whatever state the ball is in, even cooldown; 2 releases only a ball that
// is charging, and other values cancel.
void ChargeWeapon::SetChargeState(std::int32_t which) {
    if (which == 1) {
        if (shot != nullptr) {
            shot->state = ChargeShot::kStart;
            shot->age = 0;
        }
    } else if (which == 2) {
        if (shot != nullptr && shot->state == ChargeShot::kCharging) {
            shot->state = ChargeShot::kRelease;
            shot->age = 0;
        }
    } else {
        CancelCharge();
    }
}

void ChargeWeapon::SetShotState(std::int32_t state) {
    if (shot == nullptr)
        return;
    shot->state = state;
    shot->age = 0;
}

// The bonus drops first, while the ball with its origin still exists. The wait uses the cooldown
// length already stored.
void ChargeWeapon::CancelCharge() {
    DropHeldBonus(0.0f, 0.0f);
    delete shot;
    shot = new ChargeShot();
    SetShotState(ChargeShot::kCooldown);
    StopLoopSound();
    guideFrames = 0;
}

// A positive bonus falls as a score item at the charge origin, in whole pixels. Its counter is
// erased even without a session, and the item counter even without a bonus.
void ChargeWeapon::DropHeldBonus(float spreadX, float spreadY) {
    const std::int32_t bonus = GetCounter(Txt(txt::CounterHeldBonus));
    if (bonus > 0) {
        const float x = shot != nullptr ? shot->originX : position.x;
        const float y = shot != nullptr ? shot->originY : position.y;
        if (gGameSession != nullptr)
            gGameSession->DropScoreItem(std::trunc(x), std::trunc(y), bonus, spreadX, spreadY, true, false, true);
        EraseCounter(Txt(txt::CounterHeldBonus));
    }
    EraseCounter(Txt(txt::CounterHeldItems));
}

void ChargeWeapon::StopLoopSound() {
    // The handle is forgotten: the sound manager may give the number to another cue later.
    StopSound(loopSound);
    loopSound = -1;
}

float ChargeWeapon::GetChargeLevel() const {
    return shot != nullptr ? shot->level : 0.0f;
}

ChargeWeaponSnapshot ChargeWeapon::SaveState() const {
    ChargeWeaponSnapshot s;
    s.x = position.x;
    s.y = position.y;
    s.lastLaunchX = lastLaunchX;
    s.lastLaunchY = lastLaunchY;
    s.cooldown = cooldown;
    if (shot != nullptr) {
        s.level = shot->level;
        s.state = shot->state;
        s.age = shot->age;
        s.originX = shot->originX;
        s.originY = shot->originY;
    }
    return s;
}

// The last launch needs a length because Release and DrawGuide divide by it when the weapon has
// not moved. The field includes its edges, so the origin (0, 0) of a ball never charged passes.
bool ChargeWeapon::IsValidState(const ChargeWeaponSnapshot& s) {
    const bool knownState = s.state == ChargeShot::kIdle || s.state == ChargeShot::kStart ||
                            s.state == ChargeShot::kCharging || s.state == ChargeShot::kRelease ||
                            s.state == ChargeShot::kCooldown;
    return knownState && std::isfinite(s.level) && s.level >= 0.0f && s.level <= 1.0f && s.age >= 0 &&
           s.cooldown >= 0 && s.cooldown <= kMaxCooldown && OnField(s.x, s.y) && OnField(s.originX, s.originY) &&
           std::isfinite(s.lastLaunchX) && std::isfinite(s.lastLaunchY) &&
           Length(s.lastLaunchX, s.lastLaunchY) >= kMinLength;
}

bool ChargeWeapon::RestoreState(const ChargeWeaponSnapshot& s) {
    // Checked before anything is written, so a bad snapshot is never half applied: the weapon
    // keeps its place and gets an idle ball and default values.
    if (!IsValidState(s)) {
        StopLoopSound();
        cooldown = kMaxCooldown;
        lastLaunchX = kLastLaunchX;
        lastLaunchY = kLastLaunchY;
        guideFrames = 0;
        full = 0;
        delete shot;
        shot = new ChargeShot();
        shot->SetXY(position.x, position.y);
        return false;
    }
    SetXY(s.x, s.y);
    lastLaunchX = s.lastLaunchX;
    lastLaunchY = s.lastLaunchY;
    cooldown = s.cooldown;
    if (shot == nullptr)
        shot = new ChargeShot();
    shot->level = s.level;
    shot->state = s.state;
    shot->age = s.age;
    shot->originX = s.originX;
    shot->originY = s.originY;
    // StepCharging does not move the ball, so it has to be put on its origin here; in the idle and
    // cooldown states Step places it.
    if (s.state == ChargeShot::kStart || s.state == ChargeShot::kCharging)
        shot->SetXY(s.originX, s.originY);
    return true;
}

void ChargeWeapon::Draw2D() {
    if (enabled == 0 || shot == nullptr)
        return;
    shot->Draw2D();
    if (gGameSession != nullptr && gGameSession->runFlag != 0 &&
        (shot->state == ChargeShot::kStart || shot->state == ChargeShot::kCharging) && shot->level >= kLaunchLevel)
        DrawGuide();
}

void ChargeWeapon::DrawGuide() {
    float dx = 0.0f;
    float dy = 0.0f;
    ChargeMovement(position.x, position.y, *shot, &dx, &dy);
    if (Length(dx, dy) < kMinLength) {
        dx = lastLaunchX;
        dy = lastLaunchY;
    }
    const float length = Length(dx, dy);
    const float ux = dx / length;
    const float uy = dy / length;
    // Grows with guideFrames, which count only once the charge is strong enough to launch: 15
    // frames give 6 pixels, 30 and more give 12.
    const float width = guideFrames <= kGuideGrowFrames
                            ? static_cast<float>(guideFrames) * (1.0f / static_cast<float>(kGuideGrowFrames)) * kGuideWidth
                            : kGuideWidth;
    // (frames x 3) mod 90 without the product overflowing.
    const auto scroll = static_cast<float>(kGuideScrollPeriod -
                                           guideFrames % (kGuideScrollPeriod / kGuideScrollSpeed) * kGuideScrollSpeed);
    const std::uint32_t colour = kGuideColour.ToArgb() & 0xFFFFFFu;

    ChargeShot::SetDepthTest(false);
    ChargeShot::SetAdditive(true);

    // The band fades in over its first 150 pixels.
    const float ox = shot->originX;
    const float oy = shot->originY;
    // The unit direction turned by a quarter turn and scaled to half the width: for (1, 0) and
    // width 12 it is (0, 6).
    const float sideX = -uy * width * 0.5f;
    const float sideY = ux * width * 0.5f;
    const float stops[3] = {0.0f, kGuideNear, kGuideFar};
    const float alphas[3] = {0.0f, kGuideAlpha, kGuideAlpha};
    const RefPtr<TriangleBatch> band = gGraphicsDevice.GetTriangleBatch(kGuideBandLayer);
    for (int i = 0; i < 2; ++i) {
        const float nx = ox + ux * stops[i];
        const float ny = oy + uy * stops[i];
        const float fx = ox + ux * stops[i + 1];
        const float fy = oy + uy * stops[i + 1];
        const float an = alphas[i];
        const float af = alphas[i + 1];
        band->AddTriangle(nx + sideX, ny + sideY, nx - sideX, ny - sideY, fx - sideX, fy - sideY, colour, an, colour,
                          an, colour, af, 0.0f, 0.0f, 0.0f);
        band->AddTriangle(nx + sideX, ny + sideY, fx - sideX, fy - sideY, fx + sideX, fy + sideY, colour, an, colour,
                          af, colour, af, 0.0f, 0.0f, 0.0f);
    }
    band->Draw();
    band->Clear();

    const RefPtr<SpriteBatch> strips = gGraphicsDevice.GetSpriteBatch(kGuideStripLayer);
    // The cut-out slides from left edge 346 at frame 0 down to 259 at frame 29, then jumps back;
    // the jump goes unseen if the picture repeats every 90 pixels.
    const TextureRegion strip(guideTexture, scroll + kGuideStripLeft, kGuideStripTop, kGuideStripWidth,
                              kGuideStripHeight, 0.0f, kGuideStripHeight * 0.5f);
    const float angle = DirectionTo(0.0f, 0.0f, dx, dy) + 1.0f;
    if (guideTexture >= 0) {
        for (int k = 0; k < kGuideStrips; ++k) {
            const float along = static_cast<float>(k) * kGuideStripStep;
            // Strips are 90 pixels long and 90 apart, so they join end to end; the height scale
            // brings their 7 pixels to the width of the band, 12 / 7 at full size.
            strips->AddSprite(strip, ox + ux * along, oy + uy * along, 1.0f, width / kGuideStripHeight, angle,
                              kGuideAlpha, kGuideColour, 0, 0.0f);
        }
    }
    strips->Draw();
    strips->Clear();

    ChargeShot::SetAdditive(false);
    ChargeShot::SetDepthTest(true);
}
