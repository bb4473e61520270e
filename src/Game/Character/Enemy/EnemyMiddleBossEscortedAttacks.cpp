// The escorted middle boss's attacks: the volleys of its first phase, then home, twin fans, ram,
// dive and beam, the finale of the hardest difficulty and the spinning salvos.
#include "Game/Character/Enemy/EnemyMiddleBossEscorted.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/TrackLaser.h"

#include <array>
#include <cmath>
#include <numbers>
#include <string>

namespace {

// Angles handed to and returned by the direction helpers count in half turns, so 1 is 180 degrees,
// while the track's rotations are in radians. Beam() converts between the two with this constant.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kAbsolute = -1.0f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

plat::Quat Ypr(float yaw, float pitch, float roll) {
    return MakeRotationYawPitchRoll(yaw, pitch, roll);
}

} // namespace

// A draw of 0 gives -0.05, 128 gives 0 and 255 just under 0.05, so a fan swings at most 9 degrees
// to either side of the arm's line.
float EnemyMiddleBossEscorted::FanOffset() {
    return (static_cast<float>(gGameRandom.NextUpTo(256)) / 256.0f - 0.5f) * 0.1f;
}

// Each side's base direction runs from a gun at the arm's root to the tip, read afresh on each
// call, so the fans follow the arms as the animation moves them. Both sides get the same `r`;
// callers that fire several pairs with one `r` put them on the same two lines.
void EnemyMiddleBossEscorted::FanPair(float r, std::int32_t type, float speed, float limit) {
    const float a = DirectionBetweenParts(Txt(txt::CarrierGunPart1), Txt(txt::CarrierArmTipPartA));
    const float b = DirectionBetweenParts(Txt(txt::CarrierGunPart9), Txt(txt::CarrierArmTipPartB));
    FireBulletFromPart(Txt(txt::CarrierArmTipPartA), type, 1, kAbsolute, a + r, speed, -0.1f, limit);
    FireBulletFromPart(Txt(txt::CarrierArmTipPartB), type, 1, kAbsolute, b + r, speed, -0.1f, limit);
}

// Runs once, on the first frame of a pass. All offsets count from that frame and have to agree
// with the firing windows and the frame 510 exit in Volleys(): the hull keeps one attitude for +30
// to +225 and the rolled one for +285 to +480.
void EnemyMiddleBossEscorted::VolleyPath() {
    RestartAnimationCurve();
    for (const auto& [offset, value] : {std::pair{30, 60.0f}, std::pair{180, 45.0f}, std::pair{225, 60.0f},
                                        std::pair{255, 45.0f}, std::pair{285, 60.0f}, std::pair{435, 45.0f},
                                        std::pair{480, 60.0f}, std::pair{510, 45.0f}})
        AddAnimationKey(offset, value, 0.0f);
    // Clears the old path, so it has to come before the keys below.
    RekeyFromHere();
    const std::int32_t step = gGameRandom.NextInt(-2, 2);
    // The height varies from pass to pass: a step of 1 and a unit draw of 0.5 give 240 + 10 + 2.5
    // = 252.5.
    const auto y = static_cast<float>(240.0 + 10.0 * step + 5.0 * gGameRandom.NextUnit());
    const plat::Vec3 near{545.0f, y, 0.0f};
    const plat::Vec3 out{610.0f, y, 0.0f};
    // Half a roll between the two windows swaps its arms.
    path.AddPoseTangentKey(30.0f, near, kStill, Ypr(-kPi / 2.0f, 0.0f, 0.0f));
    // Repeats the rotation of +30 so that the hull doesn't start to turn while the first window is
    // firing. The position needs no key here, as it is `near` at both +30 and +225.
    path.AddRotationKey(180.0f, Ypr(-kPi / 2.0f, 0.0f, 0.0f));
    path.AddPoseKey(225.0f, near, Ypr(-kPi / 2.0f, 0.0f, 0.0f));
    path.AddPoseKey(255.0f, out, Ypr(-kPi / 2.0f, 0.0f, kPi / 2.0f));
    path.AddPoseTangentKey(285.0f, near, kStill, Ypr(-kPi / 2.0f, 0.0f, kPi));
    path.AddRotationKey(435.0f, Ypr(-kPi / 2.0f, 0.0f, kPi));
    path.AddPoseKey(480.0f, near, Ypr(-kPi / 2.0f, 0.0f, kPi));
    // The state ends as this key is reached, three quarters through a full roll. The next path is
    // keyed from wherever the hull is then, so it needn't be level.
    path.AddPoseKey(510.0f, out, Ypr(-kPi / 2.0f, 0.0f, 1.5f * kPi));
    PlaySound(Txt(txt::CueEscortedBossManoeuvre));
}

// One pass is two windows of a steady stream from arm tip B, each followed by a burst from tip A
// on difficulty 1 and up. The roll keyed in VolleyPath() falls between the two halves. `pass` also
// sets the number of bullets per shot.
void EnemyMiddleBossEscorted::Volleys(std::int32_t pass) {
    const std::int32_t f = stateFrames;
    const std::int32_t difficulty = enemykind::Difficulty();
    if (f == 1)
        VolleyPath();
    if ((f >= 30 && f <= 180) || (f >= 285 && f <= 435)) {
        // Bullets per firing frame: pass 1 gives 1 on difficulties 0 and 1, 2 on difficulty 2 and
        // 3 on difficulty 3.
        const std::int32_t n = pass + enemykind::PerDifficulty<std::int32_t>({0, 0, 1, 2});
        // A six-frame cycle in which the speed falls from 1.3 to 1.0. Even slots fire type 17,
        // slots 1 and 3 type 7, and slot 5 keeps `base` at 0, which marks a pause.
        const std::int32_t slot = f % 6;
        std::int32_t type = 17;
        float base = 0.0f;
        switch (slot) {
        case 0:
            base = 1.3f;
            break;
        case 1:
            type = 7;
            base = 1.225f;
            break;
        case 2:
            base = 1.15f;
            break;
        case 3:
            type = 7;
            base = 1.075f;
            break;
        case 4:
            base = 1.0f;
            break;
        default:
            break;
        }
        // The type 7 slots fire on difficulty 3 alone, so the others shoot on every second frame.
        if (base > 0.0f && (type == 17 || difficulty == 3)) {
            const std::string tip = Txt(txt::CarrierArmTipPartB);
            const float angle = DirectionBetweenParts(Txt(txt::CarrierGunPart9), tip);
            // The bullets of one shot share an angle and differ in speed, so they string out along
            // one line: in slot 0 with n = 3 they leave at 1.3, 1.75 and 2.2.
            for (std::int32_t k = 0; k < n; ++k)
                FireBulletFromPart(tip, type, 0, kAbsolute, angle, base + 0.45f * static_cast<float>(k), 0.0f, 0.0f);
            if (slot == 0)
                PlaySound(Txt(txt::CueEscortedBossVolley));
        }
    }
    // These ranges begin right after the stream windows and end where the roll, or the move out,
    // starts. The hull still holds its attitude, so the burst from tip A keeps its line.
    if (difficulty >= 1 && ((f >= 181 && f <= 225) || (f >= 436 && f <= 480))) {
        const std::int32_t q = difficulty == 1 ? 3 : difficulty == 2 ? 2 : 1;
        if (f % q == 0) {
            const std::string tip = Txt(txt::CarrierArmTipPartA);
            FireBulletFromPart(tip, 21, 0, kAbsolute, DirectionBetweenParts(Txt(txt::CarrierGunPart1), tip), 3.0f,
                               0.0f, 0.0f);
            // Nested in the test above, so the cue needs both: each shot on difficulty 1, every
            // third shot on difficulties 2 and 3.
            if (f % 3 == 0)
                PlaySound(Txt(txt::CueEscortedBossVolleyShot));
        }
    }
    if (f == 510) {
        // Difficulty 0 is done after one pass. The others go on to state 13 first, and `phaseTwo`
        // stays unset until a pass with another number ends.
        if (pass == 1 && difficulty >= 1) {
            SetState(13);
        } else {
            // From here on no dive can interrupt.
            phaseTwo = true;
            SetState(1);
        }
    }
}

// The path arrives home at +60, the same frame on which the state hands over to state 2.
void EnemyMiddleBossEscorted::StepHome() {
    if (stateFrames == 1) {
        ReturnHome();
        AddAnimationKey(60, 30.0f, 0.0f);
    }
    if (stateFrames == 60)
        SetState(2);
}

void EnemyMiddleBossEscorted::TwinFans() {
    const std::int32_t f = stateFrames;
    // The test covers frames 0 and 1, so a turned-away entry leaves before it fires or keys a
    // path. Only frame 1 counts a run: two runs raise `fanRuns` to 2, and the third entry resets
    // it and goes to state 11.
    if (f <= 1) {
        if (fanRuns > 1) {
            fanRuns = 0;
            SetState(11);
            return;
        }
        if (f == 1)
            ++fanRuns;
    }
    const std::int32_t difficulty = enemykind::Difficulty();
    // Without `f > 1` a frame 0 would fire too, since its remainder is 0 for every interval.
    if (f > 1 && f % enemykind::PerDifficulty<std::int32_t>({5, 3, 2, 2}) == 0) {
        const float r = FanOffset();
        FanPair(r, 17, 6.0f, enemykind::PerDifficulty<float>({2.0f, 2.4f, 2.8f, 2.5f}));
        // The second pair reuses `r`, so it flies on the lines of the first with a lower limit.
        if (difficulty == 3)
            FanPair(r, 7, 6.0f, 1.125f);
        PlaySound(Txt(txt::CueEscortedBossFan));
    }
    // Read anew each frame but used twice: on frame 1 for the arm swing and on frame 360 for the
    // next state. A player who crosses x 400 in between gets the swing of one side and the
    // follow-up of the other.
    const bool playerLeft = enemykind::PlayerX() < 400.0f;
    if (f == 1) {
        ReturnHome();
        AddAnimationKey(60, 30.0f, 0.0f);
        const std::array<float, 5> values =
            playerLeft ? std::array<float, 5>{45.0f, 30.0f, 45.0f, 30.0f, 45.0f}
                       : std::array<float, 5>{60.0f, 30.0f, 60.0f, 30.0f, 55.0f};
        // Places keys at 120, 180, 240 and 300. The fifth value, at 360, is set apart because its
        // last argument differs.
        for (std::size_t i = 0; i < 4; ++i)
            AddAnimationKey(120 + 60 * static_cast<std::int32_t>(i), values[i], -50000.0f);
        AddAnimationKey(360, values[4], 0.0f);
    }
    if (f == 360) {
        if (difficulty == 0)
            SetState(2);
        else
            SetState(playerLeft ? 3 : 4);
    }
}

// Call it before adding path keys, since RekeyFromHere() clears the path. The animation is laid
// out to +240 though both users leave earlier; the next state restarts or extends it.
void EnemyMiddleBossEscorted::RushOpening() {
    RestartAnimationCurve();
    AddAnimationKey(60, 45.0f, 0.0f);
    AddAnimationKey(75, 50.0f, 0.0f);
    AddAnimationKey(120, 30.0f, 0.0f);
    AddAnimationKey(240, 35.0f, 0.0f);
    RekeyFromHere();
}

// Backs off to x 600 by +60, rushes left by +120 and returns. The player's height is taken once,
// on frame 1, so a player who moves away afterwards is missed.
void EnemyMiddleBossEscorted::Ram() {
    const std::int32_t f = stateFrames;
    if (f == 1) {
        RushOpening();
        const float playerY = enemykind::PlayerY();
        // The x at which the rush turns back; the smaller it is, the further across the field the
        // hull comes.
        const float reach = enemykind::PerDifficulty<float>({240.0f, 180.0f, 120.0f, 100.0f});
        path.AddPositionTangentKey(60.0f, {600.0f, pathPosition.y, pathPosition.z}, kStill);
        path.AddPositionTangentKey(120.0f, {reach, playerY, pathPosition.z}, kStill);
        path.AddPositionTangentKey(240.0f, {600.0f, playerY, pathPosition.z}, kStill);
        ramSound = PlaySound(Txt(txt::CueEscortedBossRam));
    }
    // Leaves halfway through the way back. Both follow-up states key their path from the current
    // position, so the hull doesn't jump.
    if (f == 180)
        SetState(enemykind::Difficulty() == 3 ? 6 : 2);
}

// Opens like the ram, but aims a second time at frame 60 and hands over to state 5 at 105, while
// the hull is still rushing in and turning.
void EnemyMiddleBossEscorted::Dive() {
    const std::int32_t f = stateFrames;
    const float z = pathPosition.z;
    if (f == 1) {
        RushOpening();
        const float playerY = enemykind::PlayerY();
        path.AddRotationKey(60.0f, homeRotation);
        path.AddPositionTangentKey(60.0f, {600.0f, pathPosition.y, z}, kStill);
        path.AddPositionTangentKey(120.0f, {120.0f, playerY, z}, kStill);
        path.AddRotationKey(90.0f, homeRotation);
        path.AddRotationKey(105.0f, Ypr(0.0f, 0.0f, 0.0f));
        path.AddRotationKey(120.0f, Ypr(-kPi / 2.0f, 0.0f, 0.0f));
        path.AddPositionTangentKey(240.0f, {600.0f, playerY, z}, kStill);
        path.AddRotationKey(240.0f, Ypr(0.0f, 0.0f, 0.0f));
        ramSound = PlaySound(Txt(txt::CueEscortedBossRam));
    }
    if (f == 60) {
        // Clears the frame 1 keys and starts again from here with the player's present height. The
        // offsets +30, +45 and +60 keep the timing of the earlier +90, +105 and +120.
        RekeyFromHere();
        path.AddRotationKey(30.0f, homeRotation);
        path.AddRotationKey(45.0f, Ypr(0.0f, 0.0f, 0.0f));
        path.AddRotationKey(60.0f, Ypr(-kPi / 2.0f, 0.0f, 0.0f));
        path.AddPositionTangentKey(60.0f, {120.0f, enemykind::PlayerY(), z}, kStill);
    }
    if (f == 105)
        SetState(5);
}

// Settles at x 80 by frame 20, points at the player by 30, sweeps a beam until 170 and turns back
// level by 200.
void EnemyMiddleBossEscorted::Beam() {
    const std::int32_t f = stateFrames;
    const float z = pathPosition.z;
    const std::string root = Txt(txt::CarrierBeamRootPart);
    const std::string muzzle = Txt(txt::CarrierBeamPart);
    // Written on every frame of this state, so the flag stays false while the beam is wanted and
    // is true on frame 170 alone.
    stopBeam = f == 170;
    if (f == 1) {
        RestartAnimationCurve();
        AddAnimationKey(20, 60.0f, 0.0f);
        AddAnimationKey(170, 60.0f, 0.0f);
        AddAnimationKey(200, 30.0f, 0.0f);
        RekeyFromHere();
        const float y = pathPosition.y;
        // Measured from x 80, where the hull will be at +20, not from where it is now. A direction
        // of 1 gives a pitch of 0, and 0.75 gives a quarter of pi. Frame 30 uses the value again
        // to see how far the player has moved.
        beamPitch = (1.0f - DirectionTo(80.0f, y, enemykind::PlayerX(), enemykind::PlayerY())) * kPi;
        path.AddPositionTangentKey(20.0f, {80.0f, y, z}, kStill);
        path.AddRotationKey(30.0f, Ypr(-kPi / 2.0f, beamPitch, 0.0f));
        path.AddRotationKey(170.0f, Ypr(-kPi / 2.0f, beamPitch, 0.0f));
        path.AddPositionTangentKey(200.0f, {80.0f, y, z}, kStill);
        path.AddRotationKey(200.0f, Ypr(-kPi / 2.0f, 0.0f, 0.0f));
    }
    if (f == 30) {
        RekeyFromHere();
        const float a =
            (1.0f - DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY())) * kPi;
        float b1 = a;
        float b2 = a;
        // The harder difficulties lead the player along the way it was going.
        if (enemykind::Difficulty() >= 2) {
            // `a - beamPitch` is the change in aim since frame 1, carried on past the player. With
            // beamPitch 0.2 and a = 0.3, b1 is 0.45 and b2 is 0.6. On lower difficulties all three
            // are equal and the beam stands still.
            b1 = a - 1.5f * (beamPitch - a);
            b2 = a - 3.0f * (beamPitch - a);
        }
        path.AddRotationKey(30.0f, Ypr(-kPi / 2.0f, a, 0.0f));
        path.AddRotationKey(70.0f, Ypr(-kPi / 2.0f, b1, 0.0f));
        // Offsets count from frame 30, so +140 is frame 170, when the beam is let go, and +170 is
        // frame 200, when the state ends.
        path.AddRotationKey(140.0f, Ypr(-kPi / 2.0f, b2, 0.0f));
        path.AddRotationKey(170.0f, Ypr(0.0f, 0.0f, 0.0f));
        TimedBeamParams params;
        params.sourceNode = FindPart(muzzle);
        params.gatherNode = FindPart(Txt(txt::CarrierBeamSecondPart));
        params.angle = DirectionBetweenParts(root, muzzle);
        params.fadeFrames = 10;
        // If no beam is made, the path and the sound run on and the earlier reference is left as
        // it was.
        if (TimedBeam* made = TimedBeam::Create(params)) {
            // A beam of an earlier run still fading is let go: the session deletes it.
            if (TimedBeam* old = beam.Get())
                old->SetDead();
            beam = made;
            AddChild(made);
        }
        beamSound = PlaySound(Txt(txt::CueEscortedBossBeam));
    }
    if (f > 30 && f < 170) {
        // Looked up each frame because the beam may be gone before the sweep ends. Its angle is
        // taken from the parts, so it turns with the hull; firing waits until the beam reports
        // that it has charged.
        if (TimedBeam* held = beam.Get()) {
            held->SetAngle(DirectionBetweenParts(root, muzzle));
            if (held->GetState() == TimedBeam::kCharged)
                held->Fire();
        }
    }
    if (f == 170)
        StopSound(beamSound);
    if (f == 200)
        SetState(enemykind::Difficulty() == 3 ? 6 : 2);
}

// A 30-frame burst. The hull is home and turned by +5 and then holds still, so the lasers of frame
// 15 leave from a settled muzzle.
void EnemyMiddleBossEscorted::Finale() {
    const std::int32_t f = stateFrames;
    if (f == 1) {
        RestartAnimationCurve();
        AddAnimationKey(5, 30.0f, 0.0f);
        AddAnimationKey(15, 50.0f, 0.0f);
        AddAnimationKey(30, 30.0f, 0.0f);
        RekeyFromHere();
        path.AddPositionKey(5.0f, home);
        path.AddPositionKey(10.0f, home);
        path.AddRotationKey(5.0f, Ypr(kPi / 2.0f, 0.0f, 0.0f));
        path.AddPositionTangentKey(30.0f, home, kStill);
        path.AddRotationKey(30.0f, Ypr(kPi / 2.0f, 0.0f, 0.0f));
    }
    if (f % 2 == 0) {
        const float r = FanOffset();
        // Three pairs on the same lines, at speeds 6, 3 and 2 with limits 3.6, 1.8 and 1.2, so
        // each shot stretches out into a row.
        for (std::int32_t i = 1; i <= 3; ++i) {
            const auto k = static_cast<float>(i);
            FanPair(r, 17, 6.0f / k, 3.6f / k);
        }
        PlaySound(Txt(txt::CueEscortedBossFan));
    }
    if (f == 15)
        FinaleLasers();
    if (f == 30)
        SetState(1);
}

void EnemyMiddleBossEscorted::FinaleLasers() {
    float mx = 0.0f;
    float my = 0.0f;
    float bx = 0.0f;
    float by = 0.0f;
    // Without both parts there is no start point or direction, so no laser is made.
    if (!GetPartXY(Txt(txt::FanMuzzlePart), &mx, &my) || !GetPartXY(Txt(txt::FanBasePart), &bx, &by))
        return;
    plat::Vec3 out{mx - bx, my - by, 0.0f};
    // Scales the muzzle direction to a tangent of length 10: an offset of (30, 40) has length 50
    // and gives (6, 8).
    const float length = std::sqrt(out.x * out.x + out.y * out.y);
    // Coinciding parts give no direction: the lasers start still.
    out = length > 0.0f ? plat::Vec3{10.0f * out.x / length, 10.0f * out.y / length, 0.0f} : kStill;
    // Frames at which a laser reaches x 300, 0 and -100. From 300 to 0 it takes 15 frames on
    // difficulties 0 and 1 but 5 on the others. All must stay above 45, the time of the key before
    // them, and below `endTime`.
    const std::array<float, 3> times = enemykind::Difficulty() == 0   ? std::array<float, 3>{80.0f, 95.0f, 105.0f}
                                       : enemykind::Difficulty() == 1 ? std::array<float, 3>{70.0f, 85.0f, 95.0f}
                                                                      : std::array<float, 3>{60.0f, 65.0f, 70.0f};
    // Heights at x 550, at x 300 and from x 0 on. The first two lasers mirror each other about y
    // 240 and spread from 50 to 120 away from it; the third runs straight along it.
    static constexpr float kRows[3][3] = {{190.0f, 160.0f, 120.0f}, {290.0f, 320.0f, 360.0f}, {240.0f, 240.0f, 240.0f}};
    for (const auto& rows : kRows) {
        TrackLaserParams params;
        params.startTime = 0.0f;
        params.endTime = 120.0f;
        params.length = 20.0f;
        params.segments = 16;
        params.headColour = Color(0.9f, 0.9f, 0.35f, 0.75f);
        params.tailColour = Color(0.9f, 0.9f, 0.35f, 0.75f);
        params.hitFraction = 0.4f;
        params.track.AddPositionTangentKeyAt(0.0f, {mx, my, 0.0f}, out);
        params.track.AddPositionTangentKeyAt(45.0f, {550.0f, rows[0], 0.0f}, {-5.0f, 0.0f, 0.0f});
        params.track.AddPositionKeyAt(times[0], {300.0f, rows[1], 0.0f});
        params.track.AddPositionKeyAt(times[1], {0.0f, rows[2], 0.0f});
        params.track.AddPositionTangentKeyAt(times[2], {-100.0f, rows[2], 0.0f}, {-5.0f, 0.0f, 0.0f});
        AddChild(TrackLaser::Create(params));
    }
}

// After 60 frames of moving into place, the guns fire salvos at a fixed interval while the hull
// drifts to a random point near home. `spin` and `salvoCount` restart with each run, while
// `salvoRuns` lasts across two.
void EnemyMiddleBossEscorted::SpinningSalvos() {
    const std::int32_t f = stateFrames;
    const std::int32_t difficulty = enemykind::Difficulty();
    if (f == 1) {
        spin = 0.0f;
        salvoCount = 0;
        ++salvoRuns;
        RestartAnimationCurve();
        AddAnimationKey(60, 47.5f, 0.0f);
        AddAnimationKey(600, 47.5f, 0.0f);
        RekeyFromHere();
        const float x = enemykind::PerDifficulty<float>({550.0f, 550.0f, 620.0f, 620.0f});
        const float sway = gGameRandom.NextFloat(-1.0f, 1.0f);
        path.AddPositionTangentKey(60.0f, {x, enemykind::PlayerY(), home.z}, {-1.0f, sway, 0.0f});
        path.AddRotationKey(60.0f, homeRotation);
        path.AddRotationKey(600.0f, homeRotation);
        // Up to 100 to either side of home in x, and up to 50 in y from the line below.
        const auto dx = static_cast<float>(gGameRandom.NextDouble(-0.5, 0.5) * 200.0);
        const auto dy = static_cast<float>(gGameRandom.NextDouble(-0.5, 0.5) * 100.0);
        path.AddPositionKey(600.0f, {home.x + dx, home.y + dy, home.z});
    }
    if (f > 60 && f % enemykind::PerDifficulty<std::int32_t>({20, 15, 12, 7}) == 1) {
        // Per gun and difficulty the share of the spin it turns by; 9 = silent.
        static constexpr TextId kGuns[9] = {txt::CarrierGunPart2, txt::CarrierGunPart1, txt::CarrierGunPart3,
                                            txt::CarrierGunPart4, txt::CarrierGunPart5, txt::CarrierGunPart6,
                                            txt::CarrierGunPart7, txt::CarrierGunPart8, txt::CarrierGunPart9};
        // On difficulties 0 and 1 the shares are 0 or silent, so six and eight guns fire without
        // turning. On 2 and 3 all nine fire, and the sign decides which way each one turns.
        static constexpr std::int32_t kShare[9][4] = {{0, 0, 1, -1}, {0, 0, 1, 1},   {0, 0, 1, -1},
                                                      {9, 0, 1, 1},  {9, 9, -1, 0},  {9, 0, -1, -1},
                                                      {0, 0, -1, 1}, {0, 0, -1, -1}, {0, 0, -1, 1}};
        // Odd salvos mirror the angle. On difficulty 3, salvo 0 uses 0, salvo 1 uses 0.00583 and
        // salvo 2 uses -0.01166, so the pattern opens to both sides in turn.
        const float w = salvoCount % 2 == 1 ? -spin : spin;
        const float speed = enemykind::PerDifficulty<float>({6.0f, 6.0f, 5.0f, 4.0f});
        // Keeps the table index in range; an unexpected difficulty uses column 0.
        const auto column = static_cast<std::size_t>(difficulty >= 0 && difficulty < 4 ? difficulty : 0);
        for (std::size_t g = 0; g < 9; ++g) {
            const std::int32_t c = kShare[g][column];
            if (c != 9)
                FireBulletFromPart(Txt(kGuns[g]), 226, 0, kAbsolute, static_cast<float>(c) * w, speed, 0.0f, 0.0f);
        }
        PlaySound(Txt(txt::CueEscortedBossSalvo));
        spin += enemykind::PerDifficulty<float>({0.0f, 0.0f, -0.001f, -0.00583f});
        ++salvoCount;
    }
    if (f == 600) {
        // `salvoRuns` went up on frame 1, so the first run ends with 1 and repeats, and the second
        // clears it and goes to state 1.
        if (salvoRuns >= 2) {
            salvoRuns = 0;
            SetState(1);
        } else {
            SetState(11);
        }
    }
}
