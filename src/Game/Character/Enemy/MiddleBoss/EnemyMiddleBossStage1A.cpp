// The first form of the stage-1 middle boss.
#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/MiddleBoss/EnemyMiddleBoss.h"
#include "Game/Character/TrackLaser.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <cmath>

namespace {

constexpr float kViewUnit = 231.76097f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};

// Planar points of the entry volleys and screen points of the lasers walk from part B to part A.
plat::Vec3 Between(const plat::Vec3& b, const plat::Vec3& a, std::int32_t k) {
    // Callers pass 0 to 4, giving shares of 0 to 0.8: the walk starts on b and stops one step
    // short of a, which only 5 would reach.
    const float share = 0.2f * static_cast<float>(k);
    return b * (1.0f - share) + a * share;
}

} // namespace

std::string EnemyMiddleBossStage1A::AttackOnCounter(std::int32_t channel) {
    return FormatString(Txt(txt::MiddleBossAttackOnFormat), channel);
}

std::string EnemyMiddleBossStage1A::AttackOffCounter(std::int32_t channel) {
    return FormatString(Txt(txt::MiddleBossAttackOffFormat), channel);
}

EnemyMiddleBossStage1A::EnemyMiddleBossStage1A(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::MiddleBossName));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetScaleProperty(*this, 0.3f);
    initialHitPoints = kHitPoints;
    enemykind::SetHitPointsProperty(*this, kHitPoints);
    SetProperty(Txt(txt::CharacterPropertyScore), "50000");
    clock = 0.0f;
    path.SetTime(0.0f);
    entryEnd = 900.0f;
    path.AddPositionTangentKeyAt(0.0f, {1000.0f, 300.0f, 700.0f}, {-1.0f, 0.0f, 0.0f});
    path.AddPositionKeyAt(600.0f, {520.0f, 260.0f, 460.0f});
    // The entry ends here at rest. Update compares the frame with the same entryEnd before it
    // opens the fight, so the two stay in step.
    path.AddPositionTangentKeyAt(entryEnd, {480.0f, 240.0f, 0.0f}, kStill);
    const plat::Quat q1 = MakeRotationAxis({0.0f, 0.0f, 1.0f}, -0.5f * 3.14159265f);
    const plat::Quat q2 = MakeRotationAxis({1.0f, 1.0f, 1.0f}, -0.5f * 3.14159265f);
    path.AddRotationKeyAt(0.0f, plat::quat_multiply(q1, q2));
    // The turn is finished at (900 + 600) / 2 = 750, before the flight in ends at 900.
    path.AddRotationKeyAt((entryEnd + 600.0f) / 2.0f, q1);
    SetPlanarPosition(path.GetPositionAt(0.0f));
    SetRotation(path.GetRotationAt(0.0f));
    docked = false;
    channelValues.fill(0);
    // Off has to be -1, because SwitchChannels runs every channel whose count is 0 or more.
    channelFrames.fill(-1);
    yawTrack.AddPositionTangentKeyAt(0.0f, kStill, kStill);
    yaw = 0.0f;
    RefreshNode();
}

// Advances the clock and follows the tracks before the state runs, so each state works with this
// frame's position. State 0 is the entry, 1 the scripted fight, 10 the leave and -1 the wreck.
// Once docked, the tracks still move the boss but no longer set its rotation.
bool EnemyMiddleBossStage1A::Update() {
    clock += 1.0f;
    FollowTracks(clock, !docked);
    switch (state) {
    case -1:
        StepWreck();
        break;
    case 0:
        EntryVolley();
        if (static_cast<float>(frame) >= entryEnd) {
            // The hit segments are added only now, when the entry is over, and the fight state
            // starts with them.
            AddHitSegments(36, 24);
            SetState(1);
        }
        break;
    case 1:
        SwitchChannels();
        // True in state frames 1, 601, 1201 and so on, which matches the 600 frames after which
        // Sway's path is back where it began.
        if (stateFrames % 600 == 1)
            Sway();
        Turn();
        if (GetCounter(Txt(txt::MiddleBossLeaveCounter)) == 1)
            SetState(10);
        break;
    case 10:
        if (stateFrames == 1)
            Leave();
        // Repeated on each frame of the leave. The damage is published alongside, for the second
        // form to start with: 18000 hit points left of 25000 publishes 7000.
        ClearHitArea();
        SetCounter(Txt(txt::MiddleBossDamageCounter), initialHitPoints - hitPoints);
        break;
    default:
        break;
    }
    // This is also how the leave ends, since its last path key lies at x -120.
    if (position.x < -100.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyMiddleBossStage1A::EntryVolley() {
    // Volleys come in frames 360 to 400 and 660 to 700, ten frames apart. The first 300 frames
    // stay quiet, as do the phases outside 60 to 100.
    const std::int32_t phase = frame % 300;
    if (frame <= 300 || phase < 60 || phase > 100 || phase % 10 != 0)
        return;
    // Phases 60 to 100 give k from 0 to 4, so each volley starts a fifth further along the body,
    // and its offset v grows from 20 to 100.
    const std::int32_t k = (phase - 60) / 10;
    plat::Vec3 a;
    plat::Vec3 b;
    if (!GetPartPlanarPosition(Txt(txt::MiddleBossPartA), &a) ||
        !GetPartPlanarPosition(Txt(txt::MiddleBossPartB), &b))
        return;
    const plat::Vec3 at = Between(b, a, k);
    const auto v = static_cast<float>(20 * (k + 1));
    MissileCommand(at, 200.0f, 400.0f, -1.0f, {at.x + v, at.y + v, 0.0f}, 240, 360);
    MissileCommand(at, 200.0f, -400.0f, -1.0f, {at.x + v, at.y - v, 0.0f}, 240, 360);
    DropPairItems(at.x, at.y);
    PlaySound(Txt(txt::CueMiddleBossMissiles));
}

// Packs the missile's arguments by position, so the order must stay as it is. The three t values
// lose any fraction on the way to integers, and to.z is not sent: a literal 0 stands in its place.
void EnemyMiddleBossStage1A::MissileCommand(const plat::Vec3& from, float tx, float ty, float tz,
                                            const plat::Vec3& to, std::int32_t aim, std::int32_t arrival) {
    TokenList arguments;
    arguments.AddFloat(from.x).AddFloat(from.y).AddFloat(from.z);
    arguments.AddInt(static_cast<std::int32_t>(tx))
        .AddInt(static_cast<std::int32_t>(ty))
        .AddInt(static_cast<std::int32_t>(tz));
    arguments.AddFloat(to.x).AddFloat(to.y).AddInt(0).AddInt(aim).AddInt(arrival).AddInt(0).AddInt(1);
    Spawn(Txt(txt::KindTrailMissile), Txt(txt::EnemyKillCounterDefault), arguments);
}

void EnemyMiddleBossStage1A::DropPairItems(float x, float y) {
    if (gGameSession == nullptr)
        return;
    // Rounded to whole coordinates, and both items start from the same point; the two calls differ
    // only in the sign of the fifth argument.
    const auto ix = static_cast<float>(std::lround(x));
    const auto iy = static_cast<float>(std::lround(y));
    gGameSession->DropScoreItem(ix, iy, 100, 1.0f, 1.0f, true, false, false);
    gGameSession->DropScoreItem(ix, iy, 100, 1.0f, -1.0f, true, false, false);
}

// Turns the script's counters into running channels. Each command counter is erased once it is
// read, so one command acts once. The off counter is read after the on counter, so if both are set
// in the same frame the channel ends up off.
void EnemyMiddleBossStage1A::SwitchChannels() {
    for (std::int32_t c = 0; c < kChannels; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const std::string on = AttackOnCounter(c);
        if (GetCounter(on) == 1) {
            channelFrames[i] = 0;
            // Restarting also resets the channel's own value, which sends LaserPair back to its
            // first point.
            channelValues[i] = 0;
            EraseCounter(on);
        }
        const std::string off = AttackOffCounter(c);
        if (GetCounter(off) == 1) {
            channelFrames[i] = -1;
            EraseCounter(off);
        }
        if (channelFrames[i] >= 0) {
            // Counting before the call means a channel's first run sees n = 1, which is why the
            // intervals in RunChannel test for a remainder of 1: a channel fires in the very frame
            // it is switched on.
            ++channelFrames[i];
            RunChannel(c, channelFrames[i]);
        }
    }
}

void EnemyMiddleBossStage1A::RunChannel(std::int32_t channel, std::int32_t n) {
    const std::int32_t d = enemykind::Difficulty();
    switch (channel) {
    case 0:
        // Only difficulty 3 fires this one, at n = 1, 31, 61 and so on.
        if (d == 3 && n % 30 == 1)
            AimedTriple();
        break;
    case 1:
        if (n % enemykind::PerDifficulty<std::int32_t>({40, 30, 25, 12}) == 1)
            MissilePair();
        break;
    case 2:
        // Fires every 22 frames on difficulty 2 and every 17 on 3; the lower two get no lasers.
        if (d >= 2 && n % (d == 2 ? 22 : 17) == 1)
            LaserPair();
        break;
    case 3: {
        if (d < 1)
            break;
        const std::int32_t interval = enemykind::PerDifficulty<std::int32_t>({1, 4, 2, 1});
        // A remainder by 1 is always 0 and so never equals 1; the second test is what lets an
        // interval of 1 fire in every frame.
        if (n % interval == 1 || interval == 1)
            Spray();
        // Outside the interval test, so the cue is requested on each frame the channel runs,
        // whether or not a shot leaves.
        PlaySound(Txt(txt::CueMiddleBossSpray));
        break;
    }
    case 4:
        if (n % enemykind::PerDifficulty<std::int32_t>({10, 10, 8, 7}) == 1)
            Radial();
        break;
    case 5:
        // One wall per start of the channel, with a second one 20 frames later on difficulty 3.
        if (n == 1 || (d == 3 && n == 21))
            Wall();
        break;
    default:
        break;
    }
}

void EnemyMiddleBossStage1A::AimedTriple() {
    const std::string hub = Txt(txt::MiddleBossHub);
    // The three shots leave the hub in the same frame with the same direction arguments; speeds of
    // 3.5, 3.75 and 4.0 draw them apart into a line.
    FireBulletFromPart(hub, 337, 0, 1.0f, 0.0f, 3.5f, 0.0f, 0.0f);
    FireBulletFromPart(hub, 357, 0, 1.0f, 0.0f, 3.75f, 0.0f, 0.0f);
    FireBulletFromPart(hub, 37, 0, 1.0f, 0.0f, 4.0f, 0.0f, 0.0f);
    PlaySound(Txt(txt::CueMiddleBossAimedShot));
}

void EnemyMiddleBossStage1A::MissilePair() {
    plat::Vec3 at;
    // Without the part the whole volley is dropped, with its items and its cue.
    if (!GetPartPositionVec(Txt(txt::MiddleBossPartB), &at))
        return;
    MissileCommand(at, 100.0f, -400.0f, 0.0f, {at.x, at.y + 80.0f, 0.0f}, 120, 240);
    MissileCommand(at, 100.0f, 400.0f, 0.0f, {at.x, at.y - 80.0f, 0.0f}, 120, 240);
    DropPairItems(at.x, at.y);
    PlaySound(Txt(txt::CueMiddleBossMissiles));
}

void EnemyMiddleBossStage1A::LaserPair() {
    // The channel's value serves as the index of the point to fire from. It is a reference, so the
    // increment below is kept for the next call.
    std::int32_t& next = channelValues[2];
    plat::Vec3 a;
    plat::Vec3 b;
    // Points 0 to 4 fire once each, on difficulty 2 at n = 1, 23, 45, 67 and 89. After that only
    // the cue goes on, until the channel is started again.
    if (next <= 4 && GetPartPositionVec(Txt(txt::MiddleBossPartA), &a) &&
        GetPartPositionVec(Txt(txt::MiddleBossPartB), &b)) {
        const plat::Vec3 at = Between(b, a, next);
        const float v = enemykind::Difficulty() == 2 ? 7.0f : 9.0f;
        for (const float side : {-1.0f, 1.0f}) {
            TrackLaserParams params;
            params.startTime = 0.0f;
            params.endTime = 120.0f;
            params.length = 20.0f;
            params.segments = 8;
            params.headColour = Color(0.8f, 0.8f, 1.0f, 2.0f);
            params.tailColour = Color(0.9f, 0.9f, 1.0f, 0.0f);
            params.hitFraction = 0.4f;
            params.itemCount = 20;
            params.itemWorth = 25;
            // Each laser first moves 100 away from the body, one up and one down, within 45
            // frames. By frame 50 it has turned towards negative x at v per frame, which is 7 on
            // difficulty 2 and 9 otherwise.
            params.track.AddPositionTangentKeyAt(0.0f, {at.x, at.y + 10.0f * side, at.z},
                                                 {0.0f, 10.0f * side, 0.0f});
            params.track.AddPositionKeyAt(30.0f, {at.x, at.y + 90.0f * side, at.z});
            params.track.AddPositionKeyAt(45.0f, {at.x, at.y + 100.0f * side, at.z});
            params.track.AddPositionTangentKeyAt(50.0f, {at.x - v, at.y + 100.0f * side, at.z},
                                                 {-v, 0.0f, 0.0f});
            AddChild(TrackLaser::Create(params));
        }
    }
    // Counted even when a part was not found, so a missed point is skipped and not retried.
    ++next;
    PlaySound(Txt(txt::CueMiddleBossLasers));
}

void EnemyMiddleBossStage1A::Spray() {
    // On difficulty 1 both ranges shrink to a single value, giving angle 0 and speed 4.5; on 3 the
    // angle varies by 0.2 either way and the speed from 4.5 to 6.5.
    const float spread = enemykind::PerDifficulty<float>({0.0f, 0.0f, 0.13f, 0.2f});
    const float fastest = enemykind::PerDifficulty<float>({4.5f, 4.5f, 5.5f, 6.5f});
    const float speed = gGameRandom.NextFloat(4.5f, fastest);
    const float angle = gGameRandom.NextFloat(spread, -spread);
    FireSpriteShotFromPart(Txt(txt::MiddleBossPartA), 0, -1.0f, angle, speed, 0.0f, 0.0f);
}

void EnemyMiddleBossStage1A::Radial() {
    const std::string gun = GunPart(gGameRandom.NextInt(1, 8));
    const std::int32_t d = enemykind::Difficulty();
    const std::int32_t count = enemykind::PerDifficulty<std::int32_t>({1, 3, 3, 8});
    // Only difficulties 0 and 2 use this direction; the other two pass their offset alone and a
    // different sign for the argument before it.
    const float base = DirectionBetweenParts(Txt(txt::MiddleBossPartB), gun);
    for (std::int32_t i = 0; i < count; ++i) {
        // Runs from -count to -1 and so never reaches 0. On difficulty 2 the three shots are
        // turned by -0.045, -0.03 and -0.015 from the base.
        const auto offset = static_cast<float>(i - count);
        if (d == 0 || d == 2)
            FireBulletFromPart(gun, 39, 0, -1.0f, base + offset * (d == 0 ? 0.0f : 0.015f),
                               d == 0 ? 2.7f : 2.5f, 0.0f, 0.0f);
        else
            FireBulletFromPart(gun, 359, 0, 1.0f, offset * (d == 1 ? 0.005f : 0.25f), d == 1 ? 3.2f : 2.5f,
                               0.0f, 0.0f);
    }
    PlaySound(Txt(txt::CueMiddleBossRadial));
}

void EnemyMiddleBossStage1A::Wall() {
    SceneNode* armA = gGraphicsDevice.GetNode(FindPart(Txt(txt::MiddleBossArmA)));
    SceneNode* armC = gGraphicsDevice.GetNode(FindPart(Txt(txt::MiddleBossArmC)));
    if (armA != nullptr && armC != nullptr) {
        const plat::Vec3 a = armA->GetPositionVec(SceneSpace::Screen);
        const plat::Vec3 b = armC->GetPositionVec(SceneSpace::Screen);
        const std::int32_t m = enemykind::PerDifficulty<std::int32_t>({5, 7, 11, 13});
        const float lo = enemykind::PerDifficulty<float>({3.0f, 2.0f, 1.5f, 1.0f});
        const float hi = enemykind::PerDifficulty<float>({3.0f, 4.0f, 5.0f, 5.5f});
        // Both ends are included, so m gaps make m + 1 points: 6 on difficulty 0 and 14 on 3.
        for (std::int32_t i = 0; i <= m; ++i) {
            const plat::Vec3 at = a + (b - a) * (static_cast<float>(i) / static_cast<float>(m));
            // Drawn once per point, so on difficulties 2 and 3 the second bullet from a point has
            // the same speed as the first.
            const float speed = gGameRandom.NextFloat(lo, hi);
            FireBullet(at.x, at.y, 241, 0, -1.0f, 0.0f, speed, 0.0f, 0.0f, 100.0f);
            if (enemykind::Difficulty() >= 2)
                FireBullet(at.x, at.y, 241, 0, -1.0f, 1.0f, speed, 0.0f, 0.0f, 100.0f);
        }
    }
    PlaySound(Txt(txt::CueMiddleBossWall));
}

void EnemyMiddleBossStage1A::Sway() {
    const plat::Vec3 here = pathPosition;
    RekeyFromHere();
    path.AddPositionTangentKey(150.0f, {here.x - 50.0f, here.y + 100.0f, here.z}, kStill);
    path.AddPositionKey(300.0f, here);
    path.AddPositionTangentKey(450.0f, {here.x - 50.0f, here.y - 100.0f, here.z}, kStill);
    path.AddPositionKey(600.0f, here);
    // Lies beyond the next call, which comes after 600 frames, so the path does not run out before
    // it is rekeyed.
    path.AddPositionTangentKey(750.0f, {here.x - 50.0f, here.y + 100.0f, here.z}, kStill);
}

void EnemyMiddleBossStage1A::Turn() {
    // The counter holds the length of the turn in frames: 60 takes the yaw from 0 to -90 over 60
    // frames. It is erased afterwards so that one order gives one turn.
    const std::int32_t frames = GetCounter(Txt(txt::MiddleBossTurnCounter));
    if (frames == 0)
        return;
    yawTrack.AddPositionTangentKey(0.0f, {yaw, 0.0f, 0.0f}, kStill);
    yawTrack.AddPositionTangentKey(static_cast<float>(frames), {yaw - 90.0f, 0.0f, 0.0f}, kStill);
    EraseCounter(Txt(txt::MiddleBossTurnCounter));
}

void EnemyMiddleBossStage1A::Leave() {
    RekeyFromHere();
    path.AddPositionKey(300.0f, {240.0f, 120.0f, kViewUnit});
    path.AddPositionTangentKey(600.0f, {-120.0f, 60.0f, 2.0f * kViewUnit}, {-5.0f, 0.0f, 0.0f});
    // The boss flies on inside the stand-in scene, drawn with it from now on.
    docked = true;
    // Docking is already set by now, so the tracks stop turning the boss even when the scene, its
    // camera or the node is not found.
    const Visual* standIn = gVisualManager.Find(Txt(txt::StandInSceneB));
    CameraNode* camera = standIn != nullptr ? gGraphicsDevice.GetCamera(standIn->cameraIndex) : nullptr;
    SceneNode* node = gGraphicsDevice.GetNode(nodeId);
    if (camera == nullptr || node == nullptr)
        return;
    node->SetParent(camera->FindByName(Txt(txt::MiddleBossDockNode)), true);
    // The node keeps the turn it had in the world; the refresh must not put the old one back.
    rotation_ = node->GetRotation();
}

bool EnemyMiddleBossStage1A::OnKilled() {
    EndFight();
    // A destroyed first form is the end of the middle section: it breaks apart as the second form
    // does and hands the script on, rather than drifting on with no hit area for ever.
    StartWreck();
    return true;
}
