// The Knight's second life: ring bursts with escorts, the launcher phase and the orb phase with its
// chargers; from the return it goes on to the flyer phase of the first life or back to the rings.
#include "Game/Character/Enemy/Knight/EnemyBossKnight.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"

#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

using enemykind::D;

// State 23 places its last key with this and state 24 ends on it, so both change together.
std::int32_t EscortPassFrames() {
    return D(200, 150, 130, 120);
}

} // namespace

// The rounds run 23 and 24 four times, then the launcher in 25 to 28 at most twice, then the orb
// in 29 to 31. A launcher whose counter is set is skipped, and the last step leads back to 23 or
// to state 16.
void EnemyBossKnight::StepSecondLife() {
    const std::int32_t f = stateFrames;
    const float a = animationTime;
    const plat::Vec3& p = trackPosition;
    const plat::Vec3& v = trackVelocity;
    switch (state) {
    case 23:
        Key(0, 170.0f);
        Key(EscortPassFrames(), 210.0f);
        SetState(24);
        break;
    case 24:
        RingBursts();
        Escorts();
        if (f == EscortPassFrames()) {
            if (++cycleCounter == 4) {
                cycleCounter = 0;
                SetState(Counted(Txt(txt::KnightLauncherTag)) ? 29 : 25);
            } else {
                SetState(23);
            }
        }
        // Stored after Escorts has run, so that on the next frame Escorts still sees the previous
        // muzzle position and can tell which way the arm is moving.
        GetPartXY(Txt(txt::KnightMuzzleA), &muzzleX, &muzzleY);
        break;
    case 25:
        Key(0, 250.0f);
        Key(130, 285.0f);
        SetState(26);
        break;
    case 26:
        // The flag keeps this to one launcher per round. State 28 clears it only for a launcher
        // that was not downed, which lets the second round send another.
        if (a > 260.0f && !launcherOut) {
            TokenList arguments;
            arguments.AddInt(FindPart(Txt(txt::KnightMountA)))
                .AddInt(cycleCounter)
                .AddInt(FindPart(Txt(txt::KnightChest)));
            Spawn(Txt(txt::KindKnightLauncher), Txt(txt::KnightLauncherTag), arguments);
            launcherOut = true;
            PlaySound(Txt(txt::KnightLauncherCue));
        }
        LauncherRings(0.01f, -0.18f);
        if (f == 130) {
            SetCounter(Txt(txt::KnightLauncherStart), 1);
            Key(0, 285.0f);
            Key(160, 320.0f);
            SetState(27);
        }
        break;
    case 27:
        LauncherRings(0.0066667f, -0.14f);
        if (f == 160) {
            Key(0, 320.0f);
            Key(90, 340.0f);
            SetState(28);
        }
        break;
    case 28:
        // The animation passes 330 on its way from 320 to 340. Clearing the flag in the same step
        // makes the recall and its cue happen once.
        if (a > 330.0f && launcherOut && GetCounter(Txt(txt::KnightLauncherTag)) == 0) {
            SetCounter(Txt(txt::KnightLauncherRecall), 1);
            launcherOut = false;
            PlaySound(Txt(txt::KnightRecallCue));
        }
        if (f == 90) {
            if (++cycleCounter == 2) {
                cycleCounter = 0;
                SetState(29);
            } else if (Counted(Txt(txt::KnightLauncherTag))) {
                SetState(29);
            } else {
                SetState(25);
            }
        }
        break;
    case 29:
        // The Knight is about to move 700 pixels to the right, so its place is kept for
        // EndOrbPhase to return to. It holds still for the first 100 frames, which is also the
        // orb's growing time.
        savedPosition = p;
        track.AddPositionTangentKey(0.0f, p, v);
        track.AddPositionTangentKey(100.0f, p, kStill);
        track.AddPositionTangentKey(230.0f, p + plat::Vec3{700.0f, 0.0f, 0.0f}, kStill);
        Key(0, 210.0f);
        Key(200, 240.0f);
        LaunchOrb();
        PlaySound(Txt(txt::KnightOrbCue));
        SetState(30);
        break;
    case 30: {
        SteerOrb();
        if (f == 100)
            Chargers();
        const std::int32_t downed = GetCounter(Txt(txt::KnightChargerTag));
        // The chargers arrive at frame 100, and until then both counters can be 0 and equal. The
        // test for a non-zero count keeps that from ending the phase at once. If the chargers
        // survive, frame 600 ends it.
        if (f >= 600 || (downed != 0 && downed == GetCounter(Txt(txt::KnightChargerCount))))
            EndOrbPhase();
        break;
    }
    case 31:
        // Erased on each frame of the return and not just once, so a charger downed late in this
        // state is not counted in the next orb phase.
        EraseCounter(Txt(txt::KnightChargerTag));
        // The way home takes 200 frames, so the next state begins while the Knight is still
        // gliding back over the last 50.
        if (f == 150) {
            const bool flyersDown = Counted(Txt(txt::KnightFlyerATag)) && Counted(Txt(txt::KnightFlyerBTag));
            if (flyersDown || enemykind::Difficulty() == 0) {
                ++passCounter;
                SetState(23);
            } else {
                SetState(16);
            }
        }
        break;
    default:
        break;
    }
}

void EnemyBossKnight::RingBursts() {
    const std::int32_t every = D(10, 8, 5, 4);
    const std::int32_t period = D(120, 100, 70, 60);
    const std::int32_t window = D(30, 30, 20, 20);
    if (frame % every != 0 || frame % period >= window)
        return;
    const float limit = D(1.5f, 1.5f, 2.0f, 2.2f);
    for (std::int32_t i = 0; i < 5; ++i)
        FireBulletFromPart(Txt(txt::KnightChest), 221, 1, -1.0f,
                           0.4f * static_cast<float>(i) + 0.00625f * static_cast<float>(frame), 5.0f, -0.1f, limit);
    PlaySound(Txt(txt::KnightRingCue));
}

void EnemyBossKnight::Escorts() {
    const float a = animationTime;
    if (a < 190.0f || a >= 200.0f)
        return;
    const std::int32_t e = enemykind::Difficulty() >= 2 ? 1 : 0;
    // State 24 starts over when cycleCounter reaches 4, so it is at most 3 here and the interval
    // runs from 12 frames down to 4. More rounds would bring the divisor to zero: with e = 1 that
    // happens at 5.
    if (stateFrames % (2 * (6 - e - cycleCounter)) != 0)
        return;
    float x = position.x, y = position.y;
    GetPartXY(Txt(txt::KnightMuzzleA), &x, &y);
    // The direction runs from the last frame's muzzle to the present one, so escorts are thrown
    // along the arm's swing. It is passed on in hundredths.
    const float dir = DirectionTo(muzzleX, muzzleY, x, y);
    TokenList arguments;
    arguments.AddInt(0).AddFloat(x).AddFloat(y).AddFloat(dir * 100.0f).AddInt(6 + e + cycleCounter);
    Spawn(Txt(txt::KindKnightEscort), Txt(txt::EnemyKillCounterDefault), arguments);
    PlaySound(Txt(txt::KnightEscortCue));
}

void EnemyBossKnight::LauncherRings(float step, float acceleration) {
    const std::int32_t d = enemykind::Difficulty();
    // The lowest difficulty gets no rings, so the first value in each choice here is never used
    // for a bullet.
    if (d < 1 || d > 3 || frame % D(30, 18, 15, 12) != 0)
        return;
    const std::int32_t n = D(0, 15, 20, 25);
    const float limit = D(0.0f, 1.5f, 2.0f, 2.2f);
    for (std::int32_t i = 0; i < n; ++i) {
        // The step turns each ring against the one before. At 18 frames and a step of 0.01 that is
        // 0.18, while 15 bullets stand 0.133 apart, so the new ring falls about 0.047 beside the
        // old lines.
        const float angle = step * static_cast<float>(frame) + 2.0f * static_cast<float>(i) / static_cast<float>(n);
        FireBulletFromPart(Txt(txt::KnightChest), 221, 1, -1.0f, angle, 10.0f, acceleration, limit);
        PlaySound(Txt(txt::KnightBurstCue));
    }
}

void EnemyBossKnight::LaunchOrb() {
    EnergyOrbParams params;
    params.sourceNode = FindPart(Txt(txt::KnightOrbMount));
    params.duration = 1000;
    params.growFrames = 100;
    params.radius = D(60.0f, 90.0f, 120.0f, 150.0f);
    params.travelAngle = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    params.startSpeed = 3.5f;
    params.acceleration = D(0.1f, 0.12f, 0.15f, 0.18f);
    params.speedLimit = D(5.0f, 6.8f, 8.0f, 10.0f);
    params.billboardSize = 1.4f;
    EnergyOrb* made = EnergyOrb::Create(params);
    AddChild(made);
    orb = made;
}

void EnemyBossKnight::SteerOrb() {
    EnergyOrb* current = orb.Get();
    if (current == nullptr) {
        orb.Reset();
        return;
    }
    // The orb follows the player only while it grows; afterwards it keeps the last angle. This
    // borrows muzzleX and muzzleY from Escorts, which is harmless because state 24 stores them
    // afresh before the animation reaches 190.
    if (current->GetState() == EnergyOrb::kGrowing) {
        GetPartXY(Txt(txt::KnightOrbMount), &muzzleX, &muzzleY);
        current->SetAngle(DirectionTo(muzzleX, muzzleY, enemykind::PlayerX(), enemykind::PlayerY()));
    }
    if (current->GetState() == EnergyOrb::kFinished)
        orb.Reset();
}

void EnemyBossKnight::Chargers() {
    if (orb.Get() != nullptr)
        PlaySound(Txt(txt::KnightChargerCue));
    const std::int32_t e = enemykind::Difficulty() >= 2 ? 1 : 0;
    const auto charger = [&](std::int32_t side, std::int32_t delay) {
        TokenList arguments;
        arguments.AddInt(0).AddInt(700).AddInt(50).AddInt(side).AddInt(180).AddInt(e);
        if (delay == 0)
            Spawn(Txt(txt::KindKnightCharger), Txt(txt::KnightChargerTag), arguments);
        else
            SpawnAfter(delay, Txt(txt::KindKnightCharger), Txt(txt::KnightChargerTag), arguments);
    };
    // The count must equal the number of charger calls, delayed ones included, because state 30
    // compares it with the downed chargers. With two expected, downing the first before the second
    // appears does not end the phase.
    std::int32_t count = 1;
    switch (enemykind::Difficulty()) {
    case 1:
        charger(1, 0);
        break;
    case 2:
        charger(1, 0);
        charger(0, 0);
        count = 2;
        break;
    case 3:
        charger(0, 0);
        charger(1, 60);
        count = 2;
        break;
    default:
        charger(0, 0);
        break;
    }
    SetCounter(Txt(txt::KnightChargerCount), count);
}

// Clearing drops the rotation keys as well, so the facing is laid down again. The path starts from
// the current velocity because the chargers may fall before frame 230, while the Knight is still
// moving away.
void EnemyBossKnight::EndOrbPhase() {
    track.Clear();
    track.SetTime(static_cast<float>(frame));
    track.AddRotationKey(0.0f, MakeRotationYawPitchRoll(kPi / 2.0f, 0.0f, 0.0f));
    track.AddPositionTangentKey(0.0f, trackPosition, trackVelocity);
    track.AddPositionTangentKey(200.0f, savedPosition, kStill);
    Key(0, 240.0f);
    Key(150, 250.0f);
    SetState(31);
}
