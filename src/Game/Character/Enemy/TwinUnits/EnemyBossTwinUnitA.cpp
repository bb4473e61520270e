/*
 * Runs a turret that follows its mount and attacks in one of two ways, chosen by group at setup.
 * Group 1 starts in state 0 and passes through a gate that decides when a shockwave is fired. The
 * other group waits in state 3 for a counter, then steers one spark beam after another along its
 * barrel. The beam reference and its sound handle are cleared together, when the beam finishes or
 * the turret is shot down. OnKilled also fills fallMotion, which Fall applies while the state is
 * -1.
 */
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnitA.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Shockwave.h"
#include "Game/Character/SparkBeam.h"
#include "Game/StageTimeline.h"
#include "Visual/StageTimelineRig.h"

#include <algorithm>
#include <cmath>
#include <new>

using enemykind::D;

// Checks the token count before construction, because setup works from those tokens. The result is
// null for a short command and also when allocation fails.
Character* CreateEnemyBossTwinUnitA(const SpawnParameters& params) {
    if (params.tokens.size() < TwinUnit::kTokens) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyBossTwinUnitA(params);
}

EnemyBossTwinUnitA::EnemyBossTwinUnitA(const SpawnParameters& params) {
    Initialize(params);
    Setup(params);
    RefreshNode();
}

// Ends a beam that is still alive, so it does not outlast its turret. After OnKilled the reference
// is already empty.
EnemyBossTwinUnitA::~EnemyBossTwinUnitA() {
    if (SparkBeam* b = beam.Get())
        b->SetDead();
}

void EnemyBossTwinUnitA::Setup(const SpawnParameters& params) {
    SetupUnit(params, txt::UnitANamePrefix, 3000);
    beam.Reset();
    beamSound = -1;
    if (group == 1) {
        enemykind::SetHitPointsProperty(*this, 1500);
        SetState(0);
    } else {
        enemykind::SetHitPointsProperty(*this, 2000);
        SetState(3);
    }
}

// The fall is tested first, so a falling turret no longer follows its mount. When FollowMount
// returns true, the attack and the hit point report are skipped for that frame.
bool EnemyBossTwinUnitA::Update() {
    if (state == -1) {
        Fall();
    } else if (!FollowMount()) {
        ReportHitPoints();
        if (group == 1) {
            PrimaryAttack(BarrelFacing(txt::BarrelBaseA, txt::BarrelTipA));
        } else if (state == 3) {
            if (GetCounter(Txt(txt::TwinGroup2Go)) > 0) {
                // The barrel's hit segment is added at release, in the same step that opens the
                // unit and starts its attack.
                AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::BarrelBaseA), Txt(txt::BarrelTipA), 45);
                SetState(1);
                open = 1;
            }
        } else {
            SecondaryAttack();
        }
    }
    RefreshNode();
    return true;
}

void EnemyBossTwinUnitA::Fall() {
    MoveBy(fallMotion[0], fallMotion[1], 0.0f);
    RotateX(fallMotion[2]);
    RotateY(fallMotion[3]);
    // Adds a steady downward pull for group 1: over 60 frames the y speed gains 1.5.
    if (group == 1)
        fallMotion[1] += 0.025f;
    if (stateFrames < kFallFrames)
        return;
    BurstDebrisAtNode(10, 1, 0.5f, nodeId);
    PlaySound(Txt(txt::CueUnitAFall));
    SetDead();
}

void EnemyBossTwinUnitA::PrimaryAttack(const Facing& facing) {
    Gatekeep(facing, {0.03f, 0.06f, txt::WeakPointA, 50});
    if (ReadyToFire())
        FireShockwave();
    RearmAndTimeOut();
}

void EnemyBossTwinUnitA::FireShockwave() {
    const std::string base = Txt(txt::BarrelBaseA);
    ShockwaveParams params;
    params.sourceNode = FindPart(base);
    params.startRadius = 20.0f;
    params.radius = D(75.0f, 100.0f, 125.0f, 150.0f);
    params.arriveFrame = 90;
    params.fullFrame = 120;
    params.collapseFrame = D(150, 180, 180, 210);
    params.endFrame = D(180, 210, 210, 240);
    const float a = DirectionBetweenParts(base, Txt(txt::BarrelTipA));
    params.angle = a;
    const float px = enemykind::PlayerX();
    const float py = enemykind::PlayerY();
    const float distance = std::hypot(px - position.x, py - position.y);
    params.speed = distance * 0.008f;
    // The glide leans from the barrel towards the player, within a limit.
    const float limit = D(0.35f, 0.35f, 0.4f, 0.45f);
    // Folds the difference into -1 to 1 so that the lean takes the short way round: 1.8 becomes
    // 4.8, then 0.8, then -0.2. Adding 3 keeps the fmod argument positive for differences above
    // -3.
    const float lean = std::fmod(DirectionTo(position.x, position.y, px, py) - a + 3.0f, 2.0f) - 1.0f;
    const float e = std::clamp(lean, -limit, limit);
    float dx = 0.0f;
    float dy = 0.0f;
    PolarToXY(a + e, std::min(D(380.0f, 450.0f, 450.0f, 500.0f), distance), &dx, &dy);
    params.targetX = position.x + dx;
    params.targetY = position.y + dy;
    if (Shockwave* wave = Shockwave::Create(params))
        AddChild(wave);
    PlaySound(Txt(txt::CueShockwave));
    AfterFiring();
}

// The angle is set before the state is tested, so the beam fires along the present barrel. A
// finished beam is dropped, and the next call finds the reference empty and makes a new one. If
// Create returns null, the reference stays empty and the next call tries again.
void EnemyBossTwinUnitA::SecondaryAttack() {
    const std::string base = Txt(txt::BarrelBaseA);
    const float aim = DirectionBetweenParts(base, Txt(txt::BarrelTipA));
    if (SparkBeam* b = beam.Get()) {
        b->SetAngle(aim);
        if (b->GetState() == SparkBeam::kReady) {
            beamSound = PlaySound(Txt(txt::CueSparkFire));
            b->Fire();
        }
        if (b->GetState() == SparkBeam::kFinished) {
            if (beamSound != -1)
                StopSound(beamSound);
            beamSound = -1;
            DropBeam();
        }
    } else if (frame > 5 && killed == 0) {
        SparkBeamParams params;
        params.sourceNode = FindPart(base);
        params.angle = aim;
        if (SparkBeam* made = SparkBeam::Create(params)) {
            beam = made;
            PlaySound(Txt(txt::CueSparkStart));
            AddChild(made);
        }
    }
    TimeOutBy(stateFrames, txt::TwinGroup2TimedOut);
}

void EnemyBossTwinUnitA::DropBeam() {
    if (SparkBeam* b = beam.Get())
        b->SetDead();
    beam.Reset();
}

bool EnemyBossTwinUnitA::OnKilled() {
    BurstDebrisAtNode(10, 0, 0.2f, nodeId);
    if (beamSound != -1)
        StopSound(beamSound);
    beamSound = -1;
    PlaySound(Txt(txt::CueUnitADeath));
    CountLoss(txt::TwinUnitALostFormat);
    DropBeam();
    fallMotion[2] = gGameRandom.NextFloat(-0.5f, 0.5f);
    fallMotion[3] = gGameRandom.NextFloat(-0.5f, 0.5f);
    const TimelineRig timeline = FindTimelineRig();
    if (group == 1) {
        SpawnAfterNoArgs(30, Txt(txt::KindFighter), Txt(txt::UnnamedInstance));
        if (timeline)
            timeline.rig->SetFlash(1.0f);
        fallMotion[0] = gGameRandom.NextFloat(-0.5f, 0.5f);
        fallMotion[1] = gGameRandom.NextFloat(-0.5f, 0.5f);
    } else {
        if (timeline)
            timeline.rig->ReverseSpin(300.0f);
        const std::string reversed = Txt(txt::TwinSpinReversed);
        // Flips between 0 and 1, so a second loss in this group restores the first direction.
        SetCounter(reversed, 1 - GetCounter(reversed));
        // The wreck keeps the movement it had on the mount, while group 1 above gets a small
        // random drift instead.
        fallMotion[0] = screenDelta.x;
        fallMotion[1] = screenDelta.y;
    }
    return true;
}
