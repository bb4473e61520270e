#include "Game/Character/Enemy/EnemyHeavyGunship.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"
#include "Graphics/GraphicsDevice.h"

#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};
// Kind key, instance name and the three numbers.
constexpr std::size_t kTokenCount = 5;

plat::Quat QuarterTurn(const plat::Vec3& axis) {
    return MakeRotationAxis(axis, kPi / 2.0f);
}

} // namespace

Character* EnemyHeavyGunship::Create(const SpawnParameters& params) {
    if (params.tokens.size() < kTokenCount) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    float x = 0.0f;
    float y = 0.0f;
    if (!enemykind::NodeScreenPosition(enemykind::Number(params, 1), &x, &y)) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyHeavyGunship(params);
}

EnemyHeavyGunship::EnemyHeavyGunship(const SpawnParameters& params) {
    Initialize(params);
    Setup(params);
    RefreshNode();
}

void EnemyHeavyGunship::Setup(const SpawnParameters& params) {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::HeavyGunshipNameText));
    enemykind::SetScaleProperty(*this, 0.75f);
    enemykind::SetHitPointsProperty(*this, 1100);
    SetProperty(Txt(txt::CharacterPropertyScore), "1500");

    float sx = 0.0f;
    float sy = 0.0f;
    enemykind::NodeScreenPosition(enemykind::Number(params, 1), &sx, &sy);
    SetXY(sx + 30.0f, sy);

    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::GunshipBeamBasePart), Txt(txt::GunshipSegmentPart1), 10);
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::GunshipGunPart), Txt(txt::GunshipSegmentPart2), 5);
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::GunshipHullPart2), Txt(txt::GunshipHullPart1), 20);

    const float x = position.x;
    const float y = position.y;
    const auto stationX = static_cast<float>(enemykind::Number(params, 2));
    const auto stationY = static_cast<float>(enemykind::Number(params, 3));
    path.AddPoseKeyAt(0.0f, {x, y, 0.0f}, {-5.0f, 0.0f, 0.0f}, QuarterTurn({0.0f, 0.0f, 1.0f}));
    path.AddPoseKeyAt(21.0f, {(x + stationX) / 2.0f, y, 0.0f}, {-1.0f, 0.0f, 0.0f}, QuarterTurn({0.0f, 0.0f, 1.0f}));
    path.AddPoseKeyAt(60.0f, {stationX, stationY, 0.0f}, kStill, QuarterTurn({0.0f, 1.0f, 0.0f}));
    SetRotation(path.GetRotationAt(0.0f));
    SetPlanarPosition(path.GetPositionAt(0.0f));
    bulletsFired = 0;
}

bool EnemyHeavyGunship::Update() {
    path.SetTime(static_cast<float>(frame));
    SetPlanarPosition(path.GetPosition());
    SetRotation(path.GetRotation());
    const std::int32_t f = stateFrames;
    switch (state) {
    case 0:
        if (f >= kApproachFrames)
            SetState(1);
        break;
    case 1:
        SetAnimationTime(static_cast<float>(f) * 0.3333333f);
        BeamVolley();
        if (f >= kBeamFrames)
            StartLeaving();
        break;
    case 2:
        SetAnimationTime(static_cast<float>(kBeamFrames - f) * 0.3333333f);
        AimedBullet();
        break;
    default:
        SetDead();
        break;
    }
    if (position.x < -50.0f || position.x > 740.0f || position.y < -100.0f || position.y > 580.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyHeavyGunship::BeamVolley() {
    if (stateFrames % enemykind::D(20, 10, 6, 5) != 1)
        return;
    const std::int32_t n = enemykind::D(1, 1, 2, 3);
    const float s = enemykind::D(5.0f, 5.0f, 4.0f, 3.0f);
    const float g = enemykind::D(0.0f, 0.0f, 1.0f, 0.75f);
    const float a = enemykind::D(0.03f, 0.05f, 0.15f, 0.2f);
    const std::string muzzle = Txt(txt::GunshipBeamMuzzlePart);
    const float direction = DirectionBetweenParts(Txt(txt::GunshipBeamBasePart), muzzle);
    for (std::int32_t i = 0; i < n; ++i)
        FireBulletFromPart(muzzle, 240, 1, -1.0f, direction, 1.0f, a, s + g + static_cast<float>(i));
    PlaySound(Txt(txt::CueHeavyGunshipBeam));
}

void EnemyHeavyGunship::StartLeaving() {
    const plat::Quat turned = QuarterTurn({0.0f, 1.0f, 0.0f});
    path.AddPoseTangentKey(0.0f, {position.x, position.y, 0.0f}, kStill, turned);
    path.AddPoseTangentKey(120.0f, {-150.0f, position.y, 0.0f}, {-7.0f, 0.0f, 0.0f}, turned);
    SetState(2, 0);
}

void EnemyHeavyGunship::AimedBullet() {
    if (stateFrames % enemykind::D(8, 6, 4, 3) != 1 || bulletsFired >= enemykind::D(12, 15, 20, 25))
        return;
    ++bulletsFired;
    FireBulletFromPart(Txt(txt::GunshipGunPart), 38, 1, 1.0f, 0.0f, 0.0f, 0.05f, enemykind::D(4.0f, 3.0f, 3.2f, 3.0f));
    PlaySound(Txt(txt::CueHeavyGunshipGun));
}

bool EnemyHeavyGunship::OnKilled() {
    return BurstAway(Txt(txt::CueHeavyGunshipDeath), 10, 0, 0.5f);
}
