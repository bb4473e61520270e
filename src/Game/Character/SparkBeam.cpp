/*
 * Carries a beam from waiting at the muzzle through firing to its end. Update follows the source
 * node, advances the timer and the head, rebuilds the hit segment and reports whether it touches
 * the player; Draw2D takes its picture from the same state, timer and head. Fire is accepted while
 * the beam appears or is ready, and Stop either counts an unfired beam back down or starts the
 * ending. Vanish turns a firing beam into items and then goes through Stop.
 */
#include "Game/Character/SparkBeam.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackDrawing.h"
#include "Game/Character/AttackItems.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kGrowth[4] = {9.0f, 12.0f, 15.0f, 18.0f};
constexpr bool kCompressedPicture = false;
constexpr float kMaxHitLength = 850.0f;
constexpr float kStripeLength = 256.0f;
constexpr float kRowHeight = 32.0f;
constexpr float kItemSpacing = 18.0f;
constexpr float kItemWorth = 35.0f;
constexpr float kPeriodicRate = 0.15f;
constexpr std::int32_t kItemPeriod[4] = {100, 90, 80, 70};
// Stop puts this into timerStep_ for an unfired beam, so its timer runs backwards: from 100 it
// passes below zero on the 26th Update, and that finishes the beam.
constexpr float kStopStep = -4.0f;
constexpr int kLayer = 16;
constexpr float kBodyAlpha = 0.65f;
constexpr int kMaxStripes = 64;
// Bursts at Fire: one per 30 pixels of width and one more.
constexpr float kBurstSpacing = 30.0f;
constexpr float kBurstGrowth = 8.0f;
constexpr std::int32_t kBurstLife = 60;
constexpr int kMaxBursts = 64;
constexpr float kBurstSpeed = 20.0f / 60.0f;

// Clamped because the result indexes four-entry tables; without a session it is 0.
std::int32_t Difficulty() {
    return gGameSession != nullptr ? std::clamp(gGameSession->difficulty, 0, 3) : 0;
}

} // namespace

// Growth is fixed when the parameters are made, so a later change of difficulty does not reach it,
// while the item period is looked up anew during firing.
SparkBeamParams::SparkBeamParams() : growth(kGrowth[Difficulty()]) {}

SparkBeam* SparkBeam::Create(const SparkBeamParams& params) {
    return new SparkBeam(params);
}

void SparkBeam::PreloadTextures() {
    gGraphicsDevice.PreloadTexture(Txt(txt::SparkBeamTexture), kCompressedPicture);
}

SparkBeam::SparkBeam(const SparkBeamParams& params) : params_(params) {
    float x = 0.0f;
    float y = 0.0f;
    if (NodeScreenPosition(params_.sourceNode, &x, &y))
        SetXY(x, y);
    UpdateHitShape();
    texture_ = gGraphicsDevice.LoadTexture(Txt(txt::SparkBeamTexture), kCompressedPicture);
    // Stripes keep their row and offset for the beam's whole life. The offsets are scaled by the
    // width given here, 0.4 pixels a step at width 40, and SetParams does not rescale them.
    for (Stripe& s : stripes_) {
        s.row = gEffectRandom.NextUpTo(4);
        s.jitterX = static_cast<float>(gEffectRandom.NextUpTo(10)) * params_.width * 0.01f;
        s.jitterY = static_cast<float>(gEffectRandom.NextUpTo(10)) * params_.width * 0.01f;
    }
    for (Ray& r : rays_) {
        r.row = gEffectRandom.NextUpTo(4);
        r.angle = gEffectRandom.NextFloat(0.0f, 2.0f);
        r.small = gEffectRandom.NextFloat(0.0f, 0.01f);
        r.alpha = gEffectRandom.NextFloat(0.0f, 0.8f);
    }
}

SparkBeam::~SparkBeam() {
    gGraphicsDevice.ReleaseTexture(texture_);
}

// Rebuilds the hit shape at once for the new width and angle. SetAngle does not, so a new angle
// reaches the hit segment with the next Update.
void SparkBeam::SetParams(const SparkBeamParams& params) {
    params_ = params;
    UpdateHitShape();
}

// The square root makes the spark grow quickly at first and shrink quickly at the end: 30 of 120
// appearing frames give 0.5, and so do 90 of 120 ending frames. Lengths of zero are answered
// without dividing.
float SparkBeam::GetSizeFactor() const {
    switch (state_) {
    case kAppearing:
        return params_.appearFrames > 0.0f ? std::sqrt(std::max(timer_ / params_.appearFrames, 0.0f)) : 1.0f;
    case kReady:
    case kFiring:
        return 1.0f;
    case kEnding:
        return params_.endFrames > 0.0f ? std::sqrt(std::max(1.0f - timer_ / params_.endFrames, 0.0f)) : 0.0f;
    default:
        return 0.0f;
    }
}

bool SparkBeam::Update() {
    // Counted before the state can change below: the first Update after Fire sees 1, so the first
    // periodic drop waits a full period.
    firingFrames_ = state_ == kFiring ? firingFrames_ + 1 : 0;
    float x = 0.0f;
    float y = 0.0f;
    if (NodeScreenPosition(params_.sourceNode, &x, &y))
        SetXY(x, y);
    timer_ += timerStep_;
    if (timer_ < 0.0f) {
        state_ = kFinished;
        timerStep_ = 0.0f;
    }
    if (state_ == kAppearing) {
        if (timer_ >= params_.appearFrames)
            state_ = kReady;
    } else if (state_ == kFiring || state_ == kEnding) {
        // Built before the head advances, so the hit segment lags the drawn head by one frame's
        // growth.
        UpdateHitShape();
        head_ += params_.growth;
        // The head wraps back by one stripe step; repeated so that a fast head stays bounded too.
        while (std::isfinite(head_) && head_ > scrollWindow_ + kMaxHitLength) {
            // Head and count must change together. With growth 9 the head reaches 1053, over the
            // limit of 1050, and goes back 56 to 997; the raised count makes Draw2D begin with the
            // stripe that was second and already lay there, so the pattern does not jump.
            ++wrapCount_;
            head_ -= kStripeLength - scrollWindow_;
        }
        if (state_ == kFiring) {
            if (firingFrames_ % kItemPeriod[Difficulty()] == 0)
                DropItemsAlong(kPeriodicRate);
        } else if (timer_ > params_.endFrames) {
            state_ = kFinished;
        }
    }
    // Comes after the state changes, so a beam that finished in this Update no longer hits in the
    // test below.
    if (state_ != kFiring && state_ != kEnding)
        ClearHitArea();
    for (Ray& r : rays_) {
        r.alpha = gEffectRandom.NextFloat(0.0f, 0.8f);
        r.angle = gEffectRandom.NextFloat(0.0f, 2.0f);
    }
    Player* player = gGameSession != nullptr ? gGameSession->player : nullptr;
    return player != nullptr && Touches(*player);
}

void SparkBeam::UpdateHitShape() {
    ClearHitArea();
    float w = 0.0f;
    if (state_ == kFiring) {
        w = params_.width;
    } else if (state_ == kEnding && !cancelled_) {
        w = GetSizeFactor() * params_.width;
    } else {
        return;
    }
    const float length = std::min(head_, kMaxHitLength);
    float ex = 0.0f;
    float ey = 0.0f;
    PolarToXY(params_.angle, length, &ex, &ey);
    AddHitShape(0, kHitSegment, 0.0f, 0.0f, ex, ey, w);
}

void SparkBeam::Fire() {
    if (state_ != kAppearing && state_ != kReady)
        return;
    state_ = kFiring;
    timer_ = 0.0f;
    // Width 40 gives 2.33, cut to 2 bursts, of sizes 320 and 640.
    const float count = std::clamp(std::trunc(params_.width / kBurstSpacing + 1.0f), 0.0f,
                                   static_cast<float>(kMaxBursts));
    const plat::Vec3 velocity = PolarToVec3(params_.angle, kBurstSpeed);
    // Red becomes full if it has any bit set, green is dropped and blue is kept: 0xFF8040C0 gives
    // 0xFFFF00C0.
    const std::uint32_t colour = 0xFF000000u | ((params_.colour & 0x00FF0000u) != 0 ? 0x00FF0000u : 0u) |
                                 (params_.colour & 0x000000FFu);
    for (int i = 1; i <= static_cast<int>(count); ++i)
        EmitAttackBurst(position.x, position.y, velocity, colour, static_cast<float>(i) * params_.width * kBurstGrowth,
                        kBurstLife, params_.angle);
}

void SparkBeam::Stop() {
    ClearHitArea();
    if (state_ == kAppearing || state_ == kReady) {
        timerStep_ = kStopStep;
    } else if (state_ == kFiring) {
        // A second call during the ending matches neither branch, so the timer is not restarted.
        state_ = kEnding;
        timer_ = 0.0f;
    }
}

// The state is tested before Stop, which leaves kFiring. On a beam that is already ending, the
// flag takes away the hit segment and makes the body fade.
void SparkBeam::Vanish() {
    cancelled_ = true;
    if (state_ == kFiring)
        DropItemsAlong(1.0f);
    Stop();
}

// Walks outward from the muzzle to the field's edge or the head: with the head at 50, items fall
// at 0, 18 and 36. Truncation makes each worth 5 at the periodic rate and 35 at rate 1.
void SparkBeam::DropItemsAlong(float rate) {
    const auto worth = static_cast<std::int32_t>(rate * kItemWorth);
    const plat::Vec3 step = PolarToVec3(params_.angle, kItemSpacing);
    float px = position.x;
    float py = position.y;
    // The distance grows by the spacing every step and the head is finite, so the walk ends.
    for (float d = 0.0f; InsideField(px, py); d += kItemSpacing) {
        DropAttackItem(px, py, worth);
        if (d + kItemSpacing > head_)
            break;
        px += step.x;
        py += step.y;
    }
}

void SparkBeam::Draw2D() {
    if (IsDead() || state_ == kFinished)
        return;
    const float s = GetSizeFactor();
    const Color tint = ColourFromArgb(params_.colour);
    const RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(kLayer);
    for (const Ray& r : rays_) {
        const float top = kRowHeight * static_cast<float>(r.row);
        const float scale = params_.width * 0.006f * s;
        batch->AddSpriteRect(texture_, 0.0f, top, kStripeLength, top + kRowHeight, position.x, position.y, scale, scale,
                             r.angle, 0.0f, 16.0f, s * r.alpha, tint, 0, 0.0f);
    }
    const float glow = params_.width * 0.025f * s;
    batch->AddSpriteRect(texture_, 0.0f, 158.0f, 60.0f, 218.0f, position.x, position.y, glow, glow, 0.0f, 30.0f, 30.0f,
                         s, tint, 0, 0.0f);
    if (state_ != kFiring && state_ != kEnding)
        return;
    // Squaring undoes the square root in GetSizeFactor, so a cancelled body fades evenly: halfway
    // through the ending its alpha is 0.325.
    const float alpha = cancelled_ ? kBodyAlpha * s * s : kBodyAlpha;
    const float back = kStripeLength - scrollWindow_;
    const plat::Vec3 stepBack = PolarToVec3(params_.angle, -back);
    // Stripes are laid from the head back towards the muzzle, 56 pixels apart but up to 256 long,
    // so neighbours overlap; the last ones are cut to the distance left.
    plat::Vec3 point = position + PolarToVec3(params_.angle, head_);
    float remaining = head_;
    // The wrapped head needs 19 stripes at the most; the cap only guards against a runaway head.
    for (std::int32_t k = wrapCount_, n = 0; remaining > 0.0f && n < kMaxStripes; ++k, ++n) {
        const Stripe& stripe = stripes_[k % kStripes];
        const float top = kRowHeight * static_cast<float>(stripe.row);
        batch->AddSpriteRect(texture_, 0.0f, top, std::min(kStripeLength, remaining), top + kRowHeight,
                             point.x + stripe.jitterX, point.y + stripe.jitterY, 1.0f, params_.width / kRowHeight,
                             params_.angle, 0.0f, 16.0f, alpha, tint, 0, 0.0f);
        point = point + stepBack;
        remaining -= back;
    }
}
