#include "Game/Character/Enemy/EnemyHomingBattleship.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackSupport.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HomingTrailShot.h"
#include "Visual/VisualEffects.h"

#include <algorithm>
#include <new>

namespace {

constexpr std::size_t kCourseToken = 2;

std::string ChainPart(std::int32_t chain, std::int32_t q) {
    static constexpr TextId kChains[2][4] = {
        {txt::BattleshipHullPart1, txt::BattleshipTurretPart2, txt::BattleshipHullPart2, txt::BattleshipHullPart3},
        {txt::BattleshipHullPart8, txt::BattleshipTurretPart1, txt::BattleshipHullPart7, txt::BattleshipHullPart6},
    };
    return Txt(kChains[chain][q]);
}

} // namespace

Character* EnemyHomingBattleship::Create(const SpawnParameters& params) {
    const std::int32_t course =
        params.tokens.size() > kCourseToken ? FindCourseNode(params.tokens[kCourseToken]) : -1;
    if (course < 0) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyHomingBattleship(params, course);
}

std::int32_t EnemyHomingBattleship::VolleysPerAttack() {
    return enemykind::D(5, 9, 13, 8);
}

std::int32_t EnemyHomingBattleship::Attacks() {
    return enemykind::D(1, 1, 2, 3);
}

std::int32_t EnemyHomingBattleship::VolleyPeriod() {
    return enemykind::D(20, 12, 8, 6);
}

EnemyHomingBattleship::EnemyHomingBattleship(const SpawnParameters& params, std::int32_t course) {
    Initialize(params);
    SetUpHull(txt::HomingBattleshipNameText, 2300, 3000, course);
    RefreshNode();
}

bool EnemyHomingBattleship::Update() {
    if (!FollowCourse(Txt(txt::HomingLauncherMuzzle1)))
        return true;
    switch (state) {
    case 0: {
        float x = 0.0f, y = 0.0f;
        if (GetPartXY(HullPart(8), &x, &y) && x < 620.0f)
            SetState(1);
        break;
    }
    case 1:
        if (stateFrames % VolleyPeriod() == 1)
            Volley();
        if (volleyShots >= VolleysPerAttack())
            SetState(2);
        break;
    case 2:
        if (stateFrames > 70) {
            ++attacks;
            volleyShots = 0;
            SetState(attacks >= Attacks() ? 3 : 1);
        }
        break;
    case -1:
        SinkStep(kScheduledBlasts, 4, 0.08f, 0.12f);
        if (stateFrames == kSinkFrames) {
            BurstDebrisAtNode(10, 1, 0.3f, -1);
            PlaySound(Txt(txt::CueBattleshipFinalBlast));
            SetDead();
            if (VisualEffects* effects = EffectsLayer())
                effects->AddFlash(100, static_cast<std::int32_t>(position.x), static_cast<std::int32_t>(position.y),
                                  0, -1);
        }
        break;
    default:
        break;
    }
    if (state != -1)
        LaunchHoming();
    RefreshNode();
    return true;
}

bool EnemyHomingBattleship::VolleyPoint(std::int32_t chain, std::int32_t s, plat::Vec3* at) {
    const std::int32_t m = std::max(VolleysPerAttack() / 3, 1);
    // The last volley on difficulties 0 and 3 would reach past the chain's last part: it stays on it.
    const std::int32_t q = std::min(s / m, kChainParts - 1);
    const std::int32_t next = std::min(q + 1, kChainParts - 1);
    const std::int32_t r = s / m > q ? 0 : s % m;
    plat::Vec3 a;
    if (!GetPartPositionVec(ChainPart(chain, q), &a))
        return false;
    if (r == 0) {
        *at = a;
        return true;
    }
    plat::Vec3 b;
    if (!GetPartPositionVec(ChainPart(chain, next), &b))
        return false;
    const float f = static_cast<float>(r) / static_cast<float>(m);
    *at = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
    return true;
}

void EnemyHomingBattleship::Volley() {
    const float speed = enemykind::D(2.5f, 3.2f, 2.8f, 3.0f);
    for (std::int32_t chain = 0; chain < 2; ++chain) {
        plat::Vec3 at;
        if (VolleyPoint(chain, volleyShots, &at))
            FireBullet(at.x, at.y, 356, 0, 1.0f, 0.0f, speed, 0.0f, 0.0f, 100.0f);
        PlaySound(Txt(txt::CueBattleshipVolley));
    }
    ++volleyShots;
}

void EnemyHomingBattleship::LaunchHoming() {
    float x = 0.0f, y = 0.0f;
    if (homingFired || enemykind::Difficulty() < 2 || !GetPartXY(Txt(txt::HomingLauncherMuzzle1), &x, &y) ||
        x >= 430.0f)
        return;
    HomingTrailShotParams params;
    params.homingStart = 10;
    params.homingEnd = enemykind::D(140, 140, 140, 180);
    params.speedTrack.AddPositionTangentKeyAt(0.0f, {3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    params.speedTrack.AddPositionKeyAt(40.0f, {1.5f, 0.0f, 0.0f});
    params.speedTrack.AddPositionTangentKeyAt(70.0f, {enemykind::D(3.0f, 3.0f, 3.0f, 3.2f), 0.0f, 0.0f},
                                              {0.0f, 0.0f, 0.0f});
    static constexpr TextId kLaunchers[2][2] = {{txt::HomingLauncherMuzzle1, txt::HomingLauncherBase1},
                                                {txt::HomingLauncherMuzzle2, txt::HomingLauncherBase2}};
    for (const auto& launcher : kLaunchers) {
        params.sourceNode = FindPart(Txt(launcher[0]));
        params.startAngle = DirectionBetweenParts(Txt(launcher[1]), Txt(launcher[0]));
        if (HomingTrailShot* shot = HomingTrailShot::Create(params))
            AddChild(shot);
    }
    PlaySound(Txt(txt::CueBattleshipHomingLaunch));
    homingFired = true;
}

bool EnemyHomingBattleship::OnKilled() {
    ClearHitArea();
    BurstDebrisAtNode(10, 1, 0.2f, -1);
    PlaySound(Txt(txt::CueBattleshipDeath));
    ScheduleWreck(kScheduledBlasts, 10, 20, kSinkFrames);
    return true;
}
