// The Knight's entry and first life: volley passes, the gunner, drone bursts and the dash, the flyer
// phase and the turn move (the last two also serve the second life).
#include "Game/Character/Enemy/Knight/EnemyBossKnight.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HomingTrailShot.h"
#include "Game/VisualLookup.h"
#include "Visual/VisualScene.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

using enemykind::D;

float Distance(float x1, float y1, float x2, float y2) {
    return std::hypot(x2 - x1, y2 - y1);
}

} // namespace

// Many states come in pairs: one lays down keys and moves on at once, the next waits on
// stateFrames. The frame the waiting state tests has to fit the last key laid before it: state 11
// ends its keys at 190 and state 12 leaves at 200. cycleCounter counts rounds inside a phase and
// is shared between phases, so it is zeroed before another phase counts with it, here or in
// Recover after a turn.
void EnemyBossKnight::StepFirstLife() {
    const std::int32_t f = stateFrames;
    const float a = animationTime;
    const plat::Vec3& p = trackPosition;
    const plat::Vec3& v = trackVelocity;
    switch (state) {
    case 0: {
        UpdateAnimation();
        // Without the scene view there is nothing to wait for.
        const VisualScene* view = FindVisualAs<VisualScene>(txt::PlayerSceneView3);
        if (view == nullptr || view->GetTime() >= kEntrySceneTime)
            EndEntry();
        break;
    }
    case 1:
        // Frame 40 is the last key of the glide laid by EndEntry, so the hit shapes and the gauge
        // come only once the Knight is in place.
        if (f == 40) {
            AddHitShapes();
            SetProperty(Txt(txt::EnemyPropertyCountdown), std::to_string(kFirstLifeCountdown));
            ShowOnBossGauge();
            ShowBossGauge(true);
            RestartAt(0.0f);
            SetState(2);
        }
        break;
    case 2: {
        const std::int32_t d1 = D(30, 10, 10, 10);
        const std::int32_t d2 = D(480, 240, 200, 140);
        // The pose is held at 110 for d1 frames, then runs to 170 in d2. VolleyPass fires by where
        // the animation stands in that range, so a smaller d2 squeezes the same pass into less
        // time.
        Key(0, 110.0f);
        Key(d1, 110.0f);
        Key(d1 + d2, 170.0f);
        SetState(3);
        break;
    }
    case 3:
        VolleyPass();
        // A player behind the waist breaks the pass off. The animation gets 60 frames to return to
        // 110, and the turn is delayed by the same 60 so that it does not cut into that return.
        if (TurnTest()) {
            RestartAnimationCurve();
            Key(60, 110.0f);
            StartTurn(3, 60);
            break;
        }
        // This sum must stay equal to d1 + d2 of state 2, or the pass ends away from its last key.
        // It gives 510 frames with the first values and 150 with the last. Once the gunner has
        // been summoned, its phase is skipped for the drones.
        if (f == D(30, 10, 10, 10) + D(480, 240, 200, 140)) {
            if (++cycleCounter == D(1, 2, 2, 3)) {
                cycleCounter = 0;
                SetState(gunnerSummoned ? 11 : 4);
            } else {
                SetState(2);
            }
        }
        break;
    case 4:
        Key(0, 0.0f);
        Key(60, 20.0f);
        Key(120, 40.0f);
        SetState(5);
        break;
    case 5:
        // The animation stays past 20 for the rest of the state, so the flag is what keeps this to
        // one gunner. State 3 and Recover read the same flag to skip the gunner phase.
        if (a >= 20.0f && !gunnerSummoned) {
            gunnerSummoned = true;
            TokenList arguments;
            arguments.AddInt(FindPart(Txt(txt::KnightMountA)));
            Spawn(Txt(txt::KindKnightGunner), Txt(txt::KnightGunnerTag), arguments);
            PlaySound(Txt(txt::KnightGunnerCue));
        }
        if (f == 120)
            SetState(6);
        break;
    case 6:
        // The order counter goes to 1 here and to 2 at frame 460 of state 7. The warning cue in
        // states 7 and 8 plays only while the signal counter is still 0.
        SetCounter(Txt(txt::KnightGunnerOrder), 1);
        Key(0, 40.0f);
        Key(40, 40.0f);
        Key(160, 60.0f);
        Key(310, 80.0f);
        Key(460, 60.0f);
        SetState(7);
        break;
    case 7:
        if ((f == 255 || f == 340) && GetCounter(Txt(txt::KnightGunnerSignal)) == 0)
            PlaySound(Txt(txt::KnightGunnerWarnCue));
        if (f == 460) {
            SetCounter(Txt(txt::KnightGunnerOrder), 2);
            Key(0, 60.0f);
            // The repeated value holds the pose at 90 from frame 200 until 700, the frame on which
            // state 8 raises the signal.
            for (std::int32_t at : {200, 201, 202, 700})
                Key(at, 90.0f);
            Key(900, 100.0f);
            // Starting from the present position and velocity joins the new path to the old one
            // without a jump. The other moves that begin with p and v rely on the same thing.
            track.AddPositionTangentKey(0.0f, p, v);
            track.AddPositionTangentKey(200.0f, {320.0f, 440.0f, p.z}, kStill);
            cycleCounter = 0;
            SetState(8);
        }
        break;
    case 8:
        if (f == 95 && GetCounter(Txt(txt::KnightGunnerSignal)) == 0)
            PlaySound(Txt(txt::KnightGunnerWarnCue));
        if (f == 700)
            SetCounter(Txt(txt::KnightGunnerSignal), 1);
        break;
    case 9:
        track.AddPositionTangentKey(0.0f, p, v);
        track.AddPositionTangentKey(200.0f, {500.0f, 80.0f, p.z}, kStill);
        cycleCounter = 0;
        RestartAnimationCurve();
        Key(200, 110.0f);
        SetState(10);
        break;
    case 10:
        if (f == 200) {
            cycleCounter = 0;
            SetState(11);
        }
        break;
    case 11:
        // The second round plays the swing backwards from 430, where the first one ended, so the
        // pose does not jump between rounds.
        if (cycleCounter == 0) {
            Key(0, 340.0f);
            Key(60, 370.0f, true);
            Key(190, 430.0f);
        } else {
            Key(0, 430.0f);
            Key(60, 400.0f, true);
            Key(190, 340.0f);
        }
        SetState(12);
        break;
    case 12:
        Drones();
        // The first round goes back to state 11 for the return swing. After the second, a player
        // behind the Knight gets the turn, and code 12 then leads Recover to the flyers, so the
        // dash is left out.
        if (f == 200) {
            ++cycleCounter;
            if (cycleCounter == 2) {
                cycleCounter = 0;
                if (TurnTest())
                    StartTurn(12, 1);
                else
                    SetState(13);
            } else if (cycleCounter == 1) {
                SetState(11);
            }
        }
        break;
    case 13:
        track.AddPositionTangentKey(0.0f, p, v);
        // A wind-up of 60 pixels to the right. It ends on frame 60, when state 14 calls Dash to
        // add the keys that follow.
        track.AddPositionTangentKey(60.0f, p + plat::Vec3{60.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
        Key(0, 500.0f);
        Key(60, 530.0f);
        SetState(14);
        break;
    case 14:
        if (f == 60) {
            PlaySound(Txt(txt::KnightDashCue));
            Dash();
            SetState(15);
        }
        break;
    case 15:
        if (f == 190) {
            // Dash lays its last key at 180, so the Knight is home again by now. Once flyer B's
            // counter is set the flyer phase is passed over and the volleys start again.
            if (Counted(Txt(txt::KnightFlyerBTag))) {
                ++passCounter;
                SetState(2);
            } else {
                SetState(16);
            }
        }
        break;
    case 16:
        RestartAnimationCurve();
        Key(0, 430.0f);
        Key(30, 470.0f);
        SetState(17);
        break;
    case 17:
        // This runs on each frame past 450; the flags inside DeployFlyers keep it to one flyer of
        // each kind.
        if (a > 450.0f)
            DeployFlyers();
        if (f == 30) {
            SetCounter(Txt(txt::KnightFlyerActive), 1);
            RestartAt(710.0f);
            SetState(18);
        }
        break;
    case 18:
        AimFlyers();
        break;
    case 19:
        if (f >= turnDelay) {
            RestartAnimationCurve();
            Key(0, 770.0f);
            Key(180, 900.0f);
            // The position is read after the delay, not when the turn was requested, so the path
            // starts and ends where the Knight really is. It reaches (450, 100) at frame 63 and is
            // back at 180, when state 20 ends the beams.
            const plat::Vec3 here{position.x, position.y, 0.0f};
            track.AddPositionTangentKey(0.0f, here, kStill);
            track.AddPositionTangentKey(63.0f, {450.0f, 100.0f, 0.0f}, kStill);
            track.AddPositionTangentKey(180.0f, here, kStill);
            PlaySound(Txt(txt::KnightTurnCue));
            SetState(20);
        }
        break;
    case 20:
        if (f == 1)
            MakeBeams();
        if (f >= 180) {
            endBeams = true;
            if (FlyerGone(flyerAOut, Txt(txt::KnightFlyerATag)) && FlyerGone(flyerBOut, Txt(txt::KnightFlyerBTag))) {
                // With no flyer left to call back there is no need to lower the arms. Entering at
                // 59 puts Recover one frame short of 60, where it picks the next state.
                SetState(22, 59);
            } else {
                LowerArms();
            }
        }
        break;
    case 21:
        if (f == 30)
            LowerArms();
        break;
    case 22:
        Recover();
        break;
    default:
        break;
    }
}

// Keys are offsets from the track's current time, so the time has to be set before they are added.
// Using screenDelta as the first tangent carries the entry's motion into the glide. The animation
// runs backwards here, from 940 to 910.
void EnemyBossKnight::EndEntry() {
    track.Clear();
    track.SetTime(static_cast<float>(frame));
    track.AddRotationKey(0.0f, rotation_);
    track.AddPositionTangentKey(0.0f, position, screenDelta);
    track.AddPositionTangentKey(40.0f, {500.0f, 80.0f, 0.0f}, kStill);
    track.AddRotationKey(40.0f, MakeRotationYawPitchRoll(kPi / 2.0f, 0.0f, 0.0f));
    RestartAt(940.0f);
    Key(40, 910.0f);
    SetState(1);
}

// The move from 490 to 430 crosses 450, below which Recover calls the flyers back. Its 60 frames
// also match the frame on which Recover leaves state 22, so the two lengths belong together.
void EnemyBossKnight::LowerArms() {
    RestartAnimationCurve();
    Key(0, 490.0f);
    Key(60, 430.0f);
    SetState(22);
}

bool EnemyBossKnight::TurnTest() {
    float x = 0.0f, y = 0.0f;
    // Without the waist there is no behind to pass to.
    return GetPartXY(Txt(txt::KnightWaist), &x, &y) && enemykind::PlayerX() > x;
}

// The code is not simply a state to resume: Recover maps 3, 12 and 17 to the next state. A new
// code needs a case there, or the Knight stays in state 22.
void EnemyBossKnight::StartTurn(std::int32_t code, std::int32_t delay) {
    returnCode = code;
    turnDelay = delay;
    SetState(19);
}

void EnemyBossKnight::FireHoming() {
    HomingTrailShotParams params;
    params.sourceNode = FindPart(Txt(txt::KnightMuzzleA));
    params.startAngle = DirectionBetweenParts(Txt(txt::KnightArmA2), Txt(txt::KnightMuzzleA));
    params.homingStart = 10;
    params.homingEnd = 80;
    // The shot starts at 3, slows to 1.5 at frame 40 and speeds up to 5 at frame 70. The slow
    // stretch lies inside the homing window of 10 to 80.
    params.speedTrack.AddPositionTangentKeyAt(0.0f, {3.0f, 0.0f, 0.0f}, kStill);
    params.speedTrack.AddPositionKeyAt(40.0f, {1.5f, 0.0f, 0.0f});
    params.speedTrack.AddPositionTangentKeyAt(70.0f, {5.0f, 0.0f, 0.0f}, kStill);
    AddChild(HomingTrailShot::Create(params));
    PlaySound(Txt(txt::KnightHomingCue));
}

void EnemyBossKnight::VolleyPass() {
    const std::int32_t f = stateFrames;
    const float a = animationTime;
    const float b = enemykind::Difficulty() == 0 ? 2.0f : 1.0f;
    const std::int32_t every = D(8, 3, 3, 2);
    const bool homing = cycleCounter != 0 && enemykind::Difficulty() >= 2;
    // Fires three lines of n bullets, one along the arm and one to each side by spread. Within a
    // line each bullet is 0.3 faster than the one before, so the line stretches as it flies. Later
    // volleys are faster too: with b = 2, start = 20 and f = 120, the third bullet gets 2 + 0.6 +
    // 1.0 = 3.6. Before start the last term is negative and slows the volley, as it does for the
    // second arm in the 150-frame pass.
    const auto volley = [&](TextId rear, TextId muzzle, std::int32_t n, float spread, std::int32_t start) {
        const float dir = DirectionBetweenParts(Txt(rear), Txt(muzzle));
        for (std::int32_t j = 0; j < 3; ++j)
            for (std::int32_t i = 0; i < n; ++i)
                FireBulletFromPart(Txt(muzzle), 1, 0, -1.0f, dir + static_cast<float>(j - 1) * spread,
                                   b + 0.3f * static_cast<float>(i) + 0.01f * static_cast<float>(f - start), 0.0f,
                                   0.0f);
        PlaySound(Txt(txt::KnightVolleyCue));
    };
    // The windows follow the animation and not the frame count, so they stay with the arm poses at
    // any pass length. Each arm has a volley window followed by a homing window, and the gap from
    // 140 to 148 is silent.
    if (a >= 118.0f && a < 130.0f) {
        if (f % every == 0) {
            // The fan is widest before passCounter first rises, then 0.12 on the first round of a
            // pass and 0.1 on later ones.
            const float spread = passCounter == 0 ? 0.15f : cycleCounter == 0 ? 0.12f : 0.1f;
            volley(txt::KnightArmA2, txt::KnightMuzzleA, D(3, 4, 5, 7), spread, 20);
        }
    } else if (a >= 130.0f && a < 140.0f) {
        if (homing && f % 15 == 0)
            FireHoming();
    } else if (a >= 148.0f && a < 160.0f) {
        if (f % every == 0)
            volley(txt::KnightArmB2, txt::KnightMuzzleB, D(4, 5, 7, 10), 0.1f, 150);
    } else if (a >= 160.0f && a < 170.0f) {
        if (homing && f % 30 == 0)
            FireHoming();
    }
}

void EnemyBossKnight::Drones() {
    const std::int32_t f = stateFrames;
    const std::int32_t every = D(4, 3, 2, 2);
    // Only frames 69 to 97 launch. With an interval of 4 that gives seven drones, at 72, 76 and so
    // on to 96, and the cue sounds on every second one, at 72, 80, 88 and 96.
    if (f <= 68 || f >= 98 || f % every != 0)
        return;
    TokenList arguments;
    arguments.AddInt(FindPart(Txt(txt::KnightMountA)))
        .AddFloat(DirectionBetweenParts(Txt(txt::KnightArmA2), Txt(txt::KnightMountA)));
    Spawn(Txt(txt::KindKnightDrone), Txt(txt::KnightDroneTag), arguments);
    if (f % (2 * every) == 0)
        PlaySound(Txt(txt::KnightDroneCue));
}

void EnemyBossKnight::Dash() {
    const float x = position.x;
    const float y = position.y;
    const float a1 = DirectionTo(x, y, 10.0f, 0.0f);
    const float a2 = DirectionTo(x, y, 10.0f, 400.0f);
    float d = DirectionTo(x, y, enemykind::PlayerX(), enemykind::PlayerY());
    if (a1 < d && d < 1.0f)
        d = a1;
    if (1.0f < d && d < a2)
        d = a2;
    const plat::Vec3 target = plat::Vec3{x, y, 0.0f} + PolarToVec3(d, D(350.0f, 500.0f, 500.0f, 500.0f));
    // Two keys on the same point, with tangents pointing left and then right, let the Knight
    // overshoot a little and swing round before the return to its home place at 180.
    track.AddPositionTangentKey(50.0f, target, {-1.0f, 0.0f, 0.0f});
    track.AddPositionTangentKey(75.0f, target, {1.0f, 0.0f, 0.0f});
    track.AddPositionTangentKey(180.0f, {500.0f, 80.0f, position.z}, kStill);
    Key(75, 530.0f);
    Key(180, 560.0f);
}

// Flyer A joins only when killCount is 1, while flyer B is sent in either life. A set counter
// keeps a downed flyer from being sent again, and the out flag keeps repeated calls from sending a
// second one.
void EnemyBossKnight::DeployFlyers() {
    const auto send = [this](TextId tag, TextId mount, std::int32_t side) {
        TokenList arguments;
        arguments.AddInt(FindPart(Txt(mount))).AddInt(side).AddInt(FindPart(Txt(txt::KnightChest)));
        Spawn(Txt(txt::KindKnightPathFlyer), Txt(tag), arguments);
    };
    if (!flyerAOut && GetCounter(Txt(txt::KnightFlyerATag)) == 0 && killCount == 1) {
        send(txt::KnightFlyerATag, txt::KnightMountA, 0);
        flyerAOut = true;
    }
    if (!flyerBOut && GetCounter(Txt(txt::KnightFlyerBTag)) == 0) {
        send(txt::KnightFlyerBTag, txt::KnightMountB, 1);
        flyerBOut = true;
    }
    PlaySound(Txt(txt::KnightFlyerCue));
}

void EnemyBossKnight::AimFlyers() {
    const float a = animationTime;
    const float px = enemykind::PlayerX();
    const float py = enemykind::PlayerY();
    // Recover clears flyerBOut only when the counter is 0, so a downed flyer still has its flag
    // set and is ruled out here.
    bool use = !(flyerBOut && Counted(Txt(txt::KnightFlyerBTag)));
    // Flyer B's node ids are trusted only while it has published them: an id left over from an
    // earlier flyer may name a node that has since taken over its slot.
    float p1x = 0.0f, p1y = 0.0f, p2x = 0.0f, p2y = 0.0f;
    if (use) {
        const std::string rear = Txt(txt::KnightFlyerBRear);
        const std::string nose = Txt(txt::KnightFlyerBNose);
        use = HasCounter(rear) && HasCounter(nose) &&
              enemykind::NodeScreenPosition(GetCounter(rear), &p1x, &p1y) &&
              enemykind::NodeScreenPosition(GetCounter(nose), &p2x, &p2y);
    }
    float wx = position.x, wy = position.y;
    GetPartXY(Txt(txt::KnightWaist), &wx, &wy);
    const float dp = Distance(wx, wy, px, py);
    // Without usable nodes the distance is 0, so dp < d1 cannot hold and only a player to the
    // right of the waist starts the turn. With them, a player nearer to the waist than the flyer's
    // rear also does.
    const float d1 = use ? Distance(wx, wy, p1x, p1y) : 0.0f;
    if (px > wx || dp < d1) {
        RestartAnimationCurve();
        Key(30, 710.0f);
        EraseCounter(Txt(txt::KnightFlyerActive));
        StartTurn(17, 30);
        return;
    }
    float next = a;
    if (use) {
        const float t = TurnStep(DirectionTo(p1x, p1y, p2x, p2y), DirectionTo(p1x, p1y, px, py), 1.0f);
        // The aim slows as it closes in. Both branches meet at 1 when the angle left is 0.2; at
        // -0.1 the factor is 0.5, so with 0.35 the animation moves by -0.175.
        const float g = std::fabs(t) > 0.2f ? 1.0f : 5.0f * std::fabs(t);
        next = a + (t > 0.0f ? 1.0f : -1.0f) * g * D(0.1f, 0.15f, 0.25f, 0.35f);
        // The limits test a and not next, so the aim can pass 750 or 680 by at most one step
        // before it is pulled back.
        if (a > 750.0f)
            next = 750.0f;
        if (a < 680.0f)
            next = 680.0f;
    }
    // Set on each frame that does not start a turn, because the exits through states 21 and 22
    // reach Recover without going through StartTurn.
    returnCode = 17;
    const bool done = FlyerGone(flyerAOut, Txt(txt::KnightFlyerATag)) &&
                      FlyerGone(flyerBOut, Txt(txt::KnightFlyerBTag)) && a > 450.0f;
    if (done) {
        RestartAnimationCurve();
        Key(60, 710.0f);
        EraseCounter(Txt(txt::KnightFlyerActive));
        SetState(22);
    } else if (stateFrames < 540) {
        // The single key is replaced on each frame, so the animation follows the aim and old
        // targets do not pile up. At 540 frames the phase ends even with flyers alive, and state
        // 21 lets the pose settle for 30 frames before the arms come down.
        ClearAnimationKeys();
        Key(0, next);
    } else {
        RestartAnimationCurve();
        Key(30, 710.0f);
        EraseCounter(Txt(txt::KnightFlyerActive));
        SetState(21);
    }
}

void EnemyBossKnight::MakeBeams() {
    static constexpr TextId kParts[2][2] = {{txt::KnightBeamA, txt::KnightBeamABase},
                                            {txt::KnightBeamB, txt::KnightBeamBBase}};
    // The table has two rows, so beams must not hold more than two entries. The first part of a
    // row is the beam's source, the second only gives the direction.
    for (std::size_t i = 0; i < beams.size(); ++i) {
        LinkBeamParams params;
        params.sourceNode = FindPart(Txt(kParts[i][0]));
        params.colour = Color{1.0f, 1.0f, 0.0f, 0.6f};
        params.width = 20.0f;
        params.hitWidth = 15.0f;
        params.angle = DirectionBetweenParts(Txt(kParts[i][1]), Txt(kParts[i][0]));
        params.length = 180.0f;
        params.widthScale = 2.7f;
        params.lengthScale = 2.7f;
        beamParams[i] = params;
        LinkBeam* beam = LinkBeam::Create(params);
        AddChild(beam);
        beams[i] = beam;
    }
}

void EnemyBossKnight::Recover() {
    const std::string recall = Txt(txt::KnightFlyerRecall);
    if (GetCounter(recall) == 1)
        SetCounter(recall, 0);
    // A flyer whose counter is still 0 was withdrawn and not downed, so its flag is cleared and
    // DeployFlyers may send it again. The flag of a downed one stays set.
    if (animationTime < 450.0f && (flyerAOut || flyerBOut)) {
        SetCounter(recall, 1);
        if (flyerAOut && GetCounter(Txt(txt::KnightFlyerATag)) == 0)
            flyerAOut = false;
        if (flyerBOut && GetCounter(Txt(txt::KnightFlyerBTag)) == 0) {
            flyerBOut = false;
            // The withdrawn flyer's node ids go with it.
            EraseCounter(Txt(txt::KnightFlyerBRear));
            EraseCounter(Txt(txt::KnightFlyerBNose));
        }
        PlaySound(Txt(txt::KnightFlyerRecallCue));
    }
    // The recall is dropped before the next phase, so that flyers sent later do not find it still
    // raised. Raising passCounter narrows the first arm's volleys from then on.
    if (stateFrames == 60) {
        SetCounter(recall, 0);
        cycleCounter = 0;
        ++passCounter;
        switch (returnCode) {
        case 3:
            SetState(gunnerSummoned ? 11 : 4);
            break;
        case 12:
            SetState(16);
            break;
        case 17:
            // The flyer phase serves both lives, so killCount decides between the ring bursts and
            // the volley passes.
            SetState(killCount == 1 ? 23 : 2);
            break;
        default:
            break;
        }
    }
}
