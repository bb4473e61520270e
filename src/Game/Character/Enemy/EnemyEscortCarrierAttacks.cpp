// The escort carrier's attack cycle: one-frame glides to the other end of its edge alternate with
// 300-frame attacks. The right edge fires a fan, gun salvos, trail missiles and bending lasers; the
// left edge sprite-shot salvos, a sweeping spread and a timed beam. The left edge has no values of
// its own for difficulty 0, where it fires as on difficulty 1.
#include "Game/Character/Enemy/EnemyEscortCarrier.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Graphics/GraphicsDevice.h"

#include <algorithm>

namespace {

// The state frames f = 1, 1 + period, ... up to `last`.
bool OnBeat(std::int32_t f, std::int32_t period, std::int32_t last) {
    // A beat needs a remainder of 1, and since f % 1 is always 0, a period of 1 is let through by
    // its own test and passes every frame from 0 to `last`. With period 5 and last 270 the beats
    // are 1, 6, 11 up to 266, which makes 54.
    return f >= 0 && f <= last && (period <= 1 || f % period == 1);
}

// A left-edge value: difficulty 0 takes difficulty 1's.
template <class T> T LeftD(T d1, T d2, T d3) {
    return enemykind::D(d1, d1, d2, d3);
}

} // namespace

const std::vector<std::int32_t>& EnemyEscortCarrier::GunTable() {
    static const std::vector<std::int32_t> kGuns[4] = {
        {1, 5, 9}, {1, 3, 7, 9}, {1, 3, 5, 7, 9}, {1, 2, 3, 5, 7, 8, 9}};
    // The index is checked before use: a difficulty outside 0..3 falls back to the three-gun list.
    // Gun numbers start at 1, so code that indexes an array by gun has to subtract one.
    const std::int32_t d = enemykind::Difficulty();
    return kGuns[d >= 0 && d < 4 ? d : 0];
}

// A false result silences the shots but not the state, whose turns, keys and end still run.
// Starting from a count of 0 on difficulty 1 with the counters at zero, the right cycle of four
// attacks fires its salvos and lasers in each round. The left cycle has three, so its parity
// flips: sprite salvos and beam fire in one round, the spread alone in the next.
bool EnemyEscortCarrier::Fires(bool rightCycle) const {
    if (enemykind::Difficulty() != 1)
        return true;
    if (rightCycle)
        return GetCounter(Txt(txt::CarrierRightFullFire)) != 0 || attackCount % 2 == 1;
    return GetCounter(Txt(txt::CarrierLeftFullFire)) != 0 || attackCount % 2 == 0;
}

void EnemyEscortCarrier::EndAttack(std::int32_t next) {
    SetState(next);
    ++attackCount;
}

// An even state lasts one call: it starts the glide and hands over to the odd state after it,
// which keeps running until its own EndAttack. The last attack of an edge names that edge's first
// glide as next, so 9 returns to 2 and 15 to 10, and the two loops do not meet.
void EnemyEscortCarrier::Attack() {
    switch (state) {
    case 2:
        Reposition(40);
        SetState(3);
        // 2160 degrees is six full turns, so the roll ends the fan facing as it began, and the
        // salvos can key their own turn from 0.
        RollKeys(0.0f, 2160.0f, 300);
        break;
    case 3:
        Fan();
        break;
    case 4:
        Reposition(80);
        SetState(5);
        // Salvos alternates its angle by this count and Spread takes its place in the sweep from
        // it, so each of them has to start from zero.
        salvoCount = 0;
        break;
    case 5:
        Salvos();
        break;
    case 6:
        Reposition(80);
        SetState(7);
        break;
    case 7:
        Missiles();
        break;
    case 8:
        Reposition(50);
        SetState(9);
        break;
    case 9:
        Lasers();
        break;
    case 10:
        Reposition(10);
        SetState(11);
        break;
    case 11:
        SpriteSalvos();
        break;
    case 12:
        Reposition(20);
        SetState(13);
        salvoCount = 0;
        break;
    case 13:
        Spread();
        break;
    case 14:
        Reposition(90);
        SetState(15);
        break;
    case 15:
        Beam();
        break;
    default:
        break;
    }
}

void EnemyEscortCarrier::Fan() {
    const std::int32_t f = stateFrames;
    const bool top = enemykind::Difficulty() == 3;
    if (OnBeat(f, enemykind::D(5, 3, 2, 1), 270) && Fires(true)) {
        // On difficulty 3 the beat falls on every frame, so the cue is held to the odd frames.
        if (!top || f % 2 == 1)
            PlaySound(Txt(txt::CueEscortCarrierFan));
        const float limit = enemykind::D(2.0f, 2.5f, 3.0f, 3.3f);
        const std::string muzzle = Txt(txt::FanMuzzlePart);
        // Difficulty 3 fires two bullet types on the same beat. Each draws its own deviation of up
        // to 0.05 around the line from base to muzzle, so the pair seldom shares one path.
        for (const std::int32_t type : top ? std::vector<std::int32_t>{17, 7} : std::vector<std::int32_t>{17}) {
            const float r = gGameRandom.NextFloat(0.05f, -0.05f);
            const float angle = DirectionBetweenParts(Txt(txt::FanBasePart), muzzle) + r;
            FireBulletFromPart(muzzle, type, 1, -1.0f, angle, 6.0f, -0.1f, limit);
        }
    }
    // The start value of an attack's closing keys is where the previous attack's keys stopped. A
    // changed end value here has to be matched in Salvos, which starts at 47.5, or the model
    // jumps.
    if (f == 270)
        AnimationKeys(55.0f, 47.5f, 30);
    if (f == 300)
        EndAttack(4);
}

void EnemyEscortCarrier::Salvos() {
    const std::int32_t f = stateFrames;
    if (OnBeat(f, enemykind::D(20, 18, 15, 12), 250) && Fires(true)) {
        const float w = enemykind::D(0.0f, 0.0f, 0.01f, 0.02f);
        const float speed = enemykind::D(5.0f, 4.5f, 4.3f, 4.0f);
        for (const std::int32_t gun : GunTable()) {
            // The deviation changes sign from one salvo to the next: on difficulty 3 the guns fire
            // at -0.02, then 0.02, then -0.02. On difficulties 0 and 1 it is zero and the salvos
            // follow each other straight.
            FireBulletFromPart(GunPart(gun), 226, 0, -1.0f, salvoCount % 2 == 1 ? w : -w, speed, 0.0f, 0.0f);
            PlaySound(Txt(txt::CueEscortCarrierSalvo));
        }
        ++salvoCount;
    }
    // The last beat allowed is frame 250, so firing is over before the half turn. Missiles relies
    // on the carrier staying at -180 and turns it back at its own end.
    if (f == 250) {
        AnimationKeys(47.5f, 30.0f, 50);
        RollKeys(0.0f, -180.0f, 50);
        PlaySound(Txt(txt::CueEscortCarrierTurn));
    }
    if (f == 300)
        EndAttack(6);
}

void EnemyEscortCarrier::Missiles() {
    const std::int32_t f = stateFrames;
    if (OnBeat(f, enemykind::D(12, 7, 5, 4), 270) && Fires(true)) {
        TokenList arguments;
        arguments.AddInt(FindPart(Txt(txt::CarrierPortPart))).AddInt(0);
        Spawn(Txt(txt::KindTrailMissile), Txt(txt::CarrierMissileName), arguments);
        PlaySound(Txt(txt::CueEscortCarrierMissile));
    }
    if (f == 270) {
        AnimationKeys(30.0f, 47.5f, 30);
        RollKeys(-180.0f, 0.0f, 30);
        PlaySound(Txt(txt::CueEscortCarrierTurn));
    }
    if (f == 300)
        EndAttack(8);
}

void EnemyEscortCarrier::Lasers() {
    const std::int32_t f = stateFrames;
    const std::int32_t d = enemykind::Difficulty();
    // Each frame of this state clears the flag first, so the true set at stopAt holds only until
    // the state's next frame.
    stopLasers = false;
    if (f == 1 && Fires(true)) {
        const float slope = enemykind::D(0.0f, 0.01f, 0.03f, 0.04f);
        for (const std::int32_t gun : GunTable()) {
            BendingLaserParams params;
            // The factor falls from 5 for gun 1 to -3 for gun 9, which fans the lasers out. On
            // difficulty 2 gun 1 starts at 5 * 0.03 = 0.15 and bends by -0.05, while gun 9 starts
            // at -0.09 and bends by 0.03.
            const auto k = static_cast<float>(6 - gun);
            const float a = k * slope;
            params.startAngle = a;
            params.chargeFrames = enemykind::D(60, 50, 40, 30);
            if (d == 1) {
                params.bendCount = 1;
                params.bendDistances = {90.0f};
                params.bendAngles = {0.0f};
            } else if (d == 2) {
                params.bendCount = 1;
                params.bendDistances = {90.0f};
                params.bendAngles = {-a / 3.0f};
            } else if (d == 3) {
                params.bendCount = 4;
                params.bendDistances = {90.0f, 360.0f, 630.0f, 900.0f};
                params.bendAngles = {-a, a, -a, a};
            } else {
                params.bendCount = 0;
            }
            params.bendDelay = 20.0f;
            params.bendRate = enemykind::D(0.0f, 4.5f, 5.0f, 7.0f);
            ObjectRef<BendingLaser>& slot = lasers[static_cast<std::size_t>(gun - 1)];
            // The slot is about to be overwritten, so a laser still held from an earlier round is
            // marked dead first; otherwise the carrier would lose its hold on it.
            if (BendingLaser* old = slot.Get())
                old->SetDead();
            BendingLaser* laser = BendingLaser::Create(FindPart(GunPart(gun)), params);
            slot = laser;
            AddChild(laser);
        }
        loopSound = PlaySound(Txt(txt::CueEscortCarrierLaserCharge));
    }
    const std::int32_t stopAt = enemykind::D(100, 120, 150, 180);
    if (f == stopAt) {
        FadeSound(loopSound, 30, 0);
        stopLasers = true;
        // The keys take whatever is left of the 300 frames, 200 on difficulty 0 and 120 on
        // difficulty 3, so they end with the attack.
        AnimationKeys(47.5f, 55.5f, 300 - stopAt);
    }
    if (f == 300)
        EndAttack(2);
}

void EnemyEscortCarrier::SpriteSalvos() {
    const std::int32_t f = stateFrames;
    if (OnBeat(f, LeftD(25, 18, 12), 270) && Fires(false)) {
        const float s = LeftD(0.0f, 0.0f, 0.01f);
        const float speed = LeftD(2.1f, 2.3f, 2.5f);
        for (const std::int32_t gun : GunTable())
            FireSpriteShotFromPart(GunPart(gun), 0, -1.0f, 1.0f + gGameRandom.NextFloat(-s, s), speed, 0.0f, 0.0f);
        PlaySound(Txt(txt::CueEscortCarrierSpriteSalvo));
    }
    if (f == 270) {
        AnimationKeys(47.5f, 55.0f, 30);
        RollKeys(0.0f, 360.0f, 30);
        PlaySound(Txt(txt::CueEscortCarrierTurn));
    }
    if (f == 300)
        EndAttack(12);
}

void EnemyEscortCarrier::Spread() {
    const std::int32_t f = stateFrames;
    if (OnBeat(f, LeftD(6, 5, 2), 270) && Fires(false)) {
        ++salvoCount;
        const std::int32_t cycle = LeftD(10, 10, 20);
        const std::int32_t burst = LeftD(7, 7, 20);
        // The count is raised before it is used, so the first shot has j = 1. On difficulties 0 to
        // 2, j = 0..6 sweeps from 0.61 to 1.39 and 7..9 are a pause. On difficulty 3 burst equals
        // cycle, so there is no pause and the sweep runs from 0.0 to 1.9.
        const std::int32_t j = salvoCount % cycle;
        if (j < burst) {
            const float step = LeftD(0.13f, 0.13f, 0.1f);
            const auto angle = static_cast<float>(j - burst / 2) * step + 1.0f;
            FireBulletFromPart(Txt(txt::SpreadMuzzlePart), 1, 0, -1.0f, angle, LeftD(1.8f, 1.9f, 2.0f), 0.0f, 0.0f);
            PlaySound(Txt(txt::CueEscortCarrierSpread));
        }
    }
    if (f == 270) {
        AnimationKeys(55.0f, 60.0f, 30);
        // 330 frames outlast this state by 300: the roll keeps unwinding through the beam attack.
        RollKeys(360.0f, 0.0f, 330);
    }
    if (f == 300)
        EndAttack(14);
}

void EnemyEscortCarrier::Beam() {
    const std::int32_t f = stateFrames;
    stopBeam = false;
    // Measured anew each frame because the parts move with the rolling carrier; the held beam is
    // turned to it below.
    const float direction = DirectionBetweenParts(Txt(txt::CarrierBeamRootPart), Txt(txt::CarrierBeamPart));
    if (f == 1 && Fires(false)) {
        TimedBeamParams params;
        params.sourceNode = FindPart(Txt(txt::CarrierBeamPart));
        params.gatherNode = FindPart(Txt(txt::CarrierBeamSecondPart));
        params.angle = direction;
        params.width = LeftD(80.0f, 80.0f, 100.0f);
        if (TimedBeam* old = beam.Get())
            old->SetDead();
        TimedBeam* made = TimedBeam::Create(params);
        beam = made;
        AddChild(made);
        loopSound = PlaySound(Txt(txt::CueEscortCarrierBeamCharge));
    }
    if (TimedBeam* held = beam.Get()) {
        held->SetAngle(direction);
        // The beam charges by itself, and this polls for the moment it is ready, then swaps the
        // charge loop for the firing one. The new handle goes into loopSound so that the fade at
        // stopAt reaches the sound now playing.
        if (held->GetState() == TimedBeam::kCharged) {
            StopSound(loopSound);
            loopSound = PlaySound(Txt(txt::CueEscortCarrierBeamFire));
            held->Fire();
        }
    }
    const std::int32_t stopAt = LeftD(200, 200, 250);
    if (f == stopAt) {
        FadeSound(loopSound, 30, 0);
        stopBeam = true;
        AnimationKeys(60.0f, 47.5f, 300 - stopAt);
    }
    if (f == 300)
        EndAttack(10);
}
