/*
 * Moves a spinning drone along a straight line while slowing it and, above difficulty 0, ends it
 * at a fixed frame. Heading and speed arrive as integers and become a velocity once, in the
 * constructor; Update then moves, slows and checks the frame count. The burst flag links the timed
 * end with the kill handler: it is set one frame before Kill, so OnKilled can tell a drone that
 * went off by itself from one shot down earlier.
 */
#include "Game/Character/Enemy/Knight/EnemyKnightEscort.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/Knight/KnightMinion.h"

#include <cmath>
#include <numbers>

Character* CreateEnemyKnightEscort(const SpawnParameters& params) {
    // Name, an unused token, x, y, heading and speed.
    return knight::CreateWithTokens<EnemyKnightEscort>(params, 7);
}

EnemyKnightEscort::EnemyKnightEscort(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::KnightEscortName));
    enemykind::SetHitPointsProperty(*this, 100);
    SetProperty(Txt(txt::CharacterPropertyScore), "500");
    const std::int32_t y = enemykind::Number(params, 3);
    // A y of -1 stands for a random height, 40 plus up to 400.
    SetXY(static_cast<float>(enemykind::Number(params, 2)),
          y == -1 ? static_cast<float>(40 + gGameRandom.NextUpTo(400)) : static_cast<float>(y));
    constexpr float pi = std::numbers::pi_v<float>;
    // The heading is in hundredths of a half turn, counted from a quarter turn past the x axis: 0
    // moves along +y, 50 along -x.
    const float a = static_cast<float>(enemykind::Number(params, 4)) * 0.01f * pi + pi / 2.0f;
    const auto s = static_cast<float>(enemykind::Number(params, 5));
    velocityX = s * std::cos(a);
    velocityY = s * std::sin(a);
    burst = false;
    AddHitShapeAtPart(kShapeHarmless, kHitCircle, Txt(txt::KnightEscortCore), 15, 0);
    enemykind::SetScaleProperty(*this, 0.5f);
    RefreshNode();
    SetState(0);
}

bool EnemyKnightEscort::Update() {
    if (state == -1)
        return true;
    MoveBy(velocityX, velocityY, 0.0f);
    ResetRotation();
    // Built from the frame count after the reset, so turns do not pile up: frame 10 stands at -30
    // degrees on both axes.
    RotateX(-3.0f * static_cast<float>(stateFrames));
    RotateY(-3.0f * static_cast<float>(stateFrames));
    if (enemykind::Difficulty() == 0) {
        // Slowing ends at a speed of 2 or less, so the drone never stalls on the field: a start at
        // 4 settles near 1.95 after 14 frames.
        if (std::hypot(velocityX, velocityY) > 2.0f) {
            velocityX *= 0.95f;
            velocityY *= 0.95f;
        }
        // It leaves without a kill.
        if (GetX() < -30.0f || GetX() > 670.0f || GetY() < -30.0f || GetY() > 510.0f)
            SetDead();
    } else {
        // Without a lower limit the whole drift stays under 20 times the starting speed, about 80
        // pixels for a speed of 4.
        velocityX *= 0.95f;
        velocityY *= 0.95f;
        if (stateFrames == kBurstFrame) {
            // Outside the field the shots are left out, but the flag and the kill still follow.
            if (GetX() >= 0.0f && GetX() <= 640.0f && GetY() >= 0.0f && GetY() <= 480.0f)
                Burst();
            burst = true;
            ClearHitArea();
        } else if (stateFrames == kBurstFrame + 1) {
            Kill();
            return true;
        }
    }
    RefreshNode();
    return true;
}

void EnemyKnightEscort::Burst() {
    const std::string core = Txt(txt::KnightEscortCore);
    const std::int32_t d = enemykind::Difficulty();
    if (d == 3) {
        for (std::int32_t i = 0; i < 15; ++i)
            FireBulletFromPart(core, 0, 0, 1.0f, gGameRandom.NextFloat(0.0f, 2.0f), 2.0f, 0.0f, 0.0f);
    } else {
        const float speed = d == 2 ? 1.8f : 1.5f;
        for (std::int32_t i = 0; i < 9; ++i)
            FireBulletFromPart(core, 0, 0, 1.0f, -0.5f + 0.1f * static_cast<float>(i), speed, 0.0f, 0.0f);
    }
    if (d == 2) {
        for (std::int32_t i = 0; i < 3; ++i)
            FireBulletFromPart(core, 20, 1, 1.0f, static_cast<float>(1 - i) * 0.008f, 0.0f, 0.05f, 5.0f);
    } else if (d == 3) {
        for (std::int32_t i = 0; i < 5; ++i)
            FireBulletFromPart(core, 20, 1, 1.0f, static_cast<float>(2 - i) * 0.012f, 0.0f, 0.05f, 5.0f);
    }
}

bool EnemyKnightEscort::OnKilled() {
    // The half step puts the first and last bullets at 0.067 either side of zero, leaving a gap
    // there.
    if (!burst && enemykind::Difficulty() == 3 && GetCounter(Txt(txt::KnightDeaths)) < 2) {
        for (std::int32_t i = 0; i < 15; ++i)
            FireBulletFromPart(Txt(txt::KnightEscortCore), 3, 0, 1.0f,
                               (static_cast<float>(i) + 0.5f) * 2.0f / 15.0f, 2.0f, 0.0f, 0.0f);
    }
    PlaySound(Txt(txt::CueKnightEscortDeath));
    BurstDebrisAtNode(5, 0, 2.0f * GetMeanScale(), -1);
    ClearHitArea();
    SetDead();
    return true;
}
