/*
 * Drives a boss with several lives whose attack in each life depends on difficulty and on the
 * lives already lost. Update sets the two motion tracks to the current frame, fades the level that
 * governs the sphere's look and the hit area, places the boss and then lets Act run the state.
 * State 0 is the entrance, 1 the hub, 2 to 7 the attacks, 8 and 9 the pause between lives, 10 the
 * departure when time runs out on the last life, and -1 the final death. Act relies on the
 * position and velocity sampled just before it, because new paths start from them.
 */
#include "Game/Character/Enemy/Delegator/EnemyBossDelegator.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTable.h"
#include "Data/TweakTables.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/Color.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Sound/SoundManager.h"
#include "Visual/Stage/VisualTargetSphere.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <string>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Serves both as the zero point and as the zero tangent that brings a path to rest at its key.
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

// Attack code by [kill count + 6 x difficulty]; entries past a row's lives are never read.
constexpr std::int32_t kAttackTable[24] = {0, 2, 4, 0, 0, 0, 0, 1, 2, 4, 0, 0,
                                           0, 1, 2, 3, 4, 0, 0, 1, 5, 2, 3, 4};

// Gives -1 if the new node cannot be looked up; otherwise the node is parented, named and placed.
std::int32_t CreateNamedNode(SceneNode* parent, const std::string& name, const plat::Vec3& at) {
    const std::int32_t id = gGraphicsDevice.CreateNode();
    SceneNode* node = gGraphicsDevice.GetNode(id);
    if (node == nullptr)
        return -1;
    node->SetParent(parent, false);
    node->SetName(name.c_str());
    node->SetPosition(at);
    return id;
}

} // namespace

Character* CreateEnemyBossDelegator(const SpawnParameters& params) {
    return new (std::nothrow) EnemyBossDelegator(params);
}

// Turns the planar part only and drops z to 0: (1, 0) by a quarter turn becomes (0, 1).
plat::Vec3 RotateVec2(const plat::Vec3& v, float radians) {
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {v.x * c - v.y * s, v.x * s + v.y * c, 0.0f};
}

void DelegatorSeed::Step() {
    ++age;
    speed += acceleration;
    speed = startSpeed < limit ? std::min(speed, limit) : std::max(speed, limit);
    const plat::Vec3 v = PolarToVec3(direction, speed);
    vx = v.x;
    vy = v.y;
    x += vx;
    y += vy;
}

// Each difficulty has difficulty + 3 lives, the same count Setup stores. At difficulty 1 with
// three lives lost the index is 3 + 6 = 9, which gives code 4. Once the last life is gone the kill
// count passes the bound and the answer falls back to 0 instead of reading the row's padding.
std::int32_t EnemyBossDelegator::AttackCode(std::int32_t killCount, std::int32_t difficulty) {
    if (difficulty < 0 || difficulty > 3 || killCount < 0 || killCount >= difficulty + 3)
        return 0;
    return kAttackTable[killCount + 6 * difficulty];
}

// Codes do not run in state order: 3 leads to state 6, 4 to state 7 and 5 to state 5. An unknown
// code falls back to state 2.
std::int32_t EnemyBossDelegator::AttackState(std::int32_t code) {
    static constexpr std::int32_t kStates[6] = {2, 3, 4, 6, 7, 5};
    return code >= 0 && code < 6 ? kStates[code] : 2;
}

// Before the tables are loaded this hands out an empty table and tries again on the next call.
// Once found, the pointer is kept for the rest of the run, so the table has to stay where it is in
// memory.
const TweakTable& EnemyBossDelegator::Tweaks() {
    static TweakTable empty;
    static TweakTable* cached = nullptr;
    if (cached == nullptr && TweakTables::IsLoaded())
        cached = gTweakTables.ForSourceFile(Txt(txt::DelegatorTweakSource));
    return cached != nullptr ? *cached : empty;
}

EnemyBossDelegator::EnemyBossDelegator(const SpawnParameters& params) {
    Initialize(params);
    Setup();
    RefreshNode();
}

EnemyBossDelegator::~EnemyBossDelegator() {
    StopAttachedAttacks();
    // The beam is an object of its own and is ended with the boss, like the whip lasers.
    if (SparkBeam* b = beam.Get())
        b->SetDead();
    // Looked up again: the visual may have gone first at the end of a stage.
    if (VisualTargetSphere* sphere = Sphere(); sphere != nullptr && sphere->target == this)
        sphere->SetTarget(nullptr);
}

// Searched by name on each call and null when the visual is absent, so each caller has to test the
// result.
VisualTargetSphere* EnemyBossDelegator::Sphere() const {
    return FindVisualAs<VisualTargetSphere>(txt::DelegatorSphereName);
}

// Node creation needs nodeId, so the constructor calls this after Initialize. The lives property
// is set before the sphere is given lives as its shape.
void EnemyBossDelegator::Setup() {
    const std::int32_t difficulty = enemykind::Difficulty();
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::DelegatorBossName));
    enemykind::SetBossGauge(*this, true);
    SetProperty(Txt(txt::EnemyPropertyKeepOnStage), Txt(txt::EnemyFlagOn));
    enemykind::SetHitPointsProperty(*this, enemykind::D(8000, 10000, 12000, 14000));
    SetProperty(Txt(txt::CharacterPropertyScore), "10000");
    volleyCounter = repeatCounter = hubVisits = hubVolleys = orbDelay = seedClock = nextConvulsion = 0;
    sweepAim = level = hubAim = seedTurn = 0.0f;
    beam.Reset();
    SetScale(homeScale);
    if (SceneNode* own = gGraphicsDevice.GetNode(nodeId)) {
        const std::int32_t core = CreateNamedNode(own, Txt(txt::DelegatorCore), kStill);
        SceneNode* coreNode = gGraphicsDevice.GetNode(core);
        // Six nodes 60 degrees apart at radius 2.1. If the core node could not be made, both loops
        // are skipped.
        for (std::int32_t i = 0; i < 6 && coreNode != nullptr; ++i) {
            const float a = static_cast<float>(i) * kPi / 3.0f;
            CreateNamedNode(coreNode, FormatString(Txt(txt::DelegatorRingNodeFormat), i),
                            {2.1f * std::cos(a), 2.1f * std::sin(a), 0.0f});
        }
        // Four nodes on the diagonals at radius 1.8: i = 0 sits at 45 degrees, i = 1 at 135.
        for (std::int32_t i = 0; i < 4 && coreNode != nullptr; ++i) {
            const float a = (0.5f * static_cast<float>(i) + 0.25f) * kPi;
            CreateNamedNode(coreNode, FormatString(Txt(txt::DelegatorCrossNodeFormat), i),
                            {1.8f * std::cos(a), 1.8f * std::sin(a), 0.0f});
        }
        // Only the sphere shows the boss.
        own->SetVisible(false);
    }
    SetProperty(Txt(txt::EnemyPropertyLives), std::to_string(difficulty + 3));
    if (VisualTargetSphere* sphere = Sphere()) {
        sphere->SetAlpha(0.0f);
        sphere->SetTarget(this);
        sphere->SetShapeA(lives);
        sphere->SetShapeB(lives);
    }
    body.Clear();
    body.SetTime(0.0f);
    homeRotation = MakeRotationYawPitchRoll(0.0f, 0.0f, 0.0f);
    body.AddPositionTangentKeyAt(0.0f, {-150.0f, 240.0f, 3.0f}, kStill);
    body.AddRotationKeyAt(0.0f, homeRotation);
    // A second track holds the jolts of the final death apart from the main path, so the two can
    // be re-keyed separately and added together in Update.
    offset.Clear();
    offset.SetTime(0.0f);
    offset.AddPositionTangentKeyAt(0.0f, kStill, kStill);
    SetState(0);
    SetAnimationTime(0.0f);
    ShowOnBossGauge();
    ShowBossGauge(true);
}

void EnemyBossDelegator::Sparkles(std::int64_t value) {
    if (auto* effects = FindVisualAs<VisualEffects>(txt::VisualNameEffects)) {
        const Color colour(0.3f, 0.3f, 1.0f, 1.0f);
        effects->EmitScoreSparkles(value, position.x, position.y, &colour);
    }
}

// A record can outlive its laser, so each reference is tested before use; the records go in any
// case.
void EnemyBossDelegator::StopAttachedAttacks() {
    for (DelegatorWhipRecord& whip : whips)
        if (TrackLaser* laser = whip.laser.Get())
            laser->SetDead();
    whips.clear();
}

// Update calls this first, so the rest of the frame does not meet a beam that has already
// finished.
void EnemyBossDelegator::ReleaseFinishedBeam() {
    SparkBeam* b = beam.Get();
    if (b != nullptr && b->GetState() == SparkBeam::kFinished) {
        b->SetDead();
        beam.Reset();
    }
}

// The code is written into the key, which gives each attack its own entry; perDifficulty chooses
// whether that entry is read as a value for the current difficulty or as a single number.
std::int32_t EnemyBossDelegator::TweakFor(TextId keyFormat, std::int32_t code, bool perDifficulty) const {
    const std::string key = FormatString(Txt(keyFormat), code);
    return perDifficulty ? Tweaks().GetIntForDifficulty(key, enemykind::Difficulty()) : Tweaks().GetInt(key);
}

TrackLaserParams EnemyBossDelegator::LaserParams(bool red, bool anchored, float endTime, float length,
                                                 std::int32_t segments, float hitWidth, float hitFraction,
                                                 std::int32_t items, std::int32_t worth) const {
    TrackLaserParams params;
    // A free laser gets anchor -1 and does not follow; an anchored one rides the boss's own node.
    params.anchor = anchored ? nodeId : -1;
    params.followAnchor = anchored ? 1 : 0;
    params.startTime = 0.0f;
    params.endTime = endTime;
    params.length = length;
    params.segments = segments;
    params.headColour = red ? Color(1.0f, 0.0f, 0.0f, 2.0f) : Color(0.0f, 0.0f, 1.0f, 2.0f);
    params.tailColour = red ? Color(0.8f, 0.3f, 0.3f, 0.2f) : Color(0.5f, 0.5f, 0.8f, 0.2f);
    params.width = 15.0f;
    params.hitWidth = hitWidth;
    params.hitFraction = hitFraction;
    params.itemCount = items;
    params.itemWorth = worth;
    return params;
}

// The old keys are replaced by one holding the position and velocity sampled this frame, so the
// boss neither jumps nor changes speed abruptly. The time counts from the track's present moment,
// and the caller adds the destination key next.
void EnemyBossDelegator::RestartPath() {
    body.ClearPositionKeys();
    body.AddPositionTangentKey(0.0f, trackPosition, trackVelocity);
}

float EnemyBossDelegator::ToPlayer() const {
    return DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
}

// Runs from 0 at full health to 1 at none: 3000 left of 12000 gives 0.75. A maximum of zero gives
// 0 and avoids the division.
float EnemyBossDelegator::DamageShare() const {
    return maxHitPoints > 0 ? 1.0f - static_cast<float>(hitPoints) / static_cast<float>(maxHitPoints) : 0.0f;
}

// A shot with delay 2 waits through two calls and fires on the third. Relative shots are placed
// from the boss's position at the moment of firing, not when they were queued. The result tells
// whether at least one was fired.
bool EnemyBossDelegator::ServeDelayedShots(std::int32_t type) {
    bool fired = false;
    for (auto it = delayedShots.begin(); it != delayedShots.end();) {
        if (it->delay > 0) {
            --it->delay;
            ++it;
            continue;
        }
        const float x = it->relative ? trackPosition.x + it->x : it->x;
        const float y = it->relative ? trackPosition.y + it->y : it->y;
        FireBullet(x, y, type, 1, -1.0f, it->angle, it->speed, it->acceleration, it->limit, 100.0f);
        fired = true;
        it = delayedShots.erase(it);
    }
    return fired;
}

// Only the attack states 2 to 7 have shapes. Update empties the hit area just before calling this,
// so shapes do not pile up from frame to frame, and in other states the area stays empty.
void EnemyBossDelegator::AddHitShapes() {
    const std::string core = Txt(txt::DelegatorCore);
    switch (state) {
    case 2:
        AddHitShape(0, kHitCircle, 0.0f, -75.0f, 60.0f);
        AddHitShape(0, kHitCircle, 0.0f, 75.0f, 60.0f);
        AddHitShapeAtPart(0, kHitCircle, core, 15, 0);
        break;
    case 3:
        AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::DelegatorSpan2), Txt(txt::DelegatorSpan4), 20);
        AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::DelegatorSpan1), Txt(txt::DelegatorSpan3), 20);
        break;
    case 4:
        AddHitShapeAtPart(0, kHitCircle, core, 45, 0);
        AddHitShape(0, kHitSegment, 0.0f, -240.0f, 0.0f, 240.0f, 50.0f);
        break;
    case 5:
    case 6:
        AddHitShapeAtPart(0, kHitCircle, core, 50, 0);
        break;
    case 7:
        AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::DelegatorArm3), Txt(txt::DelegatorArmTip3), 20);
        AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::DelegatorArm2), Txt(txt::DelegatorArmTip2), 20);
        AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::DelegatorArm1), Txt(txt::DelegatorArmTip1), 20);
        break;
    default:
        break;
    }
}

void EnemyBossDelegator::SetSphereShapes(std::int32_t code) {
    VisualTargetSphere* sphere = Sphere();
    if (state >= 2 && state <= 7) {
        if (sphere != nullptr)
            sphere->SetShapeB(code);
        return;
    }
    if (state != -1)
        return;
    // During the final death the two shapes take turns changing every 25 frames: frame 50 gives k
    // = 2 and sets A, frame 75 gives k = 3 and sets B. The test on lives also guards the remainder
    // against division by zero.
    if (stateFrames % 25 == 0 && sphere != nullptr && lives > 0) {
        const std::int32_t k = stateFrames / 25;
        if (k % 2 == 0)
            sphere->SetShapeA(k % lives);
        else
            sphere->SetShapeB(k % lives);
    }
    // Runs before Update reads the tracks, so a new jolt's keys already count in this frame.
    if (stateFrames == nextConvulsion)
        Convulse();
    // Shrinks steadily to 85 percent of the home scale at frame 300, when the boss is removed.
    SetScale(homeScale * (1.0f - static_cast<float>(stateFrames) / 600.0f * 0.3f));
}

bool EnemyBossDelegator::Update() {
    ReleaseFinishedBeam();
    const std::int32_t code = AttackCode(killCount, enemykind::Difficulty());
    body.SetTime(static_cast<float>(frame));
    offset.SetTime(static_cast<float>(frame));
    VisualTargetSphere* sphere = Sphere();
    if (sphere != nullptr)
        sphere->SetTime(static_cast<float>(frame) / 60.0f);
    if (enemykind::PlayerHitFlag())
        seeds.clear();
    // State 0 is left out because Act sets its own fade-in there.
    if (sphere != nullptr && state != 0)
        sphere->SetAlpha(state == -1 ? 1.0f : 0.3f + 0.7f * level);
    // The final death pulses the level in a cosine of 50 frames. Otherwise it climbs by 0.01 a
    // frame in an attack and sinks by as much outside, so a change from 0 to 1 takes about 100
    // frames.
    if (state == -1)
        level = (std::cos(static_cast<float>(frame) * 2.0f * kPi / 50.0f) + 1.0f) / 2.0f;
    else if (state >= 2 && state <= 7)
        level += 0.01f;
    else
        level -= 0.01f;
    level = std::clamp(level, 0.0f, 1.0f);
    if (sphere != nullptr)
        sphere->SetLevel(level);
    // The boss can be hit only when mostly formed: starting from level 0, that is about 70 frames
    // into an attack.
    if (level >= 0.7f) {
        ClearHitArea();
        AddHitShapes();
    }
    SetSphereShapes(code);
    trackPosition = body.GetPosition();
    // trackPosition stays free of the jolt offset, so paths restarted from it do not absorb the
    // shaking.
    if (state == -1)
        SetPlanarPosition(trackPosition + offset.GetPosition());
    else
        SetXYZ(trackPosition.x, trackPosition.y, trackPosition.z);
    SetRotation(body.GetRotation());
    trackVelocity = body.GetVelocity();
    Act(code);
    // Tested after Act, and only in the hub and the attacks, so the entrance and the pause between
    // lives cannot time out. A dead player also holds it back.
    if (countdown == 0 && enemykind::PlayerAlive() && state >= 1 && state <= 7) {
        // Running out of time on the last life is not a kill: the boss departs through state 10.
        // On earlier lives it costs a life just as losing the hit points does.
        if (killCount == lives - 1) {
            ClearHitArea();
            if (SparkBeam* b = beam.Get())
                b->Vanish();
            ShowBossGauge(false);
            SetState(10);
            if (gGameSession != nullptr)
                gGameSession->SetScriptTime(kScriptTimeAtEnd);
        } else {
            Kill();
        }
    }
    ShowOnBossGauge();
    RefreshNode();
    return true;
}

void EnemyBossDelegator::Act(std::int32_t code) {
    const std::int32_t f = stateFrames;
    switch (state) {
    case -1:
        // Cleanup runs once on the first frame of the death; the boss is removed at frame 300.
        if (f == 1) {
            ClearHitArea();
            StopAttachedAttacks();
            ShowBossGauge(false);
            gSoundManager.FadeMusic(450, 25);
        }
        if (f == 300) {
            PlaySound(Txt(txt::DelegatorFinalCue));
            Sparkles(6);
            SetDead();
        }
        break;
    case 0:
        if (f == 1) {
            body.ClearPositionKeys();
            // These keys use absolute track times, which fit because the entrance begins with the
            // boss's first frames.
            body.AddPositionTangentKeyAt(0.0f, {580.0f, 600.0f, 0.0f}, {0.0f, -2.0f, 0.0f});
            body.AddPositionTangentKeyAt(300.0f, home, kStill);
        }
        if (f <= 300) {
            if (VisualTargetSphere* sphere = Sphere())
                sphere->SetAlpha((0.3f + 0.7f * level) * static_cast<float>(f) / 300.0f);
        } else {
            SetState(1);
            // The countdown has to be set together with the change to state 1: Update tests it
            // right after Act, and a zero there would take a life at once.
            SetProperty(Txt(txt::EnemyPropertyCountdown), std::to_string(enemykind::D(3660, 3120, 3660, 3000)));
        }
        break;
    case 1:
        Hub(code);
        break;
    case 2:
    case 3:
        WhipState(state == 3);
        break;
    case 4:
        Columns();
        break;
    case 5:
        Sweep();
        break;
    case 6:
        SeedsState();
        break;
    case 7:
        ArmVolleys();
        break;
    case 8:
        if (f == 90)
            SetState(9);
        break;
    // The kill count has already moved on, so code names the coming attack; hit points and score
    // are renewed for it at frame 45, before the hub begins at frame 90.
    case 9:
        if (f == 45) {
            enemykind::SetHitPointsProperty(*this, TweakFor(txt::DelegatorLifeHitPointsKey, code, true));
            SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(TweakFor(txt::DelegatorLifeScoreKey, code, false)));
        }
        if (f >= 90) {
            hubVisits = 0;
            SetState(1);
            SetProperty(Txt(txt::EnemyPropertyCountdown),
                        std::to_string(TweakFor(txt::DelegatorLifeCountdownKey, code, true)));
        }
        break;
    case 10:
        if (f == 1) {
            StopAttachedAttacks();
            if (gGameSession != nullptr) {
                gGameSession->CancelObjects(-1, true);
                gGameSession->CashInScoreItems();
            }
            // The path starts from where the boss is now and comes to rest after 300 frames, the
            // length of the fade below.
            RestartPath();
            body.AddPositionTangentKey(300.0f, trackPosition + plat::Vec3{60.0f, 320.0f, 0.0f}, kStill);
        }
        if (f <= 300) {
            if (VisualTargetSphere* sphere = Sphere())
                sphere->SetAlpha((0.3f + 0.7f * level) * (1.0f - static_cast<float>(f) / 300.0f));
        }
        if (f == 300)
            SetDead();
        break;
    default:
        break;
    }
}

bool EnemyBossDelegator::OnKilled() {
    ClearHitArea();
    StopAttachedAttacks();
    if (gGameSession != nullptr)
        gGameSession->CancelObjects(-1, true);
    if (SparkBeam* b = beam.Get())
        b->Vanish();
    // The kill count already includes the life just lost: with three lives, 1 and 2 lead to the
    // pause in state 8 and 3 goes on to the final death.
    if (killCount < lives) {
        // The reward cue and sparkles are kept for a life shot down in time; one lost to the
        // countdown gets neither.
        if (countdown > 0) {
            PlaySound(Txt(txt::DelegatorLifeLostCue));
            Sparkles(4);
        }
        // Equality here means that exactly one life is left.
        if (killCount == lives - 1)
            gVisualManager.SendCommand(Txt(txt::DelegatorLastLifeCommand));
        SetState(8);
        return true;
    }
    RestartPath();
    // The path lasts 300 frames, matching the frame on which state -1 removes the boss.
    body.AddPositionTangentKey(300.0f, {400.0f, 240.0f, 300.0f}, kStill);
    Convulse();
    if (gGameSession != nullptr) {
        gGameSession->CashInScoreItems();
        gGameSession->SetScriptTime(kScriptTimeAtEnd);
    }
    return true;
}

// Throws the boss along its path with a random turn and books the next jolt 12 to 25 frames ahead.
// That can fall before the present 25-frame jolt is over, so both tracks are re-keyed from their
// current values and the motion stays unbroken.
void EnemyBossDelegator::Convulse() {
    PlaySound(Txt(txt::DelegatorConvulseCue));
    Sparkles(3);
    nextConvulsion = stateFrames + gGameRandom.NextInt(12, 25);
    std::int32_t duration = 25;
    // The last jolt is stretched to cover the rest of the death: at frame 255 it lasts 301 - 255 =
    // 46 frames. Setting the next frame to 0 books no more, since the count is past it.
    if (stateFrames + 25 >= 280) {
        duration = 301 - stateFrames;
        nextConvulsion = 0;
    }
    const float d = static_cast<float>(duration);
    // Aims at where the main path will be when the jolt ends, with a little scatter, so the
    // shaking still leads forward.
    const plat::Vec3 ahead = body.GetPositionAfter(d);
    const float direction = DirectionTo(position.x, position.y, ahead.x, ahead.y) + gGameRandom.NextFloat(-0.15f, 0.15f);
    const plat::Vec3 p = offset.GetPosition();
    offset.ClearPositionKeys();
    // The jolt leaves fast, at 12, and has slowed to 2 when it arrives 200 further on.
    offset.AddPositionTangentKey(0.0f, p, PolarToVec3(direction, 12.0f));
    const float r = gGameRandom.NextFloat(50.0f, -50.0f);
    offset.AddPositionTangentKey(d, p + PolarToVec3(direction, 200.0f) + plat::Vec3{0.0f, 0.0f, r},
                                 PolarToVec3(direction, 2.0f));
    const float spin = gGameRandom.NextFloat(0.3f, 0.5f) * d;
    const plat::Quat q = body.GetRotation();
    body.ClearRotationKeys();
    body.AddRotationKey(0.0f, q);
    // Turns a random 0 or 1 into 1 or -1, so each axis picks its own direction.
    const float s1 = static_cast<float>(1 - 2 * gGameRandom.NextInt(0, 1));
    const float s2 = static_cast<float>(1 - 2 * gGameRandom.NextInt(0, 1));
    const float s3 = static_cast<float>(1 - 2 * gGameRandom.NextInt(0, 1));
    // The turn is multiplied onto the present rotation, so it starts from the pose the boss is in.
    body.AddRotationKey(d, plat::quat_multiply(MakeRotationYawPitchRoll(s3 * spin, s2 * spin, s1 * spin), q));
}
