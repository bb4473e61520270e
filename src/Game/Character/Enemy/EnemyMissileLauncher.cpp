/*
 * Provides two enemies behind one factory, chosen by the stage. The launcher crosses in the
 * background, comes forward, opens, and then sends out missiles and sprite shots until its attack
 * time is over; its hit shapes appear only once it is open. The carrier flies in, releases a hatch
 * craft at its turning point and flies back out. Both follow a position track driven by their
 * frame count, but a killed launcher drifts apart as a wreck while a killed carrier goes at once.
 */
#include "Game/Character/Enemy/EnemyMissileLauncher.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Game/GameSession.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <cmath>
#include <new>

namespace {

constexpr std::int32_t kCarrierStage = 5;
constexpr float kNotAimed = -1.0f;
constexpr float kLeaveX = -200.0f;

// The two segments share frame part 1, so together they form one bent line from part 3 to part 2.
// Both classes use it.
void AddFrameSegments(Enemy& platform) {
    platform.AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::LauncherFramePart1), Txt(txt::LauncherFramePart2), 15);
    platform.AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::LauncherFramePart3), Txt(txt::LauncherFramePart1), 15);
}

} // namespace

// Null means either that the spawn is refused at this difficulty or that the allocation failed, so
// callers must accept it as a normal result.
Character* EnemyMissileLauncher::Create(const SpawnParameters& params) {
    const std::int32_t difficulty = enemykind::Difficulty();
    if (enemykind::Stage() == kCarrierStage) {
        if (!enemykind::AllowedExactly(params, difficulty))
            return nullptr;
        return new (std::nothrow) EnemyHatchCarrier(params);
    }
    // Only spawns whose last token is this tag are held back below difficulty 2; others appear on
    // each difficulty.
    if (enemykind::LastToken(params) == Txt(txt::EnemyTagDifficulty2) && difficulty < 2)
        return nullptr;
    return new (std::nothrow) EnemyMissileLauncher(params);
}

EnemyMissileLauncher::EnemyMissileLauncher(const SpawnParameters& params) {
    Initialize(params);
    enemykind::SetCommonProperties(*this, Txt(txt::MissileLauncherName), 350, 500, 1.0f);
    enemykind::SetBossGauge(*this, true);
    SetState(0);
    const auto y = static_cast<float>(enemykind::Number(params, 1));
    path.SetTime(0.0f);
    // The first 210 frames pass at depth 200 from left to right. By frame 300 the launcher has
    // come forward to depth 0, where it drifts slowly and then speeds away to the left.
    path.AddPositionTangentKeyAt(0.0f, {-135.0f, y, 200.0f}, {3.5f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(210.0f, {600.0f, y, 200.0f}, {3.5f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(300.0f, {600.0f, y, 0.0f}, {-1.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(370.0f, {550.0f, y, 0.0f}, {-1.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(560.0f, {-150.0f, y, 0.0f}, {-4.0f, 0.0f, 0.0f});
    missileCount = 0;
    SetPlanarPosition(path.GetPositionAt(0.0f));
    RotateY(90.0f);
    RotateZ(180.0f);
    SetAnimationTime(0.0f);
    RefreshNode();
}

// Called when the opening ends; before that the launcher has none of these shapes to be hit on.
void EnemyMissileLauncher::AddHitShapes() {
    AddFrameSegments(*this);
    AddHitShapeAtPart(0, kHitBox, Txt(txt::LauncherCorePart), 80, -1);
}

bool EnemyMissileLauncher::Update() {
    if (state != -1) {
        // The place of the previous frame's clock: the path runs one frame behind.
        SetPlanarPosition(path.GetPosition());
        path.SetTime(static_cast<float>(frame));
    } else {
        // A wreck leaves the track and moves on by its planar delta.
        SetPlanarPosition(GetPlanarPosition() + GetPlanarDelta());
    }
    // Tested outside the switch, so it removes a wreck that drifts out as well as a launcher that
    // flies out.
    if (position.x < kLeaveX)
        SetDead();
    const std::int32_t s = stateFrames;
    switch (state) {
    case 0:
        if (s > kApproachFrames - 1)
            SetState(1);
        break;
    case 1:
        // The opening pose follows from the state's frame count alone, 2 units per 15 frames:
        // frame 30 gives 4.
        SetAnimationTime(static_cast<float>(s) * 2.0f / 15.0f);
        if (s > kOpeningFrames - 1) {
            SetState(2);
            AddHitShapes();
        }
        break;
    case 2:
        Attack();
        if (s > kAttackFrames - 1)
            SetState(3);
        break;
    case -1:
        UpdateWreck();
        break;
    default:
        break;
    }
    RefreshNode();
    return true;
}

void EnemyMissileLauncher::Attack() {
    const std::int32_t difficulty = enemykind::Difficulty();
    // The sprite shots keep time with the total frame count and stay out at difficulty 0.
    if (difficulty >= 1 && frame % enemykind::D(10, 8, 5, 3) == 1) {
        FireSpriteShotFromPart(Txt(txt::LauncherShotPart), 0, kNotAimed, gGameRandom.NextFloat(0.05f, -0.05f),
                               enemykind::D(0.0f, 4.5f, 4.0f, 3.5f), 0.0f, 0.0f);
        PlaySound(Txt(txt::CueLauncherShot));
    }
    // Missiles count from the start of the attack state instead, and fly at difficulty 0 too:
    // there they leave on frames 1, 19, 37 and so on.
    if (stateFrames % enemykind::D(18, 15, 10, 8) == 1)
        LaunchMissile();
}

// Starts each missile a tenth further along the rail and drops a score item at the same place. The
// place and direction go to the missile as text tokens, so their order x, y, direction must match
// what it reads.
void EnemyMissileLauncher::LaunchMissile() {
    // Without the rail the missiles start from the launcher's own place.
    plat::Vec3 a = position;
    plat::Vec3 b = position;
    GetPartPositionVec(Txt(txt::LauncherRailPartA), &a);
    GetPartPositionVec(Txt(txt::LauncherRailPartB), &b);
    // Count 0 starts at rail part B, count 3 lies 30 percent of the way to part A, count 9 lies 90
    // percent, and count 10 is back at B.
    const float g = 0.1f * static_cast<float>(missileCount % 10);
    const plat::Vec3 p = a * g + b * (1.0f - g);
    const float direction = DirectionBetweenParts(Txt(txt::LauncherAimPart), Txt(txt::LauncherRailPartA));
    TokenList arguments;
    arguments.AddFloat(p.x).AddFloat(p.y).AddFloat(direction);
    Spawn(Txt(txt::KindTrailMissile), Txt(txt::SeekerPodTag), arguments);
    // Without a session the item is left out but the missile still goes. The casts cut the item's
    // place to whole units, 123.7 to 123.
    if (gGameSession != nullptr)
        gGameSession->DropScoreItem(static_cast<float>(static_cast<std::int32_t>(p.x)),
                                    static_cast<float>(static_cast<std::int32_t>(p.y)), 50, 0.0f, 0.0f, true, false,
                                    false);
    missileCount += 1;
    PlaySound(Txt(txt::CueLauncherMissile));
}

// Moves the two halves by the drifts that OnKilled chose, a little more each frame, and ends the
// wreck with a blast. A half whose node is not found is skipped.
void EnemyMissileLauncher::UpdateWreck() {
    // The drift is applied in world space because the launcher was turned on two axes when it was
    // built; along its own axes the halves would move in other directions.
    if (SceneNode* half = gGraphicsDevice.GetNode(FindPart(Txt(txt::LauncherHalfPartA))))
        half->Translate(driftA.x, driftA.y, driftA.z, SceneSpace::World);
    if (SceneNode* half = gGraphicsDevice.GetNode(FindPart(Txt(txt::LauncherHalfPartB))))
        half->Translate(driftB.x, driftB.y, driftB.z, SceneSpace::World);
    if (stateFrames == kWreckFrames) {
        PlaySound(Txt(txt::CueLauncherExplosion));
        // The debris is placed at parts of the launcher, so it has to come before SetDead.
        BurstDebrisAtNode(3, 1, 0.5f, FindPart(Txt(txt::LauncherShotPart)));
        BurstDebrisAtNode(5, 1, 0.7f, FindPart(Txt(txt::LauncherCorePart)));
        SetDead();
    }
}

// Starts the wreck and leaves its removal to UpdateWreck. The drift angles come from the effect
// generator, so they do not disturb the game generator's sequence that Attack draws from.
bool EnemyMissileLauncher::OnKilled() {
    PlaySound(Txt(txt::CueLauncherDeath));
    BurstDebrisAtNode(5, 0, 0.7f, FindPart(Txt(txt::LauncherFramePart1)));
    ClearHitArea();
    // Half A drifts up-ish, half B down-ish.
    driftA = PolarToVec3(gEffectRandom.NextFloat(0.3f, 0.7f), 0.0035f);
    driftB = PolarToVec3(gEffectRandom.NextFloat(1.3f, 1.7f), 0.0035f);
    return true;
}

EnemyHatchCarrier::EnemyHatchCarrier(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindMissileLauncher));
    enemykind::SetScaleProperty(*this, 1.0f);
    enemykind::SetHitPointsProperty(*this, 400);
    SetProperty(Txt(txt::CharacterPropertyScore), "1000");
    stopFrame = kStopFrame;
    const auto y = static_cast<float>(enemykind::Number(params, 1));
    path.SetTime(0.0f);
    path.AddPositionTangentKeyAt(0.0f, {700.0f, y, 0.0f}, {-8.0f, 0.0f, 0.0f});
    // The zero tangent brings the carrier to a halt at x 400; the third key mirrors the first, so
    // it leaves as fast as it came.
    path.AddPositionTangentKeyAt(static_cast<float>(stopFrame), {400.0f, y, 0.0f}, {0.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(static_cast<float>(2 * stopFrame), {700.0f, y, 0.0f}, {8.0f, 0.0f, 0.0f});
    SetPlanarPosition(path.GetPositionAt(0.0f));
    AddFrameSegments(*this);
    RotateY(-90.0f);
    RotateZ(180.0f);
    SetAnimationTime(0.0f);
    RefreshNode();
}

bool EnemyHatchCarrier::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPlanarPosition(path.GetPosition());
    RefreshNode();
    // The release falls on the halt of the track. The track runs on frame while this test and the
    // removal count stateFrames, so a state change added here would pull them apart.
    if (stateFrames == stopFrame) {
        TokenList arguments;
        arguments.AddInt(nodeId).AddInt(FindPart(Txt(txt::HatchCarrierHatchPart)));
        Spawn(Txt(txt::KindCraftHatch), Txt(txt::MissileLauncherName), arguments);
        PlaySound(Txt(txt::CueHatchCarrierRelease));
    }
    if (stateFrames == 2 * stopFrame)
        SetDead();
    return true;
}

// Has no wreck stage, unlike the launcher: the debris is set off at the carrier's node before it
// is marked dead.
bool EnemyHatchCarrier::OnKilled() {
    BurstDebrisAtNode(3, 1, 0.7f, nodeId);
    SetDead();
    PlaySound(Txt(txt::CueHatchCarrierDeath));
    return true;
}
