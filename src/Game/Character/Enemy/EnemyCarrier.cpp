/*
 * Flies a stage 3 enemy along a path keyed in advance, opens it, turns up to three beams with its
 * rotating corners and lets it tumble apart when killed. The constructor lays down the path, the
 * animation and three child modules. Update then takes the position from frame, and the sounds and
 * beam window from stateFrames. StartBeams fills empty slots, while SteerBeams aims, fires and
 * releases what they hold; both share beamCue. OnKilled swaps the path for a tumble, which
 * Update's state -1 branch plays until the last burst.
 */
#include "Game/Character/Enemy/EnemyCarrier.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Game/Character/TimedBeam.h"
#include "Game/VisualLookup.h"
#include "Visual/VisualScreenEffects.h"

#include <new>

namespace {

// Used as a tangent, this brings the path to rest at its key.
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};
// An animation key whose slope the curve works out itself.
constexpr float kPlainSlope = -50000.0f;

// Looked up on each use instead of being kept, so callers test the result for null.
VisualScreenEffects* ScreenEffects() {
    return FindVisualAs<VisualScreenEffects>(txt::VisualNameScreenEffects);
}

} // namespace

// Returns null on another stage, at a difficulty the parameters rule out, or when allocation
// fails.
Character* CreateEnemyCarrier(const SpawnParameters& params) {
    if (enemykind::Stage() != 3 || !enemykind::AllowedAtLeast(params, enemykind::Difficulty()))
        return nullptr;
    return new (std::nothrow) EnemyCarrier(params);
}

std::string EnemyCarrier::MuzzlePart(std::int32_t n) {
    return FormatString(Txt(txt::CarrierMuzzlePattern), n);
}

// Pairs beam slot i, from 0 to 2, with its corner; the matching muzzle is numbered i + 1. The
// order B, A, C is part of that pairing.
const char* EnemyCarrier::CornerPart(std::int32_t i) {
    static constexpr TextId kCorners[3] = {txt::TriCornerPartB, txt::TriCornerPartA, txt::TriCornerPartC};
    return Txt(kCorners[i]);
}

EnemyCarrier::EnemyCarrier(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::CarrierName));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, 2000);
    SetProperty(Txt(txt::CharacterPropertyScore), "5000");
    // Parameter 1 is the scale in percent, so 150 gives 1.5. Parameters 2 and 3 are the hit radius
    // and the beam width.
    enemykind::SetScaleProperty(*this, static_cast<float>(enemykind::Number(params, 1)) * 0.01f);
    const std::int32_t radius = enemykind::Number(params, 2);
    beamWidth = static_cast<float>(enemykind::Number(params, 3));

    // Key times are values of frame, since Update sets the path's clock from it. The wander ends
    // at rest at frame 1700, and the exit to the left takes the next 400.
    path.AddPositionTangentKeyAt(0.0f, {780.0f, 240.0f, 0.0f}, {-2.0f, 0.0f, 0.0f});
    static constexpr float kWander[][3] = {{320, 320, 200}, {480, 280, 240},  {720, 320, 280},
                                           {900, 360, 320}, {1060, 320, 200}, {1240, 280, 240},
                                           {1380, 320, 280}, {1540, 360, 240}};
    for (const auto& key : kWander)
        path.AddPositionKeyAt(key[0], {key[1], key[2], 0.0f});
    path.AddPositionTangentKeyAt(1700.0f, {320.0f, 240.0f, 0.0f}, kStill);
    path.AddPositionTangentKeyAt(2100.0f, {-500.0f, 240.0f, 0.0f}, {-2.0f, 0.0f, 0.0f});

    // It opens in two steps, stays open while it fires and closes before it leaves.
    ClearAnimationKeys();
    // Arguments are frame, animation position and slope. Equal neighbours hold a pose: 50 from 300
    // to 340 and 80 from 390 to 1500. The cue frames in Update and the 1470 in StartBeams are tied
    // to these times, so change them together.
    AddAnimationKey(0, 0.0f, 0.0f);
    AddAnimationKey(250, 0.0f, kPlainSlope);
    AddAnimationKey(280, 20.0f, kPlainSlope);
    AddAnimationKey(300, 50.0f, 0.0f);
    AddAnimationKey(340, 50.0f, 0.0f);
    AddAnimationKey(390, 80.0f, 0.0f);
    AddAnimationKey(1500, 80.0f, 0.0f);
    AddAnimationKey(1660, 0.0f, 0.0f);

    RotateX(90.0f);
    // Each module receives this carrier's kill counter name, the mount it sits on and the
    // carrier's node.
    for (const TextId mount : {txt::CarrierMountPart1, txt::CarrierMountPart2, txt::CarrierMountPart3}) {
        TokenList arguments;
        arguments.AddText(Txt(txt::EnemyChildMarker)).AddString(GetKillCounterName());
        arguments.AddInt(FindPart(Txt(mount))).AddInt(nodeId);
        Spawn(Txt(txt::KindCarrierModule), Txt(txt::EnemyKillCounterDefault), arguments);
    }
    path.SetTime(0.0f);
    SetPlanarPosition(path.GetPosition());
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::TriCentrePart), radius, -1);
    SetCounter(Txt(txt::StageSetCarrierPresent), 1);
    // -1 means no beam sound is playing; StartBeams relies on it.
    beamCue = -1;
    RefreshNode();
}

// Ends the beams that still exist, so none outlives the carrier that steers it.
EnemyCarrier::~EnemyCarrier() {
    for (ObjectRef<TimedBeam>& slot : beams) {
        if (TimedBeam* beam = slot.Get())
            beam->SetDead();
        slot.Reset();
    }
}

bool EnemyCarrier::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPlanarPosition(path.GetPosition());
    UpdateAnimation();
    // This steady turn carries the corners round, which is why SteerBeams must aim the beams anew
    // each frame.
    RotateY(enemykind::Difficulty() == 3 ? 0.35f : 0.2f);
    const std::int32_t s = stateFrames;
    if (state == -1) {
        // Replaces the turn just applied with the tumble keyed in OnKilled.
        SetRotation(path.GetRotation());
        if (VisualScreenEffects* effects = ScreenEffects()) {
            const float centre[3] = {position.x, position.y, 0.5f};
            effects->SetCenter(centre);
        }
        if (s == kWreckFrames) {
            BurstDebrisAtNode(3, 1, 1.3f, nodeId);
            SetCounter(Txt(txt::SwarmCarrierSignal), 1);
            PlaySound(Txt(txt::CueCarrierFinalBurst));
            SetDead();
        }
        RefreshNode();
        return true;
    }
    if (s == 250 || s == 1650)
        PlaySound(Txt(txt::CueCarrierMechanism));
    else if (s == 320)
        PlaySound(Txt(txt::CueCarrierOpen));
    else if (s == 1500)
        PlaySound(Txt(txt::CueCarrierClose));
    // Called on every frame of the window, so a beam lost inside it is replaced. SteerBeams runs
    // outside the window too, to finish the beams already burning.
    if (s >= kBeamsFrom && s < kBeamsUntil)
        StartBeams();
    SteerBeams();
    if (position.x > 2000.0f || position.x < -1100.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyCarrier::StartBeams() {
    const std::int32_t m = enemykind::D(1, 2, 3, 3);
    TimedBeamParams params;
    params.width = beamWidth;
    // Whatever frame a beam starts on, charging, growing and firing together end at 1470. One
    // begun at 400 has 1070 frames for the three. The 30-frame fade then finishes at 1500, just as
    // the hull starts to close.
    params.fireFrames = 1470 - stateFrames - params.chargeFrames - params.growFrames;
    params.fadeFrames = 30;
    for (std::int32_t i = 0; i < m; ++i) {
        ObjectRef<TimedBeam>& slot = beams[static_cast<std::size_t>(i)];
        if (slot.Get() != nullptr)
            continue;
        params.sourceNode = FindPart(MuzzlePart(i + 1));
        params.gatherNode = FindPart(CornerPart(i));
        // From the centre through the corner, so each beam points outwards.
        params.angle = DirectionBetweenParts(Txt(txt::TriCentrePart), CornerPart(i));
        TimedBeam* beam = TimedBeam::Create(params);
        if (beam == nullptr)
            continue;
        AddChild(beam);
        slot = beam;
    }
    // One sound serves all beams; the test keeps the per-frame calls from starting it again.
    if (beamCue == -1)
        beamCue = PlaySound(Txt(txt::CueCarrierBeam));
}

void EnemyCarrier::SteerBeams() {
    for (std::size_t i = 0; i < beams.size(); ++i) {
        TimedBeam* beam = beams[i].Get();
        if (beam == nullptr) {
            // A beam the session has let go of frees its slot.
            beams[i].Reset();
            continue;
        }
        beam->SetAngle(DirectionBetweenParts(Txt(txt::TriCentrePart), CornerPart(static_cast<std::int32_t>(i))));
        // A charged beam waits for this call before it fires. A finished one silences the shared
        // sound and frees its slot.
        if (beam->GetState() == TimedBeam::kCharged) {
            beam->Fire();
        } else if (beam->GetState() == TimedBeam::kDone) {
            StopSound(beamCue);
            beamCue = -1;
            DropBeam(i);
        }
    }
}

void EnemyCarrier::DropBeam(std::size_t slot) {
    if (TimedBeam* beam = beams[slot].Get())
        beam->SetDead();
    beams[slot].Reset();
}

bool EnemyCarrier::OnKilled() {
    PlaySound(Txt(txt::CueCarrierDeath));
    BurstDebrisAtNode(3, 0, 0.5f, nodeId);
    SetCounter(Txt(txt::StageSetCarrierPresent), 0);
    StopSound(beamCue);
    for (ObjectRef<TimedBeam>& slot : beams) {
        TimedBeam* beam = slot.Get();
        if (beam == nullptr)
            continue;
        StopSound(beamCue);
        beamCue = -1;
        // The beams are told to vanish instead of being dropped at once, and their slots stay
        // filled for the destructor.
        beam->Vanish();
    }
    if (VisualScreenEffects* effects = ScreenEffects()) {
        effects->Activate();
        effects->Start(kWreckFrames, 1);
    }
    // The tumble: three random turns, drawn sign then size for each axis.
    path.SetTime(static_cast<float>(frame));
    // The turns are applied to the node just to work out the end pose, which becomes the last
    // rotation key. The old rotation is then put back so the tumble starts from it.
    const plat::Quat before = GetRotation();
    path.ClearRotationKeys();
    path.AddRotationKey(0.0f, before);
    const auto turn = [] {
        const auto sign = static_cast<float>(1 - 2 * gGameRandom.NextUpTo(1));
        return sign * static_cast<float>(gGameRandom.NextInt(10, 15));
    };
    RotateX(turn());
    RotateY(turn());
    RotateZ(turn());
    path.AddRotationKey(static_cast<float>(kWreckFrames), GetRotation());
    SetRotation(before);

    // The wreck coasts on at the speed it had: at 2 units a frame to the left it ends 300 further
    // left. Meanwhile z grows by 200.
    const plat::Vec3 p = GetPlanarPosition();
    const plat::Vec3 v = screenDelta;
    path.ClearPositionKeys();
    path.AddPositionTangentKey(0.0f, p, {v.x, v.y, 0.0f});
    path.AddPositionTangentKey(static_cast<float>(kWreckFrames), {p.x + 150.0f * v.x, p.y + 150.0f * v.y, p.z + 200.0f},
                               {v.x, v.y, 4.0f});
    return true;
}
