/*
 * Runs a many-jointed middle enemy as a state machine: Update puts it on its keyed path, runs one
 * state, then refreshes the node. States 1 to 7 form the attack cycle, which either starts again
 * or hands over to the departure in states 8 and 9; state -1 is the break-up. Pose and fire are
 * tied together, since states lay animation keys and the shots read their directions from the
 * posed links. The trail handle, the volley flag and the turned angle carry the swing from one
 * frame to the next. A kill schedules pods up to a fixed script frame.
 */
#include "Game/Character/Enemy/EnemyMiddlePodReleaser.h"

#include "Data/GameDirection.h"
#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/AttackSupport.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Game/Character/HomingTrailShot.h"
#include "Game/Character/TrackLaser.h"
#include "Visual/TrailElementParams.h"
#include "Visual/VisualTrails.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kNotAimed = -1.0f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};
// The arm that sways and fans the second bursts, the one that swings at the player, and the one
// the first bursts follow.
constexpr std::int32_t kBurstArm = 2;
constexpr std::int32_t kFanArm = 6;
constexpr std::int32_t kSwingArm = 10;

// Gives the point k times d away from p. Started from kStill it just scales d, which is how Lasers
// turns a unit direction into a velocity.
plat::Vec3 Along(const plat::Vec3& p, const plat::Vec3& d, float k) {
    return {p.x + d.x * k, p.y + d.y * k, p.z + d.z * k};
}

} // namespace

Character* CreateEnemyMiddlePodReleaser(const SpawnParameters& params) {
    return new (std::nothrow) EnemyMiddlePodReleaser(params);
}

std::string EnemyMiddlePodReleaser::LinkFirstPart(std::int32_t k) {
    return FormatString(Txt(txt::PodReleaserLinkFirstFormat), k);
}

std::string EnemyMiddlePodReleaser::LinkSecondPart(std::int32_t k) {
    return FormatString(Txt(txt::PodReleaserLinkSecondFormat), k);
}

std::string EnemyMiddlePodReleaser::GunPart(std::int32_t g) {
    return FormatString(Txt(txt::PodReleaserGunPattern), g);
}

std::string EnemyMiddlePodReleaser::LauncherPart(std::int32_t k) {
    return FormatString(Txt(txt::PodReleaserLauncherPattern), k);
}

std::int32_t EnemyMiddlePodReleaser::PodStep() {
    // Difficulty 0 takes the normal step: a step of 0 would schedule without end.
    return enemykind::D(15, 15, 12, 10);
}

EnemyMiddlePodReleaser::EnemyMiddlePodReleaser(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::PodReleaserName));
    enemykind::SetHitPointsProperty(*this, 5000);
    SetProperty(Txt(txt::CharacterPropertyScore), "5000");
    enemykind::SetBossGauge(*this, true);
    RotateY(90.0f);
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::PodReleaserCorePart), 20, -1);
    for (std::int32_t k = 1; k <= kLinks; ++k)
        AddHitShapeBetweenParts(0, kHitSegment, LinkFirstPart(k), LinkSecondPart(k), 10);
    const bool first = enemykind::Number(params, 1) == 0;
    SetAnimationTime(first ? 300.0f : 960.0f);
    const float entryX = first ? 750.0f : 850.0f;
    // Both entries come to rest at x 520 on frame 60, so only the start of the glide depends on
    // the token.
    path.AddPositionTangentKeyAt(0.0f, {entryX, 240.0f, 0.0f}, {-3.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(60.0f, {520.0f, 280.0f, 0.0f}, kStill);
    path.SetTime(0.0f);
    SetPositionVec(path.GetPosition());
    enemykind::SetScaleProperty(*this, 0.12f);
    // The wait counts from the start of state 0, not from the arrival on frame 60: a delay of 90
    // leaves about 30 frames of standing still.
    delay = enemykind::Number(params, 2);
    RefreshNode();
}

// Takes away an aiming trail that is still held, as happens when the enemy goes during the swing
// before the volley has removed it. A handle of -1 means there is no trail.
EnemyMiddlePodReleaser::~EnemyMiddlePodReleaser() {
    if (aimTrail != -1)
        if (VisualTrails* trails = TrailsLayer())
            trails->RemoveTrail(aimTrail);
    aimTrail = -1;
}

// Points from the inner part of the pair towards its tip, in half turns, so 0.5 is a quarter turn.
// It reads the current pose, so the result changes as the animation moves the links.
float EnemyMiddlePodReleaser::Arm(std::int32_t k) {
    return DirectionBetweenParts(LinkSecondPart(k), LinkFirstPart(k));
}

// The path is set before the state runs, because Arm and Depart read path.GetPosition() as the
// place to start new keys from. RefreshNode comes last so that the node takes on the position and
// turns of this frame.
bool EnemyMiddlePodReleaser::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPositionVec(path.GetPosition());
    switch (state) {
    case 0:
        // The test is for equality, so a delay that stateFrames does not hit exactly would leave
        // the enemy waiting in this state.
        if (stateFrames == delay)
            SetState(1);
        break;
    case 1:
        Arm();
        break;
    case 2:
        UpdateAnimation();
        Bursts();
        if (stateFrames == 180)
            SetState(3);
        break;
    case 3:
        SwingStart();
        break;
    case 4:
        UpdateAnimation();
        SwingAndVolley();
        break;
    case 5:
        // SwingAndVolley ends without laying keys, so they are laid here once. They start at 500,
        // where the swing's last key left the pose, so there is no jump.
        if (stateFrames == 1) {
            AddAnimationKey(0, 500.0f, 0.0f);
            AddAnimationKey(30, 560.0f, 0.0f);
        }
        UpdateAnimation();
        if (stateFrames >= 30)
            SetState(6);
        break;
    case 6:
        Homing();
        break;
    case 7:
        UpdateAnimation();
        if (stateFrames >= 30) {
            ++cycles;
            // The count goes up before the test, so with kCycles at 2 the first pass returns to
            // state 1 and the second goes on to Depart.
            SetState(cycles >= kCycles ? 8 : 1);
        }
        break;
    case 8:
        Depart();
        break;
    case 9:
        UpdateAnimation();
        break;
    case -1:
        enemykind::BreakApart(*this, 10.0f, kPi / 150.0f);
        if (stateFrames == kDissolveFrames)
            SetDead();
        break;
    default:
        break;
    }
    // Only the left edge is tested, since the enemy enters from the right at x 750 or 850.
    if (position.x < -200.0f)
        SetDead();
    RefreshNode();
    return true;
}

// Prepares the sway: lays the pose and path keys for the 180 frames of state 2, then moves on in
// the same frame. It is the overload without an argument; the other one measures a link.
void EnemyMiddlePodReleaser::Arm() {
    AddAnimationKey(0, 600.0f, 0.0f);
    // Difficulty 0 keeps the pose at 600, so that the bursts never fire there.
    if (enemykind::Difficulty() >= 1) {
        constexpr std::int32_t n = 2;
        for (std::int32_t i = 0; i < n; ++i) {
            // With n at 2 the pose peaks at 640 on frames 54 and 144 and is back at 600 on frames
            // 90 and 180, which gives two spells of fire with a short break between them.
            AddAnimationKey(static_cast<std::int32_t>((static_cast<float>(i) + 0.6f) * 180.0f / n), 640.0f, 0.0f);
            AddAnimationKey((i + 1) * 180 / n, 600.0f, 0.0f);
        }
    }
    SetState(2);
    const plat::Vec3 here = path.GetPosition();
    // The sway moves 60 right and 30 down, then returns to where it began, so repeated cycles do
    // not shift the enemy's station.
    path.AddPositionTangentKey(0.0f, here, kStill);
    path.AddPositionTangentKey(90.0f, {here.x + 60.0f, here.y + 30.0f, here.z}, kStill);
    path.AddPositionTangentKey(180.0f, here, kStill);
    // Gives the fan in Bursts a starting direction, so that its first interpolation does not begin
    // from the previous cycle's value.
    savedDirection = Arm(kFanArm);
}

// Fires only while the pose time lies strictly between 600 and 720, so the keys laid by Arm decide
// when the guns are active.
void EnemyMiddlePodReleaser::Bursts() {
    const float t = GetAnimationTime();
    if (t <= 600.0f || t >= 720.0f)
        return;
    const std::int32_t d = enemykind::Difficulty();
    const std::int32_t s = stateFrames;
    const bool even = s % 2 == 0;
    const float armDirection = Arm(kBurstArm);
    // Difficulty 2 and above fires on every frame of the window, difficulty 1 only on even ones.
    if (d >= 2 || even) {
        const std::int32_t c = enemykind::D(0, 1, 1, 2);
        const float v = enemykind::D(0.0f, 5.0f, 4.5f, 4.0f);
        for (std::int32_t g = 1; g <= 2; ++g)
            for (std::int32_t j = 1; j <= c; ++j) {
                const auto fj = static_cast<float>(j);
                // Further shots of a gun are slower in proportion: at difficulty 3 the first goes
                // from 2 to 4 and the second from 1 to 2, so they string out along one line.
                FireBulletFromPart(GunPart(g), 223, 1, kNotAimed, armDirection, 2.0f / fj, 0.15f, v / fj);
            }
    }
    if (even)
        PlaySound(Txt(txt::CuePodReleaserFirstBurst));
    const bool fan = d >= 3 || even;
    const float a = Arm(kFanArm);
    if (fan) {
        const std::int32_t c2 = enemykind::D(0, 1, 2, 3);
        const float start = enemykind::D(0.0f, 7.0f, 5.0f, 6.0f);
        const float limit = enemykind::D(0.0f, 1.8f, 2.0f, 2.5f);
        // Spreads the shots over the angle between savedDirection and the present one, ending on
        // the present one. With two shots, 0.50 saved and 0.54 now, they leave at 0.52 and 0.54,
        // which closes the gaps a fast arm would leave.
        for (std::int32_t m = 0; m < c2; ++m)
            FireBulletFromPart(LinkFirstPart(kFanArm), 10, 1, kNotAimed,
                               savedDirection + (a - savedDirection) * static_cast<float>(m + 1) / static_cast<float>(c2),
                               start, -0.15f, limit);
    }
    if (even)
        PlaySound(Txt(txt::CuePodReleaserSecondBurst));
    savedDirection = fan ? a : armDirection;
}

// Lays the whole swing in advance: the pose rises to 360 by frame 20, holds there through the
// aiming until frame 80, and reaches 500 on frame 120, when SwingAndVolley ends.
void EnemyMiddlePodReleaser::SwingStart() {
    PlaySound(Txt(txt::CuePodReleaserSwing));
    AddAnimationKey(0, 300.0f, 0.0f);
    AddAnimationKey(20, 360.0f, 0.0f);
    AddAnimationKey(80, 360.0f, 0.0f);
    AddAnimationKey(120, 500.0f, 0.0f);
    if (VisualTrails* trails = TrailsLayer()) {
        TrailElementParams element;
        element.nodeA = FindPart(LinkFirstPart(kSwingArm));
        element.nodeB = FindPart(Txt(txt::PodReleaserTrailPart));
        element.spread = 400.0f;
        element.count = 100;
        element.life = 45;
        element.colour = 0xFF808080u;
        element.size = 1.2f;
        aimTrail = trails->AddTrail(&element);
    }
    SetState(4);
}

// Turns the enemy against the error e, by at most r in one call, and adds the step to aimAngle so
// that the turn can be undone later. Angles are in half turns, hence the factor 180 for degrees.
void EnemyMiddlePodReleaser::Turn(float e) {
    const float r = enemykind::D(0.0f, 0.012f, 0.015f, 0.018f);
    // Picks the shorter way round. An error of 0.3 is turned back, while 1.5 is turned further on,
    // because going forward by 0.5 reaches the same direction.
    const float sign = (e > 0.0f && e < 1.0f) || e < -1.0f ? -1.0f : 1.0f;
    const float step = sign * std::min(std::fabs(e), r);
    aimAngle += step;
    RotateX(step * 180.0f);
}

void EnemyMiddlePodReleaser::SwingAndVolley() {
    const std::int32_t s = stateFrames;
    // Aiming stops on frame 60, 62 or 65 by difficulty, while the volley comes on frame 80. The
    // arm is therefore fixed for the last 15 to 20 frames, which gives the player time to leave
    // its line.
    if (s < enemykind::D(80, 60, 62, 65))
        Turn(Arm(kSwingArm) -
             DirectionFromPart(LinkSecondPart(kSwingArm), enemykind::PlayerX(), enemykind::PlayerY()));
    if (s == 40 && !laserFired && aimTrail != -1)
        if (VisualTrails* trails = TrailsLayer())
            trails->EndTrail(aimTrail);
    if (s == 80 && !laserFired) {
        if (aimTrail != -1)
            if (VisualTrails* trails = TrailsLayer())
                trails->RemoveTrail(aimTrail);
        // Clearing the handle keeps the destructor from removing the same trail again.
        aimTrail = -1;
        laserFired = true;
        Lasers();
        Burst();
        PlaySound(Txt(txt::CuePodReleaserVolley));
    }
    // Passing the summed turn as the error winds it back towards zero, at the same limited rate as
    // the aiming.
    if (s >= 95)
        Turn(aimAngle);
    if (s == 120) {
        laserFired = false;
        SetState(5);
    }
}

// Builds n lasers that weave around the arm's line as one wave with evenly shifted phases. Each
// track is made of position keys whose times follow from the distance ahead divided by speed, so
// they all advance at the same pace.
void EnemyMiddlePodReleaser::Lasers() {
    const std::int32_t n = enemykind::D(0, 5, 7, 9);
    if (n <= 0)
        return;
    const float speed = enemykind::D(0.0f, 20.0f, 25.0f, 30.0f);
    const float swing = enemykind::D(0.0f, 30.0f, 40.0f, 50.0f);
    const std::string tip = LinkFirstPart(kSwingArm);
    plat::Vec3 start = position;
    GetPartPositionVec(tip, &start);
    start.z = 0.0f;
    const float arm = Arm(kSwingArm);
    const plat::Vec3 u = PolarToVec3(arm, 1.0f);
    // Half a unit is a quarter turn, so v is the sideways direction of the weave.
    const plat::Vec3 v = PolarToVec3(arm + 0.5f, 1.0f);
    const plat::Vec3 ahead = Along(kStill, u, speed);
    TrackLaserParams params;
    params.startTime = 0.0f;
    params.endTime = 120.0f;
    params.length = 20.0f;
    params.segments = 30;
    params.headColour = Color(0.9f, 0.4f, 0.4f, 2.0f);
    params.tailColour = Color(0.8f, 0.3f, 0.3f, 0.0f);
    params.hitFraction = 0.4f;
    params.itemCount = 14;
    params.itemWorth = 43;
    for (std::int32_t i = 0; i < n; ++i) {
        MotionTrack& track = params.track;
        track.Clear();
        track.AddPositionTangentKeyAt(0.0f, start, kStill);
        float t = 50.0f / speed;
        plat::Vec3 p = Along(start, u, 50.0f);
        float sign = 1.0f;
        if (i > 0) {
            // The height of this laser's own wave at 50 units from the tip. With n at 5, i at 1
            // gives cos 72 degrees, about 0.31 of the swing.
            const float phase = std::cos(-2.0f * kPi * static_cast<float>(i) / static_cast<float>(n));
            track.AddPositionKeyAt(t, Along(p, v, phase * swing));
            const float share = static_cast<float>(i) / static_cast<float>(n);
            float w = 200.0f * share;
            // A full wave is 200 long, so past half a wave the nearest crest is on the other side
            // and 100 closer. With n at 5, i at 3 has w 120, which becomes 20 with the sign
            // turned.
            if (2.0f * share > 1.0f) {
                w -= 100.0f;
                sign = -1.0f;
            }
            p = Along(p, u, w);
            t += w / speed;
        }
        track.AddPositionTangentKeyAt(t, Along(p, v, sign * swing), ahead);
        // Each half wave covers 100 units and changes sides; at speed 20 that takes 5 frames.
        for (int k = 0; k < 8; ++k) {
            p = Along(p, u, 100.0f);
            sign = -sign;
            t += 100.0f / speed;
            track.AddPositionTangentKeyAt(t, Along(p, v, sign * swing), ahead);
        }
        if (TrackLaser* laser = TrackLaser::Create(params))
            AddChild(laser);
    }
}

// Scatters bullets and sprite shots in a cone around the arm. At difficulty 1 the half width of
// 0.15 is 27 degrees. The lowest starting speed, 4.5, is no less than the highest limit, so the
// shots brake towards their limit.
void EnemyMiddlePodReleaser::Burst() {
    const std::int32_t count = enemykind::D(0, 120, 160, 200);
    const std::int32_t spriteShare = enemykind::D(0, 55, 60, 65);
    const float lo = enemykind::D(0.0f, 1.5f, 2.0f, 2.5f);
    const float hi = enemykind::D(0.0f, 3.0f, 4.0f, 4.5f);
    const float fastest = enemykind::Difficulty() == 3 ? 6.0f : 5.0f;
    const float h = enemykind::D(0.0f, 0.15f, 0.2f, 0.25f);
    const std::string tip = LinkFirstPart(kSwingArm);
    const float arm = Arm(kSwingArm);
    for (std::int32_t i = 0; i < count; ++i) {
        const bool sprite = gGameRandom.NextInt(0, 100) < spriteShare;
        const float limit = gGameRandom.NextFloat(lo, hi);
        const float speed = gGameRandom.NextFloat(4.5f, fastest);
        const float angle = arm + gGameRandom.NextFloat(-h, h);
        if (sprite)
            FireSpriteShotFromPart(tip, 1, kNotAimed, angle, speed, -0.1f, limit);
        else
            FireBulletFromPart(tip, 216, 1, kNotAimed, angle, speed, -0.1f, limit);
    }
}

void EnemyMiddlePodReleaser::Homing() {
    const std::int32_t period = enemykind::D(0, 12, 10, 8);
    const std::int32_t rounds = enemykind::D(0, 1, 1, 2);
    const std::int32_t s = stateFrames;
    // Difficulty 0 has no period: the state launches nothing and ends at once.
    if (period > 0 && s % period == 5) {
        // Goes through the launchers in turn: with a period of 8, frames 5, 13, 21 and 29 use
        // launchers 1 to 4, and frame 37 starts again at 1.
        const std::int32_t k = (s / period) % 4 + 1;
        plat::Vec3 a = position;
        plat::Vec3 b = position;
        GetPartPositionVec(Txt(txt::PodReleaserAxisPartA), &a);
        GetPartPositionVec(Txt(txt::PodReleaserAxisPartB), &b);
        float dx = b.x - a.x;
        float dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Coincident axis parts give no direction: the aim point is the first part.
        if (length > 0.0f) {
            dx /= length;
            dy /= length;
        }
        const float c = enemykind::D(0.0f, 4.0f, 4.5f, 5.0f);
        const float t2 = enemykind::D(0.0f, 120.0f, 180.0f, 210.0f);
        const float f = enemykind::D(0.0f, 5.0f, 6.0f, 7.0f);
        HomingTrailShotParams params;
        params.sourceNode = FindPart(LauncherPart(k));
        // The starting angle is taken from a point 50 units along the axis from part A towards
        // part B, not from the launcher that fires.
        params.startAngle = DirectionTo(a.x + 50.0f * dx, a.y + 50.0f * dy, enemykind::PlayerX(), enemykind::PlayerY());
        params.homingStart = 40;
        params.homingEnd = enemykind::D(0, 120, 180, 210);
        params.speedTrack.AddPositionTangentKeyAt(0.0f, {3.0f, 0.0f, 0.0f}, kStill);
        params.speedTrack.AddPositionKeyAt(40.0f, {c, 0.0f, 0.0f});
        // The x component carries the speed: up to c by frame 40, when homing starts, level until
        // homing ends at t2, then on to f over 60 frames.
        params.speedTrack.AddPositionKeyAt(t2, {c, 0.0f, 0.0f});
        params.speedTrack.AddPositionTangentKeyAt(t2 + 60.0f, {f, 0.0f, 0.0f}, kStill);
        if (HomingTrailShot* shot = HomingTrailShot::Create(params))
            AddChild(shot);
        PlaySound(Txt(txt::CuePodReleaserLaunch));
    }
    if (s >= 4 * period * rounds) {
        SetState(7);
        // These keys serve state 7, which only plays them and brings the pose back to 600, where
        // Arm begins.
        AddAnimationKey(0, 560.0f, 0.0f);
        AddAnimationKey(30, 600.0f, 0.0f);
    }
}

void EnemyMiddlePodReleaser::Depart() {
    AddAnimationKey(0, 800.0f, 0.0f);
    AddAnimationKey(60, 860.0f, 0.0f);
    const plat::Vec3 here = path.GetPosition();
    path.AddPositionTangentKey(0.0f, here, kStill);
    // The end lies beyond the removal edge at x -200, so Update takes the enemy away before the
    // track is finished.
    path.AddPositionTangentKey(150.0f, {-300.0f, here.y + 180.0f, here.z}, {-4.0f, 0.0f, 0.0f});
    SetState(9);
}

// Clears the hit area first, so the wreck can no longer be hit while it breaks apart.
bool EnemyMiddlePodReleaser::OnKilled() {
    ClearHitArea();
    PlaySound(Txt(txt::CuePodReleaserDeath));
    const std::int32_t limit = kPodsUntil - enemykind::ScriptTime();
    const std::int32_t step = PodStep();
    // At script time 2000 and step 15 the delays run 10, 25 and so on to 385, which makes 26 pods.
    // From script time 2390 on, none are scheduled.
    for (std::int32_t d = 10; d < limit; d += step)
        SpawnAfterNoArgs(d, Txt(txt::KindSeekerPod), Txt(txt::SeekerPodTag));
    return true;
}
