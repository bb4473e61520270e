/*
 * Flies a light enemy leftwards across the screen, with one spark beam and a short burst of shots
 * on the way. Update picks the phase from state and stateFrames: 0 crawls and makes the beam, 1
 * accelerates and shoots, -1 breaks apart. DriveBeam runs beside these phases and polls the beam
 * each frame, so a beam made late in state 0 goes on charging and firing during state 1. The beam
 * and its cue are held together and given up together through Drop.
 */
#include "Game/Character/Enemy/EnemyBeamScout.h"

#include "Data/GameDirection.h"
#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"

#include <new>

namespace {

constexpr float kNotAimed = -1.0f;

} // namespace

Character* EnemyBeamScout::Create(const SpawnParameters& params) {
    // Only the hard tag limits it; the other difficulty tags build it everywhere.
    if (enemykind::LastToken(params) == Txt(txt::EnemyTagDifficulty2) && enemykind::Difficulty() < 2)
        return nullptr;
    return new (std::nothrow) EnemyBeamScout(params);
}

// Frames 85, 75 and 60 all lie before kCrawlFrames (90). Update tests for this frame in state 0
// only, so a value above 90 would leave the scout without a beam.
std::int32_t EnemyBeamScout::BeamFrame() {
    return enemykind::D(0, 85, 75, 60);
}

std::int32_t EnemyBeamScout::ShotInterval() {
    return enemykind::D(0, 7, 5, 4);
}

EnemyBeamScout::EnemyBeamScout(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::BeamScoutName));
    enemykind::SetHitPointsProperty(*this, 200);
    SetProperty(Txt(txt::CharacterPropertyScore), "200");
    SetXY(700.0f, static_cast<float>(enemykind::Number(params, 1)));
    RotateY(90.0f);
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::BeamScoutBodyPart), 20, 0);
    SetAnimationTime(0.0f);
    enemykind::SetScaleProperty(*this, 0.18f);
    heading = 0.0f;
    speed = 1.5f;
    RefreshNode();
}

EnemyBeamScout::~EnemyBeamScout() {
    beam.Drop(*this);
}

bool EnemyBeamScout::Update() {
    switch (state) {
    case 0:
        if (stateFrames == BeamFrame())
            MakeBeam();
        if (stateFrames == kCrawlFrames)
            SetState(1);
        break;
    case 1:
        // Going from 1.5 to 5.0 takes about 70 frames (3.5 / 0.05), so the burst, which ends
        // before frame 50, is fired while the scout is still gaining speed.
        if (speed < 5.0f)
            speed += 0.05f;
        Volley();
        break;
    case -1:
        enemykind::BreakApart(*this, 3.0f, 0.031415928f);
        if (stateFrames == kBreakFrames)
            SetDead();
        break;
    default:
        break;
    }
    DriveBeam();
    const plat::Vec3 step = PolarToVec3(heading, speed);
    MoveBy(step.x, step.y, 0.0f);
    ResetRotation();
    RotateY(90.0f);
    RotateX(heading * 180.0f);
    if (position.x < -50.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyBeamScout::MakeBeam() {
    const float w = enemykind::D(0.0f, 12.0f, 15.0f, 18.0f);
    SparkBeamParams params;
    params.sourceNode = FindPart(Txt(txt::BeamScoutEmitterPart));
    params.width = w;
    params.spare = 0.6f * w;
    params.angle = heading;
    params.growth = enemykind::D(0.0f, 8.0f, 10.0f, 12.5f);
    params.appearFrames = enemykind::D(0.0f, 38.0f, 34.0f, 30.0f);
    params.colour = 0xFFFFFFFFu;
    SparkBeam* made = SparkBeam::Create(params);
    if (made == nullptr)
        return;
    AddChild(made);
    // Drop has to come before the two assignments: it kills and forgets whatever the holder has,
    // so called after them it would take the new beam and its cue.
    beam.Drop(*this);
    beam.beam = made;
    beam.cue = PlaySound(Txt(txt::CueBeamScoutCharge));
}

void EnemyBeamScout::Volley() {
    const std::int32_t interval = ShotInterval();
    // Difficulty 0 has no interval: the scout only flies.
    if (interval <= 0)
        return;
    const std::int32_t e = stateFrames;
    // Interval 7 fires at frames 1, 8, 15 and so on to 43, seven shots; interval 5 gives ten and
    // interval 4 thirteen. An interval of 1 would never fire, as the remainder is then 0.
    if (e % interval != 1 || e >= kVolleyFrames)
        return;
    const float r = enemykind::D(0.0f, 0.1f, 0.25f, 0.4f);
    const float m = gGameRandom.NextFloat(-r, r);
    const float speedNow = enemykind::Difficulty() == 3 ? gGameRandom.NextFloat(1.5f, 2.5f)
                                                        : gGameRandom.NextFloat(0.8f, 1.2f);
    const float left = static_cast<float>(kVolleyFrames - e);
    const auto fe = static_cast<float>(e);
    const float limit = enemykind::D(0.0f, -4.4f + 0.038f * fe, -4.2f + 0.04f * fe, -5.2f + 0.02f * fe);
    // Angles count in half turns, so 1.0 points backwards. The scatter shrinks with the frames
    // left: on difficulty 3 it is up to 0.02 * 49 * 0.4 = 0.39 either way at frame 1, but only
    // 0.008 at frame 49.
    FireBulletFromPart(Txt(txt::BeamScoutGunPart), 38, 1, kNotAimed, 1.0f + 0.02f * m * left - heading, speedNow,
                       enemykind::D(0.0f, -0.08f, -0.1f, -0.12f), limit);
    PlaySound(Txt(txt::CueBeamScoutShot));
}

void EnemyBeamScout::DriveBeam() {
    SparkBeam* held = beam.Get();
    if (held == nullptr) {
        // Cleared away with the stage: nothing to stop any more.
        beam.Drop(*this);
        return;
    }
    held->SetAngle(heading);
    switch (held->GetState()) {
    case SparkBeam::kReady:
        held->Fire();
        beam.StopCue(*this);
        beam.cue = PlaySound(Txt(txt::CueBeamScoutBeam));
        break;
    case SparkBeam::kFiring:
        if (held->GetTimer() > static_cast<float>(kFiringFrames) || position.x < 0.0f) {
            FadeSound(beam.cue, 30, 0);
            held->Stop();
        }
        break;
    case SparkBeam::kEnding:
    case SparkBeam::kFinished:
        beam.Drop(*this);
        break;
    default:
        break;
    }
}

bool EnemyBeamScout::OnKilled() {
    ClearHitArea();
    PlaySound(Txt(txt::CueBeamScoutDeath));
    // Vanish needs the reference that Drop clears, so it comes first.
    if (SparkBeam* held = beam.Get())
        held->Vanish();
    beam.Drop(*this);
    return true;
}
