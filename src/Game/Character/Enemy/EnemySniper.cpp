/*
 * Runs a placed gun through three states that only go forward: rising, waiting for the player to
 * come near, and warning before its one volley. The path supplies radius and depth, and the orbit
 * angle turns that radius into a point around the field's centre at (320, 240). The volley and a
 * kill both end in Leave, which keeps the shared sniper count right.
 */
#include "Game/Character/Enemy/EnemySniper.h"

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
constexpr float kAimed = 0.0f;

} // namespace

Character* EnemySniper::Create(const SpawnParameters& params) {
    if (enemykind::Counter(Txt(txt::SniperStop)) != 0)
        return nullptr;
    return new (std::nothrow) EnemySniper(params);
}

EnemySniper::EnemySniper(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KindSniper));
    enemykind::SetScaleProperty(*this, 0.2f);
    enemykind::SetHitPointsProperty(*this, 100);
    SetProperty(Txt(txt::CharacterPropertyScore), "1000");
    RotateX(90.0f);
    SetXY(320.0f, 240.0f);
    const float side = enemykind::PlayerX() < 320.0f ? 0.0f : 1.0f;
    // The jitter of 0.2 half-turns is 36 degrees to either side, so the gun stays within the half
    // chosen above.
    orbitAngle = side + gGameRandom.NextFloat(-0.2f, 0.2f);
    path.SetTime(0.0f);
    path.AddPositionTangentKeyAt(0.0f, {0.0f, 0.0f, 50.0f}, {3.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(static_cast<float>(kRiseFrames), {145.0f, 0.0f, -400.0f}, {0.0f, 0.0f, 0.0f});
    SetState(0);
    RefreshNode();
}

bool EnemySniper::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 p = path.GetPosition();
    // The first and last of the four difficulty values are 0, so there the gun holds its angle
    // instead of circling.
    orbitAngle -= enemykind::D(0.0f, 0.003f, 0.001f, 0.0f);
    SetPlanarPosition({320.0f + p.x * std::cos(orbitAngle * kPi), 240.0f + p.x * std::sin(orbitAngle * kPi), p.z});
    const std::int32_t s = stateFrames;
    switch (state) {
    case 0:
        // The shape is added once, halfway through the rise; before that the gun carries none.
        if (s == kHitFrame)
            AddHitShapeAtPart(kShapeHarmless, kHitCircle, Txt(txt::SniperGunPart), 24, 0);
        if (s >= kRiseFrames)
            SetState(1);
        break;
    case 1:
        if (std::hypot(enemykind::PlayerX() - position.x, enemykind::PlayerY() - position.y) < kWakeDistance)
            SetState(2);
        break;
    case 2:
        SetFlashColor(1.0f, 0.5f, 0.0f, 1.0f);
        SetFlash(s % 6 < 3 ? 1.0f : 0.0f);
        if (s % 6 == 0)
            PlaySound(Txt(txt::CueSniperWarning));
        // The warning sounds every 6 frames, the last time at 90, one frame before the volley.
        if (s >= kVolleyFrame) {
            Volley();
            PlaySound(Txt(txt::CueSniperFire));
            Leave();
        }
        break;
    default:
        break;
    }
    RefreshNode();
    return true;
}

void EnemySniper::Volley() {
    const bool high = enemykind::Difficulty() >= 2;
    const std::int32_t n = high ? 20 : 10;
    const float speed = high ? 1.5f : 1.0f;
    const float acceleration = high ? -0.03f : -0.05f;
    const float limit = high ? -4.0f : -2.0f;
    const std::string gun = Txt(txt::SniperGunPart);
    // The bullets slow, stop and turn back: 1.5 less 0.03 a frame reaches zero after 50 frames,
    // and on the low difficulties 1.0 less 0.05 does so after 20.
    for (std::int32_t i = 0; i < n; ++i)
        FireBulletFromPart(gun, 40, 1, kAimed, 2.0f * static_cast<float>(i) / static_cast<float>(n), speed,
                           acceleration, limit);
    if (!high)
        return;
    // The weaker braking of difficulty 3 keeps the spray fast for longer: from 6 down to 2 takes
    // 80 frames instead of 50.
    const float spray = enemykind::Difficulty() == 2 ? -0.08f : -0.05f;
    for (int i = 0; i < 8; ++i)
        FireBulletFromPart(gun, 42, 1, kAimed, gGameRandom.NextFloat(-0.25f, 0.25f), 6.0f, spray, 2.0f);
}

// Either way out lowers the counter, once.
void EnemySniper::Leave() {
    SetDead();
    // The flag covers a kill that arrives after the volley has already called Leave.
    if (!counted) {
        counted = true;
        SetCounter(Txt(txt::SniperCount), GetCounter(Txt(txt::SniperCount)) - 1);
    }
}

bool EnemySniper::OnKilled() {
    PlaySound(Txt(txt::CueSniperDeath));
    BurstDebrisAtNode(10, 0, 0.4f, nodeId);
    Leave();
    return true;
}
