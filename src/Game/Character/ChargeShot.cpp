/*
 * Moves, lights and draws the ball of a charged shot, first while it is held and then in flight.
 * The owner fills in origin, level and state from outside; Launch turns a direction and the level
 * into two flight curves, a power and a first hit circle. Update then places the shot on the
 * curves by its age, renews the hit shapes and feeds the trail, and Draw2D switches from the held
 * ball to that trail. Sprites and outlines are queued into batches of the global graphics device,
 * then drawn and emptied before Draw2D returns.
 */
#include "Game/Character/ChargeShot.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Visual/VisualDarkness.h"
#include "Visual/VisualWeapon.h"

#include <cstdint>

namespace {

constexpr float kFrameSeconds = 0.016666668f;
// The path starts at 120 pixels per second and is 1200 pixels out after one second, flying on at
// that speed (20 pixels per frame).
constexpr float kStartSpeed = 120.0f;
constexpr float kReach = 1200.0f;
constexpr float kCounterScale = 10000.0f;
constexpr float kAheadDistance = 10.0f;
constexpr float kOffScreenMargin = 100.0f;
constexpr float kBlendUnit = 0.0001f;
constexpr std::int32_t kCrossFadeMode = 3;

// The numbers pick batches and do not set the order of drawing: Draw2D draws 12 first, then 10,
// then 11. Sparks and outlines can share 11 because sprites, lines and triangles have batches of
// their own.
constexpr int kGlowLayer = 10;
constexpr int kSparkLayer = 11;
constexpr int kShadeLayer = 12;
constexpr int kOutlineLayer = 11;
constexpr std::uint32_t kOutlineColour = 0xFFC0FFu;
constexpr float kOutlineLineAlpha = 0.6f;
constexpr float kOutlineFillAlpha = 0.1f;
constexpr float kSparkZ = 0.2f;
constexpr float kGlowZ = 0.1f;
constexpr float kTrailGlowZ = 0.2f;
constexpr float kHeldSparkAlpha = 0.33f;
// Turn rates of the three sparks of the held ball.
constexpr float kHeldSparkTurns[3] = {0.1f, 0.53f, 1.71f};
constexpr float kLaunchedSparkTurn = 0.1f;
constexpr int kLaunchedSparks = 10;

const Color kGlowTint(0.5f, 0.125f, 0.5f, 1.0f);
const Color kShadeTint(0.0f, 0.0f, 0.0f, 1.0f);

void SetRenderState(plat::GlRenderState state, std::uint32_t value) {
    if (plat::GlDevice* device = gGraphicsDevice.GetDevice())
        device->SetRenderState(state, value);
}

// A sprite of the whole texture scaled to the diameter; nothing when the texture is missing.
void QueueBall(int layer, const TextureRegion& region, float x, float y, float diameter, float angle, float alpha,
               const Color& tint, float z) {
    // An empty region would divide by zero in the scale below. With a width of 180, a ball of
    // diameter 90 is drawn at scale 0.5.
    if (region.width <= 0.0f || region.height <= 0.0f)
        return;
    gGraphicsDevice.GetSpriteBatch(layer)->AddSprite(region, x, y, diameter / region.width,
                                                     diameter / region.height, angle, alpha, tint, 0, z);
}

void DrawAndClear(SpriteBatch& batch) {
    batch.Draw();
    batch.Clear();
}

constexpr bool kCompressedPictures = false;

} // namespace

void ChargeShot::PreloadTextures() {
    for (const TextId name : {txt::ChargeSparkFile, txt::ChargeGlowFile})
        gGraphicsDevice.PreloadTexture(Txt(name), kCompressedPictures);
}

ChargeShot::ChargeShot() {
    shotKind = 1;
    power = 0;
    sparkTexture = gGraphicsDevice.LoadTexture(Txt(txt::ChargeSparkFile), kCompressedPictures);
    glowTexture = gGraphicsDevice.LoadTexture(Txt(txt::ChargeGlowFile), kCompressedPictures);
    if (VisualWeapon* layer = FindVisualAs<VisualWeapon>(txt::VisualNameWeapon))
        layer->Reset();
    SetXY(originX, originY);
}

ChargeShot::~ChargeShot() {
    // Every load of a texture takes a slot of its own.
    gGraphicsDevice.ReleaseTexture(sparkTexture);
    gGraphicsDevice.ReleaseTexture(glowTexture);
}

// Needs originX, originY and level set beforehand and a direction of length 1: the curves scale
// with dx and dy, so a longer vector would also make the shot faster. Level 0.5 gives a radius of
// 22.5 and a power of 500.
void ChargeShot::Launch(float dx, float dy) {
    const float direction[2] = {dx, dy};
    CurveMap* paths[2] = {&pathX, &pathY};
    for (int axis = 0; axis < 2; ++axis) {
        const float u = direction[axis];
        // Each key holds a distance and a slope, both multiplied by the direction's share for the
        // axis: with dx = 0.6 the x curve starts at 72 pixels per second and reaches 720 pixels
        // after one second.
        const SlopeKeyMap keys{{0.0f, SlopeKey{0.0f, kStartSpeed * u}}, {1.0f, SlopeKey{kReach * u, kReach * u}}};
        *paths[axis] = BuildAnimationCurve(keys, PlainKeyMap{});
    }
    // The age counts the frames since launch (a restored release may carry any age).
    age = 0;
    SetXY(originX, originY);
    const float radius = level * kRadius;
    AddHitShape(0, kHitCircle, 0.0f, 0.0f, radius);
    power = static_cast<std::int32_t>(level * kFullPower);
    launched = 1;
    SetCounter(Txt(txt::CounterChargeShotStartX), static_cast<std::int32_t>(originX * kCounterScale));
    SetCounter(Txt(txt::CounterChargeShotStartY), static_cast<std::int32_t>(originY * kCounterScale));
    SetCounter(Txt(txt::CounterChargeShotAheadX),
               static_cast<std::int32_t>((dx * kAheadDistance + originX) * kCounterScale));
    SetCounter(Txt(txt::CounterChargeShotAheadY),
               static_cast<std::int32_t>((dy * kAheadDistance + originY) * kCounterScale));
    SetCounter(Txt(txt::CounterChargeShotSize), static_cast<std::int32_t>(radius));
    UpdateHitArea();
}

bool ChargeShot::Update() {
    if (launched != 0) {
        ClearHitArea();
        const float oldX = position.x;
        const float oldY = position.y;
        const float t = static_cast<float>(age) * kFrameSeconds;
        SetXY(originX + EvaluateCurve(pathX, t), originY + EvaluateCurve(pathY, t));
        // In the frame of the launch the shot cannot hit yet; afterwards it also sweeps the way it
        // flew this frame.
        if (age != 0) {
            AddHitShape(0, kHitCircle, 0.0f, 0.0f, level * kRadius);
            // The segment runs from the new position back to the old one and is as wide as the
            // ball. At 20 pixels per frame a ball of level 0.2, 18 pixels across, would otherwise
            // leave gaps between its circles.
            AddHitShape(0, kHitSegment, oldX - position.x, oldY - position.y, 0.0f, 0.0f, level * kRadius * 2.0f);
        }
        ++age;
        trail.emplace_front(position.x, position.y);
        if (trail.size() > kTrailLength)
            trail.pop_back();
        // The shot flies on without power, and nothing here gives the power back once the counter
        // falls to 0 again.
        if (GetCounter(Txt(txt::CounterChargeShotDisabled)) > 0)
            power = 0;
    }
    if (VisualDarkness* darkness = FindVisualAs<VisualDarkness>(txt::VisualTypeDarkness))
        darkness->AddLight(position.x, position.y, level * kRadius, 0);
    return true;
}

bool ChargeShot::IsOffScreen() {
    return position.x < -kOffScreenMargin || position.x > 640.0f + kOffScreenMargin ||
           position.y < -kOffScreenMargin || position.y > 480.0f + kOffScreenMargin || age > kLifeSteps;
}

// Without the launched flag Update no longer moves the shot or gives it new hit shapes, so the
// cleared area stays empty.
void ChargeShot::Vanish() {
    SetDead();
    ClearHitArea();
    launched = 0;
}

void ChargeShot::Draw2D() {
    // A shot fired by the weapon still has the kRelease state it was launched in, so it passes
    // this test.
    if (state == kIdle || state == kCooldown)
        return;
    float a = 1.0f;
    // During a cross-fade the blend counter runs in ten-thousandths: 2500 gives a = 0.75. Below 1
    // the outlines are drawn as well.
    if (GetCounter(Txt(txt::VisualSceneCounterMode)) == kCrossFadeMode)
        a = 1.0f - static_cast<float>(GetCounter(Txt(txt::VisualSceneCounterBlend))) * kBlendUnit;
    const TextureRegion spark(sparkTexture);
    const TextureRegion glow(glowTexture);
    const float r = level * kRadius;
    const float diameter = 2.0f * r;

    if (launched != 0 && !trail.empty()) {
        const std::size_t n = trail.size();
        for (std::size_t i = 0; i < n; ++i) {
            // The cube makes the tail drop quickly: of 10 points, the sixth has fade 0.5 and alpha
            // 0.125, the last 0.1 and 0.001.
            const float fade = 1.0f - static_cast<float>(i) / static_cast<float>(n);
            QueueBall(kGlowLayer, glow, trail[i].first, trail[i].second, diameter, 0.0f, fade * fade * fade * a,
                      kGlowTint, kTrailGlowZ);
        }
        const auto& newest = trail.front();
        // With a full trail this is the fourth newest point, as 10 / 3 = 3; with a single point it
        // is the newest itself, so the index stays in range.
        const auto& middle = trail[n / 3];
        const float angle = static_cast<float>(age) * kLaunchedSparkTurn;
        for (int i = 0; i < kLaunchedSparks; ++i) {
            // v goes from 0 to 1 over the ten sparks, spreading them evenly from newest to middle.
            // The fourth has v = 1/3 and alpha 4/9, the last alpha 0.
            const float v = static_cast<float>(i) / static_cast<float>(kLaunchedSparks - 1);
            const float qx = (1.0f - v) * newest.first + v * middle.first;
            const float qy = (1.0f - v) * newest.second + v * middle.second;
            QueueBall(kSparkLayer, spark, qx, qy, diameter, angle, (1.0f - v) * (1.0f - v) * a, kColorWhite, kSparkZ);
            if (a < 1.0f)
                DrawOutline(qx, qy, r, angle);
        }
        QueueBall(kShadeLayer, glow, newest.first, newest.second, diameter, 0.0f, a, kShadeTint, kGlowZ);
    } else {
        for (const float turn : kHeldSparkTurns) {
            const float angle = spin * turn;
            QueueBall(kSparkLayer, spark, position.x, position.y, diameter, angle, kHeldSparkAlpha * a, kColorWhite,
                      kSparkZ);
            if (a < 1.0f)
                DrawOutline(position.x, position.y, r, angle);
        }
        QueueBall(kGlowLayer, glow, position.x, position.y, diameter, 0.0f, a, kGlowTint, kGlowZ);
        QueueBall(kShadeLayer, glow, position.x, position.y, diameter, 0.0f, a, kShadeTint, kGlowZ);
    }

    // The dark shade goes under the additive glow and sparks.
    SetDepthTest(false);
    DrawAndClear(*gGraphicsDevice.GetSpriteBatch(kShadeLayer));
    SetAdditive(true);
    DrawAndClear(*gGraphicsDevice.GetSpriteBatch(kGlowLayer));
    DrawAndClear(*gGraphicsDevice.GetSpriteBatch(kSparkLayer));
    const RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(kOutlineLayer);
    const RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kOutlineLayer);
    lines->Draw();
    triangles->Draw();
    triangles->Clear();
    lines->Clear();
    SetAdditive(false);
    SetDepthTest(true);
}

// Each step joins the previous corner to the next and fills the wedge to the centre, so six
// triangles cover the hexagon. Angles count half turns: six steps of 1/3 add up to 2, one full
// turn, and end on the first corner.
void ChargeShot::DrawOutline(float x, float y, float radius, float angle) {
    const RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(kOutlineLayer);
    const RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(kOutlineLayer);
    plat::Vec3 previous = PolarToVec3(angle, radius);
    for (int k = 1; k <= 6; ++k) {
        const plat::Vec3 next = PolarToVec3(angle + static_cast<float>(k) / 3.0f, radius);
        lines->AddLine(x + previous.x, y + previous.y, x + next.x, y + next.y, kOutlineColour, kOutlineLineAlpha,
                       kOutlineColour, kOutlineLineAlpha, 0.0f, 0.0f);
        triangles->AddTriangleSolid(x + previous.x, y + previous.y, x + next.x, y + next.y, x, y, kOutlineColour,
                                    kOutlineFillAlpha);
        previous = next;
    }
}

void ChargeShot::SetDepthTest(bool on) {
    SetRenderState(plat::GlRenderState::ZEnable, on ? 1u : 0u);
}

void ChargeShot::SetAdditive(bool on) {
    SetRenderState(plat::GlRenderState::DestBlend, on ? plat::kGlBlendOne : plat::kGlBlendInvSrcAlpha);
}
