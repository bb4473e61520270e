/*
 * Runs a two-life boss as a state machine on stateFrames, with six turrets that it steers through
 * shared counters. Each Update lets Act choose motion and attacks, then recounts the turrets,
 * clears finished links and passes scale, animation time and fade to the model and its scene. The
 * first life loops through states 1 to 8; OnKilled moves to 9, which leads through 10 into the
 * second life's loop of 11 to 16 and its last stand in 17 and 18. The second death leaves the boss
 * in state -1 until it removes itself. Two key tracks carry the longer moves: flight holds
 * position and rotation, and pose packs animation time, scale and fade into one vector.
 */
#include "Game/Character/Enemy/BossSixTurrets/EnemyBossSixTurrets.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/EnergyOrb.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Sound/SoundManager.h"
#include "Visual/Stage/VisualSceneGraph.h"
#include "Visual/VisualScreenEffects.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};
const plat::Vec3 kYAxis{0.0f, 1.0f, 0.0f};

// The scene is looked up by name on each use: the stage owns it.
VisualSceneGraph* BodyScene() {
    return FindVisualAs<VisualSceneGraph>(txt::SixTurretsScene);
}

using enemykind::D;

} // namespace

Character* CreateEnemyBossSixTurrets(const SpawnParameters& params) {
    return new (std::nothrow) EnemyBossSixTurrets(params);
}

std::string EnemyBossSixTurrets::MountPart(std::int32_t i) {
    return FormatString(Txt(txt::TurretMountFormat), i);
}

std::string EnemyBossSixTurrets::ArmPointPart(std::int32_t arm, std::int32_t point) {
    return FormatString(Txt(txt::SixTurretsArmPointFormat), arm, point);
}

std::string EnemyBossSixTurrets::ArmTipPart(std::int32_t arm) {
    return FormatString(Txt(txt::SixTurretsArmTipFormat), arm);
}

std::string EnemyBossSixTurrets::LauncherPart(std::int32_t launcher) {
    return FormatString(Txt(txt::SixTurretsLauncherFormat), launcher);
}

std::string EnemyBossSixTurrets::TurretInstance(std::int32_t i) {
    return FormatString(Txt(txt::TurretInstanceFormat), i);
}

std::string EnemyBossSixTurrets::TurretName(std::int32_t i) {
    return FormatString(Txt(txt::TurretNameFormat), i);
}

EnemyBossSixTurrets::EnemyBossSixTurrets(const SpawnParameters& params) {
    Initialize(params);
    if (VisualSceneGraph* scene = BodyScene()) {
        scene->Show();
        // Needs nodeId, so Initialize has to run first.
        scene->SetAnchorNode(nodeId);
    }
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::SixTurretsBossName));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, 23000);
    SetProperty(Txt(txt::CharacterPropertyScore), "10000");
    SetProperty(Txt(txt::EnemyPropertyKeepOnStage), Txt(txt::EnemyFlagOn));
    SetAnimationTime(0.0f);
    bossScale = 6.0f;
    enemykind::SetScaleProperty(*this, bossScale);
    RotateY(-55.0f);
    RotateZ(-65.0f);
    // Saved after both turns, because state 7 steers back to this orientation at the end of each
    // first-life cycle.
    initialRotation = rotation_;
    quarterRoll = MakeRotationAxis({0.0f, 0.0f, -1.0f}, kPi / 2.0f);
    spin = plat::quat_identity();
    SetXY(500.0f, 160.0f);
    SetState(0);
    // The node itself is hidden while the scene anchored to it fades in from opacity 0; its parts
    // still serve as mounts and muzzles.
    if (SceneNode* node = gGraphicsDevice.GetNode(nodeId))
        node->SetVisible(false);
    fadeCeiling = 0.8f;
    fade = 0.0f;
    if (VisualSceneGraph* scene = BodyScene())
        scene->SetOpacity(0.0f);
    cycles = 0;
    turretAlive.fill(true);
    destroyed = 0;
    spinDirection = true;
    closeOffset = 0;
    orbTimer = 0;
    interval = 1;
    SetProperty(Txt(txt::EnemyPropertyLives), "2");
    SpawnTurrets();
    ShowOnBossGauge();
    ShowBossGauge(true);
    RefreshNode();
}

EnemyBossSixTurrets::~EnemyBossSixTurrets() {
    if (VisualSceneGraph* scene = BodyScene()) {
        scene->Hide();
        scene->SetAnchorNode(-1);
    }
    DropLinks();
}

// Turrets are numbered from 1 in names and parts but from 0 in the last argument and in
// turretAlive and links, so turret 1 is index 0.
void EnemyBossSixTurrets::SpawnTurrets() {
    for (std::int32_t i = 1; i <= kTurrets; ++i) {
        TokenList arguments;
        arguments.AddString(TurretName(i)).AddInt(FindPart(MountPart(i))).AddInt(i - 1);
        Spawn(Txt(txt::KindBossTurret), TurretInstance(i), arguments);
    }
}

// The full set is for the first life: seven circles plus 42 segments, seven on each odd-numbered
// arm, joining points 1 to 8. The second life gets only the core circle and raises the counter
// that marks the turrets active. Shapes are added, not replaced, so OnKilled clears the old ones
// between the two calls.
void EnemyBossSixTurrets::AddHitShapes(bool full) {
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::SixTurretsCore), 20, 0);
    VisualSceneGraph* scene = BodyScene();
    if (!full) {
        SetCounter(Txt(txt::TurretsActive), 1);
        if (scene != nullptr)
            scene->SetShowMarked(false);
        return;
    }
    for (TextId part : {txt::SixTurretsAxisB, txt::SixTurretsAxisA, txt::SixTurretsHull1,
                        txt::SixTurretsHull2, txt::SixTurretsHull3, txt::SixTurretsHull4})
        AddHitShapeAtPart(0, kHitCircle, Txt(part), 15, 0);
    for (std::int32_t arm = 1; arm <= 11; arm += 2)
        for (std::int32_t j = 1; j <= 7; ++j)
            AddHitShapeBetweenParts(0, kHitSegment, ArmPointPart(arm, j), ArmPointPart(arm, j + 1), 5);
    if (scene != nullptr)
        scene->SetShowMarked(true);
}

// Reads x as animation time, y as scale and z as fade. Callers turn off a channel that their keys
// do not fill: KeyPoseTo writes 0 as the starting fade, and the death tracks write 0 as scale.
void EnemyBossSixTurrets::FollowTrack(bool useTime, bool useScale, bool useFade) {
    const plat::Vec3 p = pose.GetPositionAt(static_cast<float>(frame));
    if (useTime)
        animTime = p.x;
    if (useScale)
        bossScale = p.y;
    if (useFade)
        fade = p.z;
}

void EnemyBossSixTurrets::FollowTrackAndTurn(bool move, bool turn) {
    const auto f = static_cast<float>(frame);
    if (move)
        SetPositionVec(flight.GetPositionAt(f));
    if (turn)
        SetRotation(flight.GetRotationAt(f));
}

void EnemyBossSixTurrets::Turn(float factor) {
    const float step = D(0.15f, 0.2f, 0.25f, 0.4f);
    // RotateY takes degrees here, unlike SpinTo, which takes radians.
    RotateY((spinDirection ? 1.0f : -1.0f) * step * factor);
}

void EnemyBossSixTurrets::SetTurretPhase(std::int32_t phase) {
    SetCounter(Txt(txt::TurretPhase), phase);
}

void EnemyBossSixTurrets::PublishSpinAngle() {
    const float angle = DirectionBetweenParts(Txt(txt::SixTurretsAxisA), Txt(txt::SixTurretsAxisB));
    // Counters hold integers, so the angle is scaled to keep four decimals: 0.5 is stored as 5000.
    SetCounter(Txt(txt::TurretSpinAngle), static_cast<std::int32_t>(10000.0f * angle));
}

void EnemyBossSixTurrets::SetInterval(std::int32_t value) {
    interval = value;
    SetCounter(Txt(txt::TurretSpinInterval), value);
}

// Starts from the current position, so the move has no jump. The tangent shapes only the
// departure; the arrival is always at rest.
void EnemyBossSixTurrets::KeyFlightTo(float frames, const plat::Vec3& to, const plat::Vec3& tangent) {
    flight.AddPositionTangentKey(0.0f, position, tangent);
    flight.AddPositionTangentKey(frames, to, kStill);
}

void EnemyBossSixTurrets::KeyPoseTo(float frames, const plat::Vec3& to) {
    pose.AddPositionTangentKey(0.0f, {animTime, bossScale, 0.0f}, kStill);
    pose.AddPositionTangentKey(frames, to, kStill);
}

bool EnemyBossSixTurrets::Update() {
    // Both tracks get the current frame before Act runs, since Act adds keys at times counted from
    // 0 but reads the tracks at frame.
    flight.SetTime(static_cast<float>(frame));
    pose.SetTime(static_cast<float>(frame));
    Act();
    // Runs after Act and before the state check below, so that check sees this frame's losses.
    CountTurrets();
    for (ObjectRef<LightningLink>& link : links) {
        // A link that was ended or told to vanish stays in its slot until it reports kFinished,
        // and only then is it marked dead and the slot freed.
        if (LightningLink* l = link.Get(); l != nullptr && l->GetState() == LightningLink::kFinished) {
            l->SetDead();
            link.Reset();
        }
    }
    enemykind::SetScaleProperty(*this, bossScale);
    SetAnimationTime(animTime);
    SetCounter(Txt(txt::TurretOpacity), static_cast<std::int32_t>(fade * 100.0f));
    if (VisualSceneGraph* scene = BodyScene()) {
        scene->SetOpacity(fade);
        scene->SetTime(animTime / 30.0f);
    }
    // The second life's loop breaks off from any of its states once all six turrets are gone or
    // 5000 of its 18000 hit points remain.
    if (state >= 11 && state <= 16 && (destroyed == kTurrets || hitPoints <= 5000))
        SetState(17);
    const bool playerAlive = enemykind::PlayerAlive();
    // Running out of time kills the boss without the shot rewards. States 0, 9, 10 and -1 are left
    // out: after a timeout the countdown stays 0 until state 10 sets a new one, and without the
    // gap the second life would be lost at once.
    if (countdown == 0 && playerAlive && ((state >= 1 && state <= 8) || state >= 11))
        Kill();
    ShowOnBossGauge();
    RefreshNode();
    return true;
}

// Recounts from zero on each call, from counters named after the turret instances. turretAlive
// remembers the previous result, so a turret's link is told to vanish only in the frame its loss
// is first seen.
void EnemyBossSixTurrets::CountTurrets() {
    destroyed = 0;
    for (std::int32_t k = 0; k < kTurrets; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (GetCounter(TurretInstance(k + 1)) != 1)
            continue;
        if (turretAlive[i])
            if (LightningLink* link = links[i].Get())
                link->Vanish();
        ++destroyed;
        turretAlive[i] = false;
    }
}

void EnemyBossSixTurrets::EndLinks() {
    for (ObjectRef<LightningLink>& link : links)
        if (LightningLink* l = link.Get())
            l->End();
}

// Unlike EndLinks, this marks the links dead at once and empties the slots, as a death or the
// destructor needs.
void EnemyBossSixTurrets::DropLinks() {
    for (ObjectRef<LightningLink>& link : links) {
        if (LightningLink* l = link.Get())
            l->SetDead();
        link.Reset();
    }
}

void EnemyBossSixTurrets::AimedVolley(bool triple) {
    const std::int32_t n = D(6, 8, 12, 18);
    const float step = D(0.15f, 0.15f, 0.2f, 0.2f);
    const std::string core = Txt(txt::SixTurretsCore);
    for (std::int32_t k = 0; k < n; ++k) {
        // Later bullets are faster, so the volley stretches into a line: six bullets with a step
        // of 0.15 run from 2.0 to 2.75. The triple form adds a bullet on each side at 0.1 and
        // speeds up the middle one by a tenth.
        const float v = 2.0f + static_cast<float>(k) * step;
        if (!triple) {
            FireBulletFromPart(core, 17, 0, 1.0f, 0.0f, v, 0.0f, 0.0f);
            continue;
        }
        FireBulletFromPart(core, 17, 0, 1.0f, 0.0f, 1.1f * v, 0.0f, 0.0f);
        FireBulletFromPart(core, 17, 0, 1.0f, -0.1f, v, 0.0f, 0.0f);
        FireBulletFromPart(core, 17, 0, 1.0f, 0.1f, v, 0.0f, 0.0f);
    }
    PlaySound(Txt(triple ? txt::SixTurretsVolleyCue : txt::SixTurretsStreamCue));
}

void EnemyBossSixTurrets::Burst() {
    std::int32_t count = D(60, 80, 120, 200);
    // The third pass of the first life doubles the burst, for example from 60 bullets to 120;
    // cycles goes up each time state 8 ends.
    if (cycles == 2)
        count *= 2;
    const float speedLo = D(5.0f, 4.0f, 6.0f, 6.0f);
    const float speedHi = D(5.0f, 6.0f, 8.0f, 8.0f);
    const float finalLo = D(1.8f, 1.5f, 1.0f, 1.0f);
    const float finalHi = D(1.8f, 2.5f, 2.0f, 2.5f);
    const float dirLo = D(0.0f, 0.0f, -0.4f, -0.5f);
    const float dirHi = D(2.0f, 2.0f, 0.4f, 0.5f);
    for (std::int32_t i = 0; i < count; ++i) {
        const float limit = gGameRandom.NextFloat(finalLo, finalHi);
        const float speed = gGameRandom.NextFloat(speedLo, speedHi);
        const float direction = gGameRandom.NextFloat(dirLo, dirHi);
        // The aim of -1 leaves the player's direction out, so the drawn direction is used as it
        // is.
        FireBulletFromPart(Txt(txt::SixTurretsCore), 17, 1, -1.0f, direction, speed, -0.05f, limit);
        PlaySound(Txt(txt::SixTurretsBurstCue));
    }
}

void EnemyBossSixTurrets::SpinTo(float radians) {
    spin = plat::quat_multiply(MakeRotationAxis(kYAxis, radians), spin);
    // spin gathers all turns made so far, and quarterRoll is applied beneath it. State 3 keys its
    // rotation to this same product, so state 5 takes over without a jump.
    SetRotation(plat::quat_multiply(spin, quarterRoll));
}

void EnemyBossSixTurrets::Act() {
    // Taken once at the top; a SetState inside a case does not change it, so later tests in that
    // case still use the old count.
    const std::int32_t t = stateFrames;
    switch (state) {
    case 0:
        animTime += 0.15f;
        if (animTime > 75.0f)
            animTime -= 75.0f;
        // Blends the scale from 6 down to 3 over 500 frames, with 4.5 at frame 250, while the fade
        // climbs to fadeCeiling.
        bossScale = static_cast<float>(500 - t) * 0.012f + static_cast<float>(t) * 0.006f;
        fade = static_cast<float>(t) * fadeCeiling * 0.002f;
        if (t >= 500) {
            // Hit shapes and the clock arrive only now, so the boss cannot be shot during its
            // entrance.
            SetState(1);
            AddHitShapes(true);
            SetProperty(Txt(txt::EnemyPropertyCountdown), "4800");
        }
        break;
    case 1: {
        animTime += 0.25f;
        if (animTime > 100.0f)
            SetState(2);
        // Read again because SetState(2) may just have zeroed it. At 0 no volley is due and the
        // phase below becomes 0, so the turrets are quiet when state 2 begins.
        const std::int32_t now = stateFrames;
        if (now % D(180, 150, 100, 77) == D(40, 5, 10, 30))
            AimedVolley(true);
        const std::int32_t m = now % D(120, 150, 120, 100);
        // Opens a firing window in each period: with 120, 45 and 117 the phase is 1 for remainders
        // 46 to 116.
        SetTurretPhase(m > D(45, 20, 10, 10) && m < D(117, 110, 90, 70) ? 1 : 0);
        break;
    }
    case 2:
        animTime += 0.15f;
        if (animTime > 142.0f)
            SetState(3);
        break;
    case 3:
        animTime += 0.15f;
        if (t == 1) {
            // Phase 2 lasts a single step, as the other branch sets 0 from the next one on.
            SetTurretPhase(2);
            Burst();
        } else {
            SetTurretPhase(0);
        }
        if (animTime > 150.0f) {
            KeyFlightTo(210.0f, {500.0f, 240.0f, 0.0f}, kStill);
            flight.AddRotationKey(0.0f, rotation_);
            flight.AddRotationKey(210.0f, plat::quat_multiply(spin, quarterRoll));
            KeyPoseTo(210.0f, {215.0f, 4.0f, 0.0f});
            SetState(4);
        }
        break;
    case 4:
        FollowTrackAndTurn(true, true);
        FollowTrack(true, true, false);
        if (t >= 210) {
            SetState(5);
            closeOffset = D(40, 35, 25, 20);
        }
        break;
    case 5: {
        SpinTo(0.008f);
        // Swings between 210 and 220 with a period of 180 frames, starting from the 215 at which
        // state 4's track ended.
        animTime = 215.0f + 5.0f * std::sin(static_cast<float>(t) * kPi / 90.0f);
        if (t % D(180, 120, 90, 70) == 10)
            AimedVolley(false);
        const std::int32_t m = t % D(60, 100, 80, 70);
        if (m == D(30, 30, 20, 10))
            SetTurretPhase(3);
        if (m == closeOffset)
            SetTurretPhase(0);
        // The window that opens phase 3 widens each period up to a cap. With the second choices it
        // opens at 30 and closes at 35, then at 40, 45 and finally 50.
        if (m == 0)
            closeOffset = std::min(closeOffset + D(10, 5, 4, 2), D(40, 50, 45, 45));
        // Frame 560 lies outside that window for all four periods (560 % 60 = 20, 560 % 100 = 60,
        // the other two give 0), so phase 3 is not carried into state 6.
        if (t >= 560)
            SetState(6);
        break;
    }
    case 6: {
        const std::int32_t charge = D(100, 80, 60, 50);
        if (t < charge) {
            const float extra = enemykind::Difficulty() == 3 ? 0.0001f : 0.0f;
            // The spin runs down in a straight line: with a charge of 100 frames it is 0.004 at
            // frame 50.
            SpinTo((1.0f - static_cast<float>(t) / static_cast<float>(charge)) * 0.008f + extra);
        }
        if (t == 30)
            SetTurretPhase(4);
        if (t >= 220) {
            SetTurretPhase(0);
            SetState(7);
            // The starting tangent first carries the boss right, away from x 500, before the curve
            // brings it back to 420.
            KeyFlightTo(175.0f, {420.0f, 240.0f, 0.0f}, {4.0f, 0.0f, 0.0f});
            KeyPoseTo(175.0f, {252.0f, 4.0f, 0.0f});
        }
        break;
    }
    case 7:
        FollowTrackAndTurn(true, false);
        FollowTrack(true, true, false);
        SetTurretPhase(animTime < 229.0f && t > 20 ? 5 : 0);
        if (t == 45)
            PlaySound(Txt(txt::SixTurretsSweepCue));
        if (t >= 175) {
            KeyFlightTo(130.0f, {500.0f, 160.0f, 0.0f}, kStill);
            flight.AddRotationKey(0.0f, rotation_);
            // Returns to the first orientation with the gathered spin kept on top.
            flight.AddRotationKey(130.0f, plat::quat_multiply(spin, initialRotation));
            KeyPoseTo(130.0f, {300.0f, 3.0f, 0.0f});
            SetState(8);
        }
        break;
    case 8:
        FollowTrackAndTurn(true, true);
        FollowTrack(true, true, false);
        if (t >= 130) {
            // Rewinds the animation so that state 1, which ends above 100, lasts about 300 frames
            // again.
            animTime = 25.0f;
            ++cycles;
            SetState(1);
        }
        break;
    case 9:
        FollowTrackAndTurn(true, false);
        FollowTrack(true, false, true);
        // The fade track reaches 0 at this frame, so the jump to the centre and the new
        // orientation happen unseen. cycles restarts because the second life counts its own
        // rounds.
        if (t == 120) {
            SetXY(320.0f, 240.0f);
            cycles = 0;
            animTime = 60.0f;
            bossScale = 6.0f;
            ResetRotation();
            RotateX(90.0f);
            SetState(10);
            pose.AddPositionTangentKey(0.0f, {60.0f, 6.0f, 0.0f}, kStill);
            pose.AddPositionTangentKey(180.0f, {80.0f, 3.2f, 0.0f}, kStill);
            SetTurretPhase(0);
            PlaySound(Txt(txt::SixTurretsReviveCue));
        }
        break;
    case 10:
        Turn(1.0f);
        fade = static_cast<float>(t) * fadeCeiling / 180.0f;
        FollowTrack(true, true, false);
        // Until this frame the boss has no hit points and no shapes. Setting the countdown also
        // clears the killed flag that the first death left.
        if (t == 90) {
            AddHitShapes(false);
            enemykind::SetHitPointsProperty(*this, 18000);
            SetProperty(Txt(txt::CharacterPropertyScore), "20000");
            SetProperty(Txt(txt::EnemyPropertyCountdown), "4800");
        }
        if (t >= 180) {
            SetState(11);
            SetInterval(25);
        }
        break;
    case 11:
        if (t == 1) {
            // One track serves two states: state 11 leaves at 720, and the 60 frames of state 12
            // play it out to 780.
            pose.AddPositionTangentKey(0.0f, {animTime, bossScale, 0.0f}, kStill);
            pose.AddPositionTangentKey(200.0f, {100.0f, 4.0f, 0.0f}, kStill);
            pose.AddPositionTangentKey(240.0f, {100.0f, 4.0f, 0.0f}, kStill);
            pose.AddPositionTangentKey(440.0f, {80.0f, 3.0f, 0.0f}, kStill);
            pose.AddPositionTangentKey(480.0f, {80.0f, 3.0f, 0.0f}, kStill);
            pose.AddPositionTangentKey(780.0f, {50.0f, 3.5f, 0.0f}, kStill);
        }
        PublishSpinAngle();
        Turn(1.0f);
        FollowTrack(true, true, false);
        SetTurretPhase(t < D(480, 550, 600, 600) ? 7 : 0);
        if (t % 75 == 0)
            SetInterval(std::max(interval - 3, D(25, 18, 12, 8)));
        if (t >= 720) {
            EndLinks();
            SetState(12);
        }
        break;
    case 12:
        FollowTrack(true, true, false);
        PublishSpinAngle();
        Turn(1.0f);
        if (t >= 60)
            SetState(13);
        break;
    case 13:
        // Slows the turn to a stop in 80 frames, the same length as the delay given to the links.
        Turn(1.0f - static_cast<float>(t) * 0.0125f);
        if (t == 1) {
            for (std::int32_t k = 0; k < kTurrets; ++k) {
                // Only living turrets get a link, from the tip of their odd-numbered arm (1, 3 up
                // to 11) to the core.
                if (!turretAlive[static_cast<std::size_t>(k)])
                    continue;
                LightningLinkParams params;
                params.nodeA = FindPart(ArmTipPart(2 * k + 1));
                params.nodeB = FindPart(Txt(txt::SixTurretsCore));
                params.width = 8.0f;
                params.bandWidth = 40.0f;
                params.delay = 80;
                params.scrollMode = 1;
                params.scrollSpeed = 5.0f;
                params.itemWorth = 2;
                params.itemStep = 30.0f;
                LightningLink* link = LightningLink::Create(params);
                AddChild(link);
                links[static_cast<std::size_t>(k)] = link;
            }
            PlaySound(Txt(txt::SixTurretsLinkCue));
        }
        if (t >= 80) {
            KeyPoseTo(420.0f, {80.0f, 3.0f, 0.0f});
            SetState(14);
        }
        break;
    case 14:
        FollowTrack(true, true, false);
        CoreSpiral();
        if (t >= 420) {
            EndLinks();
            // The body does not turn in state 14, so the direction flips at rest and state 15
            // builds the speed up over 120 frames.
            spinDirection = !spinDirection;
            SetTurretPhase(6);
            SetState(15);
        }
        break;
    case 15:
        Turn(std::min(static_cast<float>(t) / 120.0f, 1.0f));
        if (t % D(180, 150, 100, 60) == 30)
            Missiles();
        if (t >= 390) {
            ++cycles;
            // The second completed round leads to the last stand even if turrets and hit points
            // would allow another loop.
            SetState(cycles == 2 ? 17 : 16);
        }
        break;
    case 16:
        Turn(1.0f);
        if (t >= 90) {
            SetInterval(25);
            SetState(11);
        }
        break;
    case 17:
        FollowTrack(true, true, false);
        // Update can force this state from any point of the loop, so the new track starts from the
        // current pose, and phase and links are shut down here.
        if (t == 1) {
            KeyPoseTo(180.0f, {80.0f, 3.5f, 0.0f});
            SetTurretPhase(0);
            EndLinks();
        }
        if (t >= 180) {
            SetState(18);
            // Each lost turret shortens the wait: 180 with two lost gives 60. The timer starts one
            // short, so the first Orbit call launches an orb.
            interval = D(180, 160, 120, 90) / (destroyed + 1);
            orbTimer = interval - 1;
        }
        Turn(1.0f);
        break;
    case 18:
        Turn(1.0f);
        Orbit();
        break;
    case -1: {
        Turn(static_cast<float>(t) / 600.0f);
        RotateX(0.05f);
        FollowTrackAndTurn(true, false);
        FollowTrack(true, false, true);
        if (VisualScreenEffects* effects = FindVisualAs<VisualScreenEffects>(txt::VisualNameScreenEffects)) {
            const float centre[3] = {position.x, position.y, 0.5f};
            effects->SetCenter(centre);
        }
        // The boss stays in the scene for its whole death sequence and only here marks itself
        // dead.
        if (t == kDefeatFrames) {
            FadeSound(PlaySound(Txt(txt::SixTurretsFinalCue)), 200, 0);
            SetDead();
        }
        break;
    }
    default:
        break;
    }
}

// Fires on a beat of n frames in a pattern of seven. Beats 0 to 5 belong to the turrets and stay
// silent while that turret lives; beat 6 always fires. Every lost turret therefore makes the
// spiral denser. Testing k against 6 first also keeps the index inside turretAlive.
void EnemyBossSixTurrets::CoreSpiral() {
    const std::int32_t t = stateFrames;
    const std::int32_t n = D(6, 5, 4, 2);
    if (t % n != 1 || t >= D(330, 350, 380, 420))
        return;
    const std::int32_t k = (t / n) % 7;
    if (k != 6 && turretAlive[static_cast<std::size_t>(k)])
        return;
    const std::int32_t c = D(1, 2, 3, 4);
    const auto f = static_cast<float>(frame);
    for (std::int32_t i = 0; i < c; ++i) {
        // Each arm turns at its own rate and in alternating directions: 0.025 per frame for the
        // first, -0.030 for the second.
        const float angle = static_cast<float>(i + 5) * 0.005f * f * (i % 2 == 0 ? 1.0f : -1.0f);
        FireBulletFromPart(Txt(txt::SixTurretsCore), 30, 1, 1.0f, angle, 1.0f, D(0.01f, 0.02f, 0.03f, 0.04f),
                           D(1.8f, 2.0f, 2.5f, 3.5f));
    }
    PlaySound(Txt(txt::SixTurretsSpiralCue));
}

void EnemyBossSixTurrets::Missiles() {
    const bool easiest = enemykind::Difficulty() == 0;
    for (std::int32_t j = 0; j < kTurrets; ++j) {
        if (easiest && j % 2 != 0)
            continue;
        TokenList arguments;
        // Launchers have the even numbers 2 to 12; on difficulty 0 only 2, 6 and 10 fire.
        arguments.AddInt(FindPart(LauncherPart(2 * j + 2))).AddText(Txt(txt::EnemyPropertyKeepOnStage));
        Spawn(Txt(txt::KindTrailMissile), Txt(txt::SixTurretsMissile), arguments);
    }
    PlaySound(Txt(txt::SixTurretsMissileCue));
}

void EnemyBossSixTurrets::Orbit() {
    // The radius grows from the centre by half a unit per frame and reaches 150 after 300 frames,
    // so the circling starts without a jump.
    const float r = std::min(static_cast<float>(stateFrames) * 0.5f, 150.0f);
    const float a = static_cast<float>(frame) * (spinDirection ? 1.0f : -1.0f) / 350.0f;
    SetXY(320.0f + r * std::cos(a), 240.0f + r * std::sin(a));
    SetTurretPhase(8);
    if (++orbTimer < interval)
        return;
    orbTimer = 0;
    const auto n = static_cast<float>(destroyed);
    EnergyOrbParams params;
    params.sourceNode = FindPart(Txt(txt::SixTurretsCore));
    params.duration = D(600, 900, 1050, 1200);
    params.growFrames = 30;
    params.radius = D(35.0f, 40.0f, 50.0f, 65.0f);
    // Lost turrets widen the spread: 0.3 to 1.7 with none lost, 0.0 to 2.0 with all six.
    params.travelAngle = gGameRandom.NextFloat(0.3f - 0.05f * n, 1.7f + 0.05f * n);
    params.startSpeed = gGameRandom.NextFloat(1.1f + 0.2f * n, 1.5f + 0.3f * n);
    params.acceleration = -0.015f;
    params.speedLimit = gGameRandom.NextFloat(0.0f, 0.9f);
    AddChild(EnergyOrb::Create(params));
    // The wait drops by 2 per orb towards a floor that itself sinks when another turret falls:
    // with 180 it goes from 60 at two lost to 45 at three.
    interval = std::max(interval - 2, D(180, 160, 120, 90) / (destroyed + 1));
    PlaySound(Txt(txt::SixTurretsOrbCue));
}

bool EnemyBossSixTurrets::OnKilled() {
    SetTurretPhase(0);
    ClearHitArea();
    if (gGameSession != nullptr)
        gGameSession->CancelObjects(-1, true);
    DropLinks();
    // The last movement becomes the starting tangent of the death track, so the boss drifts on
    // instead of stopping dead.
    const plat::Vec3 moved = screenDelta;
    // Die has already raised killCount, so 1 means the first life has just ended. SetState(9)
    // replaces the -1 that Die set; after the second death that -1 stands and selects the final
    // sequence in Act.
    if (killCount == 1) {
        PlaySound(Txt(txt::SixTurretsFirstDeathCue));
        SetState(9);
        SetTurretPhase(6);
        flight.Clear();
        flight.AddPositionTangentKey(0.0f, {position.x, position.y, 0.0f}, {moved.x, moved.y, 0.0f});
        flight.AddPositionTangentKey(300.0f, {320.0f, 240.0f, 0.0f}, kStill);
        pose.Clear();
        pose.AddPositionTangentKey(0.0f, {animTime, 0.0f, fade}, kStill);
        pose.AddPositionTangentKey(120.0f, {animTime + 10.0f, 0.0f, 0.0f}, kStill);
        if (gGameSession != nullptr)
            gGameSession->SetScriptTime(kFirstDeathTime);
        return true;
    }
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CashInScoreItems();
    }
    PlaySound(Txt(txt::SixTurretsDeathCue));
    gVisualManager.SendCommand(Txt(txt::BossDeathCommandA));
    gVisualManager.SendCommand(Txt(txt::BossDeathCommandB));
    flight.AddPositionTangentKey(0.0f, position, {moved.x, moved.y, 0.0f});
    flight.AddPositionTangentKey(500.0f, {position.x, position.y, 150.0f}, {0.0f, 0.0f, 0.5f});
    ShowBossGauge(false);
    gSoundManager.FadeMusic(600, 50);
    pose.AddPositionTangentKey(0.0f, {animTime, 0.0f, fade}, kStill);
    pose.AddPositionTangentKey(90.0f, {65.0f, 0.0f, fade}, kStill);
    pose.AddPositionKey(180.0f, {animTime, 0.0f, fade});
    pose.AddPositionKey(350.0f, {112.5f, 0.0f, fade});
    pose.AddPositionTangentKey(600.0f, {125.0f, 0.0f, fade}, kStill);
    if (gGameSession != nullptr)
        gGameSession->SetScriptTime(kSecondDeathTime);
    return true;
}
