/*
 * Takes a large carrier along a keyed path out of the depth, across the field and off to the left,
 * launching one missile on a fixed frame. Update runs the path, the animation and the launch in
 * every state and only then acts on the state: 0 is the distant approach, 1 the carrier with its
 * hit shapes, 2 the sinking. OnKilled does not remove it but starts state 2, which replaces the
 * path and ends in SetDead.
 */
#include "Game/Character/Enemy/EnemyHeavyCarrier.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"

#include <new>

namespace {

constexpr std::int32_t kCarrierStage = 3;
constexpr float kPlainKey = -50000.0f;

} // namespace

Character* EnemyHeavyCarrier::Create(const SpawnParameters& params) {
    // The counter matters on stage 3 only; elsewhere the difficulty test alone decides.
    if (enemykind::Stage() == kCarrierStage && enemykind::Counter(Txt(txt::StageSetCarrierPresent)) != 0)
        return nullptr;
    if (!enemykind::AllowedAtLeast(params, enemykind::Difficulty()))
        return nullptr;
    return new (std::nothrow) EnemyHeavyCarrier(params);
}

EnemyHeavyCarrier::EnemyHeavyCarrier(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::HeavyCarrierName));
    enemykind::SetScaleProperty(*this, 2.0f);
    enemykind::SetHitPointsProperty(*this, 1800);
    SetProperty(Txt(txt::CharacterPropertyScore), "20000");
    enemykind::SetBossGauge(*this, true);
    RotateY(-90.0f);
    SetAnimationTime(0.0f);
    launchFrame = kLaunchFrame;
    path.SetTime(0.0f);
    // Depth falls from 500 to 0 by frame 550. Passing below 50 on the way is what moves Update to
    // state 1.
    path.AddPositionTangentKeyAt(0.0f, {-800.0f, -300.0f, 500.0f}, {4.0f, 0.0f, 0.0f});
    path.AddPositionKeyAt(300.0f, {400.0f, -100.0f, 231.76097f});
    path.AddPositionTangentKeyAt(550.0f, {300.0f, 80.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    path.AddPositionKeyAt(800.0f, {200.0f, 60.0f, 0.0f});
    path.AddPositionTangentKeyAt(900.0f, {-250.0f, 100.0f, 0.0f}, {-4.0f, 0.0f, 0.0f});
    // The opening: shut until 150 frames before the launch, open from 30 before to 30 after.
    AddAnimationKey(0, 0.0f, kPlainKey);
    // launchFrame has to be above 150, or this key would not come after the one at frame 0.
    AddAnimationKey(launchFrame - 150, 0.0f, 0.0f);
    AddAnimationKey(launchFrame - 30, 60.0f, 0.0f);
    AddAnimationKey(launchFrame + 30, 60.0f, 0.0f);
    AddAnimationKey(launchFrame + 120, 0.0f, 0.0f);
    SetState(0);
    SetPlanarPosition(path.GetPositionAt(0.0f));
    RefreshNode();
}

bool EnemyHeavyCarrier::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 p = path.GetPosition();
    const plat::Vec3 v = path.GetVelocity();
    SetPlanarPosition(p);
    UpdateAnimation();
    // The launch keeps its time whatever the state: a sinking carrier still launches.
    if (frame == launchFrame) {
        // q starts as the carrier's own point, so the missile has a place to start from even if
        // the part lookup leaves q unchanged.
        plat::Vec3 q = p;
        GetPartPlanarPosition(Txt(txt::HeavyCarrierLaunchPart), &q);
        TokenList arguments;
        arguments.AddFloat(q.x).AddFloat(q.y);
        Spawn(Txt(txt::KindTrailMissile), Txt(txt::EnemyKillCounterDefault), arguments);
        PlaySound(Txt(txt::CueHeavyCarrierLaunch));
    }
    const std::int32_t s = stateFrames;
    switch (state) {
    case 0:
        if (p.z < 50.0f)
            SetState(1);
        break;
    case 1:
        // Done on the first frame only, or the shapes would pile up. The segments close a loop
        // through hull points 1, 2, 4 and 3.
        if (s == 1) {
            const std::string hull[4] = {Txt(txt::HeavyCarrierHull1), Txt(txt::HeavyCarrierHull2),
                                         Txt(txt::HeavyCarrierHull3), Txt(txt::HeavyCarrierHull4)};
            AddHitShapeBetweenParts(0, kHitSegment, hull[0], hull[1], 8);
            AddHitShapeBetweenParts(0, kHitSegment, hull[2], hull[0], 8);
            AddHitShapeBetweenParts(0, kHitSegment, hull[3], hull[2], 8);
            AddHitShapeBetweenParts(0, kHitSegment, hull[1], hull[3], 8);
        }
        break;
    case 2:
        if (s == 1) {
            // p and v were read before the old path is cleared, so the new one starts at the same
            // place and speed. It then moves 120 pixels left and 60 down in 60 frames, an average
            // of 2 and 1 a frame, which matches its end tangent.
            path.Clear();
            path.AddPositionTangentKey(0.0f, p, v);
            path.AddPositionTangentKey(60.0f, {p.x - 120.0f, p.y + 60.0f, p.z}, {-2.0f, 1.0f, 0.0f});
        }
        // Small bursts come on frames 6, 12 up to 120, then a larger one with the removal on 121.
        if (s % 6 == 0)
            BurstDebrisAtNode(2, 1, 1.0f, -1);
        if (s > 120) {
            BurstDebrisAtNode(3, 1, 4.0f, -1);
            PlaySound(Txt(txt::CueHeavyCarrierDeath));
            SetDead();
        }
        break;
    default:
        break;
    }
    if (position.x > 800.0f || position.x < -500.0f || position.y > 700.0f || position.y < -400.0f)
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyHeavyCarrier::OnKilled() {
    // Clearing the hit area leaves the sinking carrier without hit shapes, and SetState restarts
    // stateFrames so that the new path is built at s == 1.
    ClearHitArea();
    SetState(2);
    return true;
}
