/*
 * Carries a gun on another object's node and turns counter values into firing patterns. Two
 * counters link it with the Knight: the order counter selects the state that fires, and the signal
 * counter carries a dismissal in as 1 and the gunner's end out as 2. While it lives, its transform
 * is copied from the mount each frame; once it falls, OnKilled writes a motion track from the
 * current pose and WreckFrame plays it until the final burst.
 */
#include "Game/Character/Enemy/Knight/EnemyKnightGunner.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/Knight/KnightMinion.h"

#include <numbers>

using enemykind::D;

Character* CreateEnemyKnightGunner(const SpawnParameters& params) {
    // Name and the mount's node id. A mount that is gone is not refused: the Knight waits for the
    // gunner's end, which its dismissal still brings.
    return knight::CreateWithTokens<EnemyKnightGunner>(params, 3);
}

EnemyKnightGunner::EnemyKnightGunner(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KnightGunnerName));
    SetProperty(Txt(txt::CharacterPropertyScore), "5000");
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, 7500);
    mount = enemykind::Number(params, 1, -1);
    AddHitShapeBetweenParts(kShapeHarmless, kHitSegment, Txt(txt::GunnerRear), Txt(txt::GunnerMuzzle), 10);
    AddHitShapeBetweenParts(kShapeHarmless, kHitSegment, Txt(txt::GunnerMuzzle), Txt(txt::GunnerTail), 10);
    RefreshNode();
    SetState(0);
}

bool EnemyKnightGunner::Update() {
    const std::string order = Txt(txt::KnightGunnerOrder);
    // The order's value is itself the new state, 1 for fans and 2 for rings. Erasing it makes each
    // order act once; left in place it would set the state again every frame and the patterns
    // would never get past their opening wait.
    if (const std::int32_t value = GetCounter(order); value != 0) {
        EraseCounter(order);
        // An order that comes as the gunner falls would bring its wreck back to fire for good.
        if (state != -1)
            SetState(value);
    }
    // The copy has to end with the fall, or the mount would overrule the wreck's track.
    if (state != -1)
        CopyTransformFromNode(mount);
    switch (state) {
    case 1:
        Fans();
        break;
    case 2:
        Rings();
        break;
    case -1:
        WreckFrame();
        break;
    default:
        break;
    }
    // The dismissal takes the same way out as a defeat. OnKilled overwrites the 1 with 2, and the
    // state test keeps a falling gunner from being killed again.
    if (GetCounter(Txt(txt::KnightGunnerSignal)) == 1 && state != -1)
        Kill();
    RefreshNode();
    return true;
}

void EnemyKnightGunner::Fans() {
    const std::int32_t f = stateFrames;
    if (enemykind::Difficulty() < 1 || f < 80)
        return;
    // Volleys come closer together from frame 200. The 1 for difficulty 0 is not reached, since
    // that case has returned above.
    const std::int32_t every = f < 200 ? D(1, 5, 5, 4) : D(1, 4, 3, 2);
    if (f % every != 0)
        return;
    const std::string muzzle = Txt(txt::GunnerMuzzle);
    const float dir = DirectionBetweenParts(Txt(txt::GunnerRear), muzzle);
    const std::int32_t n = D(0, 1, 5, 7);
    const float w = D(0.0f, 0.01f, 0.04f, 0.065f);
    const float speed = D(0.0f, 2.2f, 2.5f, 2.8f);
    for (std::int32_t i = 0; i < n; ++i) {
        // The fan turns with the object's frame, not the state's, so a new order does not reset
        // its angle. On difficulty 2 the late volleys, three frames apart, advance by 0.12,
        // exactly the gap between two bullets of a fan.
        const float angle = dir - 0.12f * static_cast<float>(i) + w * static_cast<float>(frame);
        FireBulletFromPart(muzzle, 223, 0, -1.0f, angle, speed, 0.0f, 0.0f);
    }
    PlaySound(Txt(txt::GunnerFanCue));
}

void EnemyKnightGunner::Rings() {
    const std::int32_t f = stateFrames;
    if (f <= 200 || f >= 800)
        return;
    const std::string muzzle = Txt(txt::GunnerMuzzle);
    if (f % D(50, 35, 25, 20) == 0) {
        const std::int32_t n = D(16, 24, 40, 60);
        for (std::int32_t i = 0; i < n; ++i) {
            // The ring's start turns with f. On the hardest difficulty 20 frames add 0.25 while
            // bullets stand 2/60 apart, which is 7.5 gaps, so each ring falls between the
            // directions of the one before.
            const float angle = 2.0f * static_cast<float>(i) / static_cast<float>(n) + 0.0125f * static_cast<float>(f);
            FireBulletFromPart(muzzle, 216, 1, -1.0f, angle, 4.0f, -0.2f, 1.2f);
        }
        PlaySound(Txt(txt::GunnerRingCue));
    }
    const std::int32_t d = enemykind::Difficulty();
    // Only the two upper difficulties add these shots: five at once with speeds from 3.0 to 4.6,
    // or a single one every ten frames.
    if (d == 2 && f % 90 == 0) {
        for (std::int32_t i = 0; i < 5; ++i)
            FireBulletFromPart(muzzle, 315, 0, 1.0f, 0.0f, 3.0f + 0.4f * static_cast<float>(i), 0.0f, 0.0f);
        PlaySound(Txt(txt::GunnerAimCue));
    } else if (d == 3 && f % 10 == 0) {
        FireBulletFromPart(muzzle, 315, 1, 1.0f, 0.0f, 0.0f, 0.08f, 0.0f);
        PlaySound(Txt(txt::GunnerAimCue));
    }
}

void EnemyKnightGunner::WreckFrame() {
    track.SetTime(static_cast<float>(stateFrames));
    const plat::Vec3 at = track.GetPosition();
    SetXYZ(at.x, at.y, at.z);
    SetRotation(track.GetRotation());
    // The track runs to frame 120 but the wreck ends at 100, so it bursts while still moving.
    if (stateFrames != kWreckFrames)
        return;
    plat::Vec3 from, to;
    if (enemykind::NodeWorldPosition(nodeId, &from) &&
        enemykind::NodeWorldPosition(FindPart(Txt(txt::GunnerMuzzle)), &to)) {
        // Eleven bursts, evenly spaced from the gun's own node to the muzzle, cover its whole
        // length.
        for (std::int32_t k = 0; k <= 10; ++k) {
            const plat::Vec3 p = from + (to - from) * (static_cast<float>(k) * 0.1f);
            BurstDebrisAt(p.x, p.y, p.z, 3, 0, 0.3f);
        }
    }
    PlaySound(Txt(txt::GunnerWreckCue));
    SetDead();
}

bool EnemyKnightGunner::OnKilled() {
    plat::Vec3 muzzle;
    if (enemykind::NodeWorldPosition(FindPart(Txt(txt::GunnerMuzzle)), &muzzle))
        BurstDebrisAt(muzzle.x, muzzle.y, muzzle.z, 10, 1, 0.5f);
    ClearHitArea();
    PlaySound(Txt(txt::GunnerWreckCue));

    // The wreck turns a little and drifts left, toward the middle height and away from the viewer.
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float> / 1000.0f;
    track.Clear();
    track.SetTime(0.0f);
    const plat::Quat now = GetRotation();
    // Each angle is a random share of up to a tenth of a full turn, 36 degrees.
    const float roll = static_cast<float>(gGameRandom.NextUpTo(100)) * kTurn;
    const float pitch = static_cast<float>(gGameRandom.NextUpTo(100)) * kTurn;
    const float yaw = static_cast<float>(gGameRandom.NextUpTo(100)) * kTurn;
    track.AddRotationKey(0.0f, now);
    track.AddRotationKey(120.0f, plat::quat_multiply(now, MakeRotationYawPitchRoll(yaw, pitch, roll)));
    const plat::Vec3 from = GetPosition();
    // From y = 400 with dy = 120 the wreck heads for 280; from y = 100 it heads for 220.
    const float side = from.y > 240.0f ? -1.0f : 1.0f;
    const float dx = 100.0f + static_cast<float>(gGameRandom.NextUpTo(50));
    const float dy = 100.0f + static_cast<float>(gGameRandom.NextUpTo(50));
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    track.AddPositionTangentKey(0.0f, from, still);
    track.AddPositionTangentKey(120.0f, {from.x - dx, from.y + side * dy, from.z + 1.5f * kViewToDepth}, still);
    SetCounter(Txt(txt::KnightGunnerSignal), 2);
    return true;
}
