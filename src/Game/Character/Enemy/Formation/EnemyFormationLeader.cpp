/*
 * Runs a leader that waits behind armour until its wings are lost or time runs out, then fires
 * from two timers until it is destroyed. The losses of the whole wave, read through Count, shorten
 * both timers and quicken the animation. A leader lost counts as two wings in both sums. Animate
 * runs before the state switch, so the parts are posed before volleys are fired from them, and in
 * state -1 Wreck takes over from the timers.
 */
#include "Game/Character/Enemy/Formation/EnemyFormationLeader.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"

#include <algorithm>

using enemykind::D;
using formation::Count;

namespace {

// The parts the wreck bursts at, in order: the muzzle, then wreck points 2 to 10.
constexpr std::int32_t kWreckFrames[EnemyFormationLeader::kWreckBursts] = {10, 20, 30, 40, 50, 52, 54, 56, 58, 60};

} // namespace

Character* CreateEnemyFormationLeader(const SpawnParameters& params) {
    return formation::CreateUnit<EnemyFormationLeader>(params);
}

EnemyFormationLeader::EnemyFormationLeader(const SpawnParameters& params)
    : FormationUnit(params, txt::Wave3Hp, 3000, 5000, 4800) {
    // The last spawn token names the counter that Update watches for this leader's own wings.
    wingCounter = enemykind::LastToken(params);
    animationTime = 0.0f;
    animationSpeed = D(0.1f, 0.12f, 0.15f, 0.2f);
    const std::int32_t interval = D(9999, 74, 50, 35);
    intervals = {interval, interval};
    counters = {0, 0};
    HitShapes(true);
    RefreshNode();
}

std::string EnemyFormationLeader::Link(std::int32_t i) {
    return FormatString(Txt(txt::LeaderLinkPattern), 49 + i);
}

std::string EnemyFormationLeader::Joint(std::int32_t i) {
    return FormatString(Txt(txt::LeaderJointPattern), i);
}

// Rebuilds the whole hit area. The segments between the links stay armoured in both cases; opening
// up changes only the circles, where the inner one loses its armour and the outer one becomes
// harmless.
void EnemyFormationLeader::HitShapes(bool armoured) {
    ClearHitArea();
    for (std::int32_t i = 0; i < 3; ++i)
        AddHitShapeBetweenParts(kShapeArmour, kHitSegment, Link(i), Link(i + 1), 10);
    for (std::int32_t i = 0; i < 4; ++i) {
        AddHitShapeAtPart(armoured ? kShapeArmour : 0, kHitCircle, Link(i), 10, 0);
        AddHitShapeAtPart(armoured ? kShapeArmour : kShapeHarmless, kHitCircle, Link(i), 20, 0);
    }
}

float EnemyFormationLeader::FanChance() const {
    const float hurt = maxHitPoints > 0 ? 1.0f - static_cast<float>(hitPoints) / static_cast<float>(maxHitPoints) : 0.0f;
    // The larger of damage taken and time passed decides, in percent. With a quarter of the hit
    // points gone at frame 1920 the values are 0.25 and 0.5, so the result is 50. From frame 3840
    // on it is at least 100.
    return 100.0f * std::max(hurt, static_cast<float>(frame) / 3840.0f);
}

bool EnemyFormationLeader::Update() {
    StartFrame();
    Animate();
    switch (state) {
    case 0:
        // The time limit opens the leader after frame 2400 even if its wings are left alone.
        if (GetCounter(wingCounter) >= 2 || frame > 2400) {
            HitShapes(false);
            SetState(1);
        }
        break;
    case 1:
        Timers();
        break;
    case -1:
        Wreck();
        break;
    default:
        break;
    }
    EndFrame();
    return true;
}

void EnemyFormationLeader::Animate() {
    if (state == 0) {
        animationTime = 0.0f;
    } else {
        const auto a = static_cast<float>(Count(txt::Wave3WingA) + Count(txt::Wave3WingB) +
                                          2 * Count(txt::Wave3Leaders) + 2);
        // With no losses a is 2 and the limit equals the starting speed, so nothing speeds up. One
        // lost leader makes a = 4 and doubles the limit, which is approached by 0.001 per frame.
        if (D(0.1f, 0.12f, 0.15f, 0.2f) * a * 0.5f > animationSpeed)
            animationSpeed += 0.001f;
        animationTime += state == -1 ? animationSpeed * 0.25f : animationSpeed;
        // Subtracting the length instead of setting 0 keeps the fraction, so the loop does not
        // jump.
        if (animationTime > 400.0f)
            animationTime -= 400.0f;
    }
    SetAnimationTime(animationTime);
}

void EnemyFormationLeader::Timers() {
    const std::int32_t lost = Count(txt::Wave3WingB) + 2 * Count(txt::Wave3Leaders) + Count(txt::Wave3WingA);
    // On difficulty 1 with three losses the target is 74 - 27 = 47. Each firing takes at most 3
    // off, so the interval runs 74, 71, 68 and so on. Both timers start equal and shrink alike, so
    // they fire on the same frame, side volleys first.
    const std::int32_t target = D(9999, 74, 50, 35) - lost * D(10, 9, 5, 4);
    for (std::size_t t = 0; t < 2; ++t) {
        if (++counters[t] < intervals[t])
            continue;
        counters[t] = 0;
        if (intervals[t] > target)
            intervals[t] -= std::min(intervals[t] - target, 3);
        if (t == 0)
            SideVolleys();
        else
            Fan();
    }
}

void EnemyFormationLeader::Fan() {
    const float chance = FanChance();
    const std::int32_t n = D(0, 5, 8, 13);
    const float speed = D(0.0f, 2.3f, 1.8f, 1.6f);
    const float spread = D(0.0f, 0.08f, 0.07f, 0.045f);
    const std::string muzzle = Text(txt::LeaderMuzzle);
    for (std::int32_t k = 0; k < n; ++k) {
        // For n = 5 the factors run from 2 to -2; an even n such as 8 runs from 4 to -3, one more
        // on the positive side.
        const auto angle = static_cast<float>(n / 2 - k) * spread;
        // Drawn for each shot separately, so one fan can mix both kinds; the share of bullets
        // grows with FanChance.
        if (static_cast<float>(gGameRandom.NextInt(0, 100)) < chance)
            FireBulletFromPart(muzzle, 215, 0, 1.0f, angle, speed, 0.0f, 0.0f);
        else
            FireSpriteShotFromPart(muzzle, 0, 1.0f, angle, speed, 0.0f, 0.0f);
    }
    PlaySound(Text(txt::LeaderFanCue));
}

void EnemyFormationLeader::SideVolleys() {
    const float w = D(0.0f, 3.0f, 3.8f, 4.0f);
    const std::int32_t m = D(0, 2, 3, 5);
    const std::string hub = Text(txt::LeaderHub);
    for (std::int32_t b = 0; b < 3; ++b) {
        const std::string previous = b == 0 ? Joint(0) : hub;
        const std::string joint = Joint(b + 1);
        const std::string next = Joint(b + 2);
        // The mean of the two segment directions plus 0.5, a quarter turn, so the shots leave
        // sideways. Two segments at 0.2 give (0.4 + 1) / 2 = 0.7. If one direction is a full turn
        // higher, r moves by 1, which only swaps the two opposite shots.
        const float r =
            (DirectionBetweenParts(joint, next) + DirectionBetweenParts(previous, joint) + 1.0f) * 0.5f;
        for (std::int32_t p = 1; p < m; ++p) {
            // Each further pair is slower by a tenth of w: on difficulty 2 the speeds are 3.42 and
            // 3.04.
            const float speed = (1.0f - 0.1f * static_cast<float>(p)) * w;
            FireBulletFromPart(joint, 226, 0, -1.0f, r, speed, 0.0f, 0.0f);
            FireBulletFromPart(joint, 226, 0, -1.0f, r + 1.0f, speed, 0.0f, 0.0f);
            FireBulletFromPart(joint, 21, 1, -1.0f, r, 1.0f, 0.1f, w);
            FireBulletFromPart(joint, 21, 1, -1.0f, r + 1.0f, 1.0f, 0.1f, w);
        }
    }
    PlaySound(Text(txt::LeaderSideCue));
}

void EnemyFormationLeader::Wreck() {
    const std::int32_t f = stateFrames;
    if (f == 1)
        ClearHitArea();
    for (std::int32_t i = 0; i < kWreckBursts; ++i) {
        // The frames in the table all differ, so a frame sets off at most one burst. A missing
        // part loses its debris but not its cue.
        if (kWreckFrames[i] != f)
            continue;
        const std::string part = i == 0 ? Text(txt::LeaderMuzzle) : FormatString(Txt(txt::LeaderWreckPattern), i + 1);
        if (const std::int32_t node = FindPart(part); node != -1)
            BurstDebrisAtNode(5, 1, 0.5f, node);
        PlaySound(Text(txt::LeaderBurstCue));
    }
    // The last burst is at frame 60, so the leader is removed only after the whole series has run.
    if (f > 60) {
        PlaySound(Text(txt::LeaderDeathCue));
        SetDead();
    }
}

bool EnemyFormationLeader::OnKilled() {
    PlaySound(Text(txt::LeaderDeathCue));
    return true;
}
