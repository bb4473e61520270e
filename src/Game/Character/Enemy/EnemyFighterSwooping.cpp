/*
 * Moves two fighters along paths worked out from frame counts. The swooper's dive is a formula in
 * stateFrames; when Dive reports its end, the last sideways step, kept in exitSpeed, starts the
 * next phase, either a track toward the player's height or a quickening flight sideways. The
 * cruiser's whole path, wobble included, is laid down as track keys in its constructor, and Fly
 * plays it back and decides when to fire. Each Create checks the command before the constructor
 * reads numbers from it.
 */
#include "Game/Character/Enemy/EnemyFighterSwooping.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"

#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Fourth argument of FireBulletFromPart. With kAimed the angle that follows is an offset from the
// line to the player; with kNotAimed it is the direction itself.
constexpr float kAimed = 0.0f;
constexpr float kNotAimed = -1.0f;

void AddTipSegments(Character& fighter) {
    fighter.AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::FighterTipA), Txt(txt::FighterTipB), 5);
    fighter.AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::FighterTipC), Txt(txt::FighterTipD), 5);
}

// Numbers are read from token 2 up to the tag that ends the command.
bool HasNumbers(const SpawnParameters& params, std::size_t count) {
    // The swooper's 3 numbers need 6 tokens, the cruiser's single number needs 4.
    return params.tokens.size() >= 2 + count + 1;
}

plat::Quat Yaw() {
    return MakeRotationYawPitchRoll(kPi / 2.0f, 0.0f, 0.0f);
}

plat::Quat Roll(float halfTurns) {
    return MakeRotationYawPitchRoll(0.0f, 0.0f, halfTurns * kPi);
}

} // namespace

Character* EnemyFighterSwooper::Create(const SpawnParameters& params) {
    // This test comes first, so on difficulty 0 a short command is dropped without a log entry.
    if (enemykind::Difficulty() < 1)
        return nullptr;
    if (!HasNumbers(params, 3)) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyFighterSwooper(params);
}

EnemyFighterSwooper::EnemyFighterSwooper(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindFighter));
    // The command gives the vertex of the dive, not its start. It is read back into vertexX and
    // vertexY below, before the fighter is moved out to where it begins.
    SetXY(static_cast<float>(enemykind::Number(params, 2)), static_cast<float>(enemykind::Number(params, 3)));
    mode = enemykind::Number(params, 1);
    enemykind::SetScaleProperty(*this, 0.6f);
    enemykind::SetHitPointsProperty(*this, 50);
    SetProperty(Txt(txt::CharacterPropertyScore), "300");
    turnFrame = kTurnFrame;
    // Mode 1 starts to the right of the vertex and the other modes to the left. The 6400 used
    // below is 80 squared, so the start lies 6400 * 0.0625 = 400 pixels to the side; it has to
    // follow kTurnFrame.
    ax = mode == 1 ? 0.0625f : -0.0625f;
    ay = 0.046875f;
    vertexX = position.x;
    vertexY = position.y;
    // A vertex in the upper half is approached from above, one in the lower half from below.
    side = vertexY < 240.0f ? -1.0f : 1.0f;
    SetXY(vertexX + 6400.0f * ax, vertexY + 6400.0f * ay * side);
    // The random phase keeps mode 0 swoopers from firing in step. Chase repeats this list of
    // intervals, and the two must agree, since a phase as large as the interval would not match
    // there.
    if (mode == 0)
        shotPhase = gGameRandom.NextInt(0, enemykind::D(12, 10, 7, 6) - 1);
    RotateY(90.0f);
    RefreshNode();
}

bool EnemyFighterSwooper::Dive() {
    const std::int32_t f = stateFrames;
    // Until the turn the swooper has no hit segments.
    if (f == turnFrame)
        AddTipSegments(*this);
    const auto n = static_cast<float>(turnFrame);
    const auto e = static_cast<float>(turnFrame + 15);
    const auto ff = static_cast<float>(f);
    SetXY(vertexX + ax * (n - ff) * (n - ff), vertexY + ay * side * (e - ff) * (e - ff));
    if (ff < e) {
        RotateZ(180.0f / 95.0f);
        RotateY(180.0f / 95.0f);
        // Shrinks from 0.6 toward 0.2 during the dive. The 95 here and in the rotations is
        // turnFrame + 15 and has to change with it.
        enemykind::SetScaleProperty(*this, 0.6f - 0.4f * ff / 95.0f);
        return false;
    }
    // The x step from frame 94 to 95: ax * (225 - 196) = 29 * ax, about 1.8 pixels, back toward
    // the side it came from. Starting the next phase at this speed avoids a jolt.
    exitSpeed = ax * ((n - ff) * (n - ff) - (n + 1.0f - ff) * (n + 1.0f - ff));
    return true;
}

void EnemyFighterSwooper::BuildChase() {
    const auto now = static_cast<float>(frame);
    // The height is read once, so the swooper heads for where the player was when the dive ended.
    const float playerY = enemykind::PlayerY();
    track.SetTime(now);
    track.AddPositionTangentKeyAt(now, position, {exitSpeed, 0.0f, 0.0f});
    const float heading = DirectionTo(position.x, position.y, -100.0f, playerY);
    track.AddPositionTangentKeyAt(now + 110.0f, {-100.0f, playerY, position.z},
                                  PolarToVec3(heading, enemykind::D(2.3f, 2.5f, 3.0f, 3.0f)));
}

void EnemyFighterSwooper::Chase() {
    RotateZ(3.0f);
    track.SetTime(static_cast<float>(frame));
    const plat::Vec3 at = track.GetPosition();
    SetXYZ(at.x, at.y, at.z);
    // Firing stops as it nears the left side, at x 300 on difficulty 0 and at 200 on 2 and 3.
    if (position.x > enemykind::D(300.0f, 250.0f, 200.0f, 200.0f) &&
        stateFrames % enemykind::D(12, 10, 7, 6) == shotPhase) {
        const float speed = gGameRandom.NextFloat(enemykind::D(2.0f, 2.0f, 2.0f, 1.5f), enemykind::D(2.3f, 2.5f, 3.5f, 4.0f));
        FireBulletFromPart(Txt(txt::FighterCore), enemykind::D(3, 3, 3, 13), 0, kAimed, 0.0f, speed, 0.0f, 0.0f);
        PlaySound(Txt(txt::CueSwooperShot));
    }
}

void EnemyFighterSwooper::Flight() {
    RotateZ(3.0f);
    // The speed grows by a hundredth of exitSpeed each frame, so it has doubled at frame 100.
    MoveBy(exitSpeed * (1.0f + 0.01f * static_cast<float>(stateFrames)), 0.0f, 0.0f);
    // Three shots, on frames 4, 24 and 44. The random offset goes to one side only, up to about
    // 0.2 half turns or 36 degrees from the player.
    if (stateFrames < 60 && stateFrames % 20 == 4) {
        const float speed = 3.5f + 0.01f * static_cast<float>(gGameRandom.NextUpTo(50));
        const float offset = 0.01f * static_cast<float>(gGameRandom.NextUpTo(20));
        FireBulletFromPart(Txt(txt::FighterCore), 3, 0, kAimed, offset, speed, 0.0f, 0.0f);
        PlaySound(Txt(txt::CueSwooperShot));
    }
}

void EnemyFighterSwooper::Fly() {
    if (mode == 0) {
        if (state == 0) {
            if (Dive()) {
                BuildChase();
                SetState(1);
            }
        } else if (state == 1) {
            Chase();
        }
        return;
    }
    if (mode != 1 && mode != 2)
        return;
    switch (state) {
    case 0:
        // SetState restarts stateFrames, from which Dive takes its place on the curve.
        SetState(1);
        break;
    case 1:
        if (Dive())
            SetState(2);
        break;
    case 2:
        Flight();
        break;
    default:
        break;
    }
}

void EnemyFighterSwooper::LeaveField() {
    // A mode 0 dive starts 400 pixels left of its vertex, so a vertex x of 330 or more keeps the
    // start within this bound. The chase track ends at -100, beyond it.
    if (mode == 0 && position.x < -70.0f)
        SetDead();
    if ((mode == 1 || mode == 2) && (position.x < -500.0f || position.x > 1300.0f))
        SetDead();
}

bool EnemyFighterSwooper::OnKilled() {
    return BurstAway(Txt(txt::CueSwooperBurst), 2, 0, 0.5f);
}

Character* EnemyFighterCruiser::Create(const SpawnParameters& params) {
    if (!HasNumbers(params, 1)) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyFighterCruiser(params);
}

EnemyFighterCruiser::EnemyFighterCruiser(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::FighterCruiserName));
    enemykind::SetHitPointsProperty(*this, enemykind::D(500, 500, 600, 600));
    SetProperty(Txt(txt::CharacterPropertyScore), "1000");
    enemykind::SetScaleProperty(*this, 0.2f);
    enemykind::SetBossGauge(*this, true);

    const auto y0 = static_cast<float>(enemykind::Number(params, 1));
    const plat::Quat yaw = Yaw();
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    track.AddPositionTangentKeyAt(0.0f, {800.0f, y0, 0.0f}, still);
    track.AddRotationKeyAt(0.0f, yaw);
    track.AddPositionTangentKeyAt(60.0f, {520.0f, y0, 0.0f}, still);
    track.AddRotationKeyAt(60.0f, yaw);
    const bool wandering = enemykind::Difficulty() >= 2;
    // On difficulties 0 and 1 each roll starts again from yaw, so the tilt stays within 0.2 half
    // turns, or 36 degrees.
    plat::Quat w = yaw;
    for (int k = 0; k < kHoverKeys; ++k) {
        // The hover keys fall on frames 120, 150 up to 570, each within 25 pixels of (560, y0) on
        // either axis.
        const auto t = static_cast<float>(120 + 30 * k);
        // On the harder difficulties each roll adds to the last, so the wobble wanders.
        w = wandering ? plat::quat_multiply(w, Roll(gGameRandom.NextFloat(-0.25f, 0.25f)))
                      : plat::quat_multiply(yaw, Roll(gGameRandom.NextFloat(-0.2f, 0.2f)));
        const float r1 = gGameRandom.NextFloat(-25.0f, 25.0f);
        const float r2 = gGameRandom.NextFloat(-25.0f, 25.0f);
        track.AddPositionKeyAt(t, {560.0f + r2, y0 + r1, 0.0f});
        track.AddRotationKeyAt(t, w);
    }
    // Repeating the last tilt holds it until frame 600, when firing ends; the cruiser levels out
    // only on its way off.
    track.AddRotationKeyAt(600.0f, w);
    track.AddPositionTangentKeyAt(800.0f, {-200.0f, y0, 0.0f}, {-2.0f, 0.0f, 0.0f});
    track.AddRotationKeyAt(800.0f, yaw);
    // These ten frames carry it from -200 to -600, past the -500 at which LeaveField removes it.
    track.AddPositionTangentKeyAt(810.0f, {-600.0f, y0, 0.0f}, {-10.0f, 0.0f, 0.0f});

    track.SetTime(0.0f);
    SetPlanarPosition(track.GetPosition());
    SetRotation(track.GetRotation());
    RefreshNode();
}

void EnemyFighterCruiser::Fly() {
    track.SetTime(static_cast<float>(frame));
    SetPlanarPosition(track.GetPosition());
    SetRotation(track.GetRotation());
    switch (state) {
    case 0:
        if (stateFrames == 1)
            AddTipSegments(*this);
        // On difficulty 3 it already fires during the entry, once its x is below 640.
        if (enemykind::Difficulty() == 3 && position.x < 640.0f)
            Attack();
        if (frame > 120)
            SetState(1);
        break;
    case 1:
        Attack();
        // State 2 has no case in this switch: firing stops and the track alone carries the cruiser
        // out.
        if (frame > 600)
            SetState(2);
        break;
    default:
        break;
    }
}

void EnemyFighterCruiser::Attack() {
    // The beat follows frame, not stateFrames, so it runs on unbroken when state 0 gives way to
    // state 1.
    if (frame % enemykind::D(65, 60, 65, 50) != 0)
        return;
    PlaySound(Txt(txt::CueCruiserShot));
    const float speed = enemykind::D(3.0f, 3.5f, 4.0f, 4.5f);
    const auto shot = [&](TextId from, TextId other) {
        // The direction runs from the opposite tip to the firing one, so shots leave outward along
        // the wing and turn with the wobble.
        FireBulletFromPart(Txt(from), 240, 0, kNotAimed, DirectionBetweenParts(Txt(other), Txt(from)), speed, 0.0f,
                           0.0f);
    };
    if (enemykind::Difficulty() < 2) {
        shot(txt::FighterTipA, txt::FighterTipB);
        shot(txt::FighterTipB, txt::FighterTipA);
        return;
    }
    shot(txt::FighterTipA, txt::FighterTipB);
    shot(txt::FighterTipC, txt::FighterTipD);
    shot(txt::FighterTipB, txt::FighterTipA);
    shot(txt::FighterTipD, txt::FighterTipC);
}

void EnemyFighterCruiser::LeaveField() {
    // The right bound has to lie beyond x 800, where the track begins.
    if (position.x < -500.0f || position.x > 1000.0f)
        SetDead();
}

bool EnemyFighterCruiser::OnKilled() {
    return BurstAway(Txt(txt::CueCruiserBurst), 2, 0, 0.5f);
}
