/*
 * Runs a pod that copies its mount's transform every frame and is killed along with its boss.
 * Group 1 shifts its tilt in small steps worked out from the player's position and fires splitting
 * shots through the shared gate. The other group waits in state 3 until a counter releases it,
 * then streams bullets at a rate and spread that depend on the pods already lost. OnKilled feeds
 * the loss count into the timeline rig's spin target, then removes the pod at once.
 */
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnitB.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/SplittingShot.h"
#include "Game/StageTimeline.h"
#include "Visual/StageTimelineRig.h"

#include <algorithm>
#include <cmath>
#include <new>

using enemykind::D;

namespace {

// Second-group pods lost before this one counts (the first group's six come first).
std::int32_t SecondGroupLosses() {
    return enemykind::Counter(Txt(txt::TwinUnitB)) - 6;
}

} // namespace

Character* CreateEnemyBossTwinUnitB(const SpawnParameters& params) {
    if (params.tokens.size() < TwinUnit::kTokens) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyBossTwinUnitB(params);
}

EnemyBossTwinUnitB::EnemyBossTwinUnitB(const SpawnParameters& params) {
    Initialize(params);
    Setup(params);
    RefreshNode();
}

void EnemyBossTwinUnitB::Setup(const SpawnParameters& params) {
    SetupUnit(params, txt::UnitBNamePrefix, 2000);
    tilt = kStartTilt;
    enemykind::SetHitPointsProperty(*this, 1000);
    SetState(group == 1 ? 0 : 3);
}

bool EnemyBossTwinUnitB::Update() {
    CopyTransformFromNode(mountNode);
    // Compares with the count taken at spawn, so earlier deaths recorded under the same boss name
    // do not kill a new pod.
    if (state != -1 && enemykind::Counter(bossName) > bossDeathsAtSpawn) {
        Kill();
    } else if (group == 1) {
        ReportHitPoints();
        PrimaryAttack(BarrelFacing(txt::HubNode, txt::BarrelTipB));
    } else {
        ReportHitPoints();
        if (state == 3) {
            // Fades in from 0.62 at frame 1 to full opacity at frame 20.
            if (frame <= 20)
                SetOpacity(0.6f + 0.02f * static_cast<float>(frame));
            if (GetCounter(Txt(txt::TwinGroup2Go)) > 0) {
                AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::HubNode), Txt(txt::BarrelTipB), 20);
                open = 1;
                SetState(1);
            }
        } else if (state != -1) {
            SecondaryAttack();
        }
    }
    RefreshNode();
    return true;
}

// Returns the new tilt, which the caller must store. The angle to the player is taken from the
// fixed point (480, 290), not from the pod. A difference e of 0.3 gives the full step of 0.001,
// one of 0.0004 gives 0.0004, and the result stays within -0.22 to 0.38.
float EnemyBossTwinUnitB::StepTilt(float tilt, float px, float py) {
    const float a = DirectionTo(480.0f, 290.0f, px, py) - 0.16f;
    const float e = std::fabs(std::fmod(a - tilt + 3.0f, 2.0f) - 1.0f);
    const float step = e <= 0.001f ? e : 0.001f;
    // Tested with != 0 because a negative odd number leaves -1 as its remainder, not 1.
    const auto turn = static_cast<std::int64_t>(std::floor(a + tilt));
    const float g = turn % 2 != 0 ? 1.0f : -1.0f;
    const float next = std::clamp(tilt - g * step, -0.22f, 0.38f);
    return std::fmod(next + 3.0f, 2.0f) - 1.0f;
}

// The caller uses the result as a divisor, so it must not be 0. With k 2 the four values are 24,
// 30, 18 and 13.
std::int32_t EnemyBossTwinUnitB::StreamInterval(std::int32_t k) {
    // More losses than a group holds cannot make the interval vanish.
    return std::max(D(30 - 3 * k, 40 - 5 * k, 24 - 3 * k, 15 - k), 1);
}

void EnemyBossTwinUnitB::PrimaryAttack(const Facing& facing) {
    Gatekeep(facing, {0.04f, 0.43f, txt::WeakPointB, 40});
    tilt = StepTilt(tilt, enemykind::PlayerX(), enemykind::PlayerY());
    // Update has just copied the mount's transform, so the whole offset from the start tilt is
    // applied again, not just this frame's step. A difference of 0.1 turns the pod by -18 degrees.
    RotateX((tilt - kStartTilt) * -180.0f);
    if (ReadyToFire())
        FireSplittingShot();
    RearmAndTimeOut();
}

void EnemyBossTwinUnitB::FireSplittingShot() {
    const std::string hub = Txt(txt::HubNode);
    SplittingShotParams params;
    params.sourceNode = FindPart(hub);
    params.size = 50.0f;
    params.angle = DirectionBetweenParts(hub, Txt(txt::BarrelTipB));
    params.speed = D(6.0f, 6.0f, 5.5f, 8.0f);
    params.maySplit = 1;
    if (SplittingShot* shot = SplittingShot::Create(params))
        AddChild(shot);
    PlaySound(Txt(txt::CueSplitShot));
    AfterFiring();
}

void EnemyBossTwinUnitB::SecondaryAttack() {
    const std::int32_t k = SecondGroupLosses();
    // Zero for the first two difficulty values; with 0.015 and three losses it is 0.045, about 8
    // degrees to either side.
    const float spread = static_cast<float>(k) * D(0.0f, 0.0f, 0.004f, 0.015f);
    if (frame % StreamInterval(k) == 1) {
        const std::string hub = Txt(txt::HubNode);
        const float angle = DirectionBetweenParts(hub, Txt(txt::BarrelTipB)) + gGameRandom.NextFloat(-spread, spread);
        FireBulletFromPart(hub, D(453, 453, 223, 223), 1, -1.0f, angle, D(2.0f, 0.0f, 3.0f, 1.5f),
                           D(0.0f, 0.02f, -0.045f, -0.02f), D(2.0f, 3.0f, -2.75f, -3.0f));
        PlaySound(Txt(txt::CueBulletB));
    }
    TimeOutBy(stateFrames, txt::TwinGroup2TimedOut);
}

bool EnemyBossTwinUnitB::OnKilled() {
    BurstDebrisAtNode(10, 1, 0.3f, nodeId);
    PlaySound(Txt(txt::CueUnitBDeath));
    CountLoss(txt::TwinUnitBLostFormat);
    const std::int32_t kills = GetCounter(Txt(txt::TwinUnitB));
    if (const TimelineRig timeline = FindTimelineRig()) {
        StageTimelineRig& rig = *timeline.rig;
        if (group == 1) {
            const float t = static_cast<float>(kills) * D(-0.0008f, -0.0008f, -0.0012f, -0.0012f) + rig.GetSpinHome();
            // The target is replaced only when it lies below t, so a group 1 loss cannot lower it.
            if (rig.GetSpinTarget() < t)
                rig.SetSpinTarget(t, 90.0f);
            rig.SetFlash(1.0f);
        } else {
            // The sign follows the reversal counter that the other unit type flips. The test below
            // compares magnitudes, so it works in both directions and replaces the target only
            // with a faster spin.
            const float g = GetCounter(Txt(txt::TwinSpinReversed)) == 1 ? -1.0f : 1.0f;
            const float t =
                g * (static_cast<float>(kills - 6) * D(-0.0008f, -0.001f, -0.0013f, -0.0015f) + rig.GetSpinHome());
            if (std::fabs(rig.GetSpinTarget()) < std::fabs(t))
                rig.SetSpinTarget(t, 120.0f);
        }
    }
    SetDead();
    return true;
}
