// The escorted middle boss: setup, the frame around its states, the entry, the dive of its phase
// change, its death and wreck, the time-limit exit and the escorts its wreck calls in.
#include "Game/Character/Enemy/EnemyMiddleBossEscorted.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/GameSession.h"

#include <new>
#include <numbers>
#include <string>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// Behind the player's plane: the depth of the dives and the wreck.
constexpr float kBackDepth = 231.76097f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

plat::Quat Ypr(float yaw, float pitch, float roll) {
    return MakeRotationYawPitchRoll(yaw, pitch, roll);
}

} // namespace

// Gives null when the allocation fails.
Character* CreateEnemyMiddleBossEscorted(const SpawnParameters& params) {
    return new (std::nothrow) EnemyMiddleBossEscorted(params);
}

EnemyMiddleBossEscorted::EnemyMiddleBossEscorted(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::EscortedBossNameText));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, kHitPoints);
    SetProperty(Txt(txt::CharacterPropertyScore), "20000");
    SetAnimationTime(0.0f);
    enemykind::SetScaleProperty(*this, 0.5f);
    homeRotation = Ypr(kPi / 2.0f, 0.0f, 0.0f);

    path.SetTime(0.0f);
    // These keys use absolute frames of the boss's life: it crosses the background at depth 700,
    // comes forward from frame 300 and settles at home by 380.
    path.AddPositionTangentKeyAt(0.0f, {-150.0f, 260.0f, 700.0f}, {5.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(220.0f, {360.0f, 240.0f, 700.0f}, kStill);
    path.AddPositionKeyAt(300.0f, {340.0f, 260.0f, 700.0f});
    path.AddPositionKeyAt(340.0f, {600.0f, 240.0f, 350.0f});
    path.AddPositionTangentKeyAt(380.0f, home, kStill);
    // The same place with zero velocity as at 380, so the boss stands still in between unless a
    // state rekeys the path.
    path.AddPositionTangentKeyAt(5000.0f, home, kStill);
    path.AddPositionTangentKeyAt(6000.0f, home, {-5.0f, 0.0f, 0.0f});
    // A quarter roll every 10 frames while it crosses the background.
    for (std::int32_t i = 0; i < 20; ++i)
        path.AddRotationKeyAt(static_cast<float>(10 * i),
                              Ypr(-kPi / 2.0f, 0.0f, static_cast<float>(i % 4) * kPi / 2.0f));
    // The loop's last key is at frame 190 with three quarters of a roll; this one brings the roll
    // back to 0 for the approach.
    path.AddRotationKeyAt(220.0f, Ypr(-kPi / 2.0f, 0.0f, 0.0f));
    path.AddRotationKeyAt(300.0f, Ypr(-kPi / 2.0f, -kPi / 10.0f, -kPi / 10.0f));
    path.AddRotationKeyAt(360.0f, Ypr(-0.3f * kPi, 0.0f, 0.0f));
    path.AddRotationKeyAt(380.0f, Ypr(-kPi / 2.0f, 0.0f, 0.0f));

    SetState(0);
    AddAnimationKey(1, 30.0f, 0.0f);
    AddAnimationKey(330, 30.0f, 0.0f);
    AddAnimationKey(390, 60.0f, 0.0f);
    RefreshNode();
}

EnemyMiddleBossEscorted::~EnemyMiddleBossEscorted() {
    // The session owns the beam and deletes it once marked.
    if (TimedBeam* held = beam.Get())
        held->SetDead();
}

void EnemyMiddleBossEscorted::AddHitShapes() {
    enemykind::AddCarrierHullHitShapes(*this);
}

// Starts a new path at the position, velocity and rotation Update sampled this frame, so the next
// move joins on without a jump. Keys added afterwards without At count from the current frame.
void EnemyMiddleBossEscorted::RekeyFromHere() {
    path.Clear();
    path.AddPositionTangentKey(0.0f, pathPosition, pathVelocity);
    path.AddRotationKey(0.0f, pathRotation);
}

// Replaces the path with a 60-frame tumble to the given point. Callers must add their later keys
// after this call, since it clears the path.
void EnemyMiddleBossEscorted::Tumble(const plat::Vec3& at60) {
    RekeyFromHere();
    path.AddRotationKey(40.0f, MakeRotationAxis({1.0f, 1.0f, 1.0f}, kPi / 2.0f));
    path.AddPositionKey(60.0f, at60);
    path.AddRotationKey(60.0f, MakeRotationAxis({1.0f, 1.0f, 0.0f}, kPi));
}

// A 60-frame flight from wherever the boss is, ending at rest in its home pose.
void EnemyMiddleBossEscorted::ReturnHome() {
    RestartAnimationCurve();
    RekeyFromHere();
    path.AddPositionTangentKey(60.0f, home, kStill);
    path.AddRotationKey(60.0f, homeRotation);
}

bool EnemyMiddleBossEscorted::Update() {
    // The path runs on the boss's lifetime, not on state time. The samples are kept in members
    // because the state methods clear the path and still need them.
    path.SetTime(static_cast<float>(frame));
    pathPosition = path.GetPosition();
    pathVelocity = path.GetVelocity();
    pathRotation = path.GetRotation();
    SetXYZ(pathPosition.x, pathPosition.y, pathPosition.z);
    SetRotation(pathRotation);
    UpdateAnimation();
    // Set afresh each frame: unless the state run below clears it, the held beam is stopped after
    // the switch. Leaving a beam state by any route therefore ends the beam.
    stopBeam = true;

    // phaseTwo makes this happen once. PhaseChange keys its flight at stateFrames 0, and the
    // switch below runs it in this same call.
    if (!phaseTwo && !IsKilled() && hitPoints < kPhaseChangeBelow) {
        phaseTwo = true;
        if (gGameSession != nullptr)
            gGameSession->CancelObjects(-1, true);
        SetState(7, 0);
    }
    // Comes after the phase test, so when both hold in one frame the time limit wins. A wreck is
    // left to finish its fall.
    if (state != 14 && !IsKilled() && frame > kTimeLimit)
        SetState(14);

    switch (state) {
    case 0:
        Entry();
        break;
    case 1:
        StepHome();
        break;
    case 2:
        TwinFans();
        break;
    case 3:
        Ram();
        break;
    case 4:
        Dive();
        break;
    case 5:
        Beam();
        break;
    case 6:
        Finale();
        break;
    case 7:
        PhaseChange();
        break;
    case 9:
        Death();
        break;
    case 11:
        SpinningSalvos();
        break;
    case 12:
        Volleys(1);
        break;
    case 13:
        Volleys(2);
        break;
    case 14:
        Leaving();
        break;
    default:
        break;
    }

    if (TimedBeam* held = beam.Get()) {
        if (stopBeam)
            held->Stop();
        // A finished beam is marked dead and forgotten together, so the pointer is not used once
        // the session deletes the beam.
        if (held->GetState() == TimedBeam::kDone) {
            held->SetDead();
            beam = nullptr;
        }
    }
    // Both the wreck and the time-limit exit end here, by flying off to the left.
    if (position.x < -200.0f)
        SetDead();
    // Escorts follow only a boss that was shot down, once its wreck is well past the left edge.
    // While the stop counter is non-zero the test is repeated each frame until the wreck is gone.
    if (position.x < -100.0f && IsKilled() && !escortsSent && enemykind::Counter(Txt(txt::SwarmSpawnStop)) == 0) {
        ScheduleEscorts();
        escortsSent = true;
    }
    RefreshNode();
    return true;
}

void EnemyMiddleBossEscorted::Entry() {
    // The hit shapes are added here, 20 frames before the path reaches home, and the first attack
    // state follows.
    if (stateFrames != 360)
        return;
    AddHitShapes();
    // The status display counts down to the frame the time limit passes.
    SetProperty(Txt(txt::EnemyPropertyCountdown), std::to_string(kTimeLimit - 360));
    SetState(12);
}

// Dives to the back and returns home over 240 frames. The hit shapes are gone for all of it and
// come back just before state 2 starts.
void EnemyMiddleBossEscorted::PhaseChange() {
    if (stateFrames == 0) {
        PlaySound(Txt(txt::CueEscortedBossPhase));
        BurstDebrisAtNode(16, 0, 0.8f, nodeId);
        ClearHitArea();
        RestartAnimationCurve();
        AddAnimationKey(60, 45.0f, 0.0f);
        AddAnimationKey(120, 30.0f, -50000.0f);
        AddAnimationKey(240, 30.0f, 0.0f);
        const float x = pathPosition.x;
        const float y = pathPosition.y;
        // Swerves toward the middle of the screen: from y 300, d is -50, so the boss is at 275 on
        // frame 60 and at 250 on frame 120.
        const float d = y > 240.0f ? -50.0f : 50.0f;
        Tumble({x - 200.0f, y + d / 2.0f, kBackDepth});
        path.AddPositionTangentKey(120.0f, {80.0f, y + d, kBackDepth}, kStill);
        path.AddRotationKey(120.0f, Ypr(-kPi / 2.0f, 0.0f, 0.0f));
        path.AddPositionTangentKey(240.0f, home, kStill);
        path.AddRotationKey(200.0f, Ypr(-0.3f * kPi, 0.0f, 0.0f));
        path.AddRotationKey(240.0f, Ypr(kPi / 2.0f, 0.0f, 0.0f));
    }
    if (stateFrames == 240) {
        AddHitShapes();
        SetState(2);
    }
}

bool EnemyMiddleBossEscorted::OnKilled() {
    PlaySound(Txt(txt::CueEscortedBossDeath));
    BurstDebrisAtNode(5, 0, 1.2f, nodeId);
    ClearHitArea();
    SetState(9);
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CancelObjects(-1, true);
    }
    StopSound(beamSound);
    StopSound(ramSound);
    // The pointer is kept, so Update can still release the beam when it reports kDone.
    if (TimedBeam* held = beam.Get())
        held->Vanish();
    return true;
}

void EnemyMiddleBossEscorted::Death() {
    const std::int32_t f = stateFrames;
    if (f % 12 == 0)
        BurstDebrisAtNode(1, 1, 0.4f, nodeId);
    if (f == 1) {
        BurstDebrisAtNode(16, 0, 0.4f, nodeId);
        const float x = pathPosition.x;
        const float y = pathPosition.y;
        // The wreck helper returns the vertical swing, which the path applies downward or upward
        // by its sign: half of it by frame 60, then the opposite half by frame 180.
        const float d = enemykind::StartCarrierWreck(*this, y);
        Tumble({x - 100.0f, y + d / 2.0f, kBackDepth});
        path.AddPositionKey(70.0f, {x - 120.0f, y, kBackDepth});
        path.AddRotationKey(70.0f, MakeRotationAxis({1.0f, 1.0f, 0.0f}, kPi));
        path.AddRotationKey(180.0f, MakeRotationAxis({1.0f, -1.0f, 1.0f}, kPi / 2.0f));
        // From x 500 the wreck passes 400 and 380 and ends at -220, beyond both the escort line at
        // -100 and the removal line at -200.
        path.AddPositionTangentKey(180.0f, {x - 720.0f, y - d / 2.0f, kBackDepth}, {-15.0f, 0.0f, 0.0f});
    }
    if (f == 60)
        BurstDebrisAtNode(10, 0, 0.8f, nodeId);
}

// Sets the exit up once and then lets the path do the work. The target at x -300 lies past the
// removal line, so the boss is taken away before it arrives.
void EnemyMiddleBossEscorted::Leaving() {
    if (stateFrames != 1)
        return;
    // A beam or ram cut short by the time limit would otherwise leave its cue looping.
    StopSound(beamSound);
    StopSound(ramSound);
    ClearHitArea();
    RestartAnimationCurve();
    RekeyFromHere();
    path.AddPositionTangentKey(180.0f, {-300.0f, 240.0f, kBackDepth}, {-5.0f, 0.0f, 0.0f});
    AddAnimationKey(60, 30.0f, 0.0f);
}

// Queues three named escorts, each with its own mode and row, followed by a swarm.
void EnemyMiddleBossEscorted::ScheduleEscorts() {
    const std::string escort = Txt(txt::KindMiddleEscort);
    const struct {
        std::int32_t delay;
        TextId name;
        std::int32_t mode;
        std::int32_t row;
    } escorts[3] = {{0, txt::BossEscortName1, 2, 150}, {0, txt::BossEscortName2, 3, 330}, {40, txt::BossEscortName3, 4, 240}};
    for (const auto& e : escorts) {
        TokenList arguments;
        arguments.AddInt(e.mode).AddInt(e.row);
        SpawnAfter(e.delay, escort, Txt(e.name), arguments);
    }
    const std::string swarm = Txt(txt::KindSwarm);
    const std::string name = Txt(txt::EscortedSwarmName);
    // Twelve delays, 50 to 325 in steps of 25, with one spawn on each of two rows, make 24 in all.
    for (std::int32_t delay = 50; delay <= 325; delay += 25)
        for (const std::int32_t row : {60, 420}) {
            TokenList arguments;
            arguments.AddInt(1).AddInt(row).AddString(Txt(txt::SwarmSpawnedByEnemyTag));
            SpawnAfter(delay, swarm, name, arguments);
        }
}
