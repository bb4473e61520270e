/*
 * Advances a head time along a track and each frame turns it into ribbon samples and bullet
 * positions, from which the hit boxes, dropped items and sprites are derived. Update runs the
 * states in order: running, retracting, then finished, where the chain waits for its anchor node
 * to go before it marks itself dead. Vanish is the step from running to retracting. Draw2D shows
 * what the last sampling left, so it relies on Update having run.
 */
#include "Game/Character/BulletChain.h"

#include "Game/Character/AttackSupport.h"
#include "Game/Character/EnemyBullet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SpriteBatch.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames between the periodic items, by difficulty.
constexpr std::int32_t kItemPeriods[4] = {25, 20, 15, 12};
constexpr float kPeriodicShare = 0.1f;
constexpr std::int32_t kRetractFrames = 30;
constexpr float kFadePerFrame = 0.1f;
constexpr float kHitMargin = 10.0f;
constexpr float kScreenWidth = 640.0f;
constexpr float kScreenHeight = 480.0f;
constexpr std::int32_t kRibbonLayer = 17;
constexpr std::int32_t kBulletLayer = 15;
constexpr std::int32_t kBrightBulletLayer = 16;

} // namespace

BulletChain* BulletChain::Create(const BulletChainParams& params) {
    return new BulletChain(params);
}

BulletChain::BulletChain(const BulletChainParams& p) : params(p) {}

// The head time and state carry over. The old hit boxes go at once, and new ones come with the
// next running Update.
void BulletChain::SetParams(const BulletChainParams& p) {
    params = p;
    ClearHitArea();
}

void BulletChain::SamplePoints() {
    const std::int32_t n = std::max(params.ribbonSamples, 0);
    const float step = n > 0 ? (params.windowEnd - params.tailTime) / static_cast<float>(n) : 0.0f;
    SampleTrack(params.path, params.tailTime, step, n, params.offset, ribbon);

    bullets.clear();
    const float spacing = params.spacing;
    if (!(spacing > 0.0f))
        return;
    // Bullets sit at whole spacings behind the head. A head beyond the window is pulled back by
    // whole spacings, so the flow keeps its phase: head 10.3, window end 8 and spacing 1 give
    // ceil(2.3) = 3 steps and a first bullet at 7.3.
    float t = headTime;
    if (t > params.windowEnd)
        t -= std::ceil((t - params.windowEnd) / spacing) * spacing;
    while (t >= params.tailTime && static_cast<std::int32_t>(bullets.size()) < kMaxBullets) {
        bullets.push_back(params.path.GetPositionAt(t) + params.offset);
        const float next = t - spacing;
        // A spacing below the time's precision would stand still.
        if (!(next < t))
            break;
        t = next;
    }
}

void BulletChain::UpdateHitShapes() {
    ClearHitArea();
    const auto h = static_cast<float>(params.hitHalfSize);
    if (state != kRunning || params.hitHalfSize < 1)
        return;
    for (const plat::Vec3& b : bullets) {
        if (b.x >= -kHitMargin && b.x <= kScreenWidth + kHitMargin && b.y >= -kHitMargin &&
            b.y <= kScreenHeight + kHitMargin)
            AddHitShape(0, kHitBox, b.x - h, b.y - h, b.x + h, b.y + h);
    }
}

std::int32_t BulletChain::DropItems(bool full) {
    // The tenth is cut to a whole number: a worth of 47 gives 4.7, so 4 per item.
    const auto value =
        full ? params.worth : static_cast<std::int32_t>(kPeriodicShare * static_cast<float>(params.worth));
    std::int32_t dropped = 0;
    for (const plat::Vec3& b : bullets) {
        if (b.x > 0.0f && b.x < kScreenWidth && b.y > 0.0f && b.y < kScreenHeight) {
            DropAttackItem(b.x, b.y, value);
            ++dropped;
        }
    }
    return dropped;
}

bool BulletChain::Update() {
    bool touched = false;
    switch (state) {
    case kRunning:
        if (stateFrames % kItemPeriods[std::clamp(AttackDifficulty(), 0, 3)] == 0)
            DropItems(false);
        // Periodic items fell at the previous sampling's positions; the hit boxes need the new
        // ones, so sampling comes before them.
        SamplePoints();
        UpdateHitShapes();
        touched = TouchesPlayer(*this);
        break;
    case kRetracting:
        // Bullets keep flowing while they fade, but the boxes that Vanish cleared are not rebuilt,
        // so they no longer hurt.
        SamplePoints();
        if (stateFrames > kRetractFrames) {
            state = kFinished;
            stateFrames = 0;
        }
        break;
    default:
        if (NodeOf(params.anchor) == nullptr)
            SetDead();
        return false;
    }
    ++stateFrames;
    headTime += params.headSpeed;
    return touched;
}

void BulletChain::Vanish() {
    if (state != kRunning)
        return;
    DropItems(true);
    ClearHitArea();
    state = kRetracting;
    stateFrames = 0;
}

void BulletChain::Draw2D() {
    if (state == kFinished)
        return;
    if (ribbon.size() >= 2) {
        RibbonLook look;
        look.width = params.ribbonWidth;
        look.fullyOut = !(headTime < params.tailTime + params.ribbonLead);
        BuildRibbon(ribbon, look, strip);
        const std::uint32_t argb = params.ribbonColour.ToArgb();
        for (TexturedVertex& v : strip)
            v.argb = argb;
        gGraphicsDevice.GetPolygonBatch(kRibbonLayer)
            ->AddTriangleStrip(strip.data(), static_cast<int>(strip.size()) - 2,
                               gGraphicsDevice.GetNullImage());
    }
    // Size and opacity fall together by a tenth a frame, so the bullets are gone after 10 frames
    // while the ribbon stays until the state ends.
    const float f =
        state == kRunning ? 1.0f : std::max(0.0f, 1.0f - kFadePerFrame * static_cast<float>(stateFrames));
    if (f <= 0.0f || bullets.empty())
        return;
    // Codes 30 to 49 go to layer 16; others, such as 21 (family 2), go to layer 15.
    const std::int32_t family = params.bulletType / 10;
    RefPtr<SpriteBatch> sprites =
        gGraphicsDevice.GetSpriteBatch(family == 3 || family == 4 ? kBrightBulletLayer : kBulletLayer);
    const TextureRegion cell = ImageRegion(BulletSpriteCell(frame, params.bulletType));
    const float scale = f * params.spriteScale;
    for (const plat::Vec3& b : bullets)
        sprites->AddSprite(cell, b.x, b.y, scale, scale, 0.0f, f * params.spriteAlpha, kColorWhite, 0, 0.0f);
}
