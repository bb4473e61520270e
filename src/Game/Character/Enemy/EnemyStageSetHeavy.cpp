/*
 * Runs a heavy unit that glides to a goal, attacks for a fixed time and withdraws into the depth.
 * Update samples the path, then the state decides what happens; entering the attack or the
 * withdrawal replaces the path with one that continues from the current position and velocity. The
 * lasers and the beam are separate child objects made on the first attack frame and reached
 * through references that may be empty, so each use asks for the object and checks it. One sound
 * number is shared by charging and firing, and it has to be stopped before it is overwritten.
 */
#include "Game/Character/Enemy/EnemyStageSet.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"

#include <new>

using enemykind::D;

namespace {

// Used for both the path's last key and the length of state 1, so the attack begins once the unit
// has arrived.
constexpr std::int32_t kEntryFrames = 180;
constexpr std::int32_t kAttackFrames = 380;
// Counted from the start of the attack, which leaves the weapons 80 frames to die down before the
// withdrawal.
constexpr std::int32_t kStopFrame = 300;

// Fin 2 carries laser A, fin 3 laser B.
const TextId kLaserRoots[2] = {txt::StageSetFinRoot2, txt::StageSetFinRoot3};
const TextId kLaserTips[2] = {txt::StageSetFinTip2, txt::StageSetFinTip3};

} // namespace

// State 1 is set at once and the hit area is added here, so the unit can be shot during its entry.
// The goal key has no velocity, so it arrives at rest.
EnemyStageSetHeavy::EnemyStageSetHeavy(const SpawnParameters& params, const plat::Vec3& from,
                                       const plat::Vec3& fromTangent, const plat::Vec3& to)
    : start(from), startTangent(fromTangent), goal(to) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::StageSetHeavyName));
    enemykind::SetHitPointsProperty(*this, 1500);
    SetProperty(Txt(txt::CharacterPropertyScore), "2000");
    enemykind::SetBossGauge(*this, true);
    enemykind::SetScaleProperty(*this, 0.18f);
    path.SetTime(0.0f);
    path.AddPositionTangentKeyAt(0.0f, start, startTangent);
    path.AddPositionTangentKeyAt(static_cast<float>(kEntryFrames), goal, {0.0f, 0.0f, 0.0f});
    SetState(1);
    SetPlanarPosition(path.GetPositionAt(0.0f));
    RotateZ(90.0f);
    EnemyStageSet::AddWideHitArea(*this);
    AddAnimationKey(0, 100.0f, 0.0f);
    cue = -1;
    RefreshNode();
}

// Covers a unit removed at any point, even before its attack: empty references and a cue of -1 are
// skipped.
EnemyStageSetHeavy::~EnemyStageSetHeavy() {
    DropWeapons();
    StopCue();
}

bool EnemyStageSetHeavy::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 p = path.GetPosition();
    // Position and velocity are copied before the state code runs, because Attack and state 3
    // clear the keys they were read from.
    const plat::Vec3 v = path.GetVelocity();
    SetPlanarPosition(p);
    UpdateAnimation();
    const std::int32_t f = stateFrames;
    switch (state) {
    case 1:
        if (f > kEntryFrames)
            SetState(2);
        break;
    case 2:
        Attack(p, v);
        if (f > kAttackFrames)
            SetState(3);
        break;
    case 3:
        // Setup for the withdrawal must run only once, on the state's first frame; repeated, it
        // would restart the path from each new position.
        if (f == 1) {
            // Backwards into the depth, away from the middle.
            ClearHitArea();
            path.ClearPositionKeys();
            // The signed distance from the row y = 240 sets the way out. At y = 300 it is 60, so
            // the keys lead to 420 and then 600; a unit above the row goes up by the same rule.
            const float e = position.y - 240.0f;
            path.AddPositionTangentKey(0.0f, p, v);
            path.AddPositionKey(100.0f, {p.x - 100.0f, p.y + 2.0f * e, p.z + 500.0f});
            path.AddPositionTangentKey(300.0f, {p.x - 1000.0f, p.y + 5.0f * e, p.z + 1000.0f}, {-10.0f, 0.0f, 0.0f});
        }
        break;
    case -1:
        // Debris bursts every tenth frame, the last one in the same Update that removes the unit
        // at frame 30.
        if (f % 10 == 0) {
            PlaySound(Txt(txt::CueDebrisBurst));
            BurstDebrisAtNode(2, 1, 1.0f, -1);
        }
        if (f == 30)
            SetDead();
        break;
    default:
        break;
    }
    // The entry starts at x = 750, inside the upper limit, so a new unit isn't removed on arrival.
    if (position.x > 800.0f || position.x < -300.0f) {
        StopWeapons();
        SetDead();
    }
    RefreshNode();
    return true;
}

// Timeline of the attack in state frames: weapons made at 1, fired at fireFrame, stopped at 300;
// fans from 1 to 239 and the gun's line from 241 to 359.
void EnemyStageSetHeavy::Attack(const plat::Vec3& p, const plat::Vec3& v) {
    const std::int32_t f = stateFrames;
    if (f == 1) {
        // It coasts on from its entry.
        path.ClearPositionKeys();
        path.AddPositionTangentKey(0.0f, p, v);
        MakeWeapons();
    }
    // Must stay later than the lasers' charge, which takes 60, 45 or 30 frames from frame 1. On
    // difficulty 1 they are charged at about 61 and fire at 80.
    const std::int32_t fireFrame = D(0, 80, 60, 45);
    if (f == fireFrame) {
        bool any = false;
        for (ObjectRef<BendingLaser>& laser : lasers) {
            if (BendingLaser* held = laser.Get()) {
                held->Fire();
                any = true;
            }
        }
        // One cue serves both lasers, and it replaces the charging sound only if at least one
        // laser is still there to fire.
        if (any) {
            StopCue();
            cue = PlaySound(Txt(txt::CueStageSetHeavyFire));
        }
        if (TimedBeam* held = beam.Get())
            held->Fire();
    } else if (f == kStopFrame) {
        for (ObjectRef<BendingLaser>& laser : lasers) {
            if (BendingLaser* held = laser.Get()) {
                held->Stop();
                // The number is kept after the fade, so StopCue can still end the sound once a
                // laser has finished.
                if (cue != -1)
                    FadeSound(cue, 30, 0);
            }
        }
        if (TimedBeam* held = beam.Get())
            held->Stop();
    }
    // Runs after the firing and on each attack frame, so the lasers follow the fins while they
    // charge as well.
    SteerLasers();
    if (f > 0 && f < 240 && enemykind::Difficulty() != 1)
        Fans();
    if (f > 240 && f < 360)
        AimedLine();
}

// Difficulty 0 gets no weapons, 1 and 2 get the two lasers, and 3 adds the beam. A weapon that
// can't be created leaves its reference empty, and the attack goes on without it.
void EnemyStageSetHeavy::MakeWeapons() {
    const std::int32_t difficulty = enemykind::Difficulty();
    if (difficulty == 3) {
        TimedBeamParams params;
        params.sourceNode = FindPart(Txt(txt::StageSetGun));
        params.gatherNode = FindPart(Txt(txt::StageSetGlow));
        params.colour = PackColorRGB(128, 64, 32);
        params.chargeFrames = 60;
        params.growFrames = 90;
        params.fireFrames = 300;
        params.fadeFrames = 30;
        params.width = 50.0f;
        params.angle = 0.0f;
        params.spreadFactor = 3.0f;
        params.particleLife = 30;
        params.particleCount = 50;
        params.particleSize = 1.0f;
        if (TimedBeam* made = TimedBeam::Create(params)) {
            beam = made;
            AddChild(made);
        }
    }
    if (difficulty >= 1) {
        BendingLaserParams params;
        params.growth = 48.0f;
        params.width = 8.0f;
        params.chargeFrames = D(0, 60, 45, 30);
        params.colour = PackColorRGB(128, 128, 255);
        params.trailSpread = 150;
        params.trailLife = 30;
        params.trailCount = 50;
        params.trailSize = 1.0f;
        for (std::size_t i = 0; i < lasers.size(); ++i) {
            // The same root-to-tip direction that SteerLasers sets later, so the laser doesn't
            // jump on its first steered frame.
            params.startAngle = DirectionBetweenParts(Txt(kLaserRoots[i]), Txt(kLaserTips[i]));
            if (BendingLaser* made = BendingLaser::Create(FindPart(Txt(kLaserTips[i])), params)) {
                lasers[i] = made;
                AddChild(made);
            }
        }
    }
    // Restarted so that the key times count from the start of the attack. The pose moves from 100
    // to 130 between frames 120 and 360 and is back at 380, when the attack ends.
    RestartAnimationCurve();
    if (difficulty >= 2) {
        AddAnimationKey(0, 100.0f, 0.0f);
        AddAnimationKey(120, 100.0f, 0.0f);
        AddAnimationKey(360, 130.0f, 0.0f);
        AddAnimationKey(380, 100.0f, 0.0f);
    }
    if (difficulty >= 1) {
        StopCue();
        cue = PlaySound(Txt(txt::CueStageSetHeavyCharge));
    }
}

// Follows the fins and clears away finished lasers. SetDead has to come before Reset, because the
// reference is the only way to the laser here.
void EnemyStageSetHeavy::SteerLasers() {
    for (std::size_t i = 0; i < lasers.size(); ++i) {
        BendingLaser* held = lasers[i].Get();
        if (held == nullptr)
            continue;
        held->SetAngle(DirectionBetweenParts(Txt(kLaserRoots[i]), Txt(kLaserTips[i])));
        if (held->GetState() == BendingLaser::kFinished) {
            held->SetDead();
            lasers[i].Reset();
            StopCue();
        }
    }
}

// Each fin fires a group whose shots get slower and turn further aside, mirrored between fins 2
// and 3. On difficulty 3 the speeds are 3.8, 3.34 and 2.89, at offsets of 0, 0.03 and 0.06.
void EnemyStageSetHeavy::Fans() {
    struct Fan {
        std::int32_t interval, count;
        float speed, speedStep, angleStep;
    };
    const Fan fan = enemykind::PerDifficulty<Fan>(
        {Fan{25, 1, 4.0f, 0.0f, 0.0f}, Fan{0, 0, 0.0f, 0.0f, 0.0f}, Fan{22, 2, 4.3f, 0.1f, 0.03f},
         Fan{16, 3, 3.8f, 0.12f, 0.03f}});
    // The zero test must come first, as it keeps the remainder from dividing by 0. The rhythm
    // counts the unit's whole life, not the attack's frames.
    if (fan.interval == 0 || frame % fan.interval != 0)
        return;
    const std::string root2 = Txt(txt::StageSetFinRoot2);
    const std::string root3 = Txt(txt::StageSetFinRoot3);
    for (std::int32_t i = 0; i < fan.count; ++i) {
        const auto fi = static_cast<float>(i);
        const float speed = (1.0f - fi * fan.speedStep) * fan.speed;
        FireBulletFromPart(root2, 13, 0, -1.0f,
                           DirectionBetweenParts(root2, Txt(txt::StageSetFinTip2)) + fi * fan.angleStep, speed, 0.0f,
                           0.0f);
        FireBulletFromPart(root3, 13, 0, -1.0f,
                           DirectionBetweenParts(root3, Txt(txt::StageSetFinTip3)) - fi * fan.angleStep, speed, 0.0f,
                           0.0f);
    }
    PlaySound(Txt(txt::CueStageSetHeavyFan));
}

// The shots leave together in one direction at different speeds, so they draw apart into a line:
// on difficulty 2 at 4.3 and 3.87.
void EnemyStageSetHeavy::AimedLine() {
    const std::int32_t interval = D(25, 25, 22, 16);
    if (frame % interval != 0)
        return;
    const std::int32_t count = D(1, 1, 2, 3);
    const float speed = D(4.0f, 4.0f, 4.3f, 3.8f);
    const float step = D(0.0f, 0.0f, 0.1f, 0.12f);
    for (std::int32_t i = 0; i < count; ++i)
        FireBulletFromPart(Txt(txt::StageSetGun), 39, 0, 1.0f, 0.0f, (1.0f - static_cast<float>(i) * step) * speed,
                           0.0f, 0.0f);
    PlaySound(Txt(txt::CueStageSetHeavyLine));
}

// Asks the weapons to end but keeps the references, unlike DropWeapons, which removes them at once
// and lets go. Either may be called with no weapons held.
void EnemyStageSetHeavy::StopWeapons() {
    for (ObjectRef<BendingLaser>& laser : lasers) {
        if (BendingLaser* held = laser.Get())
            held->Stop();
    }
    if (TimedBeam* held = beam.Get())
        held->Stop();
}

void EnemyStageSetHeavy::DropWeapons() {
    for (ObjectRef<BendingLaser>& laser : lasers) {
        if (BendingLaser* held = laser.Get())
            held->SetDead();
        laser.Reset();
    }
    if (TimedBeam* held = beam.Get())
        held->SetDead();
    beam.Reset();
}

// A cue of -1 means that no sound is held, so repeated calls do nothing.
void EnemyStageSetHeavy::StopCue() {
    if (cue != -1)
        StopSound(cue);
    cue = -1;
}

bool EnemyStageSetHeavy::OnKilled() {
    // The lasers and the beam fade out while the wreck bursts; the destructor removes what is
    // left of them.
    for (ObjectRef<BendingLaser>& laser : lasers) {
        if (BendingLaser* held = laser.Get())
            held->Vanish();
    }
    if (TimedBeam* held = beam.Get())
        held->Vanish();
    // Cut off at once rather than faded, so the charging or firing sound doesn't run on under the
    // death sound.
    StopCue();
    ClearHitArea();
    PlaySound(Txt(txt::CueStageSetDeath));
    return true;
}
