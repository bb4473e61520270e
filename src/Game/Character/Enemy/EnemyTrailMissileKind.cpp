// The trail missile kind: its creator and its six classes.
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/EnemyTrailMissile.h"
#include "Game/Character/Shockwave.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

// Where a missile launched from a node of another model starts; false without that node (the
// missile then stays parked off the field and is removed by its bounds on its first frame).
bool LaunchPoint(const SpawnParameters& params, float* x, float* y) {
    return enemykind::NodeScreenPosition(enemykind::Number(params, 1, -1), x, y);
}

// The tag counts only as the last token. It picks the large missile in stage 1 and the giant in
// stage 4.
bool TaggedKeep(const SpawnParameters& params) {
    return enemykind::LastToken(params) == Txt(txt::EnemyPropertyKeepOnStage);
}

// Tokens 2 and 3 and, when `third` is given, token 4, as decimals; false when one is missing.
bool ReadPoint(const SpawnParameters& params, float* x, float* y, float* third) {
    // A false result can leave x already written, so Create drops the spawn without using the
    // outputs.
    if (!enemykind::TokenFloat(params, 2, x) || !enemykind::TokenFloat(params, 3, y))
        return false;
    return third == nullptr || enemykind::TokenFloat(params, 4, third);
}

} // namespace

// Only the stage 3 and default classes take their start point as an argument, so their tokens are
// checked here; the other constructors read their own. The result is null for a short command and
// also when the allocation fails, so the caller has to accept null.
Character* EnemyTrailMissile::Create(const SpawnParameters& params) {
    switch (enemykind::Stage()) {
    case 1:
        if (TaggedKeep(params))
            return new (std::nothrow) EnemyTrailMissileLarge(params);
        return new (std::nothrow) EnemyTrailMissileAimed(params);
    case 3: {
        float x = 0.0f;
        float y = 0.0f;
        if (!ReadPoint(params, &x, &y, nullptr)) {
            enemykind::LogCommandTooShort(params);
            return nullptr;
        }
        return new (std::nothrow) EnemyTrailMissileBlast(params, {x + 50.0f, y, 0.0f});
    }
    case 4:
        if (TaggedKeep(params))
            return new (std::nothrow) EnemyTrailMissileGiant(params);
        return new (std::nothrow) EnemyTrailMissileSmall(params);
    default: {
        float x = 0.0f;
        float y = 0.0f;
        float start = 0.0f;
        if (!ReadPoint(params, &x, &y, &start)) {
            enemykind::LogCommandTooShort(params);
            return nullptr;
        }
        return new (std::nothrow) EnemyTrailMissileTurning(params, x, y, start);
    }
    }
}

EnemyTrailMissileGiant::EnemyTrailMissileGiant(const SpawnParameters& params) {
    Initialize(params);
    BindTrail();
    enemykind::SetCommonProperties(*this, Txt(txt::KindTrailMissile), 1700, 3000, 0.5f);
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::TrailMissileTail), Txt(txt::TrailMissileNose), 60);
    // The same angle as TurnTo(0), which suits the steady move towards negative x in Update.
    RotateZ(90.0f);
    engineCue = -1;
    float x = 0.0f;
    float y = 0.0f;
    if (LaunchPoint(params, &x, &y))
        SetXY(x + 50.0f, y);
    RefreshNode();
}

// Covers a giant that leaves by its bounds with the engine cue still held. OnKilled sets the cue
// to -1, so it is not stopped twice.
EnemyTrailMissileGiant::~EnemyTrailMissileGiant() {
    if (engineCue != -1)
        StopSound(engineCue);
}

bool EnemyTrailMissileGiant::Update() {
    EnemyTrailMissile::Update();
    MoveBy(-enemykind::PerDifficulty<float>({2.5f, 3.0f, 3.5f, 4.5f}), 0.0f, 0.0f);
    RotateY(1.5f);
    if (frame == 5)
        engineCue = PlaySound(Txt(txt::CueTrailGiantEngine));
    // Leaving goes in stages: the engine fades past -100, the hit area goes past -550 and the
    // missile is removed past -750. Even at the top speed of 4.5 a frame, the 650 units from fade
    // to removal take about 145 frames.
    if (position.x < -100.0f)
        FadeSound(engineCue, 90, 0);
    if (position.x < -550.0f)
        ClearHitArea();
    if (OutOfBounds(-750.0f))
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyTrailMissileGiant::OnKilled() {
    PlaySound(Txt(txt::CueTrailGiantDeath));
    if (engineCue != -1) {
        StopSound(engineCue);
        engineCue = -1;
    }
    SetDead();
    BurstAlongBody(1, 1.0f);
    return true;
}

EnemyTrailMissileSmall::EnemyTrailMissileSmall(const SpawnParameters& params) {
    Initialize(params);
    BindTrail();
    enemykind::SetCommonProperties(*this, Txt(txt::KindTrailMissile), 15, 10, 0.045f);
    // Token 2 picks the launch: 0 starts at the node from token 1, while 1 and 2 start at the
    // point in tokens 3 and 4 and head opposite ways along y. Another value leaves the position as
    // Initialize set it, with direction 0.
    const std::int32_t mode = enemykind::Number(params, 2);
    const auto pointX = static_cast<float>(enemykind::Number(params, 3));
    const auto pointY = static_cast<float>(enemykind::Number(params, 4));
    if (mode == 0) {
        float x = 0.0f;
        float y = 0.0f;
        if (LaunchPoint(params, &x, &y))
            SetXYZ(x, y, 0.0f);
        // The spread is in half turns, so 0.2 at the highest difficulty is up to 36 degrees to
        // either side, and 0.04 at the lowest about 7.
        const float h = enemykind::PerDifficulty<float>({0.04f, 0.06f, 0.12f, 0.2f});
        direction = gGameRandom.NextFloat(-h, h);
    } else if (mode == 1) {
        SetXY(pointX, pointY);
        direction = 0.5f;
    } else if (mode == 2) {
        SetXY(pointX, pointY);
        direction = -0.5f;
    } else {
        direction = 0.0f;
    }
    // Zero on the two lower difficulties, where the missile flies straight. At 0.001 a frame the
    // heading bends by 0.5, a quarter circle, in 500 frames.
    const float t = enemykind::PerDifficulty<float>({0.0f, 0.0f, 0.0005f, 0.001f});
    turnRate = gGameRandom.NextFloat(-t, t);
    TurnTo(direction);
    speed = 0.0f;
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::TrailMissileTail), Txt(txt::TrailMissileNose), 5);
    RefreshNode();
}

bool EnemyTrailMissileSmall::Update() {
    EnemyTrailMissile::Update();
    speed = std::min(speed + enemykind::PerDifficulty<float>({0.05f, 0.08f, 0.1f, 0.12f}),
                     enemykind::PerDifficulty<float>({4.0f, 5.0f, 6.0f, 8.0f}));
    // The step is taken before turnRate is added, so this frame still moves along the old heading
    // while the model already shows the new one.
    const plat::Vec3 step = PolarToVec3(direction, speed);
    direction += turnRate;
    MoveBy(step.x, step.y, step.z);
    TurnTo(direction);
    if (OutOfBounds(-450.0f))
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyTrailMissileSmall::OnKilled() {
    PlaySound(Txt(txt::CueTrailSmallDeath));
    SetDead();
    BurstDebrisAtNode(2, 0, 5.0f * GetMeanScale(), nodeId);
    return true;
}

EnemyTrailMissileLarge::EnemyTrailMissileLarge(const SpawnParameters& params) {
    Initialize(params);
    emitting = false;
    BindTrail();
    enemykind::SetCommonProperties(*this, Txt(txt::KindTrailMissile), 300, 500, 0.055f);
    float x = 0.0f;
    float y = 0.0f;
    if (LaunchPoint(params, &x, &y))
        SetXYZ(x, y, -150.0f);
    // Needs the position set just above. The aim is taken once, here; Update never renews it, so
    // the player can move out of the line during the fade-in.
    direction = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    TurnTo(direction);
    speed = 0.0f;
    RefreshNode();
}

bool EnemyTrailMissileLarge::Update() {
    EnemyTrailMissile::Update();
    // At frame 15 the flash is down to 0.5, the opacity has reached 1 and the scale is 0.0825. By
    // frame 30 the flash is gone and the scale has settled at 0.055. The hit shape comes only
    // then, so the missile has no shape to hit while it appears.
    if (state == 0) {
        const auto f = static_cast<float>(frame);
        flashIntensity = 1.0f - f / 30.0f;
        opacity = f / 15.0f;
        enemykind::SetScaleProperty(*this, (2.0f - f / 30.0f) * 0.055f);
        if (frame >= 30) {
            AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::TrailMissileTail), Txt(txt::TrailMissileNose), 13);
            SetState(1);
        }
    } else if (state == 1) {
        const float step = enemykind::Difficulty() >= 2 ? 0.3f : 0.2f;
        // Top speed comes quickly: at difficulty 0, steps of 0.2 reach 2.8 in 14 frames, and at
        // difficulty 3, steps of 0.3 reach 5 in 17.
        speed = std::min(speed + step, enemykind::PerDifficulty<float>({2.8f, 3.0f, 4.5f, 5.0f}));
        MoveAlong(speed);
    }
    if (OutOfBounds(-450.0f))
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyTrailMissileLarge::OnKilled() {
    PlaySound(Txt(txt::CueTrailLargeDeath));
    SetDead();
    BurstAlongBody(0, 0.5f);
    return true;
}

EnemyTrailMissileTurning::EnemyTrailMissileTurning(const SpawnParameters& params, float x, float y,
                                                   float start) {
    Initialize(params);
    BindTrail();
    enemykind::SetCommonProperties(*this, Txt(txt::KindTrailMissile), 10, 50, 0.04f);
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::TrailMissileTail), Txt(txt::TrailMissileNose), 8);
    // The two circles round off the ends of the segment; their radius is half its width of 8, so
    // the three sizes belong together.
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::TrailMissileTail), 4, 0);
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::TrailMissileNose), 4, 0);
    speed = 3.0f;
    startDirection = start;
    direction = start;
    // On the two lower difficulties the target is exactly 0; at the highest it lies up to 0.15, or
    // 27 degrees, to either side.
    const float s = enemykind::PerDifficulty<float>({0.0f, 0.0f, 0.1f, 0.15f});
    targetDirection = gGameRandom.NextFloat(-s, s);
    TurnTo(startDirection);
    SetXY(x, y);
    emitting = true;
    RefreshNode();
}

bool EnemyTrailMissileTurning::Update() {
    EnemyTrailMissile::Update();
    MoveAlong(speed);
    if (frame < 40) {
        // The factor 0.025 is one over the 40 frames of the bend, so both numbers must change
        // together. From 0.5 to a target of 0, frame 20 gives 0.25 and frame 39, the last one,
        // leaves 0.0125, which the missile then keeps.
        direction = startDirection + static_cast<float>(frame) * (targetDirection - startDirection) * 0.025f;
        TurnTo(direction);
    }
    speed = std::min(speed + 0.05f, 10.0f);
    if (OutOfBounds(-100.0f))
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyTrailMissileTurning::OnKilled() {
    PlaySound(Txt(txt::CueTrailTurningDeath));
    SetDead();
    BurstDebrisAtNode(5, 0, 5.0f * GetMeanScale(), nodeId);
    return true;
}

EnemyTrailMissileBlast::EnemyTrailMissileBlast(const SpawnParameters& params, const plat::Vec3& start)
    : startPosition(start) {
    Initialize(params);
    flameMode = true;
    emitting = false;
    BindTrail();
    enemykind::SetCommonProperties(*this, Txt(txt::TrailBlastName), 1000, 5000, 0.2f);
    enemykind::SetBossGauge(*this, true);
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::TrailMissileTail), Txt(txt::TrailMissileNose), 30);
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    // The zero tangents let the missile start gently and come to rest on row 240 at time 100. The
    // last key lies 10 units further right with an x tangent of 1, so the path is moving sideways
    // when it gets there.
    path.AddPositionTangentKeyAt(0.0f, startPosition, still);
    path.AddPositionTangentKeyAt(100.0f, {startPosition.x, 240.0f, startPosition.z}, still);
    path.AddPositionTangentKeyAt(120.0f, {startPosition.x + 10.0f, 240.0f, startPosition.z}, {1.0f, 0.0f, 0.0f});
    // The same angle as TurnTo(1), nose towards positive x, the way the path drifts.
    RotateZ(-90.0f);
    engineCue = -1;
    RefreshNode();
}

EnemyTrailMissileBlast::~EnemyTrailMissileBlast() {
    if (engineCue != -1)
        StopSound(engineCue);
}

bool EnemyTrailMissileBlast::Update() {
    EnemyTrailMissile::Update();
    path.SetTime(static_cast<float>(frame));
    SetPlanarPosition(path.GetPosition());
    RotateY(1.5f);
    // Frame 100 is the time of the path key that ends the rise, so the engine starts with the
    // drift; move the two together.
    if (frame == 100)
        engineCue = PlaySound(Txt(txt::CueTrailBlastEngine));
    if (position.x > 700.0f)
        FadeSound(engineCue, 90, 0);
    if (OutOfBounds(-450.0f))
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyTrailMissileBlast::OnKilled() {
    PlaySound(Txt(txt::CueTrailBlastDeath));
    if (engineCue != -1) {
        StopSound(engineCue);
        engineCue = -1;
    }
    // The blast swells where the core was, starting from the core (the missile's own node
    // when the model has no core).
    ShockwaveParams wave;
    const std::int32_t core = FindPart(Txt(txt::TrailMissileCore));
    wave.sourceNode = core != -1 ? core : nodeId;
    wave.radius = 200.0f;
    wave.arriveFrame = 1;
    wave.angle = DirectionBetweenParts(Txt(txt::TrailMissileTail), Txt(txt::TrailMissileNose));
    wave.speed = 0.0f;
    // The missile's own position goes in first, so that the wave has a target before GetPartXY is
    // asked for the core's.
    wave.targetX = position.x;
    wave.targetY = position.y;
    GetPartXY(Txt(txt::TrailMissileCore), &wave.targetX, &wave.targetY);
    if (Shockwave* blast = Shockwave::Create(wave))
        AddChild(blast);
    SetDead();
    return true;
}

EnemyTrailMissileAimed::EnemyTrailMissileAimed(const SpawnParameters& params) {
    Initialize(params);
    flameMode = true;
    emitting = false;
    BindTrail();
    // Tokens 1 to 3 are the start, 4 to 6 its tangent in hundredths, 7 to 9 the end, 10 the aim
    // frame, 11 the arrival frame, 12 the start angle in degrees and 13 the strong flag. A tangent
    // token of 250 therefore means 2.5.
    auto n = [&params](std::size_t i) { return static_cast<float>(enemykind::Number(params, i)); };
    strong = enemykind::Number(params, 13);
    if (strong == 1)
        enemykind::SetCommonProperties(*this, Txt(txt::KindTrailMissile), enemykind::Difficulty() == 0 ? 30 : 75, 300, 0.05f);
    else
        enemykind::SetCommonProperties(*this, Txt(txt::KindTrailMissile), 10, 50, 0.035f);
    RotateZ(-90.0f);
    pathClock = 0.0f;
    speed = 0.0f;
    aimFrame = n(10);
    arrivalFrame = n(11);
    startAngle = n(12) / 180.0f;
    const plat::Vec3 end{n(7), n(8), n(9)};
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    path.SetTime(0.0f);
    path.AddPositionTangentKeyAt(0.0f, {n(1), n(2), n(3)}, {n(4) * 0.01f, n(5) * 0.01f, n(6) * 0.01f});
    path.AddPositionTangentKeyAt(arrivalFrame, end, still);
    // Repeats the end one frame later with zero tangents, so the path holds still there instead of
    // running on.
    path.AddPositionTangentKeyAt(arrivalFrame + 1.0f, end, still);
    const plat::Vec3 here = path.GetPositionAt(0.0f);
    SetXYZ(here.x, here.y, here.z);
    RefreshNode();
}

bool EnemyTrailMissileAimed::Update() {
    EnemyTrailMissile::Update();
    pathClock += 1.0f;
    const auto now = static_cast<float>(frame);
    // States 0 and 1 both ride the path, and state 2 flies freely. The branches below are
    // exclusive, so a state set in one frame first acts in the next.
    if (state == 0 || state == 1) {
        path.SetTime(pathClock);
        SetPlanarPosition(path.GetPosition());
    }
    if (state == 0) {
        direction = startAngle;
        if (now >= aimFrame) {
            // Aims from where the path ends, not from the present position, because the launch
            // happens there. The hit shape also starts at this point.
            const plat::Vec3 arrival = path.GetPositionAt(arrivalFrame);
            aimDirection = DirectionTo(arrival.x, arrival.y, enemykind::PlayerX(), enemykind::PlayerY());
            AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::TrailMissileTail), Txt(txt::TrailMissileNose),
                                    strong == 1 ? 6 : 4);
            SetState(1);
        }
    } else if (state == 1) {
        // Finds the shorter way round. Adding 4 keeps the fmod operand positive: from 0.9 to -0.9
        // the difference of -1.8 becomes 2.2 and then 0.2, a small turn forward to 1.1, which is
        // the same heading as -0.9. Above 1 the turn goes backwards by 2 - g.
        const float g = std::fmod(aimDirection - startAngle + 4.0f, 2.0f);
        const float sign = g <= 1.0f ? 1.0f : -1.0f;
        const float turn = g <= 1.0f ? g : 2.0f - g;
        // Without time between aim and arrival the missile faces its aim at once.
        const float span = arrivalFrame - aimFrame;
        const float share = span > 0.0f ? (pathClock - aimFrame) / span : 1.0f;
        direction = startAngle + sign * turn * share;
        if (now >= arrivalFrame) {
            speed = 1.0f;
            // The exhaust step runs first in Update, so the flame and its one flash appear on the
            // next frame.
            emitting = true;
            PlaySound(Txt(strong == 1 ? txt::CueTrailAimedLaunch : txt::CueTrailAimedLaunchWeak));
            SetState(2);
        }
    } else if (state == 2) {
        float r = std::fmod(DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY()) -
                                aimDirection + 4.0f,
                            2.0f);
        float sign = 1.0f;
        if (r > 1.0f) {
            r = 2.0f - r;
            sign = -1.0f;
        }
        // Homing is capped at 0.0006 half turns a frame, about 11 degrees in 100 frames. The +3,
        // fmod and -1 bring the heading back into -1 to 1: 1.0005 becomes -0.9995.
        aimDirection = std::fmod(aimDirection + sign * std::min(r, 0.0006f) + 3.0f, 2.0f) - 1.0f;
        const float radians = (aimDirection + 1.0f) * std::numbers::pi_v<float>;
        MoveBy(std::cos(radians) * speed, std::sin(radians) * speed, 0.0f);
        // Speed starts at 1 and grows for about 120 frames, to roughly 3.4 at the lowest
        // difficulty and 11.8 at the highest.
        if (stateFrames < 120)
            speed += enemykind::PerDifficulty<float>({0.02f, 0.03f, 0.06f, 0.09f});
        direction = aimDirection;
    }
    TurnTo(direction);
    if (OutOfBounds(-100.0f))
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyTrailMissileAimed::OnKilled() {
    PlaySound(Txt(strong == 1 ? txt::CueTrailAimedDeath : txt::CueTrailAimedDeathWeak));
    SetDead();
    BurstDebrisAtNode(1, 0, 5.0f * GetMeanScale(), nodeId);
    return true;
}
