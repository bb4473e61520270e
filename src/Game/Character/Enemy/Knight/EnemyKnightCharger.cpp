/*
 * Runs a minion that flies in to one side of the screen, follows the player's height in short
 * legs, fires one sweeping beam and tumbles away. Update drives all of it: it moves the body along
 * the track, then lets the current state lay keys for what comes next. Keys are timed from the
 * current frame, so the track's time has to be set before the states run. The beam and its looping
 * cue are held from StartBeam on and are let go when the beam is done or the charger ends.
 */
#include "Game/Character/Enemy/Knight/EnemyKnightCharger.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/Knight/KnightMinion.h"

#include <algorithm>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

} // namespace

Character* CreateEnemyKnightCharger(const SpawnParameters& params) {
    // Name, an unused token, x, y, side, beam frames and whether it shoots.
    return knight::CreateWithTokens<EnemyKnightCharger>(params, 8);
}

EnemyKnightCharger::EnemyKnightCharger(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KnightChargerName));
    enemykind::SetHitPointsProperty(*this, 2000);
    SetProperty(Txt(txt::CharacterPropertyScore), "1500");
    enemykind::SetBossGauge(*this, true);
    cycle = 0;
    const auto x = static_cast<float>(enemykind::Number(params, 2));
    const auto y = static_cast<float>(enemykind::Number(params, 3));
    SetXY(x, y);
    leftSide = enemykind::Number(params, 4) != 0;
    beamFrames = enemykind::Number(params, 5);
    shoots = enemykind::Number(params, 6) != 0;
    SetState(0);
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    track.SetTime(0.0f);
    // These keys use absolute times, which works because the charger's frames start with the track
    // at 0. It comes in from z = 3 and reaches the playing plane on arrivalFrame, the frame Entry
    // waits for.
    track.AddPositionTangentKeyAt(0.0f, {x, y, 3.0f}, still);
    track.AddRotationKeyAt(0.0f, MakeRotationYawPitchRoll(-kPi / 2.0f, 0.0f, 0.0f));
    const auto arrival = static_cast<float>(arrivalFrame);
    track.AddPositionTangentKeyAt(arrival, {leftSide ? 20.0f : 620.0f, 240.0f, 0.0f}, still);
    track.AddRotationKeyAt(arrival, MakeRotationYawPitchRoll(HeadingYaw(), 0.0f, 0.0f));
    AddAnimationKey(0, 0.0f, 0.0f);
    AddAnimationKey(arrivalFrame, 30.0f, 0.0f);
    enemykind::SetScaleProperty(*this, 0.8f);
    beamCue = -1;
    RefreshNode();
}

EnemyKnightCharger::~EnemyKnightCharger() {
    ReleaseBeam();
    // The beam's cue loops: it is stopped with its owner, or nothing could stop it later.
    StopSound(beamCue);
}

float EnemyKnightCharger::HeadingYaw() const {
    return leftSide ? -kPi / 2.0f : kPi / 2.0f;
}

TimedBeamParams EnemyKnightCharger::BeamParams(std::int32_t beamFrames, bool leftSide) {
    TimedBeamParams params;
    params.colour = 0xFF408020u;
    params.chargeFrames = 60;
    params.growFrames = 90;
    // Short beams would give a firing time below nothing and no fade at all.
    params.fireFrames = std::max(static_cast<std::int32_t>(0.8f * static_cast<float>(beamFrames) - 60.0f), 0);
    params.fadeFrames = std::max(static_cast<std::int32_t>(0.2f * static_cast<float>(beamFrames)), 1);
    params.width = 30.0f;
    params.angle = leftSide ? 1.0f : 0.0f;
    params.spreadFactor = 5.0f;
    params.particleLife = 25;
    params.particleCount = 60;
    params.particleSize = 1.5f;
    return params;
}

void EnemyKnightCharger::AddHitChain(std::int32_t id) {
    static constexpr TextId kChain[4] = {txt::KnightChargerHit1, txt::KnightChargerHit2, txt::KnightChargerHit3,
                                         txt::KnightChargerHit4};
    // Four parts make three segments, each joining one part to the next, so the loop stops one
    // short of the end.
    for (std::size_t i = 0; i + 1 < 4; ++i)
        AddHitShapeBetweenParts(id, kHitSegment, Txt(kChain[i]), Txt(kChain[i + 1]), 5);
}

void EnemyKnightCharger::Shot(float speed) {
    FireBulletFromPart(Txt(txt::KnightChargerMuzzle), 20, 0, 1.0f, 0.0f, speed, 0.0f, 0.0f);
    PlaySound(Txt(txt::CueKnightChargerShot));
}

bool EnemyKnightCharger::Update() {
    UpdateAnimation();
    track.SetTime(static_cast<float>(frame));
    const plat::Vec3 at = track.GetPosition();
    SetXYZ(at.x, at.y, at.z);
    SetRotation(track.GetRotation());
    switch (state) {
    case 0:
        Entry();
        break;
    case 1:
        Tracking();
        break;
    case 2:
        BeamFrame();
        break;
    case 3:
        Leave();
        break;
    case -1:
        BreakUp();
        break;
    default:
        break;
    }
    // A finished beam is dropped here whatever the state, as it may end after the charger has
    // begun to leave. Setting the cue back to -1 forgets an id that no longer plays.
    if (TimedBeam* b = beam.Get(); b != nullptr && b->GetState() == TimedBeam::kDone) {
        ReleaseBeam();
        StopSound(beamCue);
        beamCue = -1;
    }
    RefreshNode();
    return true;
}

void EnemyKnightCharger::Entry() {
    // Until it is in place its body takes shots but does not hurt on contact.
    if (frame == arrivalFrame / 3)
        AddHitChain(kShapeHarmless);
    if (frame != arrivalFrame)
        return;
    // The harmless chain has to go first, or both chains would cover the body at once.
    ClearHitArea();
    AddHitChain(0);
    SetState(1);
    const plat::Vec3 now = GetPosition();
    track.AddPositionKey(0.0f, now);
    // The player's height is read once per leg, so the charger heads for where the player was.
    // This leg is 50 frames long but Tracking replaces it after 30.
    track.AddPositionKey(50.0f, {now.x, enemykind::PlayerY(), now.z});
    AddAnimationKey(0, 30.0f, 0.0f);
    cycle = 0;
}

void EnemyKnightCharger::Tracking() {
    if (frame % 30 == 0 && shoots)
        Shot(5.0f);
    if (stateFrames != 30)
        return;
    ++cycle;
    const plat::Vec3 now = GetPosition();
    if (cycle != kCycles) {
        // Setting the same state again restarts stateFrames, which gives the next leg its own 30
        // frames. Old position keys are cleared so that an unfinished leg does not pull against
        // the new one.
        SetState(1);
        track.ClearPositionKeys();
        track.AddPositionKey(0.0f, now);
        track.AddPositionKey(30.0f, {now.x, enemykind::PlayerY(), now.z});
        AddAnimationKey(0, 30.0f, 0.0f);
        return;
    }
    StartBeam();
}

void EnemyKnightCharger::StartBeam() {
    SetState(2);
    AddAnimationKey(0, 30.0f, 0.0f);
    AddAnimationKey(100, 50.0f, 0.0f);
    AddAnimationKey(200, 40.0f, 0.0f);
    TimedBeamParams params = BeamParams(beamFrames, leftSide);
    params.sourceNode = FindPart(Txt(txt::KnightChargerMuzzle));
    params.gatherNode = FindPart(Txt(txt::KnightChargerBeamTail));
    // Any earlier beam is let go before the handle is overwritten. If no new one is made the
    // handle stays empty, and BeamFrame still ends the state by its frame count.
    ReleaseBeam();
    if (TimedBeam* made = TimedBeam::Create(params)) {
        AddChild(made);
        beam = made;
    }
    PlaySound(Txt(txt::CueKnightChargerCharge));
    StopSound(beamCue);
    beamCue = PlaySound(Txt(txt::CueKnightChargerBeam));
    // It holds still, then sweeps 150 pixels toward the player's side.
    const plat::Vec3 now = GetPosition();
    track.AddPositionKey(0.0f, now);
    track.AddPositionKey(50.0f, now);
    const float py = enemykind::PlayerY();
    // The sweep stays between 20 and 460: from a height of 400 with the player below, 550 is cut
    // to 460. It begins at frame 50, ten frames before the charge time is over.
    const float sweep = py > now.y ? std::min(now.y + 150.0f, 460.0f) : std::max(now.y - 150.0f, 20.0f);
    track.AddPositionKey(120.0f, {now.x, sweep, now.z});
    cycle = 0;
}

void EnemyKnightCharger::BeamFrame() {
    if (TimedBeam* b = beam.Get()) {
        float x = 0.0f, y = 0.0f;
        if (GetPartXY(Txt(txt::KnightChargerMuzzle), &x, &y))
            b->SetXY(x, y);
        // The beam does not fire by itself once charged; this call starts it. Its position is
        // renewed first, so it leaves from where the muzzle is now.
        if (b->GetState() == TimedBeam::kCharged)
            b->Fire();
    }
    // Reached or passed: beam frames of nothing or less would keep it at the edge for good.
    if (stateFrames < beamFrames)
        return;
    SetState(3);
    const plat::Vec3 now = GetPosition();
    track.AddPositionKey(0.0f, now);
    track.AddPositionKey(static_cast<float>(kLeavingFrames), {800.0f, 50.0f, 3.0f});
    // The rotation is read before its keys are cleared, so the tumble starts from the present
    // pose.
    const plat::Quat turned = GetRotation();
    track.ClearRotationKeys();
    track.AddRotationKey(0.0f, turned);
    for (std::int32_t i = 1; i <= 9; ++i) {
        // Each 20 frames add a quarter turn in pitch and roll. The remainder keeps the angle below
        // a full turn: the fourth key is back at 0 and the ninth, at frame 180, stands at a
        // quarter.
        const float tumble = static_cast<float>(i % 4) * kPi / 2.0f;
        track.AddRotationKey(20.0f * static_cast<float>(i), MakeRotationYawPitchRoll(HeadingYaw(), tumble, tumble));
    }
}

void EnemyKnightCharger::Leave() {
    // These parting shots do not depend on shoots. The lowest difficulty is excluded by the first
    // test, so the 1 is not used as an interval.
    if (enemykind::Difficulty() >= 1 && frame % enemykind::D(1, 7, 5, 4) == 0)
        Shot(4.0f);
    if (stateFrames == 30)
        ClearHitArea();
    if (stateFrames == kLeavingFrames)
        SetDead();
}

void EnemyKnightCharger::BreakUp() {
    if (stateFrames == 10 || stateFrames == 20) {
        PlaySound(Txt(txt::CueDebrisBurst));
        BurstDebrisAtNode(2, 0, GetMeanScale(), -1);
    }
    if (stateFrames == kBreakUpFrames) {
        PlaySound(Txt(txt::CueKnightChargerDeath));
        BurstDebrisAtNode(2, 0, 2.0f * GetMeanScale(), -1);
        ReleaseBeam();
        SetDead();
    }
}

// Also used when there may be no beam: the handle is checked first and always ends up empty.
void EnemyKnightCharger::ReleaseBeam() {
    if (TimedBeam* b = beam.Get())
        b->SetDead();
    beam.Reset();
}

bool EnemyKnightCharger::OnKilled() {
    StopSound(beamCue);
    beamCue = -1;
    PlaySound(Txt(txt::CueKnightChargerDeath));
    BurstDebrisAtNode(2, 0, GetMeanScale(), -1);
    // The beam is told to vanish and not marked dead, and the handle is kept so that the
    // destructor can still release it.
    if (TimedBeam* b = beam.Get())
        b->Vanish();
    return true;
}
