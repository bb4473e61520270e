/*
 * Drifts a round light across the screen, lights the darkness layer around it and turns it away
 * when it meets the player. Heading and speed are the source of the motion; the velocity pair is
 * derived from them and must be recomputed whenever the heading changes. Update moves first, so
 * light, bounce and exit tests all use the new position.
 */
#include "Game/Character/Enemy/EnemyLightOrb.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Visual/VisualDarkness.h"

#include <cmath>
#include <new>

namespace {

constexpr std::size_t kRadiusToken = 6;

} // namespace

Character* EnemyLightOrb::Create(const SpawnParameters& params) {
    // Heading, speed and radius are read straight from tokens 4 to 6.
    if (params.tokens.size() <= kRadiusToken) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyLightOrb(params);
}

EnemyLightOrb::EnemyLightOrb(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindLightOrb));
    enemykind::SetHitPointsProperty(*this, 0);
    SetProperty(Txt(txt::CharacterPropertyScore), "10");
    SetXYZ(static_cast<float>(enemykind::Number(params, 1)), static_cast<float>(enemykind::Number(params, 2)), 0.0f);
    enemykind::TokenFloat(params, 4, &heading);
    enemykind::TokenFloat(params, 5, &speed);
    PolarToXY(heading, speed, &velocityX, &velocityY);
    enemykind::TokenFloat(params, kRadiusToken, &radius);
    AddHitShape(2, kHitCircle, 0.0f, 0.0f, radius);
    moved = 1;
    UpdateHitArea();
    // The item starts at the orb's place with its starting velocity.
    if (gGameSession != nullptr)
        gGameSession->DropScoreItem(std::trunc(position.x), std::trunc(position.y), 63, velocityX, velocityY, true,
                                    false, false);
}

float EnemyLightOrb::BounceHeading(float heading, float toPlayer) {
    // In half-turns, so below 0.5 or above 1.5 is within a quarter turn of the player. With the
    // player at 0, heading 0.25 becomes 0.75, which passes the next test unchanged, so the orb
    // does not flip back while still inside the ring.
    const float off = std::fmod(std::fabs(heading - toPlayer), 2.0f);
    if (off < 0.5f || off > 1.5f)
        return 2.0f * toPlayer + 1.0f - heading;
    return heading;
}

bool EnemyLightOrb::Update() {
    MoveBy(velocityX, velocityY, 0.0f);
    // The darkness layer is registered under the orb's own kind text.
    if (VisualDarkness* darkness = FindVisualAs<VisualDarkness>(txt::KindLightOrb))
        darkness->AddLight(position.x, position.y, radius, 1);
    const float px = enemykind::PlayerX();
    const float py = enemykind::PlayerY();
    if (std::hypot(px - position.x, py - position.y) < radius + kRingMargin) {
        const float turned = BounceHeading(heading, DirectionTo(position.x, position.y, px, py));
        if (turned != heading) {
            heading = turned;
            PolarToXY(heading, speed, &velocityX, &velocityY);
        }
        // Plays on every frame inside the ring, whether or not the heading turned.
        PlaySound(Txt(txt::CueLightOrbBounce));
    }
    if (position.x < -radius || position.y < -radius || position.y > 480.0f + radius || position.x > 640.0f + radius)
        SetDead();
    return true;
}
