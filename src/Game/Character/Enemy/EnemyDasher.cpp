/*
 * Drives the charging orb and its aimed and ring variants from spawn to dash, and draws them. The
 * last spawn token picks the class. Each Update runs either Charge or Dash: while charging, the
 * orb grows, follows its anchor through the virtual FollowAnchor and watches the shared counters.
 * A release with enough charge calls the virtual AimDash once, and from then on Dash moves the orb
 * and rebuilds its hit shapes. The new position goes to the front of the trail, which DrawWith
 * reads. Charge stops changing at release, so it also fixes the size of the dashing orb.
 */
#include "Game/Character/Enemy/EnemyDasher.h"
#include "Game/Character/Enemy/EnemyDasherCore.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TextureRegion.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Each layer has its own batch, so the three kinds of sprite can be drawn separately with a change
// of blending in between.
constexpr int kGlowLayer = 10;
constexpr int kSparkLayer = 11;
constexpr int kCoreLayer = 12;
// Three degrees in radians, so 120 steps make a full turn.
constexpr float kRingStep = 0.0523599f;
constexpr float kReleaseCharge = 0.2f;
const Color kGlowTint(0.5f, 0.125f, 0.5f, 1.0f);
const Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
// Angle added per frame to the three sparks stacked on a held orb; unequal rates keep them from
// turning as one.
constexpr float kHeldSparkTurns[3] = {0.1f, 0.53f, 1.71f};
constexpr int kDashSparks = 10;

// A sprite of the whole texture spanning the diameter; nothing without the texture.
void QueueOrb(int layer, TextureSlot slot, float x, float y, float diameter, float angle, float alpha,
              const Color& tint, float z) {
    const TextureRegion region(slot);
    if (slot < 0 || region.width <= 0.0f || region.height <= 0.0f)
        return;
    // Width and height are scaled separately, so a picture that is not square still fills the
    // diameter both ways: at diameter 90 a 60 by 30 region is scaled by 1.5 and 3.
    gGraphicsDevice.GetSpriteBatch(layer)->AddSprite(region, x, y, diameter / region.width,
                                                     diameter / region.height, angle, alpha, tint, 0, z);
}

constexpr bool kCompressedPictures = true;

} // namespace

void DasherDrawDevice::SetRenderState(plat::GlRenderState state, std::uint32_t value) {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice())
        device->SetRenderState(state, value);
}

void DasherDrawDevice::Draw(Batch batch, int layer) {
    switch (batch) {
    case Batch::Sprites:
        gGraphicsDevice.GetSpriteBatch(layer)->Draw();
        break;
    case Batch::SpriteGroups:
        gGraphicsDevice.GetSpriteBatch(layer)->DrawGroups();
        break;
    case Batch::Polygons:
        gGraphicsDevice.GetPolygonBatch(layer)->Draw();
        break;
    case Batch::Triangles:
        gGraphicsDevice.GetTriangleBatch(layer)->Draw();
        break;
    }
}

void DasherDrawDevice::Clear(Batch batch, int layer) {
    switch (batch) {
    // Both kinds use the same sprite batch and differ only in how Draw submits it, so one Clear
    // serves either.
    case Batch::Sprites:
    case Batch::SpriteGroups:
        gGraphicsDevice.GetSpriteBatch(layer)->Clear();
        break;
    case Batch::Polygons:
        gGraphicsDevice.GetPolygonBatch(layer)->Clear();
        break;
    case Batch::Triangles:
        gGraphicsDevice.GetTriangleBatch(layer)->Clear();
        break;
    }
}

Character* EnemyDasher::Create(const SpawnParameters& params) {
    // The first matching tag wins. A failed allocation yields null, which the caller has to
    // expect.
    const std::string& last = enemykind::LastToken(params);
    if (last == Txt(txt::DasherCoreTag))
        return new (std::nothrow) EnemyDasherCore(params);
    if (last == Txt(txt::SwarmSpawnedByEnemyTag))
        return new (std::nothrow) EnemyDasherAimed(params);
    if (last == Txt(txt::DasherRingTag))
        return new (std::nothrow) EnemyDasherRing(params);
    return new (std::nothrow) EnemyDasher(params);
}

EnemyDasher::EnemyDasher(const SpawnParameters& params, Bare) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindDasher));
    enemykind::SetHitPointsProperty(*this, 500);
    SetProperty(Txt(txt::CharacterPropertyScore), "500");
    // Numbers 1 and 2 are x and y; the ring's constructor reads its index and count from 3 and 4.
    SetXYZ(static_cast<float>(enemykind::Number(params, 1)), static_cast<float>(enemykind::Number(params, 2)),
           0.0f);
    UpdateHitArea();
}

// The aimed and ring orbs are built through this constructor too, so they share its textures and
// then replace type and chargeFrames.
EnemyDasher::EnemyDasher(const SpawnParameters& params) : EnemyDasher(params, Bare{}) {
    LoadTextures(txt::DasherSparkTexture, txt::DasherGlowTexture);
    type = 1;
    chargeFrames = 90;
    RefreshNode();
}

EnemyDasher::~EnemyDasher() {
    // The core keeps its pictures in the same two slots, so this destructor releases those as
    // well.
    gGraphicsDevice.ReleaseTexture(firstTexture);
    gGraphicsDevice.ReleaseTexture(secondTexture);
}

void EnemyDasher::LoadTextures(TextId first, TextId second) {
    firstTexture = gGraphicsDevice.LoadTexture(Txt(first), kCompressedPictures);
    secondTexture = gGraphicsDevice.LoadTexture(Txt(second), kCompressedPictures);
}

void EnemyDasher::PreloadTextures() {
    // These are the names the constructors pass to LoadTextures; a picture added there belongs
    // here too.
    for (const TextId name : {txt::DasherSparkTexture, txt::DasherGlowTexture, txt::DasherCoreRingTexture,
                              txt::DasherCoreSparkTexture})
        gGraphicsDevice.PreloadTexture(Txt(name), kCompressedPictures);
}

float EnemyDasher::GetRadius() const {
    // From 9 at the release threshold of 0.2 up to 45 at full charge.
    return charge * 45.0f;
}

void EnemyDasher::AimDash() {
    // The heading is taken once, at release; the dash does not turn afterwards.
    direction = DirectionTo(position.x, position.y, static_cast<float>(GetCounter(Txt(txt::DashTargetX))),
                            static_cast<float>(GetCounter(Txt(txt::DashTargetY))));
}

bool EnemyDasher::Update() {
    ++frames;
    if (dashing)
        Dash();
    else
        Charge();
    // Recorded after the move, so the front entry is the current place. Held orbs record too, so a
    // dash starts with the trail already filled.
    trail.emplace_front(position.x, position.y);
    if (trail.size() > kTrailLength)
        trail.pop_back();
    // This applies to held orbs as well, so an anchor that carries one outside these bounds ends
    // it.
    if (position.x < -100.0f || position.x > 740.0f || position.y < -50.0f || position.y > 530.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyDasher::Charge() {
    // In float: the release threshold is met exactly at 18 of 90 frames.
    charge = static_cast<float>(frame) / static_cast<float>(std::max(chargeFrames, 1));
    // The anchor is followed before the clamp, so a ring member held past its charge time keeps
    // moving outwards: at frame 90 of 60 the charge is 1.5 here and the ring stands at 84.375,
    // while the orb's size stops at full charge.
    FollowAnchor();
    charge = std::min(charge, 1.0f);
    // The counter is a whole number from 0 to 450; the release threshold of 0.2 shows up as 90.
    SetCounter(Txt(txt::DashCharge), static_cast<std::int32_t>(charge * kChargeCounterScale));
    // Cancel is tested before release, so it wins when both counters are set.
    if (GetCounter(Txt(txt::DashCancel)) == 1) {
        Kill();
        return;
    }
    if (GetCounter(Txt(txt::DashRelease)) != 1)
        return;
    // Released too early, the orb vanishes without dashing. With 60 charge frames the threshold is
    // reached at frame 12.
    if (charge < kReleaseCharge) {
        SetDead();
        return;
    }
    dashing = true;
    AimDash();
    speed = 0.0f;
    // Restarted so that the spin of the dash sparks counts from the release.
    frames = 0;
    // Ring members, type 3, fall to the default and dash without a cue.
    switch (type) {
    case 0:
        PlaySound(Txt(txt::CueDasherCoreDash));
        break;
    case 1:
        PlaySound(Txt(txt::CueDasherDash));
        break;
    case 2:
        PlaySound(Txt(txt::CueDasherAimedDash));
        break;
    default:
        break;
    }
}

void EnemyDasher::Dash() {
    // The shapes are rebuilt every frame because the streak depends on the current velocity.
    ClearHitArea();
    // Speed builds up from zero to a cap: steps of 0.3 reach 12 in about 40 frames.
    speed = std::min(speed + enemykind::D(0.0f, 0.3f, 0.4f, 0.4f), enemykind::D(0.0f, 12.0f, 18.0f, 18.0f));
    PolarToXY(direction, speed, &velocityX, &velocityY);
    MoveBy(velocityX, velocityY, 0.0f);
    const float r = GetRadius();
    AddHitShape(0, kHitCircle, 0.0f, 0.0f, r);
    // The streak from the last place, so that a fast dash cannot skip past shots.
    AddHitShape(0, kHitSegment, -velocityX, -velocityY, 0.0f, 0.0f, 2.0f * r);
}

bool EnemyDasher::OnKilled() {
    SetDead();
    PlaySound(Txt(txt::CueDasherDeath));
    return true;
}

void EnemyDasher::Draw2D() {
    DasherDrawDevice device;
    DrawWith(device);
}

void EnemyDasher::DrawWith(DasherDrawDevice& device) {
    const float d = 2.0f * GetRadius();
    if (dashing && !trail.empty()) {
        const std::size_t n = trail.size();
        for (std::size_t i = 0; i < n; ++i) {
            const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(n);
            // Cubing makes the tail fade quickly: the sixth of ten places has fade 0.5 and is
            // drawn at alpha 0.125.
            QueueOrb(kGlowLayer, secondTexture, trail[i].first, trail[i].second, d, 0.0f, fade * fade * fade,
                     kGlowTint, 0.2f);
        }
        const auto& newest = trail.front();
        // A third of the way down the trail, entry 3 of 10; with a single entry it is the newest
        // one again.
        const auto& middle = trail[n / 3];
        const float angle = static_cast<float>(frames) * 0.1f;
        for (int k = 0; k < kDashSparks; ++k) {
            // Runs from 0 at the newest place to 1 at the middle one, where the alpha reaches
            // zero.
            const float g = static_cast<float>(k) / static_cast<float>(kDashSparks - 1);
            QueueOrb(kSparkLayer, firstTexture, (1.0f - g) * newest.first + g * middle.first,
                     (1.0f - g) * newest.second + g * middle.second, d, angle, (1.0f - g) * (1.0f - g), kWhite, 0.0f);
        }
        QueueOrb(kCoreLayer, secondTexture, newest.first, newest.second, d, 0.0f, 1.0f, kBlack, 0.1f);
    } else {
        for (const float turn : kHeldSparkTurns)
            QueueOrb(kSparkLayer, firstTexture, position.x, position.y, d, static_cast<float>(frames) * turn, 0.33f,
                     kWhite, 0.2f);
        QueueOrb(kGlowLayer, secondTexture, position.x, position.y, d, 0.0f, 1.0f, kGlowTint, 0.1f);
        QueueOrb(kCoreLayer, secondTexture, position.x, position.y, d, 0.0f, 1.0f, kBlack, 0.1f);
    }
    using Batch = DasherDrawDevice::Batch;
    // The black core goes down first with ordinary blending; glow and sparks are added on top.
    device.SetRenderState(plat::GlRenderState::ZEnable, 0);
    device.Draw(Batch::Sprites, kCoreLayer);
    // Batches belong to the layer and not to the orb, so sprites left in one would be drawn again
    // by the next orb.
    device.Clear(Batch::Sprites, kCoreLayer);
    device.SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendOne);
    device.Draw(Batch::Sprites, kGlowLayer);
    device.Clear(Batch::Sprites, kGlowLayer);
    device.Draw(Batch::Sprites, kSparkLayer);
    device.Clear(Batch::Sprites, kSparkLayer);
    // Later drawing expects ordinary blending and depth testing, so both are put back.
    device.SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendInvSrcAlpha);
    device.SetRenderState(plat::GlRenderState::ZEnable, 1);
}

EnemyDasherAimed::EnemyDasherAimed(const SpawnParameters& params) : EnemyDasher(params) {
    type = 2;
    chargeFrames = 60;
}

void EnemyDasherAimed::FollowAnchor() {
    // Set anew on each charging frame, so the orb moves with the anchor until release and dashes
    // from there.
    SetXY(static_cast<float>(GetCounter(Txt(txt::DashTargetX))), static_cast<float>(GetCounter(Txt(txt::DashTargetY))));
}

void EnemyDasherAimed::AimDash() {
    direction = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
}

EnemyDasherRing::EnemyDasherRing(const SpawnParameters& params) : EnemyDasher(params) {
    type = 3;
    chargeFrames = 60;
    // A ring of no members has no spacing: every member sits at the phase.
    const std::int32_t k = enemykind::Number(params, 3);
    const std::int32_t n = enemykind::Number(params, 4);
    // Multiplying before dividing keeps the whole-number division from dropping the fraction:
    // member 3 of 8 gets 45 steps, or 135 degrees, where 3 / 8 alone would give 0.
    ringOffset = n > 0 ? 120 * k / n : 0;
}

float EnemyDasherRing::GetRadius() const {
    return charge * 22.5f;
}

void EnemyDasherRing::FollowAnchor() {
    // The shared phase turns the whole ring while the offset keeps members apart. At 30 steps and
    // full charge a member stands 56.25 along y from the anchor.
    const float theta = static_cast<float>(GetCounter(Txt(txt::DashPhase)) + ringOffset) * kRingStep;
    SetXY(static_cast<float>(GetCounter(Txt(txt::DashTargetX))) + std::cos(theta) * charge * kRingRadius,
          static_cast<float>(GetCounter(Txt(txt::DashTargetY))) + std::sin(theta) * charge * kRingRadius);
}

void EnemyDasherRing::AimDash() {
    // The random offset is drawn per member, so orbs released together do not share one exact
    // heading.
    direction = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY()) +
                gGameRandom.NextFloat(0.05f, -0.05f);
}
