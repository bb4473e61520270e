/*
 * Steers two fighters by the player's position, each as a small state machine run from Fly. The
 * aimer adds up its own velocity, and its state -1 is the dying phase that fires a last volley and
 * then removes it. The tracker instead reads its place from a motion track by frame count, and
 * adds a new leg to that track when an attack ends. Directions count in half turns, so adding 1 to
 * one reverses it.
 */
#include "Game/Character/Enemy/EnemyFighterHoming.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"

#include <cmath>

using enemykind::D;

namespace {

// A point 75 to 150 pixels from (240, 240), on the side away from the player within a quarter
// turn either way.
plat::Vec3 FarPoint() {
    const float distance = gGameRandom.NextFloat(75.0f, 150.0f);
    // In half turns, an offset of 1 points straight away from the player, and 0.5 and 1.5 are the
    // quarter turns to either side of that.
    const float offset = gGameRandom.NextFloat(0.5f, 1.5f);
    const float toPlayer = DirectionTo(240.0f, 240.0f, enemykind::PlayerX(), enemykind::PlayerY());
    return plat::Vec3{240.0f, 240.0f, 0.0f} + PolarToVec3(toPlayer + offset, distance);
}

} // namespace

EnemyFighterAimer::EnemyFighterAimer(const SpawnParameters& params, const FighterValues& values) {
    Initialize(params);
    SetupCommon(txt::FighterAimerName, 200, 800, true, values.v[0], values.v[1]);
    velocity = {values.v[2], values.v[3], 0.0f};
    SetState(0);
    RefreshNode();
}

void EnemyFighterAimer::Fly() {
    switch (state) {
    case 0:
        // The pull adds 0.1 to the speed each frame whatever the distance. Because x must be
        // strictly greater here, dx is not zero and neither is the length divided by.
        if (position.x > enemykind::PlayerX()) {
            const float dx = enemykind::PlayerX() - position.x;
            const float dy = enemykind::PlayerY() - position.y;
            const float length = std::hypot(dx, dy);
            velocity.x += 0.1f * dx / length;
            velocity.y += 0.1f * dy / length;
        } else {
            // Level with the player or past it, the vertical speed stays as it was and only the
            // leftward speed grows.
            velocity.x -= 0.1f;
        }
        MoveBy(velocity.x, velocity.y, 0.0f);
        break;
    case -1:
        if (stateFrames == 1) {
            DyingVolley();
            PlaySound(Txt(txt::CueAimerVolley));
        }
        if (stateFrames == 5)
            SetDead();
        break;
    default:
        break;
    }
}

void EnemyFighterAimer::LeaveField() {
    // No right bound: an aimer that flies off to the right is left to the bounds of the session.
    if (position.x < -50.0f || position.y < -50.0f || position.y > 530.0f)
        SetDead();
}

// The bullets share one heading, the last flight direction, and string out into a line through
// their speeds alone. Of 12, the first starts at 2, gains 0.2 and has limit 4; the last starts at
// 0, gains 0.8 and has limit 8.
void EnemyFighterAimer::DyingVolley() {
    // Twelve bullets on difficulty 2, none on the others. At 0 the loop is not entered; a count of
    // 1 would divide by zero in n - 1.
    const std::int32_t n = D(0, 0, 12, 0);
    const float spread = 8.0f;
    const float heading = DirectionTo(0.0f, 0.0f, velocity.x, velocity.y);
    for (std::int32_t i = 0; i < n; ++i) {
        const float a = (static_cast<float>(i) / static_cast<float>(n - 1) + 1.0f) * 0.5f * spread;
        const float b = (spread - a) * 0.5f;
        const float c = (a - b) * 0.1f;
        FireBulletFromPart(Txt(txt::FighterCore), 212, 1, -1.0f, heading, b, c, a);
    }
}

// Adds only sound and debris; the removal comes from state -1 in Fly, after the volley.
bool EnemyFighterAimer::OnKilled() {
    PlaySound(Txt(txt::CueAimerBurst));
    BurstDebrisAtNode(2, 0, 0.5f, -1);
    return true;
}

EnemyFighterTracker::EnemyFighterTracker(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::FighterTrackerName));
    enemykind::SetBossGauge(*this, false);
    enemykind::SetHitPointsProperty(*this, 50);
    SetProperty(Txt(txt::CharacterPropertyScore), "300");
    enemykind::SetScaleProperty(*this, 0.25f);
    SetState(0);
    AddHitShapeBetweenParts(kShapeHarmless, kHitSegment, Txt(txt::FighterTipA), Txt(txt::FighterTipB), 12);
    AddHitShapeBetweenParts(kShapeHarmless, kHitSegment, Txt(txt::FighterTipC), Txt(txt::FighterTipD), 12);
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::FighterCore), 12, 0);
    track.SetTime(0.0f);
    // From above when the player is in the lower half, else from below.
    if (enemykind::PlayerY() > 240.0f)
        track.AddPositionTangentKeyAt(0.0f, {200.0f, -50.0f, 0.0f}, {0.0f, 3.0f, 0.0f});
    else
        track.AddPositionTangentKeyAt(0.0f, {200.0f, 530.0f, 0.0f}, {0.0f, -3.0f, 0.0f});
    // The zero tangent brings the tracker to rest at frame 150, when Fly switches to the attack.
    track.AddPositionTangentKeyAt(150.0f, FarPoint(), {0.0f, 0.0f, 0.0f});
    // The position must be set before FaceThePlayer, which measures the heading from it.
    const plat::Vec3 start = track.GetPositionAt(0.0f);
    SetXYZ(start.x, start.y, start.z);
    FaceThePlayer();
    RefreshNode();
}

void EnemyFighterTracker::FaceThePlayer() {
    facing = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
}

void EnemyFighterTracker::Fly() {
    if (state == -1)
        return;
    track.SetTime(static_cast<float>(frame));
    const plat::Vec3 at = track.GetPosition();
    SetXYZ(at.x, at.y, at.z);
    // The spin is computed from the frame count, not added up, hence the reset. At 4 degrees a
    // frame, one turn takes 90 frames, as long as an attack.
    ResetRotation();
    RotateZ(4.0f * static_cast<float>(frame));
    RotateX(90.0f);
    const std::int32_t s = stateFrames;
    switch (state) {
    case 0:
        FaceThePlayer();
        if (s >= 150)
            SetState(1);
        break;
    case 1:
        // facing is not refreshed in this state, so the shots of difficulties 2 and 3 keep to the
        // line taken on the last frame of flight, and the player can step out of it.
        Attack();
        if (s >= 90) {
            NewLeg();
            SetState(2);
        }
        break;
    case 2:
        FaceThePlayer();
        if (s >= 60)
            SetState(1);
        break;
    default:
        break;
    }
}

// The margin is 100 pixels because the entry track starts 50 pixels outside the top or bottom
// edge.
void EnemyFighterTracker::LeaveField() {
    if (position.x < -100.0f || position.y < -100.0f || position.y > 580.0f)
        SetDead();
}

// These key times count from the track time Fly has just set. The first key pins the present
// position; without it the curve would run from the end of the previous leg and the fighter would
// jump ahead. The 60 frames match the length of state 2.
void EnemyFighterTracker::NewLeg() {
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    track.AddPositionTangentKey(0.0f, {position.x, position.y, 0.0f}, still);
    track.AddPositionTangentKey(60.0f, FarPoint(), still);
}

void EnemyFighterTracker::Attack() {
    const std::int32_t f = stateFrames;
    const std::int32_t difficulty = enemykind::Difficulty();
    if (difficulty <= 1) {
        if (f % (difficulty == 0 ? 8 : 6) != 1)
            return;
        // The two tips fire at right angles to the line between them, in opposite directions, so
        // the spin sweeps the shots round. On difficulty 0 they speed up from 1 to 3.5, on 1 they
        // slow from 5 to 2.
        const float t = DirectionBetweenParts(Txt(txt::FighterTipD), Txt(txt::FighterTipC));
        const float speed = difficulty == 0 ? 1.0f : 5.0f;
        const float acceleration = difficulty == 0 ? 0.05f : -0.1f;
        const float limit = difficulty == 0 ? 3.5f : 2.0f;
        FireBulletFromPart(Txt(txt::FighterTipD), 233, 1, -1.0f, t + 0.5f, speed, acceleration, limit);
        FireBulletFromPart(Txt(txt::FighterTipC), 233, 1, -1.0f, t + 1.5f, speed, acceleration, limit);
        PlaySound(Txt(txt::CueTrackerSpread));
        return;
    }
    const bool hard = difficulty == 2;
    // Difficulty 2 fires on frames 1, 5, 9 up to 57, difficulty 3 on the odd frames up to 69. The
    // rest of the 90 frames is a pause.
    if (f < (hard ? 60 : 70) && f % (hard ? 4 : 2) == 1) {
        FireBulletFromPart(Txt(txt::FighterCore), 47, 0, -1.0f, facing, hard ? 3.75f : 4.8f, 0.0f, 0.0f);
        PlaySound(Txt(txt::CueTrackerShot));
    }
}

bool EnemyFighterTracker::OnKilled() {
    SetDead();
    PlaySound(Txt(txt::CueTrackerBurst));
    BurstDebrisAtNode(5, 0, 0.4f, -1);
    TokenList arguments;
    arguments.AddInt(0);
    // The replacement comes 30 frames later under the same kill counter name as the one that fell.
    SpawnAfter(30, Txt(txt::KindFighter), GetKillCounterName(), arguments);
    return true;
}
