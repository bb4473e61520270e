/*
 * Creates one of two small craft by stage, flies it along a two-key path drawn at random at its
 * birth and turns its destruction into bullets by difficulty. Both kinds share one set-up and one
 * flight step. The starting value of the spin counter is also the time of the path's last key, so
 * it is drawn before the path is laid and the turning runs out as the path ends. Path and bullets
 * draw from the shared game generator, so adding or reordering a draw shifts the values that
 * follow.
 */
#include "Game/Character/Enemy/EnemySmallCraft.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/HitShape.h"

#include <new>

namespace {

void SetUpCraft(Enemy& craft, std::int32_t hitPoints, std::int32_t score, float x, float y) {
    craft.SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::SmallCraftName));
    enemykind::SetHitPointsProperty(craft, hitPoints);
    craft.SetProperty(Txt(txt::CharacterPropertyScore), std::to_string(score));
    craft.SetXYZ(x, y, 0.0f);
    // The circle sits on the named part that OnKilled fires from, so both follow the same point.
    craft.AddHitShapeAtPart(kShapeHarmless, kHitCircle, Txt(txt::SmallCraftCentrePart), 10, 0);
}

// Path time is the frame; the spin slows by one a frame.
void FlyAndSpin(Enemy& craft, MotionTrack& path, std::int32_t* spin) {
    path.SetTime(static_cast<float>(craft.GetFrame()));
    const plat::Vec3 at = path.GetPosition();
    craft.SetXY(at.x, at.y);
    craft.RotateZ(static_cast<float>(*spin) * 0.03f);
    if (*spin > 0)
        --*spin;
}

} // namespace

Character* EnemySmallCraft::Create(const SpawnParameters& params) {
    if (enemykind::Stage() == 2)
        return new (std::nothrow) EnemySmallCraftRing(params);
    // Without its start node there is nowhere to pop out from, and the craft never leaves by itself.
    float x = 0.0f;
    float y = 0.0f;
    // A missing node number reads as -1; a failed lookup is logged and creates nothing.
    if (!enemykind::NodeScreenPosition(enemykind::Number(params, 1, -1), &x, &y)) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemySmallCraft(params, x, y);
}

EnemySmallCraft::EnemySmallCraft(const SpawnParameters& params, float x, float y) {
    Initialize(params);
    SetUpCraft(*this, 10, 50, x, y);
    spin = 60 + gGameRandom.NextUpTo(40);
    const float t = static_cast<float>(spin);
    const plat::Vec3 u = PolarToVec3(gGameRandom.NextFloat(0.0f, 2.0f), 1.0f);
    const float s = gGameRandom.NextFloat(40.0f, 120.0f);
    path.SetTime(0.0f);
    // Three times the mean speed s / t at the start and none at the end make the craft shoot out
    // and ease to a halt: 80 units in 80 frames start at 3 a frame, against a mean of 1.
    const float lead = 3.0f * s / t;
    path.AddPositionTangentKeyAt(0.0f, {x, y, 0.0f}, {lead * u.x, lead * u.y, lead * u.z});
    path.AddPositionTangentKeyAt(t, {x + s * u.x, y + s * u.y, s * u.z}, {0.0f, 0.0f, 0.0f});
    enemykind::SetScaleProperty(*this, 0.45f);
    RefreshNode();
}

bool EnemySmallCraft::Update() {
    FlyAndSpin(*this, path, &spin);
    RefreshNode();
    return true;
}

bool EnemySmallCraft::OnKilled() {
    const std::int32_t difficulty = enemykind::Difficulty();
    const std::int32_t n = enemykind::PerDifficulty<std::int32_t>({10, 16, 20, 30});
    const float acceleration = difficulty == 3 ? -0.05f : -0.1f;
    // This draw is taken even on difficulties 0 and 1, where the direction to the player replaces
    // it.
    float d0 = gGameRandom.NextFloat(0.0f, 2.0f);
    if (difficulty <= 1)
        d0 = DirectionTo(position.x, position.y, enemykind::PlayerX(), enemykind::PlayerY());
    const std::string centre = Txt(txt::SmallCraftCentrePart);
    // Directions count in half-turns, so 2 is a full circle. With n = 10 the bullets stand 0.2
    // apart and k = n comes back round to d0, so on difficulties 0 and 1 one bullet flies straight
    // at the player.
    for (std::int32_t k = 1; k <= n; ++k) {
        // Every bullet takes its two draws, fixed values too: the sequence stays the same.
        float direction = d0 + 2.0f * static_cast<float>(k) / static_cast<float>(n);
        if (difficulty >= 2)
            direction = gGameRandom.NextFloat(0.0f, 2.0f);
        float limit = 0.0f;
        float speed = 0.0f;
        switch (difficulty) {
        case 1:
            limit = gGameRandom.NextFloat(2.2f, 2.7f);
            speed = gGameRandom.NextFloat(5.0f, 5.0f);
            break;
        case 2:
            limit = gGameRandom.NextFloat(1.2f, 1.8f);
            speed = gGameRandom.NextFloat(6.0f, 6.0f);
            break;
        case 3:
            limit = gGameRandom.NextFloat(1.2f, 3.0f);
            speed = gGameRandom.NextFloat(4.0f, 6.0f);
            break;
        default:
            limit = gGameRandom.NextFloat(2.5f, 2.5f);
            speed = gGameRandom.NextFloat(4.0f, 4.0f);
            break;
        }
        // The speed starts above its limit and brakes down to it: on difficulty 1 from 5 by 0.1 a
        // frame to between 2.2 and 2.7, which takes 23 to 28 frames.
        FireBulletFromPart(centre, 450, 1, -1.0f, direction, speed, acceleration, limit);
    }
    SetDead();
    PlaySound(Txt(txt::CueSmallCraftBurst));
    BurstDebrisAtNode(3, 0, 0.2f, nodeId);
    return true;
}

EnemySmallCraftRing::EnemySmallCraftRing(const SpawnParameters& params) {
    Initialize(params);
    // Whole pixels: the escort writes its position with a fraction, the craft reads integers.
    const auto x = static_cast<float>(enemykind::Number(params, 2));
    const auto y = static_cast<float>(enemykind::Number(params, 3));
    SetUpCraft(*this, 15, 100, x, y);
    spin = 60 + gGameRandom.NextUpTo(40);
    path.AddPositionTangentKeyAt(0.0f, {x, y, 0.0f}, {-0.8f, 0.8f, 0.0f});
    static const float kLow[4] = {30.0f, 30.0f, 25.0f, 20.0f};
    static const float kHigh[4] = {30.0f, 40.0f, 45.0f, 50.0f};
    const std::int32_t d = enemykind::Difficulty();
    // A difficulty outside 0 to 3 uses the first row, whose equal bounds give r = 30.
    const std::size_t i = static_cast<std::size_t>(d >= 0 && d < 4 ? d : 0);
    const float r = gGameRandom.NextFloat(kLow[i], kHigh[i]);
    path.AddPositionTangentKeyAt(static_cast<float>(spin), {x - r, y + r, 0.0f}, {-0.5f, 0.0f, 0.0f});
    enemykind::SetScaleProperty(*this, 0.45f);
    RefreshNode();
}

bool EnemySmallCraftRing::Update() {
    FlyAndSpin(*this, path, &spin);
    if (position.x < -50.0f)
        SetDead();
    RefreshNode();
    return true;
}

bool EnemySmallCraftRing::OnKilled() {
    const std::string centre = Txt(txt::SmallCraftCentrePart);
    const float v = enemykind::PerDifficulty<float>({1.8f, 2.0f, 2.2f, 3.5f});
    switch (enemykind::Difficulty()) {
    case 1:
        // Sixteenths 2 to 14 make 13 bullets from 0.25 to 1.75 half-turns, which leaves a quarter
        // of the circle open around direction 0.
        for (std::int32_t k = 2; k <= 14; ++k)
            FireBulletFromPart(centre, 233, 1, 1.0f, 2.0f * static_cast<float>(k) / 16.0f, 4.0f, -0.04f, v);
        break;
    case 2:
        for (std::int32_t k = 0; k < 20; ++k)
            FireBulletFromPart(centre, 233, 0, 1.0f, 2.0f * static_cast<float>(k) / 20.0f, v, 0.0f, 0.0f);
        break;
    case 3:
        // The 36 bullets start as an even ring at one speed and part as each third reaches its own
        // limit. With v = 3.5 they start at 1.05 and gain 0.01 a frame: the slowest third levels
        // off at 2.1 after 105 frames, the fastest at 3.5 after 245.
        for (std::int32_t k = 0; k < 12; ++k) {
            const float base = static_cast<float>(k);
            FireBulletFromPart(centre, 233, 1, 1.0f, 2.0f * base / 12.0f, 0.3f * v, 0.01f, v);
            FireBulletFromPart(centre, 233, 1, 1.0f, 2.0f * (base + 0.333f) / 12.0f, 0.3f * v, 0.01f, 0.8f * v);
            FireBulletFromPart(centre, 233, 1, 1.0f, 2.0f * (base + 0.666f) / 12.0f, 0.3f * v, 0.01f, 0.6f * v);
        }
        break;
    default:
        break;
    }
    SetDead();
    PlaySound(Txt(txt::CueSmallCraftRingBurst));
    BurstDebrisAtNode(3, 0, 0.2f, nodeId);
    return true;
}
