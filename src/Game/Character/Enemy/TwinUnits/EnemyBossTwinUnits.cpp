/*
 * Runs the final boss as a state machine on top of the stage timeline's rig. SetPhase does the
 * work of entering a phase, StepPhase the work of each frame in it, and OnKilled picks the phase
 * that follows a lost life. Up to phase 2 the rig's own state decides when to move on; from phase
 * 3 the boss leads and passes its phase to the rig at some of the changes. Update looks the rig up
 * anew each frame and hands it down, and since it can be missing it is tested before use. Hit
 * points come from the mounted units in phases 1 to 8 and are the boss's own from 9 on.
 */
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnits.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/TwinUnits/TwinUnit.h"
#include "Game/Character/SparkBeam.h"
#include "Game/GameSession.h"
#include "Game/StageTimeline.h"
#include "Game/TokenList.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/Log.h"
#include "Sound/SoundManager.h"
#include "Visual/StageTimelineRig.h"
#include "Visual/Visual.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualScreenEffects.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

using enemykind::D;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

std::int32_t Count(TextId counter) {
    return enemykind::Counter(Txt(counter));
}

} // namespace

// Gives null when the allocation fails, since the new is the non-throwing one.
Character* CreateEnemyBossTwinUnits(const SpawnParameters& params) {
    return new (std::nothrow) EnemyBossTwinUnits(params);
}

EnemyBossTwinUnits::EnemyBossTwinUnits(const SpawnParameters& params) {
    Initialize(params);
    Setup();
    RefreshNode();
}

// Undoes what outlives the object: the beam, the gauge, the long death sound and the rig's
// binding. The node id dropped by FinalDeath is put back at the end, so that the base class is
// destroyed with the model's node in hand.
EnemyBossTwinUnits::~EnemyBossTwinUnits() {
    if (SparkBeam* b = beam.Get())
        b->SetDead();
    ShowBossGauge(false);
    if (deathSound != -1)
        StopSound(deathSound);
    // The rig must not go on tinting by a node id that is about to be freed and reused.
    if (const TimelineRig timeline = FindTimelineRig())
        timeline.rig->SetBoundNode(-1);
    nodeId = ownNode;
    partCache_.clear();
}

void EnemyBossTwinUnits::Setup() {
    ownNode = nodeId;
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::TwinUnitsName));
    SetProperty(Txt(txt::EnemyPropertyKeepOnStage), Txt(txt::EnemyFlagOn));
    SetProperty(Txt(txt::EnemyPropertyHitGauge), Txt(txt::EnemyFlagOn));
    SetProperty(Txt(txt::CharacterPropertyScore), "20000");
    if (const TimelineRig timeline = FindTimelineRig())
        timeline.rig->SetBoundNode(nodeId);
    beam.Reset();
    SetPhase(0);
    deathSound = -1;
    spriteShotEnable = 1;
    volleyCounter = 0;
    // Four lives match the cases of OnKilled: kills 1 and 2 end the units' lives, 3 ends the orb
    // and beam life, and the next one is final.
    SetProperty(Txt(txt::EnemyPropertyLives), "4");
    enemykind::SetHitPointsProperty(*this, 10500);
    volleyDelay = volleyCountdown = 0;
    ShowBossGauge(true);
}

void EnemyBossTwinUnits::SetCentreEffect() {
    if (auto* effects = FindVisualAs<VisualScreenEffects>(txt::VisualNameScreenEffects)) {
        const float centre[3] = {position.x, position.y, 0.5f};
        effects->SetCenter(centre);
    }
}

// Both the pool set on entering phase 14 and the divisor of the hit-point share in
// UpdateLastStand, so the two must come from here. D picks by difficulty, 0 to 3 in order.
std::int32_t EnemyBossTwinUnits::LastStandHitPoints() {
    return D(12000, 15000, 8000, 8000);
}

// Sets the state first and then does the one-time work of entering it. Phases without a case, such
// as 4, 6, 7 and 10, change the state only; what they need happens in StepPhase.
void EnemyBossTwinUnits::SetPhase(std::int32_t phase) {
    SetState(phase);
    const TimelineRig timeline = FindTimelineRig();
    StageTimelineRig* rig = timeline.rig;
    switch (phase) {
    case -1:
        if (rig != nullptr)
            rig->SetStateFor(-1, kLeaveFrames);
        break;
    case 0:
        if (SceneNode* node = gGraphicsDevice.GetNode(nodeId))
            node->SetVisible(false);
        break;
    case 2: {
        // The rig slows down over 600 frames and stops on a multiple of 60 degrees.
        const float a = rig != nullptr ? rig->GetOrbitAngle() : 0.0f;
        const float v = rig != nullptr ? rig->GetSpinSpeed() : 0.0f;
        // m is the angle the rig would reach at its present speed, and taking off the remainder of
        // a sixth of a turn moves it back towards zero onto a stop. With a = 1.0 and v = -0.01, m
        // is -5.0, the remainder about -0.81 and the stop about -4.19, which is -240 degrees.
        const float m = v * 600.0f + a;
        const auto now = static_cast<float>(frame);
        turnTrack.Clear();
        turnTrack.SetTime(now);
        turnTrack.AddPositionTangentKeyAt(now, {a, 0.0f, 0.0f}, {v, 0.0f, 0.0f});
        turnTrack.AddPositionTangentKeyAt(now + 600.0f, {m - std::fmod(m, kPi / 3.0f), 0.0f, 0.0f},
                                          {0.0f, 0.0f, 0.0f});
        break;
    }
    case 3:
        SpawnUnits(true);
        SetHitShapes(2);
        SetProperty(Txt(txt::EnemyPropertyCountdown), "3600");
        // The track starts again from the angle really reached, with no speed, so that
        // UpdateTurnPhase begins from a rig at rest.
        turnTrack.SetTime(static_cast<float>(frame));
        turnTrack.AddPositionTangentKeyAt(static_cast<float>(frame),
                                          {rig != nullptr ? rig->GetOrbitAngle() : 0.0f, 0.0f, 0.0f},
                                          {0.0f, 0.0f, 0.0f});
        break;
    case 5:
    case 8:
        // The script clock is handed back for the interlude between two lives. The 1500 frames
        // given to the rig equal the wait in StepPhase for both phases, so the two lengths must
        // change together.
        if (gGameSession != nullptr)
            gGameSession->SetScriptTime(phase == 5 ? kReinforceTime : kOwnLifeTime);
        if (rig != nullptr)
            rig->SetStateFor(phase, 1500);
        // SetHitShapes only adds, so the shapes of the life just ended have to go before phase 6
        // or 9 adds its own.
        ClearHitArea();
        break;
    case 9:
        SetHitShapes(4);
        SetProperty(Txt(txt::EnemyPropertyCountdown), "4800");
        // From this phase on Update no longer overwrites the hit points with the units' sum, so
        // the boss needs a pool of its own.
        enemykind::SetHitPointsProperty(*this, kOwnHitPoints);
        break;
    case 11:
        // The orb phase's shapes are the same: cleared first, they are not held twice.
        ClearHitArea();
        SetHitShapes(4);
        break;
    case 12:
        if (rig != nullptr)
            rig->SetState(12);
        break;
    case 13:
        if (rig != nullptr)
            rig->SetStateFor(13, 100);
        ClearHitArea();
        break;
    case 14:
        SetProperty(Txt(txt::EnemyPropertyCountdown), "3600");
        enemykind::SetHitPointsProperty(*this, LastStandHitPoints());
        SetProperty(Txt(txt::CharacterPropertyScore), "25000");
        SetHitShapes(5);
        break;
    default:
        break;
    }
}

// Mounts three A units and six B units of one group. The kill counters run on over both groups,
// which is why UpdateTurnPhase waits for 3 and 6 and UpdateSpinPhase for 6 and 12. Each unit gets,
// in this order, the tag, the boss's kill counter name, its mount node, the group and its index.
void EnemyBossTwinUnits::SpawnUnits(bool firstGroup) {
    const std::int32_t u = firstGroup ? 1 : 2;
    const TimelineRig timeline = FindTimelineRig();
    auto spawn = [&](TextId kind, TextId instance, TextId mountFormat, std::int32_t j) {
        TokenList arguments;
        arguments.AddString(Txt(txt::TwinUnitTag));
        arguments.AddString(killCounterName);
        arguments.AddInt(TimelineSceneNode(timeline, FormatString(Txt(mountFormat), u, j)));
        arguments.AddInt(u);
        arguments.AddInt(j);
        Spawn(Txt(kind), Txt(instance), arguments);
    };
    for (std::int32_t j = 1; j <= 3; ++j)
        spawn(txt::KindBossTwinUnitA, txt::TwinUnitA, txt::UnitGroupAFormat, j);
    for (std::int32_t j = 1; j <= 6; ++j)
        spawn(txt::KindBossTwinUnitB, txt::TwinUnitB, txt::UnitGroupBFormat, j);
}

// Builds the shapes from the rig's named parts. A row is nine closed triangles, three of A struts
// and six of B struts, so 27 segments. Configuration 2 has one row, 3 a single armoured circle and
// no row, 4 a circle and two rows (55 shapes), and 5 a core segment, two rows and a side segment
// for each row (57 shapes).
void EnemyBossTwinUnits::SetHitShapes(std::int32_t configuration) {
    std::int32_t rows = 0;
    std::int32_t strut = 1;
    const std::string start = Txt(txt::BlastLineStart);
    switch (configuration) {
    case 2:
        rows = 1;
        break;
    case 3:
        AddHitShapeAtPart(kShapeArmour, kHitCircle, start, 130, 0);
        break;
    case 4:
        AddHitShapeAtPart(0, kHitCircle, start, 60, 0);
        rows = 2;
        strut = 0;
        break;
    case 5:
        AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::BlastLineEnd), Txt(txt::CoreLinkNode), 35);
        rows = 2;
        strut = enemykind::Difficulty() <= 1 ? kShapeHarmless : kShapeArmour;
        break;
    default:
        return;
    }
    for (std::int32_t r = 1; r <= rows; ++r) {
        for (std::int32_t b = 1; b <= 3; ++b) {
            // Joins corner 1 to 2, 2 to 3 and 3 back to 1, which closes the triangle.
            const std::int32_t next = b % 3 + 1;
            for (std::int32_t a = 1; a <= 3; ++a)
                AddHitShapeBetweenParts(strut, kHitSegment, FormatString(Txt(txt::RingStrutAFormat), r, a, b),
                                        FormatString(Txt(txt::RingStrutAFormat), r, a, next), 10);
            for (std::int32_t a = 1; a <= 6; ++a)
                AddHitShapeBetweenParts(kShapeArmour, kHitSegment, FormatString(Txt(txt::RingStrutBFormat), r, a, b),
                                        FormatString(Txt(txt::RingStrutBFormat), r, a, next), 10);
        }
        if (configuration == 5)
            AddHitShapeBetweenParts(strut, kHitSegment, TwinCounter(txt::SideNodeAFormat, r),
                                    TwinCounter(txt::SideNodeBFormat, r), 30);
    }
}

// Lets go of a beam that has run its course. Until the reference is empty UpdateBeamPhase cannot
// start another one.
void EnemyBossTwinUnits::ReleaseFinishedBeam() {
    SparkBeam* b = beam.Get();
    if (b == nullptr || b->GetState() != SparkBeam::kFinished)
        return;
    b->SetDead();
    beam.Reset();
}

// Reading uses the sum up: the counter is erased so that the next frame's sum starts afresh
// instead of growing on the old one. It must therefore be read once a frame.
std::int32_t EnemyBossTwinUnits::ReadGroupHealth(TextId counter) {
    const std::int32_t h = Count(counter);
    EraseCounter(Txt(counter));
    return h;
}

bool EnemyBossTwinUnits::Update() {
    const TimelineRig timeline = FindTimelineRig();
    if (timeline)
        CopyTransformFromNode(timeline.rig->GetAnchorNodeId());
    // Comes before the effect level is set, so that a finished beam already counts as none and the
    // level falls to 0.
    ReleaseFinishedBeam();
    if (timeline) {
        SparkBeam* b = beam.Get();
        timeline.rig->SetEffectLevel(b != nullptr ? b->GetSizeFactor() : 0.0f);
    }
    std::int32_t h = 0;
    StepPhase(timeline, &h);
    // Tested after StepPhase, with the state it may have changed. On the frame that goes from 8 to
    // 9 the state is already 9, so the boss's fresh hit points are not overwritten by h. In phases
    // without living units h stays 0.
    if (state >= 1 && state <= 8)
        SetHitPoints(h);
    ShowOnBossGauge();
    // Running out of time costs a life only in the phases fought with own hit points. Phases 12
    // and 13 are left out because they only lead over to the last stand, and a dead player stops
    // the rule.
    if (((state >= 9 && state <= 11) || state >= 14) && countdown == 0 && enemykind::PlayerAlive())
        Kill();
    // FinalDeath sets the node id to -1, and from then on the model is left alone.
    if (nodeId != -1)
        RefreshNode();
    return true;
}

void EnemyBossTwinUnits::FollowTimeline(const TimelineRig& timeline) {
    if (!timeline) {
        // Without its rig the fight cannot start: the stage goes on as after the boss.
        log_notice(Txt(txt::TwinUnitsNoTimeline), Txt(txt::StageTimelineVisualName));
        if (gGameSession != nullptr)
            gGameSession->SetScriptTime(kEndTime);
        SetPhase(-1);
        return;
    }
    const std::int32_t now = timeline.rig->GetState();
    // Only a changed state calls SetPhase, otherwise its entry work would be repeated each frame.
    if (now != state)
        SetPhase(now);
}

// Waits out the 600 frames with the rig and then removes both boss and rig visual. On the
// carried-over stage it does so on its first call, and then without the leaving sound, as that
// needs the full wait.
void EnemyBossTwinUnits::Leave(const TimelineRig& timeline) {
    SetCentreEffect();
    if (enemykind::Stage() != kCarriedOverStage && stateFrames < kLeaveFrames)
        return;
    if (stateFrames >= kLeaveFrames)
        PlaySound(Txt(txt::CueLeave));
    SetDead();
    if (timeline)
        timeline.visual->Deactivate();
}

// Needs a rig, which the callers test for. They ramp the share over 240 frames: after 60 frames it
// is 0.25 while phase 6 speeds the hub up and 0.75 while phase 7 slows it down.
void EnemyBossTwinUnits::TurnHub(const TimelineRig& timeline, float share) {
    SceneNode* hub = gGraphicsDevice.GetNode(TimelineSceneNode(timeline, Txt(txt::HubNode)));
    if (hub != nullptr)
        hub->RotateYaw(2.0f * timeline.rig->GetSpinSpeed() * share);
}

void EnemyBossTwinUnits::StepPhase(const TimelineRig& timeline, std::int32_t* h) {
    const std::int32_t f = stateFrames;
    const std::int32_t difficulty = enemykind::Difficulty();
    switch (state) {
    case -1:
        Leave(timeline);
        break;
    case 0:
        FollowTimeline(timeline);
        break;
    case 2:
        // The track has to be at this frame before its velocity is read; the rig is driven by that
        // speed, not by the track's angle.
        turnTrack.SetTime(static_cast<float>(frame));
        if (timeline)
            timeline.rig->SetSpinTarget(turnTrack.GetVelocity().x, 0.0f);
        FollowTimeline(timeline);
        break;
    case 3:
        *h = ReadGroupHealth(txt::TwinGroup1Health);
        UpdateTurnPhase(timeline);
        break;
    case 4:
        if (f >= 150)
            SetPhase(5);
        break;
    case 5:
        UpdateReinforcePhase(timeline);
        if (stateFrames >= 1500)
            SetPhase(6);
        break;
    case 6:
        *h = ReadGroupHealth(txt::TwinGroup2Health);
        UpdateSpinPhase(timeline);
        break;
    case 7:
        if (timeline && (difficulty == 1 || difficulty == 3))
            TurnHub(timeline, 1.0f - std::min(static_cast<float>(f) / 240.0f, 1.0f));
        if (f >= 150)
            SetPhase(8);
        break;
    case 8:
        if (f >= 1500)
            SetPhase(9);
        break;
    case 9:
        UpdateOrbPhase(timeline);
        break;
    case 10:
        if (timeline)
            timeline.rig->SetRollSpeed(D(0.001f, 0.002f, 0.002f, 0.003f) * static_cast<float>(f) / 90.0f);
        if (f >= 90)
            SetPhase(11);
        break;
    case 11:
        UpdateBeamPhase(timeline);
        break;
    case 12:
        if (f >= 50) {
            SetPhase(13);
            PlaySound(Txt(txt::CuePhase13));
        }
        break;
    case 13:
        if (f >= 100) {
            SetPhase(14);
            PlaySound(Txt(txt::CuePhase14));
        }
        break;
    case 14:
        UpdateLastStand(timeline);
        break;
    default:
        break;
    }
}

// Chooses the next phase by the number of lives lost. The first two losses clear the field of
// enemies and objects; the third cancels objects but does not call KillAllEnemies, and makes a
// beam still in play vanish.
bool EnemyBossTwinUnits::OnKilled() {
    switch (killCount) {
    case 1:
    case 2:
        if (gGameSession != nullptr) {
            gGameSession->KillAllEnemies(false);
            gGameSession->CancelObjects(-1, true);
        }
        SetPhase(killCount == 1 ? 4 : 7);
        break;
    case 3:
        SetPhase(12);
        ClearHitArea();
        BurstDebrisAtNode(5, 0, 0.25f, nodeId);
        PlaySound(Txt(txt::CueThirdDeath));
        if (SparkBeam* b = beam.Get())
            b->Vanish();
        if (gGameSession != nullptr)
            gGameSession->CancelObjects(-1, true);
        break;
    default:
        FinalDeath();
        break;
    }
    return true;
}

void EnemyBossTwinUnits::FinalDeath() {
    // The burst is placed at the model's node, so it has to come before the node id is dropped
    // below.
    BurstDebrisAtNode(10, 1, 0.3f, nodeId);
    // The handle is kept so that the destructor can stop the sound if the boss goes first.
    deathSound = PlaySound(Txt(txt::CueFinalDeath));
    ClearHitArea();
    gVisualManager.SendCommand(Txt(txt::BossDeathCommandA));
    gVisualManager.SendCommand(Txt(txt::BossDeathCommandB));
    SetCentreEffect();
    gSoundManager.FadeMusic(600, 50);
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CancelObjects(-1, true);
        gGameSession->CashInScoreItems();
    }
    // The model stays where it is for the rig's break-up; the boss no longer moves it.
    nodeId = -1;
    partCache_.clear();
    // Starts the 600 frames of leaving, for the rig and for Leave alike.
    SetPhase(-1);
    if (gGameSession != nullptr)
        gGameSession->SetScriptTime(kEndTime);
    ShowBossGauge(false);
}
