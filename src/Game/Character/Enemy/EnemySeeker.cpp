#include "Game/Character/Enemy/EnemySeeker.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"

#include <cmath>
#include <new>

namespace {

constexpr float kNotAimed = -1.0f;

} // namespace

Character* EnemySeeker::Create(const SpawnParameters& params) {
    return new (std::nothrow) EnemySeeker(params);
}

EnemySeeker::EnemySeeker(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindSeeker));
    enemykind::SetHitPointsProperty(*this, 50);
    SetProperty(Txt(txt::CharacterPropertyScore), "500");
    const auto x = static_cast<float>(enemykind::Number(params, 1));
    const auto y = static_cast<float>(enemykind::Number(params, 2));
    SetXY(x, y);
    SetAnimationTime(0.0f);
    enemykind::SetScaleProperty(*this, 0.15f);
    speed = 1.5f;
    heading = DirectionTo(x, y, enemykind::PlayerX(), enemykind::PlayerY()) +
              static_cast<float>(enemykind::Number(params, 3)) * 0.0001f;
    RotateZ(90.0f - 180.0f * heading);
    const plat::Vec3 jump = PolarToVec3(heading, 20.0f);
    MoveBy(jump.x, jump.y, jump.z);
    RefreshNode();
}

bool EnemySeeker::Update() {
    const plat::Vec3 step = PolarToVec3(heading, speed);
    MoveBy(step.x, step.y, step.z);
    RotateY(3.0f);
    if (position.x < -50.0f || position.y < -50.0f || position.y >= 530.0f || position.x >= 690.0f)
        SetDead();
    if (state == -1) {
        enemykind::BreakApart(*this, 6.0f, 0.031415928f);
        if (stateFrames == kBreakFrames)
            SetDead();
    }
    if (frame == kHitFrame)
        AddHitShapeAtPart(kShapeHarmless, kHitCircle, Txt(txt::SeekerCorePart), 15, 0);
    RefreshNode();
    return true;
}

bool EnemySeeker::OnKilled() {
    ClearHitArea();
    PlaySound(Txt(txt::CueSeekerDeath));
    const float d = std::hypot(position.x - enemykind::PlayerX(), position.y - enemykind::PlayerY());
    const bool onField = position.x >= 0.0f && position.x <= 640.0f && position.y >= 0.0f && position.y <= 480.0f;
    if (onField && d > enemykind::D(0.0f, 150.0f, 135.0f, 120.0f))
        Rings();
    return true;
}

void EnemySeeker::Rings() {
    const std::int32_t n = enemykind::D(0, 2, 3, 2);
    const float a = enemykind::D(0.0f, 3.0f, 4.5f, 8.0f);
    const float b = enemykind::D(0.0f, 2.0f, 2.0f, 0.75f);
    const float f = enemykind::D(0.0f, 2.0f, 2.0f, 0.75f);
    const float e = enemykind::D(0.0f, 0.05f, 0.08f, 0.075f);
    const std::string core = Txt(txt::SeekerCorePart);
    for (std::int32_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        for (std::int32_t j = 0; j < 4; ++j) {
            const bool along = j % 2 == 0;
            const float s = along ? 1.0f : 0.5f;
            FireBulletFromPart(core, along ? 232 : 231, 1, kNotAimed, heading + 0.5f * static_cast<float>(j) + 0.25f * t,
                               s * f, e, s * (a + (b - a) * t));
        }
    }
}
