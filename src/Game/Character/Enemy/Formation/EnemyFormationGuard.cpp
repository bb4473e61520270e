/*
 * Drives the guard of wave 2 in two variants that share a hull and a drawn-out death. A keeps one
 * beam at a time and steps it from charging to firing to removal, with a sound cue that follows
 * the beam. B alternates between laying a line of shockwaves and waiting. A kill draws the frames
 * of the small bursts in OnKilled; after that Update, in state -1, calls Wreck each frame until it
 * reports the end.
 */
#include "Game/Character/Enemy/Formation/EnemyFormationGuard.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Game/Character/Shockwave.h"

#include <algorithm>

using enemykind::D;

Character* CreateEnemyFormationGuard(const SpawnParameters& params) {
    if (enemykind::Difficulty() <= 1)
        return formation::CreateUnit<EnemyFormationGuardA>(params);
    return formation::CreateUnit<EnemyFormationGuardB>(params);
}

FormationGuard::FormationGuard(const SpawnParameters& params)
    : FormationUnit(params, txt::Wave2Hp, 3000, 5000, 3600) {
    AddHitShapeAtPart(0, kHitCircle, Text(txt::GuardCore), 70, 0);
}

bool FormationGuard::OnKilled() {
    ClearHitArea();
    BurstDebrisAtNode(5, 1, 0.9f, nodeId);
    PlaySound(Text(txt::GuardBlastCue));
    // The four ranges do not overlap, so the bursts fall on four different frames in rising order.
    // They are drawn from the effect generator, which leaves the sequence of gGameRandom
    // untouched. Wreck compares them with stateFrames.
    burstFrames = {gEffectRandom.NextInt(5, 12), gEffectRandom.NextInt(20, 27), gEffectRandom.NextInt(35, 42),
                   gEffectRandom.NextInt(50, 57)};
    return true;
}

bool FormationGuard::Wreck() {
    const std::int32_t f = stateFrames;
    if (std::find(burstFrames.begin(), burstFrames.end(), f) != burstFrames.end()) {
        // Without the core part the debris is skipped, but the cue still plays.
        if (const std::int32_t core = FindPart(Text(txt::GuardCore)); core != -1)
            BurstDebrisAtNode(8, 0, 0.4f, core);
        PlaySound(Text(txt::GuardBurstCue));
    }
    if (f <= 90)
        return false;
    BurstDebrisAtNode(8, 1, 1.2f, nodeId);
    PlaySound(Text(txt::GuardBlastCue));
    SetDead();
    return true;
}

// Guard A.

EnemyFormationGuardA::EnemyFormationGuardA(const SpawnParameters& params) : FormationGuard(params) {
    RefreshNode();
}

EnemyFormationGuardA::~EnemyFormationGuardA() {
    DropBeam();
}

// Clears the reference and sets cue back to -1, so a second call finds nothing to do. That matters
// because the destructor calls it again after Wreck or a finished beam already has.
void EnemyFormationGuardA::DropBeam() {
    if (TimedBeam* held = beam.Get())
        held->SetDead();
    beam.Reset();
    if (cue != -1)
        StopSound(cue);
    cue = -1;
}

bool EnemyFormationGuardA::Update() {
    StartFrame();
    if (state == -1) {
        if (Wreck())
            DropBeam();
    } else if (TimedBeam* held = beam.Get()) {
        // A charged beam waits for this call to fire. The charge cue is stopped first, since `cue`
        // can remember only one sound.
        if (held->GetState() == TimedBeam::kCharged) {
            held->Fire();
            if (cue != -1)
                StopSound(cue);
            cue = PlaySound(Text(txt::GuardFireCue));
        } else if (held->GetState() == TimedBeam::kDone) {
            // The next beam is made on the following frame, when the reference is found empty.
            DropBeam();
        }
    } else {
        TimedBeamParams params;
        params.sourceNode = FindPart(Text(txt::GuardBeamStart));
        params.gatherNode = FindPart(Text(txt::GuardBeamEnd));
        params.colour = PackColorRGB(128, 96, 128);
        params.chargeFrames = 200;
        params.growFrames = 300;
        params.fireFrames = 900;
        params.fadeFrames = 180;
        params.width = D(70.0f, 100.0f, 100.0f, 100.0f);
        params.angle = 0.0f;
        params.spreadFactor = 3.0f;
        params.particleLife = 25;
        params.particleCount = 85;
        params.particleSize = 1.2f;
        // If no beam could be made, the reference stays empty and the next frame tries again.
        if (TimedBeam* made = TimedBeam::Create(params)) {
            AddChild(made);
            beam = made;
            cue = PlaySound(Text(txt::GuardChargeCue));
        }
    }
    EndFrame();
    return true;
}

bool EnemyFormationGuardA::OnKilled() {
    // Only the beam is told to go here; the reference and the cue remain until Wreck ends and
    // DropBeam runs.
    if (TimedBeam* held = beam.Get())
        held->Vanish();
    return FormationGuard::OnKilled();
}

// Guard B.

EnemyFormationGuardB::EnemyFormationGuardB(const SpawnParameters& params) : FormationGuard(params) {
    RefreshNode();
}

bool EnemyFormationGuardB::Update() {
    StartFrame();
    switch (state) {
    case 0:
        // One cycle is 10 frames of state 0, the line, then 450 frames of waiting, or 300 on
        // difficulty 3.
        if (stateFrames == 10) {
            Line();
            SetState(1);
        }
        break;
    case 1:
        if (stateFrames == D(450, 450, 450, 300))
            SetState(0);
        break;
    case -1:
        Wreck();
        break;
    default:
        break;
    }
    EndFrame();
    return true;
}

void EnemyFormationGuardB::Line() {
    const std::string start = Text(txt::GuardBeamStart);
    ShockwaveParams params;
    params.sourceNode = FindPart(start);
    params.startRadius = 0.0f;
    params.radius = D(30.0f, 30.0f, 30.0f, 45.0f);
    params.colour = 0xFFC020A0u;
    params.alpha = 0.6f;
    float x = 0.0f;
    float y = 0.0f;
    GetPartXY(start, &x, &y);
    float aim = DirectionTo(x, y, enemykind::PlayerX(), enemykind::PlayerY());
    // Brings directions above half a turn to their negative equal before the clamp. A direction of
    // 1.8 becomes -0.2 and is kept; unchanged, it would be clamped to 0.4, on the wrong side.
    if (aim > 1.0f)
        aim -= 2.0f;
    aim = std::clamp(aim, -0.4f, 0.4f);
    const float jitter = D(0.0f, 0.0f, 0.0f, 0.12f);
    const float margin = D(30.0f, 30.0f, 30.0f, 45.0f);
    const std::int32_t k = D(20, 20, 20, 15);
    const std::int32_t reach = D(90, 90, 90, 120);
    // Ends: every step advances along the aim (jitter below a quarter turn), and the aim points to
    // the left of straight up and down, so the line leaves the widened field.
    for (std::int32_t i = 0;; ++i) {
        // A step of 1.9 radii is a little less than a diameter, so neighbouring waves overlap: 57
        // against 60 for radius 30. The first step is halved to start the line near the source.
        plat::Vec3 step = PolarToVec3(aim + gGameRandom.NextFloat(-jitter, jitter), params.radius * 1.9f);
        if (i == 0)
            step = step * 0.5f;
        x += step.x;
        y += step.y;
        if (x < -margin || y < -margin || y > 480.0f + margin)
            break;
        // Waves arrive one after another along the line. With k = 20 and reach = 90, wave 3
        // arrives at frame 61, is full at 71 and collapses at 161.
        params.arriveFrame = k * i + 1;
        params.fullFrame = params.arriveFrame + 10;
        params.collapseFrame = params.fullFrame + reach;
        params.endFrame += 15;
        params.targetX = x;
        params.targetY = y;
        if (Shockwave* wave = Shockwave::Create(params))
            AddChild(wave);
    }
}
