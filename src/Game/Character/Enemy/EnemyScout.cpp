#include "Game/Character/Enemy/EnemyScout.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"

#include <new>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::int32_t kTopScoreStage = 7;

// Entry at the right edge on a random row between the first two numbers.
void Enter(Enemy& scout, const SpawnParameters& params) {
    const auto low = static_cast<float>(enemykind::Number(params, 1));
    const auto high = static_cast<float>(enemykind::Number(params, 2));
    scout.SetXY(670.0f, gGameRandom.NextFloat(low, high));
}

// Moves by the curve's speed along its heading; returns the heading.
plat::Vec3 Steer(Enemy& scout, MotionTrack& curve) {
    curve.SetTime(static_cast<float>(scout.GetFrame()));
    const plat::Vec3 value = curve.GetPosition();
    const plat::Vec3 step = PolarToVec3(value.y, value.x);
    scout.MoveBy(step.x, step.y, step.z);
    return value;
}

bool Gone(const Enemy& scout) {
    return scout.GetX() < -100.0f || scout.GetY() < -100.0f || scout.GetY() > 580.0f;
}

} // namespace

Character* EnemyScout::Create(const SpawnParameters& params) {
    const std::int32_t stage = enemykind::Stage();
    const std::int32_t difficulty = enemykind::Difficulty();
    if (stage == kTopScoreStage)
        return new (std::nothrow) EnemyScoutNeedle(params);
    if (stage == 0)
        return enemykind::AllowedAtLeast(params, difficulty) ? new (std::nothrow) EnemyScoutNeedle(params) : nullptr;
    if (enemykind::Counter(Txt(txt::ScoutTwinRotorCount)) != 0)
        return nullptr;
    return enemykind::AllowedAtLeast(params, difficulty) ? new (std::nothrow) EnemyScout(params) : nullptr;
}

EnemyScout::EnemyScout(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindScout));
    enemykind::SetScaleProperty(*this, 0.8f);
    enemykind::SetHitPointsProperty(*this, 30);
    SetProperty(Txt(txt::CharacterPropertyScore), "200");
    AddHitShapeAtPart(kShapeHarmless, kHitCircle, Txt(txt::ScoutBodyPart), 17, 0);
    RotateY(90.0f);
    Enter(*this, params);
    curve.SetTime(0.0f);
    const float d = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    curve.AddPositionTangentKey(0.0f, {3.5f, d + gGameRandom.NextFloat(-0.03f, 0.03f), 0.0f}, still);
    const float s1 = enemykind::PerDifficulty<float>({4.0f, 4.4f, 4.8f, 5.2f});
    const float t1 = enemykind::PerDifficulty<float>({15.0f, 40.0f, 45.0f, 45.0f});
    curve.AddPositionTangentKey(t1, {s1, d, 0.0f}, still);
    SetAnimationTime(0.0f);
    rollAngle = 0.0f;
    RefreshNode();
}

bool EnemyScout::Update() {
    if (state == -1)
        return true;
    const plat::Vec3 value = Steer(*this, curve);
    rollAngle += 0.178f;
    SetRotation(MakeRotationYawPitchRoll(kPi / 2.0f, value.y * kPi, rollAngle));
    const std::int32_t every = enemykind::PerDifficulty<std::int32_t>({20, 18, 10, 7});
    const std::int32_t last = enemykind::PerDifficulty<std::int32_t>({15, 40, 45, 45});
    if (stateFrames % every == 1 && stateFrames < last) {
        const float spread = enemykind::PerDifficulty<float>({0.0f, 0.001f, 0.0025f, 0.005f});
        const float angle = DirectionBetweenParts(Txt(txt::ScoutTailPart), Txt(txt::ScoutNosePart)) +
                            gGameRandom.NextFloat(-spread, spread);
        FireBulletFromPart(Txt(txt::ScoutNosePart), 232, 1, -1.0f, angle, value.x,
                           enemykind::PerDifficulty<float>({0.03f, 0.03f, 0.04f, 0.08f}),
                           enemykind::PerDifficulty<float>({5.0f, 5.8f, 6.7f, 7.5f}));
        PlaySound(Txt(txt::CueScoutShot));
    }
    if (Gone(*this))
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyScout::OnKilled() {
    return BurstAway(Txt(txt::CueScoutBurst), 2, 0, 0.5f);
}

std::int32_t EnemyScoutNeedle::SwerveFrames() {
    return enemykind::PerDifficulty<std::int32_t>({130, 120, 110, 100});
}

EnemyScoutNeedle::EnemyScoutNeedle(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindScout));
    enemykind::SetScaleProperty(*this, 0.8f);
    enemykind::SetHitPointsProperty(*this, 50);
    SetProperty(Txt(txt::CharacterPropertyScore), "200");
    if (enemykind::Stage() == kTopScoreStage)
        SetProperty(Txt(txt::CharacterPropertyScore), "1000");
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::ScoutBodyPart), 20, 0);
    RotateY(90.0f);
    Enter(*this, params);
    curve.SetTime(0.0f);
    const float d = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    float h0 = d + gGameRandom.NextFloat(-0.03f, 0.03f);
    if (h0 > 1.0f)
        h0 -= 2.0f;
    const float side = h0 - d > 0.0f ? 1.0f : -1.0f;
    const float width = enemykind::PerDifficulty<float>({0.1f, 0.08f, 0.06f, 0.04f});
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    curve.AddPositionTangentKey(0.0f, {2.5f, h0, 0.0f}, still);
    curve.AddPositionTangentKey(static_cast<float>(SwerveFrames()), {5.0f, side * width, 0.0f}, still);
    SetAnimationTime(0.0f);
    rollAngle = 0.0f;
    rollPositive = gGameRandom.NextInt(0, 1) == 0;
    rollSpeed = rollPositive ? 0.03f : -0.03f;
    RefreshNode();
}

bool EnemyScoutNeedle::Update() {
    if (state == -1)
        return true;
    const plat::Vec3 value = Steer(*this, curve);
    rollAngle += rollSpeed;
    rollSpeed += rollPositive ? 0.0009f : -0.0009f;
    SetRotation(MakeRotationYawPitchRoll(kPi / 2.0f, value.y * kPi, rollAngle));
    const std::int32_t difficulty = enemykind::Difficulty();
    if (difficulty >= 2) {
        const std::int32_t every = difficulty == 2 ? 8 : 4;
        if (stateFrames % every == 1 && stateFrames < SwerveFrames() / 2) {
            FireBulletFromPart(Txt(txt::ScoutNeedleGunPart), 410, 0, 1.0f, 0.0f, difficulty == 2 ? 3.2f : 3.3f, 0.0f,
                               0.0f);
            PlaySound(Txt(txt::CueScoutNeedle));
        }
    }
    if (Gone(*this))
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyScoutNeedle::OnKilled() {
    return BurstAway(Txt(txt::CueScoutNeedleBurst), 2, 0, 0.5f);
}
