/*
 * Drives a beam that charges at a node, waits for Fire, grows to its width, fires for a set time
 * and fades. Update counts frames within the current state and derives from them the glow, current
 * width and reach that the hit segment, the items and both drawing methods use. Fire and Stop
 * change the state from outside and restart or advance that frame count. One particle trail, held
 * by its handle, accompanies the beam and is replaced at Fire. Draw2D queues the beam and the
 * aiming line and flushes their batches itself with additive blending.
 */
#include "Game/Character/TimedBeam.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackSupport.h"
#include "Graphics/BatchVertex.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualTrails.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kChargeGlow = 1.5f;
constexpr float kRestingGlow = 0.5f;
constexpr float kChargeWidth = 0.05f;
constexpr float kReachStep = 12.0f;
// Once fully out the reach runs 744..1000, a whole number of texture repeats back.
constexpr float kReachLimit = 1000.0f;
constexpr float kReachWrap = 256.0f;
constexpr std::int32_t kItemPeriod = 100;
constexpr std::int32_t kFlashPeriod = 20;
constexpr float kItemSpacing = 30.0f;
constexpr float kItemWorth = 1.1f;
constexpr std::int32_t kVanishItemFactor = 20;
constexpr float kMinimumScale = 0.03f;
constexpr float kScalePerWidth = 0.0061f;
constexpr float kTexels = 256.0f;
constexpr std::int32_t kStripLayer = 0;
constexpr std::int32_t kFlareLayer = 16;
constexpr std::int32_t kGlowLayer = 4;
constexpr std::int32_t kLineLayer = 2;
constexpr float kAimingLength = 1000.0f;
constexpr float kAimingFade = 0.012048192f;
constexpr std::int32_t kAimingFrames = 83;
constexpr float kGlowCellX = 640.0f;
constexpr float kGlowCell = 128.0f;

// The frame's additive flush puts the device back as every drawing leaves it.
void SetAdditive(bool on) {
    // Additive drawing also turns the depth test off; switching back restores both states, so the
    // two calls must come in pairs around a flush.
    if (plat::GlDevice* d = gGraphicsDevice.GetDevice()) {
        d->SetRenderState(plat::GlRenderState::ZEnable, on ? 0u : 1u);
        d->SetRenderState(plat::GlRenderState::DestBlend, on ? plat::kGlBlendOne : plat::kGlBlendInvSrcAlpha);
    }
}

} // namespace

TimedBeam* TimedBeam::Create(const TimedBeamParams& params) {
    return new TimedBeam(params);
}

TimedBeam::TimedBeam(const TimedBeamParams& p) : params(p) {
    SetTrailElement(kTrailGather, 0.0f, params.particleSize);
    // An empty segment is placed here so that Update can rewrite shape 0 in place every frame.
    AddHitShape(0, kHitSegment, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    beamTexture = LoadAttackTexture(Txt(txt::TimedBeamTexture));
    flareTexture = LoadAttackTexture(Txt(txt::BeamFlareTexture));
}

TimedBeam::~TimedBeam() {
    // -1 means that no trail is held. The layer is asked for again each time because it can be
    // null.
    if (trail != -1) {
        if (VisualTrails* trails = TrailsLayer())
            trails->RemoveTrail(trail);
    }
    ReleaseAttackTexture(&beamTexture);
    ReleaseAttackTexture(&flareTexture);
}

// Overwrites the handle without ending the trail it named, so a caller that already holds one must
// remove it first, as Fire does.
void TimedBeam::SetTrailElement(std::int32_t mode, float spread, float size) {
    VisualTrails* trails = TrailsLayer();
    if (trails == nullptr) {
        trail = -1;
        return;
    }
    TrailElementParams element;
    element.mode = mode;
    element.nodeA = params.sourceNode;
    if (params.gatherNode != -1)
        element.nodeB = params.gatherNode;
    element.spread = spread;
    element.count = params.particleCount;
    element.life = params.particleLife;
    element.colour = params.colour;
    element.size = size;
    trail = trails->AddTrail(&element);
}

void TimedBeam::AddParticleBurst(std::int32_t mode, float spread, float size, float length) {
    VisualTrails* trails = TrailsLayer();
    if (trails == nullptr)
        return;
    TrailElementParams element;
    element.mode = mode;
    element.nodeA = params.sourceNode;
    element.spread = spread;
    element.count = params.particleCount;
    element.life = params.particleLife;
    element.colour = params.colour;
    element.size = size;
    // The other burst modes leave length and direction at their defaults, so the length passed for
    // them has no effect.
    if (mode == kTrailLineBurst) {
        element.length = length;
        element.direction = params.angle;
    }
    // Bursts end by themselves; their handles are not kept.
    trails->AddTrail(&element);
}

void TimedBeam::AddBurstAt(float velocityX, float velocityY, float size, std::int32_t life, float angle) {
    VisualEffects* effects = EffectsLayer();
    if (effects == nullptr)
        return;
    BurstParams burst;
    burst.colour = params.colour;
    burst.x = GetX();
    burst.y = GetY();
    burst.velocityX = velocityX;
    burst.velocityY = velocityY;
    burst.size = size;
    burst.life = life;
    burst.angle = angle;
    effects->AddBurst(&burst);
}

bool TimedBeam::Update() {
    plat::Vec3 source;
    // Without a source node the whole beam stands still: no frame is counted, the state does not
    // change and no hit is reported.
    if (!NodeScreenPosition(params.sourceNode, &source))
        return false;
    SetXY(source.x, source.y);
    const std::int32_t n = ++stateFrames;
    const auto frames = static_cast<float>(n);
    const auto fade = static_cast<float>(std::max(params.fadeFrames, 1));
    switch (state) {
    case kCharging: {
        // Rises to the resting value without a jump: with 60 charge frames, frame 19 gives 0.475
        // and frame 20 gives 0.5. With 0 charge frames the comparison fails first, so nothing is
        // divided by zero.
        glow = n < params.chargeFrames / 3 ? frames * kChargeGlow / static_cast<float>(params.chargeFrames)
                                           : kRestingGlow;
        currentWidth = params.width * kChargeWidth;
        VisualTrails* trails = TrailsLayer();
        if (n >= params.chargeFrames) {
            if (trails != nullptr && trail != -1)
                trails->EndTrail(trail);
            state = kCharged;
            stateFrames = 0;
        }
        // Glow + 0.5 runs from about a half to 1, so the particles gather with growing spread and
        // size and reach their full values at a third of the charge.
        if (trails != nullptr && trail != -1) {
            TrailElementParams element;
            trails->GetTrail(&element, trail);
            element.spread = (glow + 0.5f) * params.spreadFactor * params.width;
            element.size = (glow + 0.5f) * params.particleSize;
            trails->SetTrail(trail, &element);
        }
        break;
    }
    case kFiring:
        reach += kReachStep;
        // n starts at 1, so a growFrames of 0 skips the block and its division; the width then
        // stays at what charging left.
        if (n <= params.growFrames) {
            const auto grow = static_cast<float>(params.growFrames);
            currentWidth = frames * params.width / grow;
            glow = frames * 0.5f / grow + 0.5f;
        }
        if (n >= params.fireFrames) {
            state = kFading;
            stateFrames = 0;
        }
        // The two checks read stateFrames, not n, to see the reset above. Items fall on firing
        // frames 1, 101, 201; on the frame that switches to fading the count is 0, which gives a
        // last flash but no items.
        if (stateFrames % kItemPeriod == 1)
            DropItemsAlong(1);
        if (stateFrames % kFlashPeriod == 0)
            AddBurstAt(0.0f, 0.0f, currentWidth * 3.0f, 50, params.angle);
        break;
    case kFading:
        reach += kReachStep;
        // With 40 fade frames, frame 10 gives glow 0.625 and three quarters of the width. The
        // divisor was raised to at least 1, so a fade of 0 frames ends in one Update.
        glow = 0.7f - frames * 0.3f / fade;
        currentWidth = params.width * (1.0f - frames / fade);
        if (n >= params.fadeFrames) {
            state = kDone;
            stateFrames = 0;
            // Set by Stop alone, so a beam that ran its full time ends without this burst.
            if (finishBurst)
                AddParticleBurst(kTrailLineBurst, params.width * params.spreadFactor * 0.5f,
                                 params.particleSize * 0.5f, params.spreadFactor * 2.0f);
        }
        break;
    default:
        break;
    }
    // The coloured layer in DrawBeam has u = reach / 256, so taking off 256 moves its texture by
    // exactly one repeat. 1008 becomes 752, still above the 300 at which the flares have full
    // size.
    if (reach > kReachLimit)
        reach -= kReachWrap;

    // Root x and y, end x and y, then width. The root stays at zero because the end is measured
    // from the beam's position.
    float segment[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    if (state == kFiring) {
        PolarToXY(params.angle, reach, &segment[2], &segment[3]);
        segment[4] = currentWidth;
    }
    hitArea_.SetShape(0, 0, kHitSegment, true, segment, 5);
    // The floor takes over below a width of about 4.9, so the scale never falls to zero as the
    // beam fades out.
    const float s = std::max(currentWidth * kScalePerWidth, kMinimumScale);
    SetScale({s, s, 1.0f});
    // Outside firing the shape is a point at the root, which must not hurt.
    return state == kFiring && TouchesPlayer(*this);
}

// Does nothing once the beam has fired or ended, so it cannot be fired twice.
void TimedBeam::Fire() {
    if (state != kCharging && state != kCharged)
        return;
    state = kFiring;
    stateFrames = 0;
    // Width 120 gives 3 bursts with sizes 120, 240 and 360 and speeds 0.5, 1 and 1.5. Their
    // drawing angle is turned by 1, half a turn, while they move along the beam.
    const auto k = static_cast<std::int32_t>(params.width * 0.02f + 1.0f);
    for (std::int32_t i = 1; i <= k; ++i) {
        const plat::Vec3 v = PolarToVec3(params.angle, 25.0f) * (static_cast<float>(i) / 50.0f);
        AddBurstAt(v.x, v.y, static_cast<float>(i) * params.width, 50, params.angle + 1.0f);
    }
    const plat::Vec3 v = PolarToVec3(params.angle, 10.0f) * 0.01f;
    AddBurstAt(v.x, v.y, params.width * 3.0f, 100, params.angle);
    // The gathering trail has to go before SetTrailElement stores the new handle, or nothing could
    // remove it any more.
    if (trail != -1) {
        if (VisualTrails* trails = TrailsLayer())
            trails->RemoveTrail(trail);
    }
    SetTrailElement(kTrailTrail, params.spreadFactor * params.width, params.particleSize);
}

void TimedBeam::Stop() {
    ClearHitArea();
    // A stopped beam enters the fade just past its middle: with 40 fade frames it continues from
    // 21. For one already fading, the larger count wins, so Stop never lengthens a fade.
    const std::int32_t half = params.fadeFrames / 2 + 1;
    if (state == kFiring) {
        state = kFading;
        stateFrames = half;
        finishBurst = true;
    } else if (state == kFading) {
        stateFrames = std::max(stateFrames, half);
        finishBurst = true;
    } else if (state != kDone) {
        state = kDone;
        // Uses the full width, so it must come before the assignment below, which after charging
        // leaves a twentieth of it.
        AddParticleBurst(kTrailPointBurst, params.spreadFactor * params.width, params.particleSize * 0.5f,
                         0.0f);
    }
    // Fading scales params.width, so a beam stopped while still growing must fade from the width
    // it had. Stopped at 30 of 100 with 40 fade frames, it goes on at 13.5 instead of 45.
    params.width = currentWidth;
    if (trail != -1) {
        if (VisualTrails* trails = TrailsLayer())
            trails->RemoveTrail(trail);
        trail = -1;
    }
}

void TimedBeam::Vanish() {
    // The state has to be tested before Stop, which moves a firing beam on to fading.
    if (state == kFiring)
        DropItemsAlong(kVanishItemFactor);
    Stop();
}

// The row's limit does not depend on reach, so items can lie beyond the head of a beam that has
// just been fired.
std::int32_t TimedBeam::DropItemsAlong(std::int32_t n) {
    ItemRow row = ItemRowAlong(GetX(), GetY(), params.angle);
    row.step = kItemSpacing;
    // Farther than any point of the screen from any other.
    row.limit = kAimingLength;
    // Worth grows with the square root of the width: at width 100 a periodic item is worth 11, and
    // one from Vanish 220.
    row.value = static_cast<std::int32_t>(std::sqrt(currentWidth) * static_cast<float>(n) * kItemWorth);
    return DropItemRow(row);
}

void TimedBeam::DrawBeam() {
    // A turn of 0.5 is a right angle. The offset goes to both sides, so the strip is drawn twice
    // currentWidth wide.
    const plat::Vec3 side = PolarToVec3(params.angle + 0.5f, currentWidth);
    // Splits the strip into a body and a tip. The tip takes two thirds of a short beam and 30
    // pixels of a longer one; both formulas give 15 at reach 45, so the joint does not jump.
    const float c = reach < 45.0f ? reach / 3.0f : reach - 30.0f;
    const plat::Vec3 a = PolarToVec3(params.angle, c);
    const plat::Vec3 b = PolarToVec3(params.angle, reach);
    const float px = GetX();
    const float py = GetY();
    const plat::Vec3 points[6] = {{px + side.x, py + side.y, 0.0f},
                                  {px - side.x, py - side.y, 0.0f},
                                  {px + a.x + side.x, py + a.y + side.y, 0.0f},
                                  {px + a.x - side.x, py + a.y - side.y, 0.0f},
                                  {px + b.x + side.x, py + b.y + side.y, 0.0f},
                                  {px + b.x - side.x, py + b.y - side.y, 0.0f}};
    // u is 0 at the head and grows towards the root, so the pattern travels outward with the head.
    float u[6] = {reach / kTexels, reach / kTexels, (reach - c) / kTexels, (reach - c) / kTexels, 0.0f, 0.0f};
    const float v[6] = {0.5f, 1.0f, 0.5f, 1.0f, 0.5f, 1.0f};
    RefPtr<PolygonBatch> strips = gGraphicsDevice.GetPolygonBatch(kStripLayer);
    RefPtr<SpriteBatch> flares = gGraphicsDevice.GetSpriteBatch(kFlareLayer);
    const TextureRegion flare =
        TextureRegion::FromEdges(beamTexture, 0.0f, 0.0f, 256.0f, 128.0f, 80.0f, 64.0f);
    Color tint;
    tint.SetArgb(params.colour);
    // The tinted layer comes first, then a white one at half the alpha. Dividing u by k leaves it
    // alone in the first pass and halves it in the second, which stretches the white pattern to
    // twice the length.
    for (int k = 1; k <= 2; ++k) {
        const Color colour = k == 1 ? tint : kColorWhite;
        const float alpha = glow / static_cast<float>(k);
        TexturedVertex strip[6];
        for (int i = 0; i < 6; ++i) {
            u[i] /= static_cast<float>(k);
            const std::uint32_t argb = Color(colour.r, colour.g, colour.b, i == 5 ? 0.0f : alpha).ToArgb();
            strip[i] = {points[i].x, points[i].y, 0.0f, 1.0f, argb, u[i], v[i]};
        }
        strips->AddTriangleStrip(strip, 4, beamTexture);
        // Both flares grow with the reach up to 300, where the formulas meet the fixed sizes 1 and
        // 0.1: at reach 150 they are 0.5 and 0.05.
        const bool far = reach > 300.0f;
        flares->AddSprite(flare, px + b.x, py + b.y, far ? 1.0f : reach * 0.0033333334f,
                          currentWidth * 0.012f, params.angle, glow, colour, 0, 0.0f);
        flares->AddSprite(flare, px, py, far ? 0.1f : reach * 0.00033333333f, currentWidth * 0.01f,
                          params.angle + 1.0f, glow, colour, 0, 0.0f);
    }
}

void TimedBeam::DrawAimingLine() {
    const float s = params.width * kChargeWidth;
    float a = glow;
    // The line fades out over the first 83 firing frames, since the factor is 1 / 83; at frame 41
    // about half of the glow is left. The cut to 0 keeps alpha from turning negative later.
    if (state == kFiring)
        a = stateFrames < kAimingFrames ? a * (1.0f - static_cast<float>(stateFrames) * kAimingFade) : 0.0f;
    const plat::Vec3 side = PolarToVec3(params.angle + 0.5f, s);
    const plat::Vec3 end = PolarToVec3(params.angle, kAimingLength);
    const float px = GetX();
    const float py = GetY();
    const std::uint32_t rgb = params.colour & 0xFFFFFFu;
    RefPtr<TriangleBatch> lines = gGraphicsDevice.GetTriangleBatch(kLineLayer);
    // Two triangles sharing a diagonal form the long rectangle. The alpha goes in separately,
    // which is why it was masked out of the colour.
    lines->AddTriangleSolid(px + side.x, py + side.y, px - side.x, py - side.y, px + end.x + side.x,
                            py + end.y + side.y, rgb, a);
    lines->AddTriangleSolid(px - side.x, py - side.y, px + end.x - side.x, py + end.y - side.y,
                            px + end.x + side.x, py + end.y + side.y, rgb, a);
    Color tint;
    tint.SetArgb(params.colour);
    const TextureRegion glowCell(flareTexture, kGlowCellX, 0.0f, kGlowCell, kGlowCell);
    gGraphicsDevice.GetSpriteBatch(kGlowLayer)
        ->AddSprite(glowCell, px, py, s * 0.15f, s * 0.3f, 0.0f, 2.0f * a, tint, 0, 0.0f);
}

void TimedBeam::Draw2D() {
    if (IsDead() || NodeOf(params.sourceNode) == nullptr)
        return;
    if (state == kFiring || state == kFading)
        DrawBeam();
    if (state == kCharging || state == kCharged || state == kFiring)
        DrawAimingLine();
    // These are the layers the two methods above queue into. The flares on layer 16 are not among
    // them and are left to that layer's own drawing.
    RefPtr<PolygonBatch> strips = gGraphicsDevice.GetPolygonBatch(kStripLayer);
    RefPtr<SpriteBatch> glows = gGraphicsDevice.GetSpriteBatch(kGlowLayer);
    RefPtr<TriangleBatch> lines = gGraphicsDevice.GetTriangleBatch(kLineLayer);
    SetAdditive(true);
    strips->Draw();
    glows->Draw();
    lines->Draw();
    // Emptied after drawing so that the same shapes are not drawn a second time by a later flush
    // of these batches.
    strips->Clear();
    glows->Clear();
    lines->Clear();
    SetAdditive(false);
}
