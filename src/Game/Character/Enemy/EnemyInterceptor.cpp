#include "Game/Character/Enemy/EnemyInterceptor.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/EnemyBullet.h"
#include "Game/GameSession.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

namespace {

constexpr float kHalfPi = 1.5707964f;
const plat::Vec3 kStill{0.0f, 0.0f, 0.0f};
constexpr std::int32_t kLaserCraftNumbers = 13;

void SetCraftProperties(Enemy& craft, const std::string& name, float scale, std::int32_t hitPoints,
                        std::int32_t score) {
    craft.SetProperty(Txt(txt::CharacterPropertyName), name);
    enemykind::SetScaleProperty(craft, scale);
    enemykind::SetHitPointsProperty(craft, hitPoints);
    craft.SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
}

bool IsOdd(float value) {
    return std::abs(static_cast<long long>(value)) % 2 == 1;
}

} // namespace

Character* EnemyInterceptor::Create(const SpawnParameters& params) {
    switch (enemykind::Stage()) {
    case 1:
        if (params.tokens.size() < 2 + kLaserCraftNumbers) {
            enemykind::LogCommandTooShort(params);
            return nullptr;
        }
        return new (std::nothrow) EnemyInterceptorLaser(params);
    case 4: {
        // Only the top tag and tag 2 limit the gunner; tag 1 does not.
        const std::string& last = enemykind::LastToken(params);
        const std::int32_t difficulty = enemykind::Difficulty();
        if ((last == Txt(txt::EnemyTagDifficultyTop) && difficulty != 3) ||
            (last == Txt(txt::EnemyTagDifficulty2) && difficulty < 2))
            return nullptr;
        if (params.tokens.size() < 4) {
            enemykind::LogCommandTooShort(params);
            return nullptr;
        }
        return new (std::nothrow) EnemyInterceptorGunner(params);
    }
    default: {
        std::array<float, 4> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!enemykind::TokenFloat(params, 3 + i, &values[i])) {
                enemykind::LogCommandTooShort(params);
                return nullptr;
            }
        }
        // A craft launched from a node that is not there would have nowhere to start.
        float x = 0.0f;
        float y = 0.0f;
        if (!enemykind::NodeScreenPosition(enemykind::Number(params, 1, -1), &x, &y))
            return nullptr;
        return new (std::nothrow) EnemyInterceptor(params, x, y, values);
    }
    }
}

EnemyInterceptor::EnemyInterceptor(const SpawnParameters& params, float x, float y,
                                   const std::array<float, 4>& values) {
    Initialize(params);
    SetCraftProperties(*this, Txt(txt::KindInterceptor), 0.15f, 30, 100);
    AddHitShapeAtPart(kShapeHarmless, kHitCircle, Txt(txt::InterceptorCorePart), 12, 0);
    arrivalFrame = 60;
    SetXY(x, y);
    const plat::Vec3 start{x, y, 0.0f};
    const plat::Vec3 offset = start + PolarToVec3(values[0], values[1]);
    path.SetTime(0.0f);
    path.AddPositionTangentKey(0.0f, start, kStill);
    path.AddPositionTangentKey(60.0f, offset, kStill);
    path.AddPositionTangentKeyAt(61.0f, offset, PolarToVec3(values[2], values[3]));
    RotateX(-90.0f);
    RefreshNode();
}

bool EnemyInterceptor::Update() {
    path.SetTime(static_cast<float>(frame));
    RotateY(1.8f);
    SetPositionVec(path.GetPosition());
    if (state == 0 && stateFrames >= arrivalFrame) {
        SetState(1, 0);
    } else if (state == 1) {
        const std::int32_t interval = enemykind::PerDifficulty<std::int32_t>({999, 10, 8, 5});
        if (frame % interval == 1) {
            const bool drifting = enemykind::Difficulty() < 2;
            const float direction = gGameRandom.NextFloat(0.0f, 2.0f);
            EnemyBullet* mine = FireBulletFromPart(Txt(txt::InterceptorCorePart), 0, 1, -1.0f, direction,
                                                   drifting ? 0.2f : 0.0f, drifting ? -0.01f : 0.0f, 0.0f);
            if (mine != nullptr)
                mine->SetSerial(serial);
            PlaySound(Txt(txt::CueInterceptorMine));
        }
    }
    if (position.x < -50.0f || position.x > 690.0f || position.y < -50.0f || position.y > 530.0f)
        SetDead();
    RefreshNode();
    return true;
}

bool EnemyInterceptor::OnKilled() {
    BurstAway(Txt(txt::CueInterceptorDeath), 10, 0, 0.5f);
    // Only a craft the session numbered can tell its mines apart; -1 would name every object.
    if (gGameSession != nullptr && serial > 0)
        gGameSession->CancelObjects(serial, true);
    return true;
}

EnemyInterceptorLaser::EnemyInterceptorLaser(const SpawnParameters& params) {
    Initialize(params);
    SetCraftProperties(*this, Txt(txt::InterceptorLaserNameText), 0.25f, 300, 500);
    RotateZ(0.0f);
    SetAnimationTime(0.0f);
    const auto p = [this](std::size_t n) { return static_cast<float>(arguments[n - 1]); };
    turnStartFrame = p(10);
    arrivalFrame = p(11);
    laserDirection = p(13) * 0.0055555557f;
    const float exitSpeed = p(12) * 0.1f;
    path.AddPositionTangentKeyAt(0.0f, {p(1), p(2), p(3)}, plat::Vec3{p(4), p(5), p(6)} * 0.01f);
    path.AddPositionTangentKeyAt(arrivalFrame, {p(7), p(8), p(9)}, {exitSpeed, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(arrivalFrame + 1.0f, {p(7) + exitSpeed, p(8), p(9)},
                                 {exitSpeed, 0.0f, 0.0f});
    pathClock = 0.0f;
    path.SetTime(0.0f);
    SetPositionVec(path.GetPosition());
    RefreshNode();
}

EnemyInterceptorLaser::~EnemyInterceptorLaser() {
    laser.VanishAndDrop(*this);
}

bool EnemyInterceptorLaser::Update() {
    pathClock += 1.0f;
    path.SetTime(pathClock);
    SetPositionVec(path.GetPosition());
    turn = 0.0f;
    const auto now = static_cast<float>(frame);
    // Without time to arrive in, the craft shows its arrival pose and turns at once.
    const float arrivalShare = arrivalFrame > 0.0f ? now / arrivalFrame : 1.0f;
    switch (state) {
    case 0:
        SetAnimationTime(arrivalShare * 30.0f);
        if (now >= turnStartFrame)
            SetState(1);
        break;
    case 1: {
        SetAnimationTime(arrivalShare * 30.0f);
        const float sign = IsOdd(std::ceil(laserDirection)) ? 1.0f : -1.0f;
        const float fullTurn = sign * std::fabs(std::fmod(laserDirection + 3.0f, 2.0f) - 1.0f);
        const float span = arrivalFrame - turnStartFrame;
        const float done = span > 0.0f ? static_cast<float>(stateFrames) * fullTurn / span : fullTurn;
        turn = std::fmod(done + 3.0f, 2.0f) - 1.0f;
        if (now >= arrivalFrame) {
            AddHitShapeAtPart(0, kHitCircle, Txt(txt::InterceptorCorePart), 25, 0);
            SetState(2);
        }
        break;
    }
    case 2:
        turn = laserDirection;
        Fire();
        break;
    default:
        break;
    }
    ResetRotation();
    RotateZ(90.0f - 180.0f * turn);
    RotateY(3.0f * now);
    if (position.x < -100.0f || position.y < -100.0f || position.y > 580.0f || position.x > 740.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyInterceptorLaser::Fire() {
    const std::int32_t difficulty = enemykind::Difficulty();
    if (difficulty != 2) {
        const std::int32_t interval = enemykind::PerDifficulty<std::int32_t>({40, 30, 1, 15});
        if (stateFrames % interval == 0) {
            const std::int32_t m = (stateFrames % 160) / 20;
            const float base = 2.0f + 0.2f * static_cast<float>(m);
            const std::int32_t count = enemykind::PerDifficulty<std::int32_t>({1, 2, 0, 4});
            for (std::int32_t i = 0; i < count; ++i)
                FireBulletFromPart(Txt(txt::InterceptorCorePart), 200, 0, -1.0f, laserDirection,
                                   (1.0f + 0.2f * static_cast<float>(i)) * base, 0.0f, 0.0f);
            PlaySound(Txt(txt::CueInterceptorLaserShot));
        }
    }
    if (difficulty < 2)
        return;
    if (BendingLaser* beam = laser.Get()) {
        if (beam->GetState() == BendingLaser::kCharged)
            laser.Fire(*this, Txt(txt::CueInterceptorLaserFire));
        else if (beam->GetState() == BendingLaser::kFinished)
            laser.Drop(*this, true);
    }
    if (stateFrames == 10 && laser.Get() == nullptr) {
        BendingLaserParams params;
        params.startAngle = laserDirection;
        params.growth = 48.0f;
        params.width = 12.0f;
        params.chargeFrames = 30;
        params.colour = 0xFFFF0000u;
        params.trailNodeB = FindPart(Txt(txt::InterceptorGlowPart));
        params.trailSpread = 180;
        params.trailLife = 25;
        params.trailCount = 60;
        params.trailSize = 1.0f;
        laser.Make(*this, FindPart(Txt(txt::InterceptorCorePart)), params,
                   Txt(txt::CueInterceptorLaserCharge));
    }
}

bool EnemyInterceptorLaser::OnKilled() {
    return BurstAway(Txt(txt::CueInterceptorLaserDeath), 4, 0, 0.5f);
}

EnemyInterceptorGunner::EnemyInterceptorGunner(const SpawnParameters& params) {
    Initialize(params);
    SetCraftProperties(*this, Txt(txt::KindInterceptor), 0.12f, 50, 200);
    const auto x = static_cast<float>(enemykind::Number(params, 1));
    const auto y = static_cast<float>(enemykind::Number(params, 2));
    SetPlanarPosition({x, y, 0.0f});
    const float a = PickDirection();
    const float length = static_cast<float>(gGameRandom.NextUpTo(100)) * 0.75f + 50.0f;
    const bool hardest = enemykind::Difficulty() == 3;
    const float lo = hardest ? 80.0f : 100.0f;
    const float hi = hardest ? 120.0f : 150.0f;
    hopFrames =
        static_cast<std::int32_t>(static_cast<float>(gGameRandom.NextUpTo(100)) * (hi - lo) * 0.01f + lo);
    openFrames = 20;
    closeFrames = 20;
    firingFrames = 30;
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::InterceptorCorePart), 12, 0);
    path.SetTime(0.0f);
    path.AddRotationKeyAt(0.0f, MakeRotationAxis({1.0f, 0.0f, 0.0f}, -kHalfPi));
    path.AddPositionTangentKeyAt(0.0f, {x, y, 0.0f}, kStill);
    path.AddPositionTangentKeyAt(static_cast<float>(hopFrames),
                                 {x + length * std::cos(a), y + length * std::sin(a), 0.0f}, kStill);
    SetPlanarPosition(path.GetPositionAt(0.0f));
    SetState(0, 0);
    SetRotation(path.GetRotation());
    RefreshNode();
}

float EnemyInterceptorGunner::PickDirection() {
    bool down = false;
    if (position.y < 80.0f)
        down = true;
    else if (position.y > 400.0f)
        down = false;
    else
        down = gGameRandom.NextUpTo(1) > 0;
    const float r = static_cast<float>(gGameRandom.NextUpTo(100));
    return 0.5f - 0.01f * r + (down ? kHalfPi : -kHalfPi);
}

bool EnemyInterceptorGunner::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 onPath = path.GetPosition();
    float scroll = 0.0f;
    if (const TweakTable* defaults = gTweakTables.DefaultTable())
        scroll = defaults->GetFloat(Txt(txt::ScrollSpeedKey));
    SetPlanarPosition({onPath.x - static_cast<float>(frame) * scroll, onPath.y, onPath.z});
    RotateY(enemykind::PerDifficulty<float>({0.0f, 0.0f, 0.01f, 0.05f}));
    switch (state) {
    case 0:
        if (stateFrames > hopFrames)
            SetState(1);
        RotateY(9.0f * plat::vec3_length(screenDelta));
        break;
    case 1:
        SetAnimationTime(static_cast<float>(stateFrames) / static_cast<float>(openFrames) * 30.0f);
        if (stateFrames > openFrames)
            SetState(2);
        break;
    case 2:
        Salvos();
        if (stateFrames > firingFrames)
            SetState(3);
        break;
    case 3:
        SetAnimationTime(30.0f - static_cast<float>(stateFrames) / static_cast<float>(closeFrames) * 30.0f);
        if (stateFrames > closeFrames)
            NewHop(onPath);
        break;
    default:
        break;
    }
    if (position.x < -80.0f || position.x > 840.0f || position.y < -200.0f || position.y > 680.0f)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyInterceptorGunner::Salvos() {
    const std::int32_t difficulty = enemykind::Difficulty();
    const bool now = difficulty < 2 ? stateFrames == 5 : stateFrames == 1 || stateFrames == 15;
    if (!now || position.x <= 0.0f)
        return;
    static const TextId kBarrels[5] = {txt::InterceptorBarrelPart1, txt::InterceptorBarrelPart2,
                                       txt::InterceptorBarrelPart3, txt::InterceptorBarrelPart4,
                                       txt::InterceptorBarrelPart5};
    const std::int32_t salvos = enemykind::PerDifficulty<std::int32_t>({1, 2, 3, 4});
    const float step = enemykind::PerDifficulty<float>({0.0f, 0.5f, 0.3f, 0.35f});
    for (std::int32_t i = 0; i < salvos; ++i) {
        const std::int32_t type = i == salvos - 1 ? 217 : 227;
        const float speed = 2.0f + static_cast<float>(i) * step;
        for (TextId barrel : kBarrels) {
            const float direction = DirectionBetweenParts(Txt(txt::InterceptorCorePart), Txt(barrel));
            FireBulletFromPart(Txt(barrel), type, 0, -1.0f, direction, speed, 0.0f, 0.0f);
        }
    }
    PlaySound(Txt(txt::CueInterceptorGunnerBurst));
}

void EnemyInterceptorGunner::NewHop(const plat::Vec3& from) {
    const float a = PickDirection();
    const float length = static_cast<float>(gGameRandom.NextUpTo(100)) * 0.3f + 50.0f;
    const plat::Vec3 start{from.x, from.y, 0.0f};
    path.AddPositionTangentKey(0.0f, start, kStill);
    path.AddPositionTangentKey(static_cast<float>(hopFrames),
                               start + plat::Vec3{length * std::cos(a), length * std::sin(a), 0.0f}, kStill);
    SetState(0, 0);
}

bool EnemyInterceptorGunner::OnKilled() {
    return BurstAway(Txt(txt::CueInterceptorGunnerDeath), 10, 0, 0.35f);
}
