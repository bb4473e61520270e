/*
 * Flies one fighter of a turning wheel through four states: fade in, approach, circle and fire,
 * fade out. Each frame Fly first advances radius and phase, then turns them into a position about
 * the centre, so a state change made in the second half takes effect on the next frame. The
 * fighters of a ring are tied together only by matching spawn numbers. When one is killed, shared
 * counters decide whether further rings are spawned, using the same command layout the constructor
 * reads.
 */
#include "Game/Character/Enemy/EnemyFighterLeader.h"

#include "Data/StringFormat.h"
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
constexpr float kTwoPi = 2.0f * kPi;
// Commands give angles in tenths of a degree while the motion here uses radians: 300 becomes 300 *
// pi / 1800, a sixth of pi or 30 degrees.
constexpr float kTenthDegree = kPi / 1800.0f;
constexpr float kNotAimed = -1.0f;
constexpr std::int32_t kGroups = 4;
// The kind key, the instance name, the ten numbers and the tag.
constexpr std::size_t kCommandTokens = 2 + EnemyFighterLeader::kArguments + 1;

} // namespace

Character* EnemyFighterLeader::Create(const SpawnParameters& params) {
    // The constructor goes on to read numbers 1 to 10, so the length has to be checked before it
    // runs.
    if (params.tokens.size() < kCommandTokens) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyFighterLeader(params);
}

EnemyFighterLeader::EnemyFighterLeader(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::FighterLeaderName));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, enemykind::D(400, 450, 500, 500));
    SetProperty(Txt(txt::CharacterPropertyScore), "800");
    // The order in which the numbers are read here must match the order in which CallRing writes
    // them.
    const auto arg = [&params](std::size_t n) { return static_cast<float>(enemykind::Number(params, n)); };
    centreX = arg(1);
    centreY = arg(2);
    startDepth = arg(3);
    startRadius = arg(4);
    phase = arg(5) * kTenthDegree;
    angularSpeed = arg(6) * kTenthDegree;
    endRadius = arg(7);
    // Zero frames would divide by zero and leave the leader at a position of NaN, never removed.
    fadeFrames = std::max(arg(8), 1.0f);
    approachFrames = std::max(arg(9), 1.0f);
    drift = arg(10) * 0.01f;
    enemykind::SetScaleProperty(*this, scaleBase);
    RefreshNode();
}

void EnemyFighterLeader::Fade(float f) {
    SetOpacity(f);
    SetScale({scaleBase, (7.0f * (1.0f - f * f) + f) * scaleBase, f * f * scaleBase});
}

void EnemyFighterLeader::Fly() {
    const auto sf = static_cast<float>(stateFrames);
    switch (state) {
    case 0:
        radius = startRadius;
        break;
    case 1: {
        const float t = sf / approachFrames;
        radius = (1.0f - t) * startRadius + t * endRadius;
        phase += angularSpeed;
        break;
    }
    case 2:
        // kick is added here before the second switch shrinks it, so a kick of 10 adds 10, 8, 6.4
        // and so on, about 50 pixels in all.
        radius += kick + drift;
        phase += angularSpeed;
        break;
    default:
        break;
    }
    const float a1 = std::fmod(phase, kTwoPi);
    // a1 places the fighter on the ring. a2 adds its own spin, one turn in 240 frames, and sets
    // both the model's roll and the firing angle.
    const float a2 = std::fmod(static_cast<float>(frame) * kPi / 120.0f + phase, kTwoPi);
    float x = centreX;
    float y = centreY;
    // States 0 and 3 keep this depth; state 1 brings it down to 0 and state 2 holds it there.
    float depth = startDepth;
    const auto onRing = [&](float r) {
        x = centreX + std::cos(a1) * r;
        y = centreY + std::sin(a1) * r;
    };
    switch (state) {
    case 0:
        Fade(sf / fadeFrames);
        onRing(startRadius);
        if (sf >= fadeFrames)
            SetState(1);
        break;
    case 1:
        onRing(radius);
        depth = (1.0f - sf / approachFrames) * startDepth;
        if (sf >= approachFrames) {
            // The hit segments are added on arrival at depth 0, not earlier, so the fade in and
            // the approach pass without them.
            AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::FighterTipA), Txt(txt::FighterTipB), 5);
            AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::FighterTipC), Txt(txt::FighterTipD), 5);
            SetState(2);
        }
        break;
    case 2:
        kick *= 0.8f;
        onRing(radius);
        depth = 0.0f;
        // Shoot takes half turns, hence the division of radians by pi.
        Shoot(a2 / kPi);
        if (stateFrames > kCircleFrames) {
            ClearHitArea();
            SetState(3);
        }
        break;
    case 3:
        Fade(1.0f - sf / fadeFrames);
        onRing(radius);
        if (sf >= fadeFrames)
            SetDead();
        break;
    default:
        break;
    }
    SetRotation(plat::quat_multiply(plat::quat_rotation_axis({0.0f, 1.0f, 0.0f}, kPi / 2.0f),
                                    plat::quat_rotation_axis({0.0f, 0.0f, 1.0f}, -a2)));
    SetXYZ(x, y, depth);
}

void EnemyFighterLeader::Shoot(float h) {
    const std::int32_t d = enemykind::Difficulty();
    const std::string tip = Txt(txt::FighterTipB);
    const float speed = enemykind::D(2.3f, 2.6f, 1.6f, 1.4f);
    // stateFrames restarts with the circling, so the first shot waits a whole interval, from 80
    // frames on difficulty 0 to 35 on 3. The angles h + 0.5 and h - 0.5 lie a quarter turn to
    // either side of h.
    if (stateFrames % enemykind::D(80, 65, 65, 35) == 0) {
        if (d == 0) {
            FireBulletFromPart(tip, 311, 0, kNotAimed, h + 0.5f, speed, 0.0f, 0.0f);
        } else {
            FireBulletFromPart(tip, 21, 0, kNotAimed, h + 0.5f, speed, 0.0f, 0.0f);
            if (d != 3)
                FireBulletFromPart(tip, 21, 0, kNotAimed, h + 0.5f, speed, 0.0f, 0.0f);
            FireBulletFromPart(tip, 311, 0, kNotAimed, h - 0.5f, speed, 0.0f, 0.0f);
        }
        PlaySound(Txt(txt::CueLeaderShot));
    }
    // At multiples of 240 the fighter's own spin has made whole turns, so h equals its angle on
    // the ring. The test uses frame, not stateFrames, so fighters spawned together kick together
    // and the ring keeps its shape.
    if (d >= 2 && frame % 240 == 0) {
        FireBulletFromPart(Txt(txt::FighterCore), 22, 1, kNotAimed, h, 1.0f, 0.01f, 4.0f);
        // The ring bulges out and spins faster.
        kick = 10.0f;
        angularSpeed *= 1.1f;
        PlaySound(Txt(txt::CueLeaderShot));
    }
}

void EnemyFighterLeader::LeaveField() {
    // A ring centred at y 240 crosses the lower bound once its radius passes 290.
    if (position.x < -50.0f || position.x > 690.0f || position.y < -50.0f || position.y > 530.0f)
        SetDead();
}

bool EnemyFighterLeader::OnKilled() {
    BurstAway(Txt(txt::CueLeaderBurst), 2, 0, 0.5f);
    bool manyKills = false;
    bool fullGroup = false;
    for (std::int32_t i = 1; i <= kGroups; ++i) {
        const std::int32_t kills = GetCounter(FormatString(Txt(txt::LeaderGroupFormat), i));
        manyKills = manyKills || kills >= 6;
        // A full group of 12 also passes the test for 6, so it calls rings 1 and 2 on difficulty
        // 2, and rings 2 and 3 on difficulty 3. Difficulty 0 calls none.
        fullGroup = fullGroup || kills == kRingSize;
    }
    switch (enemykind::Difficulty()) {
    case 1:
        if (fullGroup)
            CallWingman1();
        break;
    case 2:
        if (manyKills)
            CallWingman1();
        if (fullGroup)
            CallWingman2();
        break;
    case 3:
        if (manyKills)
            CallWingman2();
        if (fullGroup)
            CallWingman3();
        break;
    default:
        break;
    }
    return true;
}

void EnemyFighterLeader::CallRing(TextId calledCounter, TextId instanceName, std::int32_t delay,
                                  std::int32_t ringStartRadius, std::int32_t ringAngularSpeed,
                                  std::int32_t ringDrift) {
    // OnKilled repeats its tests for each leader that dies, and they can still hold after a ring
    // was called. This counter keeps the ring from being called again.
    if (GetCounter(Txt(calledCounter)) > 0)
        return;
    for (std::int32_t k = 0; k < kRingSize; ++k) {
        TokenList arguments;
        // Phases are 300 tenths apart: 0, 30, 60 up to 330 degrees, which closes the circle with
        // 12 fighters.
        arguments.AddInt(320).AddInt(240).AddInt(700).AddInt(ringStartRadius).AddInt(300 * k);
        arguments.AddInt(ringAngularSpeed).AddInt(180).AddInt(30).AddInt(90).AddInt(ringDrift);
        arguments.AddText(Txt(txt::FighterLeaderTag));
        SpawnAfter(delay, Txt(txt::KindFighter), Txt(instanceName), arguments);
    }
    SetCounter(Txt(calledCounter), 1);
}

// Turns 0.3 degrees and grows 0.05 pixels a frame: over 900 frames that is 270 degrees, and a
// radius going from 180 to 225.
void EnemyFighterLeader::CallWingman1() {
    CallRing(txt::LeaderRingCalled1, txt::LeaderRingName1, 1, 120, 3, 5);
}

// Turns the other way and shrinks by 0.2 pixels a frame, 180 over 900 frames, so without kicks the
// ring would close on its centre.
void EnemyFighterLeader::CallWingman2() {
    CallRing(txt::LeaderRingCalled2, txt::LeaderRingName2, 60, 150, -6, -20);
}

// Without kicks, 0.4 degrees a frame makes one full turn in 900 frames while the radius doubles
// from 180 to 360.
void EnemyFighterLeader::CallWingman3() {
    CallRing(txt::LeaderRingCalled3, txt::LeaderRingName3, 120, 100, 4, 20);
}
