/*
 * Moves two kinds of attacker along key-framed paths that are rebuilt at each change of state.
 * Setup lays the first key, and from then on each Update calls FollowPath before anything else,
 * because the state code builds new keys from the p, v and q it stores. States run from 0, the
 * descent, through 1 and 2, which differ between the two kinds, while OnKilled jumps to 3, the
 * shared tumble. Most steps are tied to the first frame of a state, where the keys are laid, and
 * to the frame on which the last key is due.
 */
#include "Game/Character/Enemy/EnemyPathRaider.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Game/VisualLookup.h"
#include "Visual/VisualNodeMarkers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using enemykind::D;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

// Quaternion products do not commute, so the order of the two arguments decides the result.
plat::Quat Turned(const plat::Quat& q, const plat::Vec3& axis, float angle) {
    return plat::quat_multiply(q, MakeRotationAxis(axis, angle));
}

} // namespace

// Only records the kind. The derived constructors call Initialize and then Setup, which already
// depends on the heavy flag.
EnemyPathRaiderBase::EnemyPathRaiderBase(bool isHeavy) : heavy(isHeavy) {}

// The marker is held by another visual under this node id, so it has to be taken out here; if that
// visual cannot be found there is nothing to do.
EnemyPathRaiderBase::~EnemyPathRaiderBase() {
    if (auto* markers = FindVisualAs<VisualNodeMarkers>(txt::MarkerVisualName))
        markers->RemoveMarker(nodeId);
}

void EnemyPathRaiderBase::Setup(const SpawnParameters& params) {
    k = 0.75f;
    baseRotation = MakeRotationAxis({1.0f, 0.0f, 0.0f}, -kPi / 2.0f);
    path.SetTime(0.0f);
    // More than three tokens ahead of the difficulty tag means the command gives x. A placed
    // raider of either kind hovers at y 60; only an unplaced heavy one draws its height.
    const bool placed = enemykind::TokensBeforeDifficultyTag(params) > 3;
    if (heavy) {
        float y = 60.0f;
        float x = 0.0f;
        if (placed) {
            x = static_cast<float>(enemykind::Number(params, 1));
        } else {
            y = gGameRandom.NextFloat(60.0f, 120.0f);
            x = gGameRandom.NextFloat(60.0f, 580.0f);
        }
        hover = {x, y, 0.0f};
    } else {
        const float x = placed ? static_cast<float>(enemykind::Number(params, 1)) : gGameRandom.NextFloat(60.0f, 580.0f);
        hover = {x, 60.0f, 0.0f};
    }
    // The start lies above the hover point and 300 back in z: a light raider hovering at (320, 60,
    // 0) starts at (320, -140, -300).
    const plat::Vec3 from = hover + (heavy ? plat::Vec3{0.0f, -100.0f, -300.0f} : plat::Vec3{0.0f, -200.0f, -300.0f});
    path.AddPositionTangentKeyAt(0.0f, from, kStill);
    path.AddRotationKeyAt(0.0f, baseRotation);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(heavy ? txt::PathRaiderHeavyName : txt::PathRaiderName));
    enemykind::SetHitPointsProperty(*this, heavy ? 500 : 200);
    SetProperty(Txt(txt::CharacterPropertyScore), heavy ? "600" : "1000");
    enemykind::SetBossGauge(*this, heavy);
    enemykind::SetScaleProperty(*this, k * 0.4f);
    SetPlanarPosition(path.GetPositionAt(0.0f));
    SetRotation(path.GetRotationAt(0.0f));
    Mark(0.15f, 0.6f, 0.2f, 0.7f);
    RefreshNode();
}

void EnemyPathRaiderBase::Mark(float sx, float sy, float lift, float size) {
    auto* markers = FindVisualAs<VisualNodeMarkers>(txt::MarkerVisualName);
    if (markers == nullptr)
        return;
    // Sizes and lift are multiplied by k so that the marker keeps its proportion to the model: at
    // k 0.75 a width of 0.15 becomes 0.1125.
    const plat::Matrix placement =
        plat::mat_multiply(plat::mat_scaling(sx * k, sy * k, sx * k), plat::mat_translation(0.0f, lift * k, 0.0f));
    markers->AddMarker(nodeId, &placement, size);
}

void EnemyPathRaiderBase::FollowPath() {
    // The time must be set before the path is read, and keys added later in the frame count their
    // offsets from it.
    path.SetTime(static_cast<float>(frame));
    p = path.GetPosition();
    v = path.GetVelocity();
    q = path.GetRotation();
    SetPlanarPosition(p);
    SetRotation(q);
}

void EnemyPathRaiderBase::KeysNow() {
    // The old keys go first, then the present place, movement and rotation become the new start,
    // so the curve carries on without a jump. This relies on FollowPath having run this frame.
    path.Clear();
    path.AddPositionTangentKey(0.0f, p, v);
    path.AddRotationKey(0.0f, q);
}

float EnemyPathRaiderBase::Lean(const plat::Vec3& from) {
    // Zero means the player is straight below, since y grows downward. From (300, 100) to a player
    // at (600, 400), atan2 gives pi/4, a becomes -pi/4 and the lean is about -0.157.
    float a = std::atan2(enemykind::PlayerY() - from.y, enemykind::PlayerX() - from.x) - kPi / 2.0f;
    // For a player up and to the left, atan2 can give -3pi/4 and a becomes -5pi/4. Wrapped to
    // 3pi/4 it clamps to 0.2; unwrapped it would lean to the wrong side.
    if (a < -kPi)
        a += 2.0f * kPi;
    else if (a >= kPi)
        a -= 2.0f * kPi;
    return std::clamp(0.2f * a, -0.2f, 0.2f);
}

plat::Quat EnemyPathRaiderBase::LeanRotation(float lean) const {
    // Built from baseRotation and not from q, so successive leans do not add up.
    return Turned(baseRotation, {0.0f, 0.0f, -1.0f}, lean);
}

void EnemyPathRaiderBase::Descend(std::int32_t frames, std::int32_t hitFrame) {
    const std::int32_t f = stateFrames;
    if (f == 1) {
        KeysNow();
        path.AddPositionTangentKey(static_cast<float>(frames), hover, {0.0f, 1.0f, 0.0f});
        path.AddRotationKey(static_cast<float>(frames), baseRotation);
    }
    // The hit frame must not be later than the frame count, because state 1 takes over there and
    // the shape would not be added.
    if (f == hitFrame)
        AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::AttackerNose), Txt(txt::AttackerTail), 10);
    if (f == frames)
        SetState(1);
}

void EnemyPathRaiderBase::Tumble() {
    const std::int32_t f = stateFrames;
    if (position.x < -100.0f || position.x > 740.0f || position.y < -50.0f || position.y > 600.0f)
        SetDead();
    // Debris falls every second frame for the first 40 frames, then every 16th frame, with a
    // larger burst at 70.
    if (f < 40) {
        if (frame % 2 == 0)
            BurstDebrisAtNode(1, 0, 0.1f, -1);
    } else if (f == 70) {
        BurstDebrisAtNode(3, 0, 0.05f, -1);
    } else if (f < 200 && frame % 16 == 0) {
        BurstDebrisAtNode(1, 0, heavy ? 0.1f : 0.12f, -1);
    }
    if (f == 1) {
        PlaySound(Txt(heavy ? txt::CueHeavyRaiderBurst : txt::CueRaiderBurst));
        const float r = heavy ? gGameRandom.NextFloat(-100.0f, 100.0f) : gGameRandom.NextFloat(-50.0f, 20.0f);
        // Each turn builds on the one before, so the keys at 100, 200 and 300 hold accumulated
        // rotations.
        plat::Quat turn = q;
        KeysNow();
        path.AddPositionKey(40.0f, p + plat::Vec3{0.5f * r, -50.0f, 250.0f});
        turn = Turned(turn, {1.0f, 1.0f, 0.0f}, gGameRandom.NextFloat(0.2f, 0.5f) * kPi);
        path.AddPositionKey(100.0f, p + plat::Vec3{0.75f * r, -100.0f, heavy ? 500.0f : 300.0f});
        path.AddRotationKey(100.0f, turn);
        turn = Turned(turn, {0.0f, -1.0f, 1.0f}, gGameRandom.NextFloat(-0.3f, -0.7f) * kPi);
        path.AddRotationKey(200.0f, turn);
        turn = Turned(turn, {1.0f, -1.0f, 1.0f}, gGameRandom.NextFloat(-0.3f, 0.3f) * kPi);
        path.AddRotationKey(300.0f, turn);
        // The raider is marked dead at frame 200, so the keys at 300 are not reached and serve to
        // shape the curve before that. The heavy one goes twice as far into the depth.
        path.AddPositionTangentKey(300.0f, p + plat::Vec3{r, -2000.0f, heavy ? 1000.0f : 500.0f}, kStill);
    }
    if (f == 200)
        SetDead();
    if (f >= 40 && f <= 100) {
        // The long marker rounds out into a ball as it grows.
        const float t = static_cast<float>(f - 40) / 60.0f;
        // At t 0 these are the values Setup used, so the marker starts to change without a jump.
        // Halfway, at frame 70, they are 0.225, 0.45, 0.1 and 0.8.
        Mark(0.15f * (1.0f - t) + 0.3f * t, 0.6f * (1.0f - t) + 0.3f * t, 0.2f * (1.0f - t), 0.7f + 0.2f * t);
    }
}

bool EnemyPathRaiderBase::OnKilled() {
    ClearHitArea();
    BurstDebrisAtNode(4, 0, 0.3f, -1);
    // Both Update methods answer state 3 with Tumble, which takes over the path from the next
    // frame.
    SetState(3, 0);
    const std::int32_t difficulty = enemykind::Difficulty();
    if (difficulty >= 2) {
        const float axis = DirectionBetweenParts(Txt(txt::AttackerNose), Txt(txt::AttackerTail));
        // Angles here count in half turns, so 1.0 sends the spray the opposite way on difficulty
        // 3. The limit of each bullet is drawn between 1 and 5.
        const float turn = difficulty == 3 ? 1.0f : 0.0f;
        for (int i = 0; i < 24; ++i) {
            const float limit = 3.0f + gGameRandom.NextFloat(-2.0f, 2.0f);
            const float angle = axis + gGameRandom.NextFloat(-0.05f, 0.05f) + turn;
            FireBulletFromPart(Txt(txt::AttackerNose), heavy ? 212 : 213, 1, -1.0f, angle, 0.5f, 0.1f, limit);
        }
    }
    return true;
}

EnemyPathRaider::EnemyPathRaider(const SpawnParameters& params) : EnemyPathRaiderBase(false) {
    Initialize(params);
    Setup(params);
}

bool EnemyPathRaider::Update() {
    FollowPath();
    const std::int32_t f = stateFrames;
    switch (state) {
    case 0:
        Descend(150, 30);
        break;
    case 1:
        if (f == 1) {
            KeysNow();
            const float px = enemykind::PlayerX();
            plat::Vec3 target{px, -20.0f, 0.0f};
            // The raider draws back above the player's x if that is less than 300 away or the
            // player is above y 200. Otherwise it stays near its hover point: with hover x 100 and
            // the player at (500, 400), x falls between 50 and 150 and y is 40.
            if (!(std::fabs(px - p.x) < 300.0f || enemykind::PlayerY() < 200.0f))
                target = {hover.x + gGameRandom.NextFloat(-50.0f, 50.0f), hover.y - 20.0f, hover.z};
            path.AddPositionTangentKey(120.0f, target, {0.0f, -1.0f, 0.0f});
            path.AddRotationKey(120.0f, LeanRotation(Lean(p)));
        }
        if (f == 120) {
            PlaySound(Txt(txt::CueRaiderDive));
            SetState(2);
        }
        break;
    case 2:
        if (position.x < -100.0f || position.x > 740.0f || position.y < -100.0f || position.y > 600.0f)
            SetDead();
        Shots();
        if (f == 1) {
            const float lean = Lean(p);
            // Lean 0 gives the direction (0, 1), straight down, and the clamp in Lean keeps the
            // dive within 0.2 radians of it. The 200 units take 80 frames on difficulty 0 and 35
            // on 3.
            const float theta = lean + kPi / 2.0f;
            const plat::Vec3 dir{std::cos(theta), std::sin(theta), 0.0f};
            KeysNow();
            path.AddPositionTangentKey(static_cast<float>(D(80, 60, 45, 35)), p + dir * 200.0f,
                                       dir * (enemykind::Difficulty() >= 2 ? 8.0f : 4.0f));
            path.AddRotationKey(20.0f, LeanRotation(lean));
        }
        break;
    case 3:
        Tumble();
        break;
    default:
        break;
    }
    RefreshNode();
    return true;
}

void EnemyPathRaider::Shots() {
    const std::int32_t interval = D(0, 12, 8, 6);
    // Difficulty 0 has interval 0 and does not fire; that test must stand before the modulo, which
    // would divide by zero. Below y 430 the shots stop.
    if (p.y >= 430.0f || interval == 0 || stateFrames % interval != 0)
        return;
    const float axis = DirectionBetweenParts(Txt(txt::AttackerNose), Txt(txt::AttackerTail));
    const float w = enemykind::Difficulty() == 1 ? 0.2f : 0.5f;
    FireBulletFromPart(Txt(txt::AttackerNose), 10, 0, -1.0f, axis - w, 2.0f, 0.0f, 0.0f);
    FireBulletFromPart(Txt(txt::AttackerNose), 10, 0, -1.0f, axis + w, 2.0f, 0.0f, 0.0f);
    PlaySound(Txt(txt::CueRaiderShot));
}

EnemyPathRaiderHeavy::EnemyPathRaiderHeavy(const SpawnParameters& params) : EnemyPathRaiderBase(true) {
    Initialize(params);
    streamDirection = 0.0f;
    Setup(params);
}

bool EnemyPathRaiderHeavy::Update() {
    FollowPath();
    if ((state == 1 || state == 2) && position.y < 450.0f)
        Fire();
    const std::int32_t f = stateFrames;
    switch (state) {
    case 0:
        Descend(90, 60);
        break;
    case 1:
        if (f == 1) {
            KeysNow();
            path.AddPositionTangentKey(120.0f, hover + plat::Vec3{0.0f, 50.0f, 0.0f}, kStill);
        }
        if (f == 120) {
            streamDirection = DirectionFromPart(Txt(txt::AttackerTail), enemykind::PlayerX(), enemykind::PlayerY());
            SetState(2);
        }
        break;
    case 2:
        if (f == 1) {
            KeysNow();
            // No lean is used in this kind; the rotation settles on baseRotation while the raider
            // sinks another 50.
            path.AddRotationKey(60.0f, baseRotation);
            path.AddPositionTangentKey(120.0f, p + plat::Vec3{0.0f, 50.0f, 0.0f}, {0.0f, 2.0f, 0.0f});
        }
        break;
    case 3:
        Tumble();
        break;
    default:
        break;
    }
    // Applies to the tumble as well, so a heavy wreck ends at y 500 and not at Tumble's 600.
    if (position.x < -100.0f || position.x > 740.0f || position.y < -500.0f || position.y > 500.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyPathRaiderHeavy::Fire() {
    const std::string& tail = Txt(txt::AttackerTail);
    const float axis = DirectionBetweenParts(Txt(txt::AttackerNose), tail);
    // The frame counter, not the state's, sets the rhythm, so it runs on unbroken from state 1
    // into 2.
    const std::int32_t f = frame;
    if (enemykind::Difficulty() <= 1) {
        if (f % 120 == 60) {
            // The four angles lie at -0.1, -0.033, 0.033 and 0.1 from the axis; the eight of the
            // harder fan fill the same width.
            for (int i = 0; i < 4; ++i)
                FireBulletFromPart(tail, 4, 0, -1.0f, axis + 0.2f * (static_cast<float>(i) / 3.0f - 0.5f), 2.0f, 0.0f,
                                   0.0f);
            PlaySound(Txt(txt::CueHeavyRaiderFan));
        }
        if (f % 120 == 0) {
            // n is 0 or 1, which makes the offset -0.005 or 0.005.
            const auto n = static_cast<float>(gGameRandom.NextInt(0, 1));
            FireBulletFromPart(tail, 214, 0, 1.0f, 0.005f * (2.0f * n - 1.0f), 2.0f, 0.0f, 0.0f);
            PlaySound(Txt(txt::CueHeavyRaiderAimed));
        }
        return;
    }
    if (f % 180 == 120) {
        for (int i = 0; i < 8; ++i)
            FireBulletFromPart(tail, 4, 0, -1.0f, axis + 0.2f * (static_cast<float>(i) / 7.0f - 0.5f), 2.0f, 0.0f,
                               0.0f);
        PlaySound(Txt(txt::CueHeavyRaiderFan));
    }
    // The direction is taken once, at the start of the window, and held, so a moving player can
    // leave the stream. Frames 0, 3 and so on up to 24 give nine shots.
    if (f % 120 < 25) {
        if (f % 120 == 0) {
            streamDirection = DirectionFromPart(tail, enemykind::PlayerX(), enemykind::PlayerY());
            PlaySound(Txt(txt::CueHeavyRaiderAimed));
        }
        if (f % 3 == 0)
            FireBulletFromPart(tail, 214, 0, -1.0f, streamDirection, 3.0f, 0.0f, 0.0f);
    }
}
