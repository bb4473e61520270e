/*
 * Builds and runs three kinds of beam frigate, chosen by stage, command shape and difficulty. The
 * first flies in from an edge or a node, turns to its angle, fires one beam and leaves. The escort
 * passes in the distance, comes round to the play plane and sprays bullets, while the heavy one
 * rides a mount node and makes one beam after another. The two beam carriers keep their beam and
 * its sound together in a HeldBeam, which must be dropped whenever the ship goes. Motion comes
 * from key paths sampled by frame, except for the heavy one, which copies its mount.
 */
#include "Game/Character/Enemy/EnemyBeamFrigate.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Graphics/GraphicsDevice.h"

#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegreesPerRadian = 57.29578f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

void SetFrigateProperties(Enemy& frigate, TextId name, std::int32_t hitPoints, std::int32_t score, bool gauge) {
    frigate.SetProperty(Txt(txt::CharacterPropertyName), Txt(name));
    enemykind::SetHitPointsProperty(frigate, hitPoints);
    frigate.SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
    enemykind::SetBossGauge(frigate, gauge);
}

plat::Vec3 Add(const plat::Vec3& a, const plat::Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

SparkBeam* MakeBeam(Enemy& owner, const SparkBeamParams& params) {
    SparkBeam* made = SparkBeam::Create(params);
    owner.AddChild(made);
    return made;
}

} // namespace

// May be called again at no cost: with no beam held and no cue stored it does nothing. The death
// paths and the destructors can therefore both call it.
void HeldBeam::Drop(Enemy& owner) {
    if (SparkBeam* held = beam.Get())
        held->SetDead();
    beam.Reset();
    StopCue(owner);
}

void HeldBeam::StopCue(Enemy& owner) {
    if (cue != -1)
        owner.StopSound(cue);
    // Forgetting the handle keeps a second call from stopping the same cue again.
    cue = -1;
}

// Stage 2 can only refuse a command here and otherwise goes on to the common checks below; stage 3
// settles the matter by itself.
Character* EnemyBeamFrigate::Create(const SpawnParameters& params) {
    const std::size_t count = params.tokens.size();
    switch (enemykind::Stage()) {
    case 2: {
        const std::string name = count > 1 ? params.tokens[1] : std::string();
        const auto gate = [](TextId counter) { return enemykind::Counter(Txt(counter)); };
        // Instance A is refused only when both of its gates are closed, so either one above zero
        // lets it in. B and C need an exact count, and other names are not gated.
        if (name == Txt(txt::FrigateInstanceA) && gate(txt::FrigateGateA1) <= 0 && gate(txt::FrigateGateA2) <= 0)
            return nullptr;
        if (name == Txt(txt::FrigateInstanceB) && gate(txt::FrigateGateB) != 5)
            return nullptr;
        if (name == Txt(txt::FrigateInstanceC) && gate(txt::FrigateGateC) != 6)
            return nullptr;
        break;
    }
    case 3:
        if (enemykind::IsChildCommand(params)) {
            // The roll in token 5 is what the parent always sends.
            if (count < 6) {
                enemykind::LogCommandTooShort(params);
                return nullptr;
            }
            return new (std::nothrow) EnemyBeamFrigateHeavy(params);
        }
        // Difficulty 0 gets no escort at all.
        if (enemykind::Difficulty() >= 1 && enemykind::Difficulty() <= 3)
            return new (std::nothrow) EnemyBeamFrigateEscort(params);
        return nullptr;
    default:
        break;
    }
    // Only the five entries have a place to come from; a tagged angle needs its token 5; an entry
    // from a node needs the node.
    const std::int32_t type = enemykind::Number(params, 1, -1);
    const std::string& last = enemykind::LastToken(params);
    const bool tagged = last == Txt(txt::FrigateAngleTag) || last == Txt(txt::FrigateSweepTag);
    // Filled only for type 4, whose node lookup is the last test in the chain. Types 0 to 3 pass
    // zeros, which the constructor replaces.
    float x = 0.0f;
    float y = 0.0f;
    if (type < 0 || type > 4 || (tagged && count < 6) ||
        (type == 4 && !enemykind::NodeScreenPosition(enemykind::Number(params, 5, -1), &x, &y))) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyBeamFrigate(params, x, y);
}

// The six parts are taken in pairs, giving three segments, with a circle round the core. The heavy
// frigate uses the same set.
void EnemyBeamFrigate::AddHitShapes(Enemy& frigate) {
    const TextId hull[6] = {txt::FrigateHullPart1, txt::FrigateHullPart2, txt::FrigateHullPart3,
                            txt::FrigateHullPart4, txt::FrigateHullPart5, txt::FrigateHullPart6};
    for (int i = 0; i < 6; i += 2)
        frigate.AddHitShapeBetweenParts(0, kHitSegment, Txt(hull[i + 1]), Txt(hull[i]), 8);
    frigate.AddHitShapeAtPart(0, kHitCircle, Txt(txt::FrigateCorePart), 20, 0);
}

EnemyBeamFrigate::EnemyBeamFrigate(const SpawnParameters& params, float entryX, float entryY) {
    Initialize(params);
    SetFrigateProperties(*this, txt::BeamFrigateName, 400, 500, false);
    enemykind::SetScaleProperty(*this, 0.17f);
    path.SetTime(0.0f);
    type = enemykind::Number(params, 1);
    beamFrames = 180;
    static const float kEntries[4][4] = {
        {20.0f, -50.0f, 300.0f, 280.0f},
        {20.0f, 530.0f, 300.0f, 200.0f},
        {620.0f, -50.0f, 340.0f, 280.0f},
        {620.0f, 530.0f, 340.0f, 200.0f},
    };
    // These four values serve type 4 as they are: it starts 30 to the right of its node and pulls
    // 70 to the left of it.
    float x0 = entryX + 30.0f;
    float y0 = entryY;
    float x1 = entryX - 70.0f;
    float y1 = entryY;
    if (type < 4) {
        const float* entry = kEntries[type];
        x0 = entry[0];
        y0 = entry[1];
        x1 = entry[2];
        y1 = entry[3];
    } else {
        beamFrames = 120;
    }
    // Side is 1 for the left entries and -1 for the right ones and the node. Type 2 with target
    // (400, 200) therefore waits at (375, 205) and slides right to its target by frame 100.
    side = type <= 1 ? 1.0f : -1.0f;
    vertical = type % 2 == 0 ? 1.0f : -1.0f;
    const auto px = static_cast<float>(enemykind::Number(params, 2));
    const auto py = static_cast<float>(enemykind::Number(params, 3));
    path.AddPositionTangentKeyAt(0.0f, {x0, y0, 7.0f}, {1.0f, 1.0f, -0.1f});
    path.AddPositionKeyAt(30.0f, {x1, y1, 6.0f});
    path.AddPositionKeyAt(55.0f, {px + 25.0f * side, py + 5.0f * vertical, 4.5f});
    path.AddPositionKeyAt(85.0f, {px + 25.0f * side, py + 5.0f * vertical, 1.5f});
    path.AddPositionTangentKeyAt(100.0f, {px, py, 0.0f}, {-0.1f * side, 0.0f, 0.0f});
    // The same point one frame later with no velocity brings the last slide to a halt.
    path.AddPositionTangentKeyAt(101.0f, {px, py, 0.0f}, kStill);
    SetPositionVec(path.GetPositionAt(0.0f));
    angle = 0.0f;
    sweep = false;
    const std::string& last = enemykind::LastToken(params);
    if (last == Txt(txt::FrigateAngleTag) || last == Txt(txt::FrigateSweepTag)) {
        sweep = last == Txt(txt::FrigateSweepTag);
        // The angle counts in half-turns and stays 0 for an untagged command.
        enemykind::TokenFloat(params, 5, &angle);
    }
    RefreshNode();
}

EnemyBeamFrigate::~EnemyBeamFrigate() {
    // Without this a beam and its cue could outlast the ship that holds them.
    beam.Drop(*this);
}

// The states run 0 approach, 1 turn to the firing pose, 2 beam, 3 departure, while -1 plays the
// wreck. The path is sampled before the switch, so each state works from this frame's place and
// velocity.
bool EnemyBeamFrigate::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 p = path.GetPosition();
    const plat::Vec3 w = path.GetVelocity();
    SetPositionVec(p);
    switch (state) {
    case 0: {
        // Read after the new position is set, so it covers this frame's move. The nose follows it:
        // a level move to the right gives 180 degrees about Z and then 90 about Y.
        const plat::Vec3 moved = GetScreenDelta();
        ResetRotation();
        RotateZ(180.0f - std::atan2(-moved.y, moved.x) * kDegreesPerRadian);
        RotateY(90.0f - std::atan2(-w.z, std::sqrt(moved.x * moved.x + moved.y * moved.y)) * kDegreesPerRadian);
        // The final slide runs against the entry side, and that reversal ends the approach.
        // Right-hand entries also need frame 80 behind them, because their first key already has a
        // rightward velocity.
        if ((side > 0.0f && w.x < 0.0f) || (side < 0.0f && w.x > 0.0f && frame > 80)) {
            SetState(1);
            path.AddRotationKey(0.0f, GetRotation());
            const plat::Quat turn = plat::quat_multiply(
                plat::quat_multiply(MakeRotationAxis({0.0f, 0.0f, 1.0f}, kPi),
                                    MakeRotationAxis({0.0f, 1.0f, 0.0f}, side * kPi / 2.0f)),
                MakeRotationAxis({0.0f, 0.0f, 1.0f}, (side < 0.0f ? angle + 1.0f : angle) * kPi));
            // This key is fixed at frame 100 whenever the approach ended, so the turn is complete
            // when state 2 begins.
            path.AddRotationKeyAt(100.0f, turn);
            AddAnimationKey(frame, 0.0f, 0.0f);
            AddAnimationKey(100, 30.0f, 0.0f);
            PlaySound(Txt(txt::CueFrigateArrival));
            // Added only now, so these shapes play no part during the approach.
            AddHitShapes(*this);
        }
        break;
    }
    case 1:
        UpdateAnimation();
        SetRotation(path.GetRotation());
        if (frame == 100) {
            SetState(2);
            path.AddPositionTangentKey(0.0f, p, kStill);
            // The ship recoils 18 units against the beam's direction while it fires. A sweeping
            // one stays in place.
            path.AddPositionTangentKey(static_cast<float>(beamFrames), Add(p, PolarToVec3(-angle, sweep ? 0.0f : -18.0f)),
                                       kStill);
        }
        break;
    case 2:
        Fire(p);
        break;
    case 3:
        UpdateAnimation();
        if (stateFrames == 10)
            PlaySound(Txt(txt::CueFrigateLeave));
        // The departure path ends 120 frames in, so the ship is removed just after it.
        if (stateFrames == 130)
            SetDead();
        break;
    case -1:
        if (stateFrames == 11 || stateFrames == 22)
            BurstDebrisAtNode(3, 0, 0.4f, nodeId);
        // The same frame as the last key of the path that OnKilled lays, so the drift and the
        // bursts end together.
        if (stateFrames == 33) {
            BurstDebrisAtNode(8, 0, 0.4f, nodeId);
            beam.Drop(*this);
            SetDead();
        }
        break;
    default:
        break;
    }
    RefreshNode();
    return true;
}

void EnemyBeamFrigate::Fire(const plat::Vec3& p) {
    // A node entry leaves by the nearer side, judged from its present height: from y 350 it goes
    // down, from y 200 it goes up.
    if (type == 4)
        vertical = p.y > 320.0f ? 1.0f : -1.0f;
    if (stateFrames == 5) {
        SparkBeamParams params;
        params.sourceNode = FindPart(Txt(txt::FrigateMuzzlePart));
        params.width = 20.0f;
        params.spare = 10.0f;
        params.angle = -angle;
        params.appearFrames = enemykind::PerDifficulty<float>({45.0f, 35.0f, 30.0f, 25.0f});
        params.endFrames = 30.0f;
        if (type == 4) {
            // Type 4 turns the scale round: the appearing time grows from 30 to 80 frames across
            // the difficulties, along with the growth value.
            params.appearFrames = enemykind::PerDifficulty<float>({30.0f, 45.0f, 60.0f, 80.0f});
            params.growth = enemykind::PerDifficulty<float>({10.0f, 12.0f, 15.0f, 25.0f});
        }
        beam.StopCue(*this);
        beam.beam = MakeBeam(*this, params);
        beam.cue = PlaySound(Txt(txt::CueFrigateBeam));
    }
    if (SparkBeam* held = beam.Get()) {
        if (held->GetState() == SparkBeam::kReady) {
            held->Fire();
        } else if (held->GetState() == SparkBeam::kFiring && held->GetFiringFrames() > 120) {
            held->Stop();
            beam.StopCue(*this);
        }
    }
    if (sweep && stateFrames > 30 && stateFrames < beamFrames) {
        // The hull turns by the same amount as the beam, 180 degrees per half-turn, so the two
        // stay in line. At 0.002 that is 0.36 degrees a frame, or about 54 over the 149 sweeping
        // frames of a 180-frame stay.
        const float r = enemykind::PerDifficulty<float>({0.0f, 0.0003f, 0.0007f, 0.002f});
        angle -= r;
        RotateX(-180.0f * side * r);
        if (SparkBeam* held = beam.Get())
            held->SetAngle(-angle);
    }
    if (stateFrames == beamFrames) {
        SetState(3);
        AddAnimationKey(frame, 30.0f, 0.0f);
        AddAnimationKey(frame + 30, 0.0f, 0.0f);
        // The ship holds still for 30 frames while the animation runs back, then leaves. From
        // (400, 200) with side and vertical both 1 it passes (200, 300) and ends at (0, 500).
        path.AddPositionTangentKey(30.0f, p, kStill);
        path.AddPositionKey(75.0f, {p.x - 200.0f * side, p.y + 100.0f * vertical, p.z});
        path.AddPositionTangentKey(120.0f, {p.x - 400.0f * side, p.y + 300.0f * vertical, p.z},
                                   {0.0f, vertical, 0.0f});
        path.AddRotationKey(0.0f, GetRotation());
        if (SparkBeam* held = beam.Get(); held != nullptr && held->GetState() != SparkBeam::kAppearing)
            held->Stop();
        // Let go with its cue, which would otherwise sound on after the beam.
        beam.Drop(*this);
    }
}

bool EnemyBeamFrigate::OnKilled() {
    // The wreck stays on screen for a while, so its hit area has to go at once.
    ClearHitArea();
    BurstDebrisAtNode(3, 0, 0.4f, nodeId);
    PlaySound(Txt(txt::CueFrigateDeath));
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 p = path.GetPosition();
    const plat::Vec3 w = path.GetVelocity();
    // The old keys would pull the wreck back onto its former course. The new path starts with the
    // present place and velocity, so the motion does not break.
    path.ClearPositionKeys();
    path.AddPositionTangentKey(0.0f, p, w);
    const auto a = static_cast<float>(gGameRandom.NextInt(-15, 15));
    const auto b = static_cast<float>(gGameRandom.NextInt(-15, 15));
    // From (300, 200) with velocity (1, 0) and draws b = -10 and a = 5, the wreck drifts to (310,
    // 205).
    path.AddPositionKey(33.0f, {p.x + 20.0f * w.x + b, p.y + 20.0f * w.y + a, p.z});
    if (SparkBeam* held = beam.Get())
        held->Vanish();
    beam.StopCue(*this);
    return true;
}

EnemyBeamFrigateEscort::EnemyBeamFrigateEscort(const SpawnParameters& params) {
    Initialize(params);
    SetFrigateProperties(*this, txt::BeamFrigateEscortName, 300, 500, false);
    enemykind::SetScaleProperty(*this, 0.16f);
    path.SetTime(0.0f);
    const std::int32_t variant = enemykind::Number(params, 1);
    static const std::int32_t kOffsets[6] = {11, 12, 7, 6, 16, 11};
    // A base by difficulty plus an offset by variant: base 350 with variant 2 gives 357. A variant
    // outside the table adds nothing.
    bulletType = enemykind::PerDifficulty<std::int32_t>({330, 350, 30, 370}) +
                 (variant >= 0 && variant < 6 ? kOffsets[variant] : 0);
    trackPlayer = (variant == 1 || variant == 3 || variant == 5) && enemykind::Difficulty() >= 2;
    const auto row = static_cast<float>(enemykind::Number(params, 2));
    const auto exit = static_cast<float>(enemykind::Number(params, 3));
    // The ship crosses far off from right to left, comes in to depth 0 by frame 180 and later
    // leaves on the right. The three middle rows are each drawn from the base row, so they stay
    // within 100 of it and do not add up.
    path.AddPositionTangentKeyAt(0.0f, {1000.0f, row, 800.0f}, kStill);
    path.AddPositionKeyAt(120.0f, {-100.0f, row, 600.0f});
    path.AddPositionTangentKeyAt(180.0f, {100.0f, row, 0.0f}, {2.0f, 0.0f, 0.0f});
    const float d1 = gGameRandom.NextFloat(-100.0f, 100.0f);
    const float d2 = gGameRandom.NextFloat(-100.0f, 100.0f);
    const float d3 = gGameRandom.NextFloat(-100.0f, 100.0f);
    path.AddPositionKeyAt(280.0f, {150.0f, row + d1, 0.0f});
    path.AddPositionKeyAt(380.0f, {200.0f, row + d2, 0.0f});
    path.AddPositionKeyAt(480.0f, {100.0f, row + d3, 0.0f});
    path.AddPositionTangentKeyAt(650.0f, {1200.0f, exit, 0.0f}, {2.0f, 0.0f, 0.0f});
    path.AddRotationKeyAt(0.0f, MakeRotationYawPitchRoll(-kPi / 2.0f, 0.0f, 0.0f));
    path.AddRotationKeyAt(120.0f, MakeRotationYawPitchRoll(0.0f, 0.0f, 0.0f));
    path.AddRotationKeyAt(180.0f, MakeRotationYawPitchRoll(kPi / 2.0f, 0.0f, 0.0f));
    path.AddRotationKeyAt(650.0f, MakeRotationYawPitchRoll(kPi / 2.0f, 0.0f, 0.0f));
    SetPlanarPosition(path.GetPositionAt(0.0f));
    SetRotation(path.GetRotationAt(0.0f));
    SetAnimationTime(5.0f);
    RefreshNode();
}

bool EnemyBeamFrigateEscort::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 q = path.GetPosition();
    const plat::Vec3 u = path.GetVelocity();
    SetPlanarPosition(q);
    SetRotation(path.GetRotation());
    const std::int32_t difficulty = enemykind::Difficulty();
    switch (state) {
    case 0:
        // The first frame past the key at depth 0. The change of state makes this block run only
        // once.
        if (frame > 180) {
            const std::string muzzle = Txt(txt::FrigateMuzzlePart);
            AddHitShapeAtPart(kShapeHarmless, kHitCircle, muzzle, 18, 0);
            AddHitShapeAtPart(0, kHitCircle, muzzle, 10, 0);
            if (trackPlayer) {
                const float playerY = enemykind::PlayerY();
                // The ship keeps half of its distance from the middle row, so trackers on
                // different rows do not close up on one line. At y 300 with the player at 200 it
                // aims for 230.
                const float target = playerY + (q.y - 240.0f) * 0.5f;
                // Only the position keys go; the rotation keys from the constructor still steer
                // the pose.
                path.ClearPositionKeys();
                path.AddPositionTangentKey(0.0f, q, u);
                const float e1 = gGameRandom.NextFloat(-100.0f, 100.0f);
                const float e2 = gGameRandom.NextFloat(-100.0f, 100.0f);
                path.AddPositionKeyAt(280.0f, {150.0f, q.y + e1, 0.0f});
                path.AddPositionKeyAt(380.0f, {200.0f, target + e2, 0.0f});
                path.AddPositionKeyAt(480.0f, {100.0f, target, 0.0f});
                path.AddPositionTangentKeyAt(650.0f, {1200.0f, playerY, 0.0f}, {2.0f, 0.0f, 0.0f});
            }
            SetState(1);
            PlaySound(Txt(txt::CueFrigateEscortTurn));
        }
        break;
    case 1:
        if (difficulty >= 1 && stateFrames % enemykind::PerDifficulty<std::int32_t>({999, 6, 4, 3}) == 1)
            Fire();
        if (frame > 480) {
            SetState(2);
            // A tracker takes its exit row again here, since the player may have moved since the
            // turn.
            if (trackPlayer) {
                path.ClearPositionKeys();
                path.AddPositionTangentKey(0.0f, q, u);
                path.AddPositionTangentKeyAt(650.0f, {1200.0f, enemykind::PlayerY(), 0.0f}, {2.0f, 0.0f, 0.0f});
            }
        }
        break;
    case 2: {
        const std::int32_t every = enemykind::PerDifficulty<std::int32_t>({10, 2, 1, 1});
        // A remainder by 1 is always 0, so a period of 1 would never match and has to be let
        // through separately.
        if (every == 1 || stateFrames % every == 1)
            Fire();
        // The limits apply only in this last state, so the distant approach, which starts at
        // planar x 1000, is not cut short.
        if (position.x < -500.0f || position.x > 1000.0f)
            SetDead();
        break;
    }
    default:
        break;
    }
    RefreshNode();
    return true;
}

void EnemyBeamFrigateEscort::Fire() {
    // Taken from the posed model rather than from the path, so the bullets follow the barrel as
    // the hull turns.
    const float along = DirectionBetweenParts(Txt(txt::FrigateBarrelPart), Txt(txt::FrigateMuzzlePart));
    FireBulletFromPart(Txt(txt::FrigateMuzzlePart), bulletType, 1, -1.0f, along, 0.0f, 0.25f, 7.5f);
}

bool EnemyBeamFrigateEscort::OnKilled() {
    SetDead();
    BurstDebrisAtNode(2, 0, 0.5f, nodeId);
    PlaySound(Txt(txt::CueFrigateHeavyDeath));
    return true;
}

EnemyBeamFrigateHeavy::EnemyBeamFrigateHeavy(const SpawnParameters& params) {
    Initialize(params);
    // Token 3 serves twice: as text it names the counter to watch, and as a number it is the
    // mount's node. It is read without a length check, so the constructor relies on Create to
    // admit only commands of six tokens or more.
    watchCounter = params.tokens[3];
    SetFrigateProperties(*this, txt::BeamFrigateName, 600, 1000, true);
    shapesAdded = false;
    snapshot = enemykind::Counter(watchCounter);
    mountNode = enemykind::Number(params, 3, -1);
    roll = static_cast<float>(enemykind::Number(params, 4));
    SetAnimationTime(5.0f);
    RefreshNode();
}

EnemyBeamFrigateHeavy::~EnemyBeamFrigateHeavy() {
    beam.Drop(*this);
}

bool EnemyBeamFrigateHeavy::Update() {
    // The counter is compared with its value at creation, so only a rise since then destroys the
    // ship. With a snapshot of 2, a reading of 3 does it.
    if (enemykind::Counter(watchCounter) > snapshot) {
        OnKilled();
        return true;
    }
    // The mount gone with its parent's nodes: a freed id may come back as someone else's.
    if (gGraphicsDevice.GetNode(mountNode) == nullptr) {
        // A lost mount removes the ship quietly, without the debris and sound of a kill.
        ClearHitArea();
        beam.Drop(*this);
        SetDead();
        return true;
    }
    CopyTransformFromNode(mountNode);
    SetAnimationTime(5.0f);
    // The copied transform supplies this mean, so the copy has to come first. A mean of 2 gives a
    // scale of 0.1.
    SetPropertyFloat(Txt(txt::CharacterPropertyScale), 0.05f * GetMeanScale());
    // Roll counts quarter turns. The mount's rotation is copied afresh each frame, so the roll
    // does not build up.
    SetRotation(plat::quat_multiply(GetRotation(), MakeRotationYawPitchRoll(0.0f, 0.0f, roll * kPi / 2.0f)));
    if (state == 0) {
        // The shapes wait until the ship is near the play plane, and the flag keeps them from
        // being added twice.
        if (!shapesAdded && GetPlanarPosition().z < 50.0f) {
            EnemyBeamFrigate::AddHitShapes(*this);
            shapesAdded = true;
        }
        DriveBeam();
    }
    if (position.x < -2000.0f) {
        ClearHitArea();
        SetDead();
    }
    RefreshNode();
    return true;
}

// A held beam is driven until it finishes; once it is dropped, a later call finds none and may
// make the next.
void EnemyBeamFrigateHeavy::DriveBeam() {
    if (SparkBeam* held = beam.Get()) {
        // On difficulty 0 the beam waits until the player is to the right of the ship; otherwise
        // the ship's own place between x 50 and 630 decides.
        const bool open = enemykind::Difficulty() == 0 ? enemykind::PlayerX() > position.x
                                                       : position.x > 50.0f && position.x < 630.0f;
        if (held->GetState() == SparkBeam::kReady && open) {
            held->Fire();
            // The charge cue may loop: stopped before its handle is replaced.
            beam.StopCue(*this);
            beam.cue = PlaySound(Txt(txt::CueFrigateHeavyFire));
        }
        if (held->GetState() == SparkBeam::kFinished) {
            beam.Drop(*this);
            return;
        }
        // At the left edge the beam is stopped, and the test below makes no new one there.
        if (position.x <= 50.0f)
            held->Stop();
        return;
    }
    if (position.x > 50.0f && frame > 5) {
        SparkBeamParams params;
        params.sourceNode = FindPart(Txt(txt::FrigateMuzzlePart));
        params.width = 40.0f;
        params.spare = 15.0f;
        // The direction is taken once, when the beam is made; nothing here turns it later.
        params.angle = DirectionBetweenParts(Txt(txt::FrigateBarrelPart), Txt(txt::FrigateMuzzlePart));
        params.growth = 25.0f;
        params.appearFrames = 20.0f;
        params.colour = 0xFFFFFF40u;
        beam.beam = MakeBeam(*this, params);
        // A beam made further to the right charges without a sound.
        if (position.x < 650.0f) {
            beam.StopCue(*this);
            beam.cue = PlaySound(Txt(txt::CueFrigateHeavyCharge));
        }
    }
}

// Update also calls this directly when the watched counter rises, so it must do the whole job
// alone. The ship goes at once, without a wreck, and its beam and cue with it.
bool EnemyBeamFrigateHeavy::OnKilled() {
    SetDead();
    BurstDebrisAtNode(2, 1, 1.0f, nodeId);
    PlaySound(Txt(txt::CueFrigateHeavyDeath));
    if (SparkBeam* held = beam.Get())
        held->Vanish();
    beam.Drop(*this);
    return true;
}
