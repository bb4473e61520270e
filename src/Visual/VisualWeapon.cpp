/*
 * Keeps a list of short-lived sparks and draws them over the weapon's actor. The two Emit methods
 * append sparks, Update moves, fades and removes them, and Draw sorts them by kind into an
 * additive and a normal batch. The order in the list is the drawing order within a batch, so a
 * brighter copy is always added after the spark it covers.
 */
#include "Visual/VisualWeapon.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/RenderStates.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlTypes.h"
#include "Visual/StageLook.h"
#include "Visual/VisualBatches.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr RenderLayer kAddedLayer = 10;
constexpr RenderLayer kNormalLayer = 11;
constexpr float kSparkZ = 0.3f;
constexpr float kMaxAge = 150.0f;
constexpr float kMinAlpha = 0.1f;
const Color kWarm(0.9f, 0.75f, 0.6f, 1.0f);
const Color kCool(0.75f, 0.9f, 1.0f, 1.0f);
// Below this movement a shot counts as still and sprays all round.
constexpr float kStill = 0.01f;

Color WithAlpha(const Color& c, float alpha) {
    return Color(c.r, c.g, c.b, alpha);
}

// The pair's second spark: twice as opaque, its size scaled.
WeaponSpark Brighter(const WeaponSpark& first, float scaleX, float scaleY) {
    WeaponSpark second = first;
    // The callers cap the first alpha at 0.4 or 0.35, so the doubled one stays at or below 0.8.
    second.colour.a *= 2.0f;
    second.sizeX *= scaleX;
    second.sizeY *= scaleY;
    return second;
}

} // namespace

VisualWeapon::VisualWeapon() {
    groupMask = kVisualGroupInGame;
    sparkTexture = gGraphicsDevice.LoadTexture(Txt(txt::VisualWeaponSparkFile), true);
}

VisualWeapon::~VisualWeapon() {
    gGraphicsDevice.ReleaseTexture(sparkTexture);
}

void VisualWeapon::Reset() {
    // The actor is left in place; only SetActor changes it.
    shown = 1;
    sparks.clear();
}

void VisualWeapon::SetActor(VisualActor* newActor) {
    actor = newActor;
}

void VisualWeapon::Show() {
    shown = 1;
}

void VisualWeapon::Hide() {
    shown = 0;
}

bool VisualWeapon::Update() {
    for (WeaponSpark& s : sparks) {
        s.x += s.vx;
        s.y += s.vy;
        s.colour.a *= s.decay;
        s.age += 1.0f;
    }
    // Opacity ends the emitted sparks well before age does: 0.4 with a decay of 0.95 drops below
    // 0.1 at the 28th update. With a charge of 0.1 or less, the fainter spark of a pair goes at
    // the first one.
    const auto spent = [](const WeaponSpark& s) { return s.age > kMaxAge || s.colour.a < kMinAlpha; };
    // remove_if keeps the remaining sparks in order, which the drawing needs.
    sparks.erase(std::remove_if(sparks.begin(), sparks.end(), spent), sparks.end());
    return true;
}

bool VisualWeapon::Draw() {
    if (actor == nullptr || shown == 0)
        return false;
    actor->DrawActor();
    const float fade = StageFadeFactor();
    const TextureRef texture = gGraphicsDevice.GetTexture(sparkTexture);
    if (!texture.IsEmpty() && !sparks.empty()) {
        // The streak trails its head, which sits at the spark's position.
        const float w = static_cast<float>(texture.width);
        const float h = static_cast<float>(texture.height);
        // The pivot is the middle of the right edge, so the rest of the streak lies behind the
        // spark's position.
        const TextureRegion region(sparkTexture, 0.0f, 0.0f, w, h, w * 1.0f, h * 0.5f);
        RefPtr<SpriteBatch> added = gGraphicsDevice.GetSpriteBatch(kAddedLayer);
        RefPtr<SpriteBatch> normal = gGraphicsDevice.GetSpriteBatch(kNormalLayer);
        for (const WeaponSpark& s : sparks) {
            // Sizes are half extents: a sizeX of 15 gives a sprite 30 wide whatever the texture's
            // width.
            SpriteBatch* batch = s.kind == 0 ? added.Get() : normal.Get();
            if (batch != nullptr)
                batch->AddSprite(region, s.x, s.y, s.sizeX / w * 2.0f, s.sizeY / h * 2.0f, s.angle,
                                 fade * s.colour.a, s.colour, 0, kSparkZ);
        }
    }
    RenderStates::SetDepthTest(false);
    // Normal sparks go first, so the additive ones glow on top of the dark ones. This flush sets
    // no blend itself and counts on the usual alpha blending being in force.
    FlushSprites(kNormalLayer);
    RenderStates::SetDestBlend(plat::kGlBlendOne);
    FlushSprites(kAddedLayer);
    RenderStates::SetDestBlend(plat::kGlBlendInvSrcAlpha);
    RenderStates::SetDepthTest(true);
    return true;
}

void VisualWeapon::EmitSparks(float charge, float shotDeltaX, float shotDeltaY, float targetX,
                              float targetY) {
    // A shot that has not moved gives atan2(0, 0) = 0, so its sparks fly to the right.
    const float heading = std::atan2(shotDeltaY, shotDeltaX);
    for (int i = 0; i < 3; ++i) {
        WeaponSpark s;
        s.kind = 0;
        s.x = targetX;
        s.y = targetY;
        s.colour = WithAlpha(kWarm, std::min(charge, 0.4f));
        // The cone widens with the charge: at 1 it is 0.2 radians, about 11 degrees, to either
        // side of the shot's path.
        const float direction = heading + gEffectRandom.NextFloat(-0.2f * charge, 0.2f * charge);
        const float speed = gEffectRandom.NextFloat(5.0f, 6.0f);
        s.vx = std::cos(direction) * speed;
        s.vy = std::sin(direction) * speed;
        s.angle = direction / kPi;
        // A charge of 1 doubles the base size, to 30 by 10.
        s.sizeX = 15.0f * (charge + 1.0f);
        s.sizeY = 5.0f * (charge + 1.0f);
        s.decay = gEffectRandom.NextFloat(0.93f, 0.96f);
        sparks.push_back(s);
        sparks.push_back(Brighter(s, 0.8f, 0.5f));
    }
}

void VisualWeapon::EmitTrailSparks(float charge, float shotX, float shotY, float shotDeltaX, float shotDeltaY,
                                   bool warm) {
    const Color& colour = warm ? kWarm : kCool;
    const bool still = std::hypot(shotDeltaX, shotDeltaY) < kStill;
    const float heading = std::atan2(shotDeltaY, shotDeltaX);
    float angle = 0.0f;
    for (int i = 0; i < 12; ++i) {
        WeaponSpark s;
        s.kind = 0;
        s.x = shotX;
        s.y = shotY;
        // A moving shot sprays backwards, within 0.3 pi (54 degrees) of the direction opposite to
        // its movement.
        const float direction = still ? gEffectRandom.NextFloat(0.0f, 2.0f * kPi)
                                      : heading + gEffectRandom.NextFloat(0.7f * kPi, 1.3f * kPi);
        const float speed = gEffectRandom.NextFloat(3.0f, 5.0f);
        s.vx = std::cos(direction) * speed;
        s.vy = std::sin(direction) * speed;
        // The last direction is kept for the two large sparks after the loop.
        s.angle = angle = direction / kPi;
        s.sizeX = s.sizeY = 5.0f * (charge + 1.0f);
        s.colour = WithAlpha(colour, std::min(charge, 0.35f));
        s.decay = gEffectRandom.NextFloat(0.93f, 0.96f);
        sparks.push_back(s);
        sparks.push_back(Brighter(s, 0.5f, 0.5f));
    }
    // Two large sparks that stay in place, as they get no velocity. The dark one needs normal
    // blending because adding black changes nothing. At a charge of 1 they measure 90 and 63.
    WeaponSpark dark;
    dark.kind = 1;
    dark.x = shotX;
    dark.y = shotY;
    dark.angle = angle;
    dark.sizeX = dark.sizeY = 30.0f * (charge + 2.0f);
    dark.colour = Color(0.0f, 0.0f, 0.0f, 0.9f);
    dark.decay = 0.9f;
    sparks.push_back(dark);
    WeaponSpark bright = dark;
    bright.kind = 0;
    bright.sizeX = bright.sizeY = dark.sizeX * 0.7f;
    bright.colour = WithAlpha(colour, 0.9f);
    // The flash is gone after 7 updates, while the dark spot beneath it lasts 21.
    bright.decay = 0.7f;
    sparks.push_back(bright);
}
