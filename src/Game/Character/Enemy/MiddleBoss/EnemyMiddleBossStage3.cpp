// The middle boss of stage index 3.
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Visual/VisualNodeMarkers.h"

#include <algorithm>
#include <numbers>

namespace {

// Runs a boss that glides in from the right, then alternates between laying a fresh random flight
// path and launching pairs of fighters along it. Update samples the path before it dispatches on
// state, so a handler that rekeys the path changes the movement from the next update on. Lost
// health and finished attack windows both push pattern from 0 to 2 to 4, which changes the
// fighters' arguments and pace. Running out of time sends the boss away to the left, while a kill
// gives it a drifting path and a run of blasts before it is dead.
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

// The one place the boss names the markers' visual.
VisualNodeMarkers* Markers() {
    return FindVisualAs<VisualNodeMarkers>(txt::MarkerVisualName);
}

std::int32_t StartInterval() {
    return enemykind::D(60, 40, 25, 20);
}

} // namespace

EnemyMiddleBossStage3::EnemyMiddleBossStage3(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::MiddleBossStage3Name));
    enemykind::SetScaleProperty(*this, 0.2f);
    enemykind::SetHitPointsProperty(*this, enemykind::D(10000, 10000, 13000, 15000));
    SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(enemykind::D(10000, 15000, 20000, 25000)));
    enemykind::SetBossGauge(*this, true);
    SetProperty(Txt(txt::EnemyPropertyCountdown), std::to_string(kTimeOut));
    playerX = 0.0f;
    windowsDone = 0;
    pattern = 0;
    ResetLaunches();
    path.SetTime(0.0f);
    // Zero tangents at both keys bring the boss to rest at x 480 at frame 100; state 0 waits until
    // stateFrames passes 100 so the glide is over before new keys are laid.
    path.AddPositionTangentKeyAt(0.0f, {900.0f, 240.0f, 0.0f}, kStill);
    path.AddPositionTangentKeyAt(100.0f, {480.0f, 240.0f, 0.0f}, kStill);
    path.AddRotationKeyAt(0.0f, MakeRotationAxis({0.0f, 0.0f, 1.0f}, 0.5f * std::numbers::pi_v<float>));
    pathPosition = path.GetPosition();
    pathVelocity = path.GetVelocity();
    SetPlanarPosition(pathPosition);
    SetRotation(path.GetRotation());
    AddHitSegments(18, 16);
    if (VisualNodeMarkers* markers = Markers()) {
        const plat::Matrix placement = plat::mat_scaling(0.57f, 0.57f, 0.57f);
        markers->AddMarker(nodeId, &placement, 0.8f);
    }
    RefreshNode();
}

EnemyMiddleBossStage3::~EnemyMiddleBossStage3() {
    if (VisualNodeMarkers* markers = Markers())
        markers->RemoveMarker(nodeId);
}

void EnemyMiddleBossStage3::ResetLaunches() {
    // The countdown starts at the full interval, so each window opens with a pause instead of an
    // immediate pair.
    launchInterval = launchCountdown = StartInterval();
}

bool EnemyMiddleBossStage3::Update() {
    path.SetTime(static_cast<float>(frame));
    pathPosition = path.GetPosition();
    pathVelocity = path.GetVelocity();
    SetPlanarPosition(pathPosition);
    RotateY(1.0f);
    // The IsKilled test keeps a dying boss from being pulled out of its death sequence, and the
    // state test keeps the exit from restarting on later frames.
    if (state != 4 && !IsKilled() && frame >= kTimeOut)
        SetState(4);
    switch (state) {
    case -1:
        CentreScreenEffect();
        PlayBlasts(Txt(txt::CueStage3PartBlast));
        if (stateFrames == kDeathFrames) {
            const std::int32_t cue = PlaySound(Txt(txt::CueStage3FinalBlast));
            FadeSound(cue, 0, 100);
            BurstDebrisAtNode(15, 1, 0.8f, nodeId);
            SetDead();
        }
        break;
    case 0:
        if (stateFrames > 100)
            SetState(1);
        break;
    case 1:
        Reposition();
        break;
    case 2:
        Attack();
        break;
    case 3:
        Recoil();
        break;
    case 4:
        Leave();
        break;
    default:
        break;
    }
    // Leave only lays the exit path, which ends 1000 units to the left; this bound is what finally
    // removes the boss.
    if (position.x < -300.0f)
        SetDead();
    RefreshNode();
    return true;
}

// Lasts a single update: it lays keys at 150, 300 and 450, then hands over to Attack. With the
// player's y under 240 the boss goes to 300 to 440, crosses to 40 to 100 and returns; otherwise
// the heights are mirrored.
void EnemyMiddleBossStage3::Reposition() {
    RekeyFromHere();
    const bool upper = enemykind::PlayerY() < 240.0f;
    const auto key = [this](float at, float xlo, float xhi, float ylo, float yhi) {
        // y is drawn before x; swapping the two would give different paths from the same random
        // sequence.
        const float y = gGameRandom.NextFloat(ylo, yhi);
        const float x = gGameRandom.NextFloat(xlo, xhi);
        path.AddPositionKey(at, {x, y, 0.0f});
    };
    if (upper) {
        key(150.0f, 560.0f, 640.0f, 300.0f, 440.0f);
        key(300.0f, 500.0f, 600.0f, 40.0f, 100.0f);
        key(450.0f, 560.0f, 640.0f, 300.0f, 440.0f);
    } else {
        key(150.0f, 560.0f, 640.0f, 40.0f, 180.0f);
        key(300.0f, 500.0f, 600.0f, 380.0f, 440.0f);
        key(450.0f, 560.0f, 640.0f, 40.0f, 180.0f);
    }
    // Sampled once per window, so pattern 2 fighters get the player's x from the window's start,
    // not the current one.
    playerX = enemykind::PlayerX();
    ResetLaunches();
    SetState(2);
}

void EnemyMiddleBossStage3::Attack() {
    const std::int32_t t = stateFrames;
    // In patterns 0 and 2 launches stop after frame 500, leaving a lull until the window ends past
    // 600. Pattern 4 ends its window past 450 and so never reaches this cutoff.
    if (launchCountdown > 0 || t > 500) {
        --launchCountdown;
    } else {
        LaunchPair();
        const std::int32_t floor = pattern == 4 ? enemykind::D(30, 25, 15, 10) : enemykind::D(35, 20, 15, 11);
        // Each launch shortens the wait until it meets the floor. With the last value of each set
        // in pattern 0, it runs 20, 18, 16, 14, 12, 11: the max stops the final step at 11 instead
        // of 10.
        if (launchInterval > floor)
            launchInterval = std::max(launchInterval - enemykind::D(1, 1, 1, 2), floor);
        launchCountdown = launchInterval;
    }
    // Hit points are integers: their share is a float, or it would read 0 at once.
    const float share =
        maxHitPoints > 0 ? static_cast<float>(hitPoints) / static_cast<float>(maxHitPoints) : 1.0f;
    const std::int32_t windowEnd = pattern == 4 ? 450 : 600;
    if (t > windowEnd) {
        if (pattern == 4) {
            windowsDone = windowsDone == 1 ? 0 : 1;
        } else if (windowsDone == 1) {
            // Two full windows advance the pattern even if the boss took no damage.
            pattern += 2;
            windowsDone = 0;
        } else {
            windowsDone = 1;
        }
        SetState(1);
    } else if (pattern < 4 && share < (pattern == 0 ? 0.666f : 0.333f)) {
        // Only one step is taken per recoil. A boss dropped from full to 20 percent in pattern 0
        // goes to 2, recoils, and on its next Attack update goes on to 4.
        pattern += 2;
        windowsDone = 0;
        SetState(3);
    }
}

// Launches two fighters mirrored about the boss: at y 240 they get 290 and 315, or 190 and 165.
// The argument list is positional, with six values for pattern 0 and seven for 2 and 4, so the
// values after the third shift by one.
void EnemyMiddleBossStage3::LaunchPair() {
    const float x = pathPosition.x;
    const float y = pathPosition.y;
    const float s = enemykind::D(4.5f, 5.0f, 6.0f, 6.5f);
    float a = 0.0f;
    if (pattern == 4)
        a = gGameRandom.NextUpTo(1) == 0 ? -1.0f : 1.0f;
    for (const float side : {1.0f, -1.0f}) {
        TokenList arguments;
        arguments.AddInt(pattern).AddFloat(x).AddFloat(y + 50.0f * side);
        if (pattern == 2)
            arguments.AddFloat(playerX + 50.0f);
        else if (pattern == 4)
            arguments.AddFloat(a * side);
        arguments.AddFloat(y + 75.0f * side).AddFloat(-s).AddFloat(s * side);
        Spawn(Txt(txt::KindFighter), Txt(txt::EnemyKillCounterDefault), arguments);
    }
    PlaySound(Txt(txt::CueStage3Fighters));
}

// Lays its keys once, on frame 1: a knock of 10 to 20 units in x, then back to the starting point
// by frame 60, when repositioning takes over.
void EnemyMiddleBossStage3::Recoil() {
    if (stateFrames == 1) {
        const plat::Vec3 from = pathPosition;
        RekeyFromHere();
        const float dy = gGameRandom.NextFloat(-10.0f, 10.0f);
        const float dx = gGameRandom.NextFloat(10.0f, 20.0f);
        path.AddPositionKey(30.0f, {from.x + dx, from.y + dy, from.z});
        path.AddPositionTangentKey(60.0f, from, kStill);
        PlaySound(Txt(txt::CueStage3Recoil));
        BurstDebrisAtNode(1, 1, 2.0f, nodeId);
    }
    if (stateFrames >= 60)
        SetState(1);
}

void EnemyMiddleBossStage3::Leave() {
    if (stateFrames != 1)
        return;
    ClearHitArea();
    const plat::Vec3 p = pathPosition;
    // The signed distance from the centre line steers the exit away from it: at y 300, d is 60 and
    // the last key lies 300 further out. At exactly 240 the boss leaves level.
    const float d = position.y - 240.0f;
    RekeyFromHere();
    path.AddPositionKey(100.0f, {p.x - 100.0f, p.y + 2.0f * d, p.z + 500.0f});
    path.AddPositionTangentKey(300.0f, {p.x - 1000.0f, p.y + 5.0f * d, p.z + 1000.0f}, {-10.0f, 0.0f, 0.0f});
}

bool EnemyMiddleBossStage3::OnKilled() {
    PlaySound(Txt(txt::CueStage3Death));
    BurstDebrisAtNode(20, 1, 0.8f, nodeId);
    ClearHitArea();
    // Uses the same length as the death state in Update, so the effect is timed to the final
    // blast.
    StartScreenEffect(kDeathFrames);
    if (gGameSession != nullptr) {
        gGameSession->KillAllEnemies(false);
        gGameSession->CancelObjects(-1, true);
    }
    ScheduleBlasts();
    const plat::Vec3 p = GetPlanarPosition();
    const plat::Vec3 v = screenDelta;
    path.ClearPositionKeys();
    // The first tangent is the current screen movement, so the death path carries on without a
    // jerk.
    path.AddPositionTangentKey(0.0f, p, {v.x, v.y, 0.0f});
    path.AddPositionTangentKey(120.0f, {p.x + 120.0f * v.x, p.y - 200.0f, p.z + 120.0f}, {v.x, -5.0f, 3.0f});
    return true;
}
