/*
 * Flies two kinds of escort craft, one that waits in the distance until counters call it in and
 * one that comes straight in from the right. Both follow a keyed track read at their own frame
 * count, step through numbered states in Update() and fire the shared patterns, which keep their
 * spread and aim between calls. Each carries three spawned attackers and reports engaging,
 * withdrawing and release through counters named after its own kill counter. A kill keys a short
 * tumble into the track, which state -1 plays out before the craft bursts and is removed.
 */
#include "Game/Character/Enemy/EnemyMiddleEscort.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"

#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// 3.5 units of view depth: far behind the player's plane.
constexpr float kWaitDepth = 811.16333f;
// A thousandth of pi: a draw of 50 gives 0.157 radians, or 9 degrees.
constexpr float kTumble = 0.0031415927f;

// Both constructors call this right after Initialize(), so the two kinds share hit points, score
// and gauge and differ in name.
void SetEscortProperties(Enemy& escort, TextId name) {
    escort.SetProperty(Txt(txt::CharacterPropertyName), Txt(name));
    enemykind::SetBossGauge(escort, true);
    enemykind::SetHitPointsProperty(escort, 1000);
    escort.SetProperty(Txt(txt::CharacterPropertyScore), "2000");
}

} // namespace

// Returns null for other stages, for a stage 5 spawn that the difficulty rules out and when memory
// runs out, so callers have to check.
Character* CreateEnemyMiddleEscort(const SpawnParameters& params) {
    switch (enemykind::Stage()) {
    case 2:
        return new (std::nothrow) EnemyMiddleEscortStage2(params);
    case 5:
        if (enemykind::AllowedExactly(params, enemykind::Difficulty()))
            return new (std::nothrow) EnemyMiddleEscortStage5(params);
        return nullptr;
    default:
        return nullptr;
    }
}

// The kill counter name as prefix keeps the signals of different escorts apart; escorts spawned
// under one name share them.
std::string EnemyMiddleEscort::PhaseCounter(TextId suffix) const {
    return GetKillCounterName() + Txt(suffix);
}

// The attackers go under a counter of their own, not the escort's. They are told the escort's
// counter name, their mount, a class value and their index. Spawn arguments are read by position,
// as the constructors below do, so the order matters.
void EnemyMiddleEscort::PlaceAttackers(std::int32_t classValue) {
    const TextId mounts[3] = {txt::MiddleEscortMountA, txt::MiddleEscortMountB, txt::MiddleEscortMountC};
    const std::string guards = PhaseCounter(txt::EscortGuardSuffix);
    for (std::int32_t i = 0; i < 3; ++i) {
        TokenList arguments;
        arguments.AddString(Txt(txt::EnemyChildMarker))
            .AddString(GetKillCounterName())
            .AddInt(FindPart(Txt(mounts[i])))
            .AddInt(classValue)
            .AddInt(i)
            .AddString(Txt(txt::LaserAttackerTag));
        Spawn(Txt(txt::KindAttacker), guards, arguments);
    }
}

// The moment of the call differs: stage 5 adds the shape in its constructor, stage 2 only once its
// dive has brought it into the player's plane.
void EnemyMiddleEscort::AddHitSegment() {
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::MiddleEscortGun), Txt(txt::MiddleEscortTail), 24);
}

// Fires a pair mirrored about direction 0 and opens it a step further each time. The interval must
// be at least 2, since a remainder of 1 can't occur with 1 and 0 would divide by zero.
void EnemyMiddleEscort::SpreadPairs(std::int32_t interval, float step, float limit, float speed, TextId cue) {
    if (stateFrames % interval != 1)
        return;
    spread += step;
    // Wraps round and keeps the excess, so later rounds use other angles. With step 0.21 and limit
    // 0.5 the spread runs 0.21, 0.42, 0.13, 0.34, 0.05.
    if (spread > limit)
        spread = std::fmod(spread, limit);
    const std::string gun = Txt(txt::MiddleEscortGun);
    FireBulletFromPart(gun, 311, 0, -1.0f, spread, speed, 0.0f, 0.0f);
    FireBulletFromPart(gun, 311, 0, -1.0f, -spread, speed, 0.0f, 0.0f);
    PlaySound(Txt(cue));
}

// Alternates between `singles` shots at the player and pairs that open around the last aim, which
// then stays fixed. From a spread of 0 the pairs take 12 firings, so 8 singles at interval 3 make
// a cycle of 20 firings, or 60 frames.
void EnemyMiddleEscort::AimedCycle(std::int32_t interval, std::int32_t singles, TextId cue) {
    if (stateFrames % interval != 1)
        return;
    const std::string gun = Txt(txt::MiddleEscortGun);
    if (burstCount < singles) {
        aim = DirectionFromPart(gun, enemykind::PlayerX(), enemykind::PlayerY());
        FireBulletFromPart(gun, 21, 0, -1.0f, aim + gGameRandom.NextFloat(0.01f, -0.01f), burstSpeed, 0.0f, 0.0f);
        ++burstCount;
    } else {
        spread += 0.07f;
        // The twelfth step reaches 0.84 and ends the cycle. The pair below still fires, with both
        // bullets on the aim line, and the next singles are 0.5 faster.
        if (spread > 0.8f) {
            burstCount = 0;
            spread = 0.0f;
            burstSpeed += 0.5f;
        }
        FireBulletFromPart(gun, 311, 0, -1.0f, aim + spread, 3.8f, 0.0f, 0.0f);
        FireBulletFromPart(gun, 311, 0, -1.0f, aim - spread, 3.8f, 0.0f, 0.0f);
    }
    PlaySound(Txt(cue));
}

// Offsets count from the track's current time, so FollowPath() must have run this frame. Starting
// with the present movement as tangent avoids a jolt.
void EnemyMiddleEscort::Rekey(const plat::Vec3& from, float frames, const plat::Vec3& to, const plat::Vec3& tangent) {
    path.AddPositionTangentKey(0.0f, from, GetPlanarDelta());
    path.AddPositionTangentKey(frames, to, tangent);
}

// Both Update() methods call this first: it sets the time that Rekey() and Withdraw() build on. It
// applies the position only; the track's rotation is used by Wreck() alone.
plat::Vec3 EnemyMiddleEscort::FollowPath() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 at = path.GetPosition();
    SetPlanarPosition(at);
    return at;
}

// Plays the tumble that OnKilled() keyed. Frame 30 is where that key lies, so the two numbers have
// to change together.
void EnemyMiddleEscort::Wreck(TextId cue) {
    SetRotation(path.GetRotation());
    if (stateFrames != 30)
        return;
    plat::Vec3 a{};
    plat::Vec3 b{};
    if (enemykind::NodeWorldPosition(FindPart(Txt(txt::MiddleEscortGun)), &a) &&
        enemykind::NodeWorldPosition(FindPart(Txt(txt::MiddleEscortTail)), &b)) {
        // Eleven bursts from gun to tail; i = 5 is the midpoint. If a part isn't found there is no
        // debris, but the craft is still removed.
        for (std::int32_t i = 0; i <= 10; ++i) {
            const float k = 0.1f * static_cast<float>(i);
            BurstDebrisAt(a.x + (b.x - a.x) * k, a.y + (b.y - a.y) * k, a.z + (b.z - a.z) * k, 3, 0, 0.2f);
        }
    }
    PlaySound(Txt(cue));
    SetDead();
}

// Sets the time itself, as it can't rely on this frame's FollowPath(). The overrides below call it
// first. No position key is added, so the wreck keeps to its old course while it turns.
bool EnemyMiddleEscort::OnKilled() {
    path.SetTime(static_cast<float>(frame));
    const plat::Quat now = GetRotation();
    // A living escort doesn't take its rotation from the track. Without this key the wreck would
    // snap from its real attitude to the track's own.
    path.AddRotationKey(0.0f, now);
    const float roll = static_cast<float>(gGameRandom.NextUpTo(100)) * kTumble;
    const float pitch = static_cast<float>(gGameRandom.NextUpTo(100)) * kTumble;
    const float yaw = static_cast<float>(gGameRandom.NextUpTo(100)) * kTumble;
    path.AddRotationKey(30.0f, plat::quat_multiply(now, MakeRotationYawPitchRoll(yaw, pitch, roll)));
    BurstDebrisAtNode(10, 1, 0.35f, nodeId);
    SetCounter(PhaseCounter(txt::EscortReleaseSuffix), 1);
    return true;
}

// Argument 1 is the mode, which picks the release and withdrawal signals, and argument 3 the
// height. The craft crosses from x -400 to 140 in 150 frames, far behind the player's plane.
EnemyMiddleEscortStage2::EnemyMiddleEscortStage2(const SpawnParameters& params) {
    Initialize(params);
    SetEscortProperties(*this, txt::MiddleEscortStage2Name);
    mode = enemykind::Number(params, 1);
    entryFrames = 150.0f;
    float h = 0.0f;
    enemykind::TokenFloat(params, 3, &h);
    path.AddRotationKeyAt(0.0f, MakeRotationAxis({0.0f, 1.0f, 0.0f}, kPi / 2.0f));
    path.AddPositionTangentKeyAt(0.0f, {-400.0f, h, kWaitDepth}, {6.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(entryFrames, {140.0f, h, kWaitDepth}, {0.8f, 0.0f, 0.0f});
    SetPlanarPosition(path.GetPositionAt(0.0f));
    SetState(0);
    PlaceAttackers(mode);
    enemykind::SetScaleProperty(*this, 0.45f);
    RotateY(90.0f);
    RotateZ(-90.0f);
    RefreshNode();
}

// Each mode waits for its own signal. The counters are compared for equality, so one that has run
// past its value no longer releases.
bool EnemyMiddleEscortStage2::Released() const {
    const auto counter = [](TextId name) { return enemykind::Counter(Txt(name)); };
    const bool open = position.x < 600.0f && counter(txt::SwarmSpawnStop) == 0;
    switch (mode) {
    case 0:
        // A first signal of 2 is enough alone; at 1 it also needs the second to stand at 5.
        return counter(txt::EscortSignalA) == 2 || (counter(txt::EscortSignalA) == 1 && counter(txt::EscortSignalB) == 5);
    case 1:
        return counter(txt::EscortWaveKills) == 15 && position.x < 600.0f;
    case 2:
        return counter(txt::SwarmWaveDestroyed) == 1 && open;
    case 3:
        return counter(txt::EscortEngageFlag3) == 1 && open;
    case 4:
        return counter(txt::EscortEngageFlag4) == 1 && open;
    default:
        return false;
    }
}

// Mode 0 is never called back. Modes 2 to 4 need the stop counter at 1 here but at 0 in
// Released(), so for them the two can't both hold in one frame.
bool EnemyMiddleEscortStage2::Withdraws() const {
    switch (mode) {
    case 1:
        return enemykind::Counter(Txt(txt::EscortSignalC)) == 1;
    case 2:
    case 3:
    case 4:
        return enemykind::Counter(Txt(txt::SwarmSpawnStop)) == 1 && position.x < 550.0f;
    default:
        return false;
    }
}

// States run 0 entry, 1 waiting, 2 dive, 3 attack, 6 leaving and -1 wreck. State 6 has no case:
// the craft just follows its track until the bounds check removes it.
bool EnemyMiddleEscortStage2::Update() {
    const plat::Vec3 at = FollowPath();
    const float f = static_cast<float>(frame);
    switch (state) {
    case 0:
        if (static_cast<float>(stateFrames) > entryFrames)
            SetState(1);
        break;
    case 1:
        if (Released()) {
            SetState(2);
            diveFrames = 90.0f;
            SetPlanarPosition(at);
            path.AddPositionTangentKeyAt(f, at, {0.8f, 0.0f, 0.0f});
            // Brings the craft from its waiting depth to z 0 in 90 frames. These keys take
            // absolute track times, hence `f`, unlike the offsets in Rekey().
            path.AddPositionTangentKeyAt(f + diveFrames, {500.0f, at.y, 0.0f}, {0.08f, 0.0f, 0.0f});
            PlaySound(Txt(txt::CueEscortStage2Engage));
        }
        // Mode 1 can be released and called back in one frame: the call-back wins.
        if (Withdraws()) {
            Rekey(at, 100.0f, {at.x - 100.0f, at.y, at.z}, {-4.0f, 0.0f, 0.0f});
            SetState(6);
        }
        break;
    case 2:
        if (static_cast<float>(stateFrames) > diveFrames) {
            // Only now, with the dive over, does the hull get its hit segment and announce that it
            // has engaged.
            AddHitSegment();
            SetState(3);
            SetCounter(PhaseCounter(txt::EscortEngagedSuffix), 1);
        }
        break;
    case 3:
        Attack();
        if (stateFrames > 450) {
            // The attack lasts 450 frames. On difficulty 3 it ends in Kill() and not in a flight
            // off to the right.
            if (enemykind::Difficulty() == 3) {
                Kill();
            } else {
                Rekey(at, 100.0f, {at.x + 200.0f, at.y, 0.0f}, {6.0f, 0.0f, 0.0f});
                SetState(6);
            }
        }
        break;
    case -1:
        Wreck(txt::CueEscortStage2Wreck);
        break;
    default:
        break;
    }
    // The left bound has to lie beyond the start at x -400, or the craft would be removed on
    // arrival.
    if (position.x > 1000.0f || position.x < -550.0f)
        SetDead();
    // A craft already killed is spared, so that its wreck can finish.
    if (enemykind::Counter(Txt(txt::EscortRemoveAll)) == 1 && !IsKilled())
        SetDead();
    RefreshNode();
    return true;
}

// On difficulty 0 the escort itself doesn't fire.
void EnemyMiddleEscortStage2::Attack() {
    switch (enemykind::Difficulty()) {
    case 1:
        SpreadPairs(15, 0.21f, 0.5f, 2.0f, txt::CueEscortStage2Shot);
        break;
    case 2:
        SpreadPairs(4, 0.13f, 0.7f, 3.4f, txt::CueEscortStage2Shot);
        break;
    case 3:
        AimedCycle(3, 8, txt::CueEscortStage2Shot);
        break;
    default:
        break;
    }
}

bool EnemyMiddleEscortStage2::OnKilled() {
    EnemyMiddleEscort::OnKilled();
    const std::string swarm = Txt(txt::KindSwarmSecond);
    if (mode == 3) {
        const std::string tag = Txt(txt::SwarmSpawnedByEnemyTag);
        // Delays 40 to 175 make ten steps with two rows each, 20 craft in all.
        for (std::int32_t d = 40; d < 190; d += 15)
            for (const std::int32_t row : {60, 420}) {
                TokenList arguments;
                arguments.AddInt(1).AddInt(row).AddString(tag);
                SpawnAfter(d, swarm, Txt(txt::EscortDeathSwarmName), arguments);
            }
    } else if (mode == 0 && enemykind::Counter(Txt(txt::EscortSwarmHold)) == 0) {
        // Five steps from 60 to 120 with two rows give ten craft. They are spawned under the
        // counter that mode 1 waits on in Released().
        for (std::int32_t d = 60; d < 135; d += 15)
            for (const std::int32_t row : {400, 80}) {
                TokenList arguments;
                arguments.AddInt(0).AddInt(row);
                SpawnAfter(d, swarm, Txt(txt::EscortWaveKills), arguments);
            }
    }
    PlaySound(Txt(txt::CueEscortStage2Death));
    return true;
}

// Starts in the player's plane just off the right side, so it needs no dive and has its hit
// segment from the start. Argument 1 is the height.
EnemyMiddleEscortStage5::EnemyMiddleEscortStage5(const SpawnParameters& params) {
    Initialize(params);
    SetEscortProperties(*this, txt::MiddleEscortStage5Name);
    const auto a = static_cast<float>(enemykind::Number(params, 1));
    path.AddRotationKeyAt(0.0f, MakeRotationAxis({0.0f, 1.0f, 0.0f}, kPi / 2.0f));
    path.AddPositionTangentKeyAt(0.0f, {780.0f, a, 0.0f}, {-3.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(45.0f, {540.0f, a, 0.0f}, {0.15f, 0.0f, 0.0f});
    SetPlanarPosition(path.GetPositionAt(0.0f));
    SetState(0);
    PlaceAttackers(0);
    AddHitSegment();
    enemykind::SetScaleProperty(*this, 0.45f);
    RotateY(90.0f);
    RotateZ(-90.0f);
    RefreshNode();
}

// Directions run from 0 to 2 and wrap, so the cone of 36 degrees either side of 0 needs two tests:
// 0.1 and 1.9 pass, 1.0 fails.
bool EnemyMiddleEscortStage5::PlayerInFront() const {
    const float t = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    return t < 0.2f || t > 1.8f;
}

// Reads the track at the time FollowPath() set this frame, then leaves 1000 units to the left
// within 200 frames.
void EnemyMiddleEscortStage5::Withdraw() {
    const plat::Vec3 at = path.GetPosition();
    Rekey(at, 200.0f, {at.x - 1000.0f, at.y, at.z}, {-10.0f, 0.0f, 0.0f});
    SetState(2);
}

bool EnemyMiddleEscortStage5::Update() {
    FollowPath();
    switch (state) {
    case 0:
        // The entry key lies at 45. A player outside the cone by then makes the craft leave
        // without having engaged.
        if (stateFrames >= 45) {
            if (PlayerInFront()) {
                SetState(1);
                SetCounter(PhaseCounter(txt::EscortEngagedSuffix), 1);
            } else {
                Withdraw();
            }
        }
        break;
    case 1:
        switch (enemykind::Difficulty()) {
        case 0:
            SpreadPairs(15, 0.21f, 0.5f, 2.0f, txt::CueEscortStage5Shot);
            break;
        case 1:
            SpreadPairs(4, 0.13f, 0.7f, 3.4f, txt::CueEscortStage5Shot);
            break;
        case 2:
            AimedCycle(3, 8, txt::CueEscortStage5Shot);
            break;
        default:
            // The hardest setting fires on every second frame with 4 singles, a cycle of 16
            // firings or 32 frames.
            AimedCycle(2, 4, txt::CueEscortStage5Shot);
            break;
        }
        // The pattern above has already run for this frame, so a last shot can leave together with
        // the withdrawal.
        if (!PlayerInFront() || stateFrames >= 120) {
            SetCounter(PhaseCounter(txt::EscortWithdrawSuffix), 1);
            Withdraw();
        }
        break;
    case 2:
        // Signals release once the craft has passed the player but is still right of x 80. It may
        // repeat over several frames, which only writes the same 1 again.
        if (position.x < enemykind::PlayerX() && position.x > 80.0f)
            SetCounter(PhaseCounter(txt::EscortReleaseSuffix), 1);
        break;
    case -1:
        Wreck(txt::CueEscortStage5Wreck);
        break;
    default:
        break;
    }
    // The right bound leaves just 20 units beyond the start at x 780. It applies to a wreck as
    // well.
    if (position.x > 800.0f || position.x < -200.0f)
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyMiddleEscortStage5::OnKilled() {
    EnemyMiddleEscort::OnKilled();
    PlaySound(Txt(txt::CueEscortStage5Death));
    return true;
}
