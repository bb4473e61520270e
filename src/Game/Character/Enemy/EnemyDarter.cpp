/*
 * Makes three kinds of darter from one spawn command and moves them across the field while they
 * fire. Create chooses the class from the stage index and the last token, and rejects commands
 * whose numbers the constructors need. The plain darter moves by a fixed step; the small one
 * follows a track keyed completely in its constructor; the path one rebuilds its track as it
 * enters each new state. Both track followers set the track's time from the frame count first,
 * then read the place from it. All three share the helpers for properties, body shape, field
 * limits and death.
 */
#include "Game/Character/Enemy/EnemyDarter.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kFarDepth = 1158.8048f;
constexpr float kShotMargin = 100.0f;
// The U-turn's start and end lie this far from its pivot.
constexpr float kTurnRadius = 650.0f;

// The limits lie 200 pixels beyond a 640 by 480 field on every side.
bool OffField(const Enemy& darter) {
    return darter.GetX() < -200.0f || darter.GetX() > 840.0f || darter.GetY() < -200.0f || darter.GetY() > 680.0f;
}

void SetDarterProperties(Enemy& darter, TextId name, std::int32_t score, std::int32_t hitPoints) {
    darter.SetProperty(Txt(txt::CharacterPropertyName), Txt(name));
    darter.SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
    enemykind::SetHitPointsProperty(darter, hitPoints);
}

void AddBody(Enemy& darter, std::int32_t id, std::int32_t radius) {
    darter.AddHitShapeAtPart(id, kHitCircle, Txt(txt::DarterBodyPart), radius, 0);
}

// x of a point 650 pixels from the pivot on the given side; a row difference beyond that keeps
// the point level with the pivot rather than making a NaN that no field test removes.
float TurnX(float pivotX, float side, float rowDifference) {
    // With the pivot at x 100, side 1 and a row difference of 250, the root is 600 and the point
    // lies at x 700.
    return pivotX + side * std::sqrt(std::max(0.0f, kTurnRadius * kTurnRadius - rowDifference * rowDifference));
}

// No turn, then the turn that faces the tangent.
plat::Quat Attitude(Enemy& darter, float tx, float ty) {
    // The darter itself serves as the scratch pad, so its rotation is overwritten and the caller
    // has to set it again. A tangent pointing left gives a Z turn of 0, and one pointing right
    // gives 180.
    darter.ResetRotation();
    darter.RotateZ(180.0f - std::atan2(ty, tx) * kDegreesPerRadian);
    darter.RotateY(90.0f);
    return darter.GetRotation();
}

// The death all three classes share but for the cue.
bool Burst(Enemy& darter, TextId cue) {
    darter.SetDead();
    darter.PlaySound(Txt(cue));
    darter.BurstDebrisAtNode(8, 0, 0.3f, darter.GetNodeId());
    return true;
}

} // namespace

Character* EnemyDarter::Create(const SpawnParameters& params) {
    const std::string& last = enemykind::LastToken(params);
    switch (enemykind::Stage()) {
    case 2:
        // Only a command that ends in the gate tag depends on the counter; others on this stage
        // pass on to the small darter.
        if (last == Txt(txt::DarterGateTag) && enemykind::Counter(Txt(txt::DarterGateCounter)) != 1)
            return nullptr;
        break;
    case 3: {
        static const TextId tags[4] = {txt::DarterTag0, txt::DarterTag1, txt::DarterTag2, txt::DarterTag3};
        const std::int32_t difficulty = enemykind::Difficulty();
        // A difficulty tag counts only at its own difficulty. A tag for another one falls through
        // to the path tags below, matches neither and makes nothing.
        if (difficulty >= 0 && difficulty < 4 && last == Txt(tags[difficulty]))
            return new (std::nothrow) EnemyDarter(params);
        const bool spread = last == Txt(txt::DarterSpreadPathTag);
        if (!spread && last != Txt(txt::DarterTwinPathTag))
            return nullptr;
        // The array is indexed like the tokens, so its first two entries stay unused. Token 6 is
        // the row of both the second and the third point.
        float t[10] = {};
        for (std::size_t i = 2; i <= 9; ++i) {
            if (!enemykind::TokenFloat(params, i, &t[i])) {
                enemykind::LogCommandTooShort(params);
                return nullptr;
            }
        }
        return new (std::nothrow) EnemyDarterPath(params, {t[2], t[3], t[4]}, {t[5], t[6], 0.0f},
                                                  {t[7], t[6], 0.0f}, {t[8], t[9], 0.0f}, spread ? 0 : 1);
    }
    default:
        break;
    }
    // A missing type reads as -1 and is refused below with the other values outside 0 to 3.
    const std::int32_t type = enemykind::Number(params, 1, -1);
    // Outside the four paths there is no place to be; a line needs its direction in token 5.
    if (type < 0 || type > 3 || (type == 1 && params.tokens.size() < 6)) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyDarterSmall(params);
}

EnemyDarter::EnemyDarter(const SpawnParameters& params) {
    Initialize(params);
    SetDarterProperties(*this, txt::DarterName, 300, 120);
    enemykind::SetScaleProperty(*this, 0.006f);
    const std::int32_t low = enemykind::Number(params, 1);
    const std::int32_t high = enemykind::Number(params, 2);
    // Starts just beyond the right edge, on a random row between the two numbers of the command.
    SetXYZ(700.0f, static_cast<float>(gGameRandom.NextInt(low, high)), 0.0f);
    RotateY(90.0f);
    AddBody(*this, 0, 20);
    RefreshNode();
}

bool EnemyDarter::Update() {
    MoveBy(-enemykind::PerDifficulty<float>({4.0f, 5.0f, 6.0f, 8.0f}), 0.0f, 0.0f);
    const std::int32_t difficulty = enemykind::Difficulty();
    // Difficulty 0 never fires. Its entry in the table is 1 rather than 0, so that the modulus
    // would stay valid even without the range test.
    if (difficulty >= 1 && difficulty <= 3 && stateFrames % enemykind::PerDifficulty<std::int32_t>({1, 10, 4, 2}) == 0) {
        const float angle = gGameRandom.NextFloat(-0.04f, 0.04f);
        FireBulletFromPart(Txt(txt::DarterBodyPart), 413, 1, -1.0f, angle,
                           enemykind::PerDifficulty<float>({0.0f, 5.0f, 6.0f, 8.0f}), 0.01f,
                           enemykind::PerDifficulty<float>({0.0f, 8.0f, 10.0f, 12.0f}));
        PlaySound(Txt(txt::CueDarterShot));
    }
    if (OffField(*this))
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyDarter::OnKilled() {
    return Burst(*this, txt::CueDarterBurst);
}

EnemyDarterSmall::EnemyDarterSmall(const SpawnParameters& params) {
    Initialize(params);
    SetDarterProperties(*this, txt::DarterSmallName, 100, 25);
    RotateY(90.0f);
    enemykind::SetScaleProperty(*this, 0.0055f);
    type = enemykind::Number(params, 1);
    // Reads whole numbers, and p(n) is token n + 1.
    const auto p = [&](std::size_t n) { return static_cast<float>(enemykind::Number(params, n)); };
    path.SetTime(0.0f);
    switch (type) {
    case 0: {
        const float y = p(3);
        // Crosses from right to left in 180 frames: 200 pixels in 40 frames, 300 in the next 80
        // and 300 in the last 60, so it is slowest in the middle.
        path.AddPositionTangentKeyAt(0.0f, {700.0f, y, 0.0f}, {-3.5f, 0.0f, 0.0f});
        path.AddPositionKeyAt(40.0f, {500.0f, y, 0.0f});
        path.AddPositionKeyAt(120.0f, {200.0f, y, 0.0f});
        path.AddPositionTangentKeyAt(180.0f, {-100.0f, y, 0.0f}, {-3.5f, 0.0f, 0.0f});
        AddBody(*this, 0, 20);
        break;
    }
    case 1: {
        const plat::Vec3 s{p(2), p(3), 0.0f};
        float h = 0.0f;
        // TokenFloat counts tokens directly, unlike p: the start comes from tokens 3 and 4, and
        // the heading from token 5.
        enemykind::TokenFloat(params, 5, &h);
        const plat::Vec3 d = PolarToVec3(h, 1.0f);
        const auto along = [&](float k) { return plat::Vec3{s.x + k * d.x, s.y + k * d.y, s.z + k * d.z}; };
        // The end tangents point against the travel: it backs off a little before the run.
        const plat::Vec3 back{-3.5f * d.x, -3.5f * d.y, -3.5f * d.z};
        path.AddPositionTangentKeyAt(0.0f, s, back);
        // Distances and frames match those of type 0, only laid along the heading d.
        path.AddPositionKeyAt(40.0f, along(200.0f));
        path.AddPositionKeyAt(120.0f, along(500.0f));
        path.AddPositionTangentKeyAt(180.0f, along(800.0f), back);
        AddBody(*this, 0, 20);
        break;
    }
    default: {
        const float px = p(2);
        const float py = p(4);
        const float startRow = p(3);
        const float endRow = p(5);
        // The turn opens towards the farther side edge: a pivot in the left half has its start and
        // end points to the right.
        const float side = px < 320.0f ? 1.0f : -1.0f;
        const float x1 = TurnX(px, side, py - startRow);
        const float x2 = TurnX(px, side, endRow - py);
        // This is the step per frame that covers start to pivot in 260 frames. The key at 240 lies
        // 20 frames short of that, which is the 1/13 of the way used there, so the approach keeps
        // one speed.
        const plat::Vec3 t{(px - x1) / 260.0f, (py - startRow) / 260.0f, 0.0f};
        // The departure runs the outer 12/13 of its way in the 80 frames from 340 to 420, which is
        // 3/260 of the whole per frame. This matches the key positions and makes it three times as
        // fast as an approach of equal length.
        const plat::Vec3 u{3.0f * (x2 - px) / 260.0f, 3.0f * (endRow - py) / 260.0f, 0.0f};
        path.AddPositionTangentKeyAt(0.0f, {x1, startRow, kFarDepth}, t);
        path.AddPositionTangentKeyAt(240.0f, {px + (x1 - px) / 13.0f, py + (startRow - py) / 13.0f, kFarDepth}, t);
        // The pivot is also halfway in depth: the approach stays at the far depth, and the darter
        // reaches depth 0 at frame 340.
        path.AddPositionKeyAt(290.0f, {px, py, kFarDepth / 2.0f});
        path.AddPositionTangentKeyAt(340.0f, {px + (x2 - px) / 13.0f, py + (endRow - py) / 13.0f, 0.0f}, u);
        path.AddPositionTangentKeyAt(420.0f, {x2, endRow, 0.0f}, u);
        const plat::Quat approach = Attitude(*this, t.x, t.y);
        const plat::Quat departure = Attitude(*this, u.x, u.y);
        path.AddRotationKeyAt(0.0f, approach);
        path.AddRotationKeyAt(240.0f, approach);
        path.AddRotationKeyAt(260.0f, approach);
        path.AddRotationKeyAt(290.0f, plat::quat_identity());
        path.AddRotationKeyAt(320.0f, departure);
        // The two Attitude calls left this darter turned, so its starting rotation is set again.
        ResetRotation();
        RotateY(90.0f);
        break;
    }
    }
    SetPositionVec(path.GetPositionAt(0.0f));
    RefreshNode();
}

bool EnemyDarterSmall::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPositionVec(path.GetPosition());
    switch (type) {
    case 0:
        ResetRotation();
        RotateY(90.0f);
        break;
    case 1: {
        const plat::Vec3 moved = GetScreenDelta();
        ResetRotation();
        RotateX(-90.0f);
        // Type 1 has no rotation keys and takes its heading from the movement on the screen.
        RotateY(std::atan2(moved.y, moved.x) * kDegreesPerRadian + 270.0f);
        break;
    }
    default:
        SetRotation(path.GetRotation());
        // Types 2 and 3 have no hit shape until the pivot. A small harmless one comes first and
        // the full one replaces it at frame 320, with the old shape cleared so that they do not
        // add up. The new state also restarts stateFrames, by which Fire times its shots.
        if (frame == 290) {
            SetState(1);
            AddBody(*this, kShapeHarmless, 10);
        }
        if (frame == 320) {
            ClearHitArea();
            AddBody(*this, 0, 20);
        }
        break;
    }
    Fire();
    // Types 0 and 1 end on their last key. Type 2 stays 80 frames past its last key at 420, and
    // type 3 until it leaves the field.
    if (((type == 0 || type == 1) && frame == 180) || (type == 2 && frame == 500) || (type == 3 && OffField(*this)))
        SetDead();
    RefreshNode();
    return true;
}

void EnemyDarterSmall::Fire() {
    const std::string nose = Txt(txt::DarterNosePart);
    const float heading = DirectionBetweenParts(Txt(txt::DarterBodyPart), nose);
    const std::int32_t threshold = enemykind::PerDifficulty<std::int32_t>({980, 950, 850, 800});
    bool fire = false;
    switch (type) {
    case 0:
    case 1:
        // At the lowest difficulty this fires on frames 31, 61 and 91; at the highest, on every
        // tenth frame from 11 to 91.
        if (frame % enemykind::PerDifficulty<std::int32_t>({30, 25, 15, 10}) == 1 && frame > 5 && frame < 100) {
            const float angle = heading + gGameRandom.NextFloat(-0.02f, 0.02f);
            FireBulletFromPart(nose, 413, 1, -1.0f, angle, 7.0f, -0.2f,
                               enemykind::PerDifficulty<float>({2.0f, 2.0f, 3.2f, 3.5f}));
            PlaySound(Txt(txt::CueDarterShot));
        }
        return;
    case 2:
        // Only frames after 355 qualify, and each then has a chance of roughly 2 percent at the
        // lowest difficulty and 20 at the highest. Type 3 fires in the first 80 frames after the
        // pivot instead, with about 10 points more.
        fire = state == 1 && stateFrames > 65 && gGameRandom.NextUpTo(1000) > threshold;
        break;
    default:
        fire = state == 1 && stateFrames < 80 && gGameRandom.NextUpTo(1000) > threshold - 100;
        break;
    }
    if (fire) {
        const float angle = heading + gGameRandom.NextFloat(-0.08f, 0.08f);
        // The last value grows with the time since the pivot, from 2.2 to 2.7 after 100 frames, so
        // later shots slow down less.
        FireBulletFromPart(nose, 2, 1, -1.0f, angle, 5.0f, -0.1f, 2.2f + 0.005f * static_cast<float>(stateFrames));
        PlaySound(Txt(txt::CueDarterShot));
    }
}

bool EnemyDarterSmall::OnKilled() {
    return Burst(*this, txt::CueDarterSmallBurst);
}

EnemyDarterPath::EnemyDarterPath(const SpawnParameters& params, const plat::Vec3& a, const plat::Vec3& b,
                                 const plat::Vec3& c, const plat::Vec3& d, std::int32_t attackFlag)
    : a(a), b(b), c(c), d(d), attackFlag(attackFlag) {
    Initialize(params);
    SetDarterProperties(*this, txt::DarterName, 400, 120);
    enemykind::SetScaleProperty(*this, 0.006f);
    hitStage = 0;
    shots = 0;
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    // Enters from 700 pixels left of the first point and comes to rest there at frame 180.
    path.AddPositionTangentKeyAt(0.0f, {a.x - 700.0f, a.y, a.z}, still);
    path.AddPositionTangentKeyAt(180.0f, a, still);
    path.AddRotationKeyAt(0.0f, MakeRotationAxis({0.0f, 1.0f, 0.0f}, -kPi / 2.0f));
    RefreshNode();
}

void EnemyDarterPath::Rekey(const plat::Vec3& at, const plat::Vec3& velocity, const plat::Quat& rotation) {
    // Clearing drops the old motion, so callers pass the place, velocity and rotation read
    // beforehand. The one key laid at the present time lets the next stretch continue without a
    // jump; the caller adds its end.
    path.Clear();
    path.SetTime(static_cast<float>(frame));
    path.AddPositionTangentKey(0.0f, at, velocity);
    path.AddRotationKey(0.0f, rotation);
}

bool EnemyDarterPath::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 at = path.GetPosition();
    const plat::Vec3 velocity = path.GetVelocity();
    const plat::Quat rotation = path.GetRotation();
    SetPlanarPosition(at);
    SetRotation(rotation);
    // Depth, not time, decides when the body can be hit: a small harmless shape below 30, the full
    // one below 15. The second step waits for a later frame than the first, even if the depth is
    // already low enough.
    if (hitStage == 0 && at.z < 30.0f) {
        hitStage = 1;
        AddBody(*this, kShapeHarmless, 10);
    } else if (hitStage == 1 && at.z < 15.0f) {
        ClearHitArea();
        hitStage = 2;
        AddBody(*this, 0, 20);
    }
    switch (state) {
    case 0:
        if (stateFrames > 180)
            SetState(1);
        break;
    case 1:
        if (stateFrames == 1) {
            Rekey(at, velocity, rotation);
            // The stretch ends where it began, but moving right at 5, which gives the next state
            // its starting velocity.
            path.AddPositionTangentKey(180.0f, at, {5.0f, 0.0f, 0.0f});
        }
        if (stateFrames >= 180)
            SetState(enemykind::Counter(Txt(txt::StageSetCarrierPresent)) == 0 ? 2 : 4);
        break;
    case 2:
        if (stateFrames == 1) {
            Rekey(at, velocity, rotation);
            path.AddPositionTangentKey(160.0f, b, d);
        }
        if (stateFrames >= 160)
            SetState(3);
        break;
    case 3:
        if (stateFrames == 1) {
            Rekey(at, velocity, rotation);
            path.AddPositionTangentKey(120.0f, c, d);
        }
        // Shots wait for the full hit shape, so the darter does not fire while it cannot be hit.
        if (hitStage == 2)
            Attack();
        if (OffField(*this))
            SetDead();
        break;
    case 4:
        if (stateFrames == 1)
            Rekey(at, velocity, rotation);
        if (OffField(*this))
            SetDead();
        break;
    default:
        break;
    }
    RefreshNode();
    return true;
}

void EnemyDarterPath::Attack() {
    const std::int32_t difficulty = enemykind::Difficulty();
    if (attackFlag == 1) {
        // An interval of 99999 frames in effect keeps the lowest difficulty from firing; the
        // spread attack below does the same.
        const bool due = stateFrames % enemykind::PerDifficulty<std::int32_t>({99999, 10, 10, 5}) == 0;
        // The twin attack is capped by shots, which counts pairs, and waits until the darter is 50
        // or 200 pixels in from the left edge.
        if (!due || shots >= enemykind::PerDifficulty<std::int32_t>({1, 30, 10, 20}) ||
            position.x <= (difficulty <= 1 ? 50.0f : 200.0f))
            return;
        // Up to difficulty 1 the direction is fixed; above it the darter aims from its centre.
        // Both bullets share the angle, so they fly parallel, 40 pixels apart.
        const float angle = difficulty <= 1
                                ? 1.0f
                                : DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
        const float speed = enemykind::PerDifficulty<float>({0.0f, 5.0f, 6.0f, 7.0f});
        const float acceleration = enemykind::PerDifficulty<float>({0.0f, -0.02f, -0.02f, -0.03f});
        const float limit = enemykind::PerDifficulty<float>({0.0f, 3.0f, 3.5f, 4.0f});
        for (const float dy : {-20.0f, 20.0f})
            FireBullet(position.x, position.y + dy, 226, 1, -1.0f, angle, speed, acceleration, limit, kShotMargin);
        PlaySound(Txt(txt::CueDarterTwin));
        ++shots;
        return;
    }
    if (position.y <= 0.0f || position.y >= 480.0f ||
        stateFrames % enemykind::PerDifficulty<std::int32_t>({99999, 10, 15, 5}) != 0)
        return;
    // At difficulty 1 all three signs are reversed, so the bullets run backwards along their
    // angle, easing from -6 to -4.2 in about 23 frames. At difficulty 2 they slow from 10 to 5.4
    // in about 31.
    const float speed = enemykind::PerDifficulty<float>({0.0f, -6.0f, 10.0f, 12.0f});
    const float acceleration = enemykind::PerDifficulty<float>({0.0f, 0.08f, -0.15f, -0.2f});
    const float limit = enemykind::PerDifficulty<float>({0.0f, -4.2f, 5.4f, 7.0f});
    const float w = enemykind::PerDifficulty<float>({0.0f, 0.1f, 0.05f, 0.1f});
    // The pair mirrors its angle about the darter's row. Unlike the twin attack, it is limited by
    // the interval and the field's rows, not by the number of shots.
    FireBullet(position.x, position.y - 20.0f, 232, 1, -1.0f, -w, speed, acceleration, limit, kShotMargin);
    FireBullet(position.x, position.y + 20.0f, 232, 1, -1.0f, w, speed, acceleration, limit, kShotMargin);
    PlaySound(Txt(txt::CueDarterSpread));
    ++shots;
}

bool EnemyDarterPath::OnKilled() {
    return Burst(*this, txt::CueDarterBurst);
}
