/*
 * Runs a gun platform that rides the floor visual, slides once and aims a turret at the player.
 * The slide moves a separate anchor node in the floor's space, and Update copies that anchor's
 * transform to the ship before anything reads its position. Steering comes next, then the held
 * laser, then new shots, so that each works from the turret's current direction. The armed flag
 * gates both the hit shapes and the weapons. Angles are in half-turns and become radians only
 * where rotations or sines are made.
 */
#include "Game/Character/Enemy/EnemyLaserGunship.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Game/VisualLookup.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualTrackedModels.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};
// Kind key, instance name and tokens 2 to 8.
constexpr std::size_t kTokenCount = 9;
constexpr std::size_t kHullYawToken = 4;
constexpr std::size_t kMoveAngleToken = 6;
constexpr std::size_t kMoveDistanceToken = 7;
// The floor's track depth less this is its front.
constexpr float kViewDepthOffset = 2.5f;
constexpr float kGunRange = 280.0f;

const VisualTrackedModels* Floor() {
    return FindVisualAs<VisualTrackedModels>(txt::VisualTypeTrackedModels);
}

SceneNode* FloorNode() {
    const VisualTrackedModels* floor = Floor();
    return floor != nullptr ? gGraphicsDevice.GetNode(floor->GetMainNode()) : nullptr;
}

plat::Quat AboutY(float radians) {
    return MakeRotationAxis({0.0f, 1.0f, 0.0f}, radians);
}

// Half-turn difference wrapped into [-1, 1).
float Wrap(float v) {
    // fmod keeps the sign of its dividend, so 3 is added instead of 1 to keep it positive for
    // inputs above -3. For example 1.5 gives 4.5, then 0.5, then -0.5; exactly 1 becomes -1.
    return std::fmod(v + 3.0f, 2.0f) - 1.0f;
}

// Strict on every edge, so steering stops with the ship exactly on a border, where OnScreen still
// lets the gun fire.
bool InsideScreen(float x, float y) {
    return x > 0.0f && x < 640.0f && y > 0.0f && y < 480.0f;
}

// The field with its borders.
bool OnScreen(float x, float y) {
    return x >= 0.0f && x <= 640.0f && y >= 0.0f && y <= 480.0f;
}

} // namespace

Character* EnemyLaserGunship::Create(const SpawnParameters& params) {
    if (!enemykind::AllowedAtLeast(params, enemykind::Difficulty()))
        return nullptr;
    // A missing floor is declined here too, through the same log call, because Setup hangs its
    // nodes under the floor.
    if (params.tokens.size() < kTokenCount || FloorNode() == nullptr) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyLaserGunship(params);
}

EnemyLaserGunship::EnemyLaserGunship(const SpawnParameters& params) {
    Initialize(params);
    Setup(params);
    RefreshNode();
}

EnemyLaserGunship::~EnemyLaserGunship() {
    if (SceneNode* anchor = gGraphicsDevice.GetNode(anchorNode))
        gGraphicsDevice.DestroyNodeTree(anchor);
    anchorNode = -1;
    laser.Drop(*this, true);
}

// Leaves *depth untouched when there is no floor, so a caller's preset value survives.
bool EnemyLaserGunship::FrontDepth(float* depth) const {
    const VisualTrackedModels* floor = Floor();
    if (floor == nullptr)
        return false;
    *depth = floor->GetRideDepth();
    return true;
}

void EnemyLaserGunship::Setup(const SpawnParameters& params) {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindLaserGunship));
    enemykind::SetScaleProperty(*this, 0.6f);
    enemykind::SetHitPointsProperty(*this, 400);
    SetProperty(Txt(txt::CharacterPropertyScore), "800");
    scaleValue = 0.6f;

    variant = params.tokens[0] == Txt(txt::KindLaserGunshipLaser) ? 1 : 0;
    enemykind::TokenFloat(params, kHullYawToken, &hullYaw);
    // Number counts from the instance name while TokenFloat takes the plain token index: 4 here is
    // token 5, and 7 below is token 8.
    startFrame = enemykind::Number(params, 4);
    enemykind::TokenFloat(params, kMoveAngleToken, &moveAngle);
    enemykind::TokenFloat(params, kMoveDistanceToken, &moveDistance);
    slideFrames = enemykind::Number(params, 7);

    SceneNode* floor = FloorNode();
    if (SceneNode* own = gGraphicsDevice.GetNode(nodeId); own != nullptr && floor != nullptr)
        own->SetParent(floor, false);

    path.SetTime(0.0f);
    // The only rotation key, so the path always returns this base pose; Update combines the hull
    // yaw with it each frame.
    path.AddRotationKeyAt(0.0f, plat::quat_multiply(AboutY(kPi / 2.0f),
                                                     MakeRotationAxis({1.0f, 0.0f, 0.0f}, -kPi / 2.0f)));
    hullTurnLimit = 0.01f;
    turretTurnLimit = 0.007f;
    SetRotation(path.GetRotation());

    // Preset to the offset so that, without a floor, the depth passed to SetXYZ works out as 0.
    float d = kViewDepthOffset;
    FrontDepth(&d);
    armed = false;
    // If the floor is already near, the ship arms at once; otherwise Update does it later. The
    // flag keeps the shapes from being added twice.
    if (d < kArmingDepth) {
        AddHitShapes();
        armed = true;
    }
    SetXYZ(static_cast<float>(enemykind::Number(params, 1)), static_cast<float>(enemykind::Number(params, 2)),
           (d - kViewDepthOffset) * kViewToDepth);

    turretNode = FindPart(Txt(variant == 1 ? txt::LaserGunshipLaserTurret : txt::LaserGunshipTurret));

    anchorNode = gGraphicsDevice.CreateNode();
    SceneNode* anchor = gGraphicsDevice.GetNode(anchorNode);
    SceneNode* own = gGraphicsDevice.GetNode(nodeId);
    if (anchor != nullptr && floor != nullptr)
        anchor->SetParent(floor, false);
    // Both nodes have the floor as parent, so copying the local position puts them in the same
    // place. StartSlide later takes this as the start of the slide.
    if (anchor != nullptr && own != nullptr)
        anchor->SetPosition(own->GetLocalPosition());

    SetAnimationTime(60.0f);
    targetYaw = hullYaw;
    aim = 0.0f;
    aimCounter = 0;
    laserLock = 0;
    SetState(0);
}

// Four separate segments, then four that join the frame parts in a closed loop, 1 to 2 to 3 to 4
// and back to 1.
void EnemyLaserGunship::AddHitShapes() {
    static constexpr TextId kSegments[8][2] = {
        {txt::LaserGunshipHitStart1, txt::LaserGunshipHitEnd1}, {txt::LaserGunshipHitStart2, txt::LaserGunshipHitEnd2},
        {txt::LaserGunshipHitStart3, txt::LaserGunshipHitEnd3}, {txt::LaserGunshipHitStart4, txt::LaserGunshipHitEnd4},
        {txt::LaserGunshipFrame1, txt::LaserGunshipFrame2},     {txt::LaserGunshipFrame2, txt::LaserGunshipFrame3},
        {txt::LaserGunshipFrame3, txt::LaserGunshipFrame4},     {txt::LaserGunshipFrame4, txt::LaserGunshipFrame1},
    };
    for (const auto& segment : kSegments)
        AddHitShapeBetweenParts(kShapeHarmless, kHitSegment, Txt(segment[0]), Txt(segment[1]), 8);
}

bool EnemyLaserGunship::Update() {
    path.SetTime(static_cast<float>(frame));
    switch (state) {
    case 0:
        if (stateFrames == startFrame)
            StartSlide();
        break;
    case 1:
        // The hull turns only during the slide. Once state 2 is reached, yaw and anchor stay as
        // they are and only the floor carries the ship.
        TurnHull();
        if (SceneNode* anchor = gGraphicsDevice.GetNode(anchorNode))
            anchor->SetPosition(path.GetPosition());
        if (stateFrames == slideFrames)
            SetState(2);
        break;
    default:
        break;
    }
    CopyTransformFromNode(anchorNode);
    // Rotation and scale are set after the copy, so the ship's own values replace those taken from
    // the anchor.
    SetRotation(plat::quat_multiply(AboutY(hullYaw * kPi), path.GetRotation()));
    enemykind::SetScaleProperty(*this, scaleValue);
    SetAnimationTime(60.0f);
    float d = 0.0f;
    if (!armed && FrontDepth(&d) && d < kArmingDepth) {
        AddHitShapes();
        armed = true;
    }
    SteerTurret();
    KeepLaser();
    if (armed) {
        if (variant == 0)
            GunVolley();
        else if (aimCounter >= kSightFrames && laserLock == 0)
            MakeLaser();
    }
    if (BendingLaser* held = laser.Get(); held != nullptr && !OnScreen(position.x, position.y))
        held->Vanish();
    // Tested only after the slide, so a ship that waits far outside the screen for its start frame
    // is not removed early.
    if (state == 2 && (position.x < -100.0f || position.x > 840.0f || position.y < -200.0f || position.y > 680.0f))
        SetDead();
    RefreshNode();
    return true;
}

void EnemyLaserGunship::StartSlide() {
    plat::Vec3 p0;
    if (SceneNode* anchor = gGraphicsDevice.GetNode(anchorNode))
        p0 = anchor->GetLocalPosition();
    const float a = moveAngle * kPi;
    path.AddPositionTangentKey(0.0f, p0, kStill);
    path.AddPositionTangentKey(static_cast<float>(slideFrames),
                               p0 + plat::Vec3{-moveDistance * std::cos(a), moveDistance * std::sin(a), 0.0f}, kStill);
    targetYaw = moveAngle;
    SetState(1);
}

void EnemyLaserGunship::TurnHull() {
    // The wrapped difference picks the shorter way round: from 0.9 to -0.9 it is 0.2, across the
    // seam, and not -1.8.
    const float d = Wrap(targetYaw - hullYaw);
    float step = (d > 0.0f ? 1.0f : -1.0f) * std::min(hullTurnLimit, std::fabs(d));
    // Eases the turn in over the first 20 frames; at frame 10 the step is halved, at most 0.005.
    if (stateFrames < 20)
        step *= static_cast<float>(stateFrames) * 0.05f;
    hullYaw = Wrap(hullYaw + step);
}

void EnemyLaserGunship::SteerTurret() {
    SceneNode* turret = gGraphicsDevice.GetNode(turretNode);
    if (turret == nullptr)
        return;
    const bool hasLaser = laser.Get() != nullptr;
    // Below difficulty 2 the turret stands still while a laser is held; from 2 up it follows at a
    // quarter of its speed.
    if ((enemykind::Difficulty() >= 2 || !hasLaser) && InsideScreen(position.x, position.y)) {
        const float t = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
        const float limit = hasLaser ? 0.25f * turretTurnLimit : turretTurnLimit;
        // aim has the opposite sign to the screen direction, so the turret is on target when t +
        // aim is 0 or a multiple of 2. An odd ceiling means aim must fall: a sum of 0.3 has
        // ceiling 1 and sinks toward 0, while 1.2 has ceiling 2 and rises toward 2. Comparing with
        // != 0 also covers the negative remainders of negative sums.
        const float sign = static_cast<std::int64_t>(std::ceil(t + aim)) % 2 != 0 ? 1.0f : -1.0f;
        const float r = std::fabs(Wrap(t - aim));
        aim = Wrap(aim - sign * std::min(limit, r));
        const float window = enemykind::D(0.07f, 0.07f, 0.1f, 0.15f);
        // Counts unbroken frames on target; one miss starts it again. The window of 0.07
        // half-turns is about 12.6 degrees to either side.
        if (std::fabs(Wrap(t + aim)) < window && armed && laserLock == 0)
            ++aimCounter;
        else
            aimCounter = 0;
    }
    // Takes the hull's yaw back out, so the turret keeps its direction on screen while the hull
    // turns under it. This runs even when steering is skipped.
    turret->SetRotation(AboutY((-hullYaw - aim) * kPi));
}

void EnemyLaserGunship::KeepLaser() {
    BendingLaser* held = laser.Get();
    if (held == nullptr)
        return;
    // Read from the barrel parts every frame, so the beam swings with the turret.
    held->SetAngle(DirectionBetweenParts(Txt(txt::LaserGunshipBarrelBase), Txt(txt::LaserGunshipMuzzle)));
    switch (held->GetState()) {
    case BendingLaser::kCharged:
        laser.Fire(*this, Txt(txt::CueLaserGunshipFire));
        break;
    case BendingLaser::kFiring:
        if (held->GetStateFrames() > kLaserFrames)
            laser.FadeAndStop(*this, 30);
        break;
    case BendingLaser::kFinished:
        laser.Drop(*this, true);
        break;
    default:
        break;
    }
}

void EnemyLaserGunship::GunVolley() {
    const float dx = enemykind::PlayerX() - position.x;
    const float dy = enemykind::PlayerY() - position.y;
    // Holds fire while the player is within 280 of the ship. The rhythm follows the ship's
    // lifetime: a period of 30 shoots at frames 1, 31 and 61.
    if (std::hypot(dx, dy) <= kGunRange || frame % enemykind::D(30, 12, 9, 8) != 1 ||
        !OnScreen(position.x, position.y))
        return;
    const std::string muzzle = Txt(txt::LaserGunshipMuzzle);
    if (enemykind::Difficulty() == 3) {
        // The side shots lie 0.1 half-turns (18 degrees) to either side of the main one; -aim
        // turns the stored aim into a screen direction.
        FireBulletFromPart(muzzle, 221, 0, -1.0f, -aim - 0.1f, 3.5f, 0.0f, 0.0f);
        FireBulletFromPart(muzzle, 221, 0, -1.0f, -aim + 0.1f, 3.5f, 0.0f, 0.0f);
    }
    FireBulletFromPart(muzzle, 401, 1, -1.0f, -aim, enemykind::D(2.0f, 2.0f, 2.5f, 3.2f),
                       enemykind::D(0.05f, 0.06f, 0.08f, 0.12f), enemykind::D(4.0f, 4.5f, 5.0f, 6.0f));
    PlaySound(Txt(txt::CueLaserGunshipShot));
}

void EnemyLaserGunship::MakeLaser() {
    BendingLaserParams params;
    params.chargeFrames = enemykind::D(80, 60, 40, 35);
    params.trailNodeB = FindPart(Txt(txt::LaserGunshipGlow));
    params.trailSpread = 40;
    params.trailLife = 30;
    params.trailCount = 55;
    params.trailSize = 0.5f;
    BendingLaser* made =
        laser.Make(*this, FindPart(Txt(txt::LaserGunshipMuzzle)), params, Txt(txt::CueLaserGunshipCharge));
    // KeepLaser has already run this frame, so the new laser gets its first angle here.
    if (made != nullptr)
        made->SetAngle(DirectionBetweenParts(Txt(txt::LaserGunshipBarrelBase), Txt(txt::LaserGunshipMuzzle)));
    aimCounter = 0;
    // Set even when no laser was made. Nothing puts it back to 0 after Setup, so there is one
    // attempt per ship.
    laserLock = -1;
}

bool EnemyLaserGunship::OnKilled() {
    SetDead();
    PlaySound(Txt(txt::CueLaserGunshipDeath));
    // The ship is marked dead in this same call, with no wreck state, so the laser is let go here
    // and not left to KeepLaser.
    laser.VanishAndDrop(*this);
    BurstDebrisAtNode(8, 0, 0.4f, nodeId);
    return true;
}
