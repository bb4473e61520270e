/*
 * Builds and drives four kinds of fighter, picked by a spawn token, and fires their bullet
 * patterns. Update reads the wave's shared counters through Count and then fires or waits. In A
 * and C the counters select a row of a fire table, whose targets pull the firing intervals down
 * volley by volley; in D they lengthen a burst window. A and C raise a signal when killed, and
 * living units of that class hold fire on it. B follows counters written by the launcher and keeps
 * its own time once the launcher is down. A full turn is 2 in these angles.
 */
#include "Game/Character/Enemy/Formation/EnemyFormationFighter.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using enemykind::D;
using formation::Count;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Direction flag of a shot: with kAimed the patterns pass offsets around 0, with kAbsolute a whole
// direction such as DirectionTo returns.
constexpr float kAimed = 1.0f;
constexpr float kAbsolute = -1.0f;

// A value uniform between `a` and -a, from the game generator.
float Spread(float a) {
    return gGameRandom.NextFloat(a, -a);
}

// The fire levels of fighter A (by level, then difficulty where four values are given).
struct FighterARow {
    std::array<std::int32_t, 4> volleyCount;
    std::array<float, 4> spread;
    float offset;
    std::int32_t volleyType;
    float volleyLimit;
    std::array<std::int32_t, 4> volleyTarget;
    std::int32_t shotType;
    float shotAngle;
    std::array<float, 4> shotLimit;
    std::array<std::int32_t, 4> shotTarget;
};

// Row 0 repeats the starting intervals set in the constructor, so nothing shrinks until the level
// rises. Further rows never add bullets to a volley, but they bring volleys sooner and let them
// stray further.
constexpr FighterARow kRowsA[5] = {
    {{6, 8, 12, 15}, {0.1f, 0.08f, 0.05f, 0.03f}, 0.0f, 3, 2.0f, {75, 55, 40, 35}, 39, 1.0f,
     {1.6f, 2.0f, 2.5f, 3.0f}, {100, 82, 65, 55}},
    {{3, 4, 6, 8}, {0.1f, 0.08f, 0.05f, 0.04f}, 0.125f, 4, 1.8f, {60, 44, 34, 29}, 38, 0.5f,
     {2.0f, 2.5f, 3.0f, 3.5f}, {80, 64, 44, 34}},
    {{3, 4, 6, 8}, {0.1f, 0.08f, 0.05f, 0.04f}, 0.25f, 4, 1.6f, {50, 33, 28, 23}, 37, 0.25f,
     {2.5f, 3.0f, 4.0f, 4.5f}, {70, 43, 33, 28}},
    {{2, 2, 4, 6}, {0.1f, 0.08f, 0.05f, 0.03f}, 0.5f, 1, 1.4f, {40, 27, 22, 20}, 36, 0.125f,
     {3.0f, 4.0f, 5.0f, 6.0f}, {60, 32, 27, 22}},
    {{2, 2, 4, 6}, {0.1f, 0.08f, 0.05f, 0.04f}, 1.0f, 1, 1.2f, {30, 21, 14, 11}, 35, 0.0f,
     {4.0f, 5.0f, 6.0f, 7.0f}, {40, 26, 22, 19}},
};

struct FighterCRow {
    std::array<std::int32_t, 4> count;
    float offset;
    std::int32_t type;
    std::array<float, 4> limit;
    std::array<std::int32_t, 4> target;
};

// The counts are all odd, which gives C's volley a bullet in the middle; keep them so when tuning.
constexpr FighterCRow kRowsC[5] = {
    {{5, 7, 9, 11}, 0.0f, 3, {2.0f, 2.0f, 2.0f, 1.8f}, {60, 50, 35, 30}},
    {{3, 5, 7, 9}, 0.125f, 4, {1.8f, 1.8f, 1.8f, 1.6f}, {50, 40, 30, 25}},
    {{3, 5, 7, 9}, 0.25f, 4, {1.6f, 1.6f, 1.6f, 1.4f}, {40, 30, 25, 20}},
    {{3, 5, 5, 7}, 0.5f, 1, {1.4f, 1.4f, 1.4f, 1.4f}, {30, 25, 20, 18}},
    {{3, 3, 5, 7}, 1.0f, 1, {1.2f, 1.2f, 1.2f, 1.2f}, {25, 20, 13, 10}},
};

// The interval moves down toward the target by at most `step`.
void Shrink(std::int32_t* interval, std::int32_t target, std::int32_t step) {
    // An interval at or below the target is left alone, so a firing rate gained is not lost again.
    // With interval 61, target 60 and step 2 the cut is min(1, 2) = 1, which lands on 60 instead
    // of passing it.
    if (*interval > target)
        *interval -= std::min(*interval - target, step);
}

float OffsetScale() {
    return D(0.1f, 0.08f, 0.04f, 0.2f);
}

} // namespace

Character* CreateEnemyFormationFighter(const SpawnParameters& params) {
    const std::string& tag = enemykind::LastToken(params);
    if (tag == Txt(txt::TagFighterA))
        return formation::CreateUnit<EnemyFormationFighterA>(params);
    if (tag == Txt(txt::TagFighterB))
        return formation::CreateUnit<EnemyFormationFighterB>(params);
    if (tag == Txt(txt::TagFighterC))
        return formation::CreateUnit<EnemyFormationFighterC>(params);
    if (tag == Txt(txt::TagFighterD))
        return formation::CreateUnit<EnemyFormationFighterD>(params);
    // A last token that matches none of the four tags creates nothing, so the caller has to expect
    // null.
    return nullptr;
}

// Fighter A.

EnemyFormationFighterA::EnemyFormationFighterA(const SpawnParameters& params)
    : FormationUnit(params, txt::Wave0Hp, 2000, 2000, 3600) {
    volleyInterval = D(75, 55, 40, 35);
    shotInterval = D(100, 82, 65, 55);
    // Both counters start one short of their interval, so the first frame that reaches the timers
    // fires a volley and a shot together.
    volleyCounter = volleyInterval - 1;
    shotCounter = shotInterval - 1;
    AddHitShapeAtPart(0, kHitCircle, Text(txt::CorePart), 30, 0);
    RefreshNode();
}

std::int32_t EnemyFormationFighterA::Level() {
    // The cap of 4 is the last row of kRowsA; a longer table needs a new cap here.
    return std::min(Count(txt::Wave0Cycles) + Count(txt::Wave0Fighters), 4);
}

bool EnemyFormationFighterA::Update() {
    StartFrame();
    // A unit in state -1 only refreshes its node: the timers and EndFrame are skipped.
    if (state == -1) {
        RefreshNode();
        return true;
    }
    // State 1 lasts a single frame unless the signal is still set, in which case the check below
    // enters it again. While it holds, neither counter advances, so firing resumes where it
    // stopped.
    if (state == 1)
        SetState(0);
    if (Count(txt::Wave0Signal) != 0) {
        SetState(1);
    } else {
        // Level caps the top and this the bottom, which keeps the index within the five rows.
        const std::int32_t level = std::max(Level(), 0);
        const FighterARow& row = kRowsA[level];
        // Drawn every frame, the offset first, whether a timer fires or not.
        const float offset = row.offset != 0.0f ? Spread(row.offset) * OffsetScale() : 0.0f;
        // A row with a zero here, such as the last one, takes no number from the generator, so the
        // count of draws per frame depends on the level.
        const float angle = row.shotAngle != 0.0f ? Spread(row.shotAngle) * D(0.08f, 0.05f, 0.03f, 0.02f) : 0.0f;
        // Testing for equality is enough because the interval changes only here, just after the
        // counter returns to 0, so the counter cannot already be past it. At level 1 on difficulty
        // 0 the interval goes 75, 73, 71 and so on down to 60.
        if (++volleyCounter == volleyInterval) {
            volleyCounter = 0;
            Shrink(&volleyInterval, enemykind::PerDifficulty(row.volleyTarget), 2);
            Volley(level, offset);
        }
        if (++shotCounter == shotInterval) {
            shotCounter = 0;
            Shrink(&shotInterval, enemykind::PerDifficulty(row.shotTarget), 2);
            Shot(level, angle);
        }
    }
    EndFrame();
    return true;
}

void EnemyFormationFighterA::Volley(std::int32_t level, float offset) {
    const FighterARow& row = kRowsA[level];
    const std::int32_t n = enemykind::PerDifficulty(row.volleyCount);
    const float spread = enemykind::PerDifficulty(row.spread);
    const float speed = D(3.5f, 4.0f, 5.0f, 6.0f);
    const std::string muzzle = Text(txt::MuzzlePart);
    // Steps of 2 centre n bullets on the offset whether n is odd or even. For n = 6, k runs -5,
    // -3, -1, 1, 3, 5, so neighbours stand twice `spread` apart and none lies on the centre line;
    // for n = 15 the middle bullet has k = 0.
    for (std::int32_t k = 1 - n; k <= n - 1; k += 2)
        FireBulletFromPart(muzzle, row.volleyType, 1, kAimed, static_cast<float>(k) * spread + offset, speed, -0.1f,
                           row.volleyLimit);
    PlaySound(Text(txt::FighterVolleyCue));
}

void EnemyFormationFighterA::Shot(std::int32_t level, float angle) {
    const FighterARow& row = kRowsA[level];
    FireBulletFromPart(Text(txt::MuzzlePart), row.shotType, 1, kAimed, angle, 1.5f, 0.05f,
                       enemykind::PerDifficulty(row.shotLimit));
    PlaySound(Text(txt::FighterShotCue));
}

bool EnemyFormationFighterA::OnKilled() {
    // Surviving A fighters read this counter in Update and stop firing while it is not 0.
    formation::SetCount(txt::Wave0Signal, 1);
    return EndFighter();
}

// Fighter B.

EnemyFormationFighterB::EnemyFormationFighterB(const SpawnParameters& params)
    : FormationUnit(params, txt::Wave1Hp, 2500, 2000, 3000) {
    // Angle kept between frames and shared by the attack modes: mode 1 turns it on, mode 3
    // overwrites it and mode 4 stores its aim in it. Changing mode does not reset it.
    sweep = 0.0f;
    mode = Count(txt::LauncherMode);
    index = enemykind::Number(params, 3);
    AddHitShapeAtPart(0, kHitCircle, Text(txt::CorePart), 30, 0);
    RefreshNode();
}

bool EnemyFormationFighterB::Update() {
    StartFrame();
    const std::int32_t launcherDown = Count(txt::Wave1Launcher);
    const std::int32_t attack = Count(txt::Wave1Attack);
    switch (state) {
    case 0:
        Attack();
        // With the launcher alive, its Wave1Attack counter starts and ends the attack. With it
        // down, the fighter times itself: 140 frames of attack, then a pause of just over 10.
        if ((launcherDown == 1 && stateFrames >= 140) || (launcherDown == 0 && attack == 0))
            SetState(1);
        break;
    case 1:
        if ((launcherDown == 1 && stateFrames > 10) || (launcherDown == 0 && attack == 1)) {
            SetState(0);
            // The mode changes only on the way back into state 0, so an attack under way keeps its
            // pattern even if the launcher's counter moves on.
            mode = launcherDown == 1 ? formation::DrawNewMode(4) : Count(txt::LauncherMode);
        }
        break;
    default:
        break;
    }
    EndFrame();
    return true;
}

void EnemyFormationFighterB::Attack() {
    const std::int32_t f = stateFrames;
    // The fighter with index 1 turns and fans in the opposite sense to the others, which mirrors
    // the pattern.
    const float s = index == 1 ? 1.0f : -1.0f;
    const std::string muzzle = Text(txt::MuzzlePart);
    switch (mode) {
    case 1: {
        const std::int32_t p = D(6, 4, 2, 1);
        // A remainder modulo 1 is always 0 and would never equal 1, so a period of 1 needs its own
        // test to fire each frame.
        if (p != 1 && f % p != 1)
            break;
        const float speed = D(6.0f, 5.0f, 6.0f, 6.0f);
        const float acceleration = D(-0.05f, -0.05f, -0.04f, -0.03f);
        const float limit = D(4.0f, 3.0f, 3.5f, 2.3f);
        FireBulletFromPart(muzzle, 200, 1, kAbsolute, sweep, speed, acceleration, limit);
        // Adding 1.0 is half a turn, so the two streams leave back to back. On difficulty 0 the
        // angle moves 0.16666 per shot, about 12 shots for a full turn.
        FireBulletFromPart(muzzle, 200, 1, kAbsolute, sweep + 1.0f, speed, acceleration, limit);
        sweep += s * D(0.16666f, 0.15f, 0.047f, 0.032f);
        // When shots come each frame, the cue is thinned to one frame in three.
        if (p != 1 || f % 3 == 0)
            PlaySound(Text(txt::SweepCue));
        break;
    }
    case 2: {
        if (f % D(25, 20, 18, 15) != 1)
            break;
        const std::int32_t n = D(3, 5, 9, 13);
        const float speed = D(5.0f, 4.8f, 4.0f, 3.5f);
        for (std::int32_t k = 0; k < n; ++k) {
            // Spreads the fan evenly from -0.2 to 0.45 before mirroring; n = 3 gives -0.2, 0.125
            // and 0.45. The division needs n of at least 2.
            const float angle = s * (0.65f * static_cast<float>(k) / static_cast<float>(n - 1) - 0.2f);
            FireBulletFromPart(muzzle, 201, 0, kAbsolute, angle, speed, 0.0f, 0.0f);
        }
        PlaySound(Text(txt::FanCue));
        break;
    }
    case 3: {
        if (f != 45)
            break;
        const std::int32_t n = D(30, 40, 75, 80);
        const float b = D(4.0f, 3.0f, 2.0f, 2.0f);
        const float c = D(1.0f, 3.0f, 3.3f, 3.0f);
        for (std::int32_t i = 0; i < n; ++i) {
            sweep = 2.0f * static_cast<float>(i) / static_cast<float>(n);
            // While sweep covers one full turn the cosine passes through seven periods, so r
            // swings between 0.5 and 1.5 and the ring gets seven petals. On difficulty 0 that
            // means starting speeds from 4.5 to 5.5.
            const float r = 1.0f + 0.5f * std::cos(7.0f * kPi * sweep);
            FireBulletFromPart(muzzle, 203, 1, kAimed, sweep, b + c * r, -0.04f, 3.0f);
            // Same start as the shot above but a lower final speed, so the ring splits into two as
            // it slows.
            FireBulletFromPart(muzzle, 203, 1, kAimed, sweep, b + c * r, -0.04f, 2.4f);
        }
        PlaySound(Text(txt::FlowerCue));
        break;
    }
    case 4: {
        // Aiming comes before the shot because both tests hold on frame 1. The direction is then
        // kept until the next aim, so the shots between follow one straight line.
        if (f % D(70, 60, 30, 25) == 1)
            sweep = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
        if (f % D(8, 6, 3, 2) == 1) {
            FireBulletFromPart(muzzle, 202, 0, kAbsolute, sweep, D(5.0f, 5.5f, 6.5f, 7.5f), 0.0f, 0.0f);
            PlaySound(Text(txt::FanCue));
        }
        break;
    }
    default:
        break;
    }
}

bool EnemyFormationFighterB::OnKilled() {
    return EndFighter();
}

// Fighter C.

EnemyFormationFighterC::EnemyFormationFighterC(const SpawnParameters& params)
    : FormationUnit(params, txt::Wave2Hp, 2500, 2000, 3600) {
    interval = D(60, 50, 35, 30);
    counter = interval - 1;
    AddHitShapeAtPart(0, kHitCircle, Text(txt::CorePart), 30, 0);
    RefreshNode();
}

std::int32_t EnemyFormationFighterC::Level() {
    return std::min(Count(txt::Wave2Cycles) + Count(txt::Wave2Fighters) + Count(txt::Wave2Beamers) +
                        Count(txt::Wave2Guard),
                    4);
}

bool EnemyFormationFighterC::Update() {
    StartFrame();
    if (state == -1) {
        RefreshNode();
        return true;
    }
    // The hold lasts at least 40 frames. If the signal is still set by then, the next check starts
    // another hold in the same frame.
    if (state == 1 && stateFrames >= 40)
        SetState(0);
    if (state == 0 && Count(txt::Wave2Signal) != 0)
        SetState(1);
    if (state == 0) {
        const FighterCRow& row = kRowsC[std::max(Level(), 0)];
        const float offset = row.offset != 0.0f ? Spread(row.offset) * OffsetScale() : 0.0f;
        if (++counter >= interval) {
            counter = 0;
            Shrink(&interval, enemykind::PerDifficulty(row.target), 3);
            const std::int32_t n = enemykind::PerDifficulty(row.count);
            const float spread = D(0.12f, 0.1f, 0.05f, 0.04f);
            const float speed = D(3.5f, 4.0f, 5.0f, 6.0f);
            const float limit = enemykind::PerDifficulty(row.limit);
            const std::string muzzle = Text(txt::MuzzlePart);
            // Runs over n whole steps around 0: n = 5 gives -2 to 2, with neighbours one `spread`
            // apart.
            for (std::int32_t k = -(n / 2); k < -(n / 2) + n; ++k)
                FireBulletFromPart(muzzle, row.type, 1, kAimed, static_cast<float>(k) * spread + offset, speed,
                                   -0.05f, limit);
            PlaySound(Text(txt::FighterVolleyCue));
        }
    }
    EndFrame();
    return true;
}

bool EnemyFormationFighterC::OnKilled() {
    formation::SetCount(txt::Wave2Signal, 1);
    return EndFighter();
}

// Fighter D.

EnemyFormationFighterD::EnemyFormationFighterD(const SpawnParameters& params)
    : FormationUnit(params, txt::Wave3Hp, 2000, 2000, 4800) {
    interval = D(9999, 6, 4, 3);
    counter = 0;
    AddHitShapeAtPart(0, kHitCircle, Text(txt::CorePart), 30, 0);
    RefreshNode();
}

bool EnemyFormationFighterD::Update() {
    StartFrame();
    if (state == -1) {
        RefreshNode();
        return true;
    }
    const std::int32_t f = stateFrames;
    // Grows from 0 to 0.15 over 4800 frames and is used twice, to lengthen the burst window and to
    // speed up the bullets.
    const float t = 0.15f * (static_cast<float>(frame) / 4800.0f);
    const float ratio = 0.5f + t + 0.1f * static_cast<float>(Count(txt::Wave3WingA) + Count(txt::Wave3WingB)) +
                        0.2f * static_cast<float>(Count(txt::Wave3Leaders));
    const std::int32_t period = enemykind::Difficulty() == 0 ? 9999 : 90;
    if (f % period == 0 || f == 1)
        aim = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    // Fires during the first part of each period only. With nothing lost at the start, ratio is
    // 0.5, so 45 of 90 frames; two lost wings make it 0.7, about 63 frames. From 1 upwards the
    // pause is gone. The counter stands still outside the window.
    if (static_cast<float>(f % period) / static_cast<float>(period) < ratio) {
        ++counter;
        const float speed = D(0.0f, 1.8f, 2.7f, 3.6f) + t;
        if (counter >= interval) {
            counter = 0;
            const std::string muzzle = Text(txt::MuzzlePart);
            // Difficulty 0 matches neither branch, so no bullet is made there.
            const std::int32_t d = enemykind::Difficulty();
            if (d == 1)
                FireBulletFromPart(muzzle, 339, 0, kAbsolute, aim, speed, 0.0f, 0.0f);
            else if (d >= 2)
                FireBulletFromPart(muzzle, 336, 3, kAbsolute, aim, speed, 0.0f, 0.0f);
            PlaySound(Text(txt::WingShotCue));
        }
    }
    EndFrame();
    return true;
}

bool EnemyFormationFighterD::OnKilled() {
    return EndFighter();
}
