/*
 * Builds the stage-set enemy that suits the current stage and runs two of its forms, a plain
 * shooter and a gunner. A factory reads the stage, the difficulty and the spawn command's tokens,
 * and either returns a new unit or declines with null. Each unit lays out its whole flight as keys
 * on a path in its constructor; Update then samples that path by the unit's frame count and runs a
 * small state machine for the attack on top. Path and states are timed separately, so a change to
 * the keys usually needs a matching change to the state lengths. The hit area helpers work on
 * whichever unit is passed in, so the forms share one layout.
 */
#include "Game/Character/Enemy/EnemyStageSet.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/EnemyStageSetSplitter.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

namespace {

// Fin i's root and tip parts.
const TextId kFinRoots[3] = {txt::StageSetFinRoot1, txt::StageSetFinRoot2, txt::StageSetFinRoot3};
const TextId kFinTips[3] = {txt::StageSetFinTip1, txt::StageSetFinTip2, txt::StageSetFinTip3};

// Only the height and the goal come from the command; the start x of 750 and the entry speed of 3
// to the left are fixed. One unreadable number is enough to log the command and decline.
Character* CreateHeavy(const SpawnParameters& params) {
    float y = 0.0f, goalX = 0.0f, goalY = 0.0f;
    if (!enemykind::TokenFloat(params, 2, &y) || !enemykind::TokenFloat(params, 3, &goalX) ||
        !enemykind::TokenFloat(params, 4, &goalY)) {
        enemykind::LogCommandTooShort(params);
        return nullptr;
    }
    return new (std::nothrow) EnemyStageSetHeavy(params, {750.0f, y, 0.0f}, {-3.0f, 0.0f, 0.0f}, {goalX, goalY, 0.0f});
}

} // namespace

// Null means that no unit is made, whether the command was declined, the stage has no form or the
// allocation failed. Length checks come before the numbers they protect are read: number n sits at
// token n + 1, so number 4 needs six tokens.
Character* EnemyStageSet::Create(const SpawnParameters& params) {
    const std::int32_t difficulty = enemykind::Difficulty();
    switch (enemykind::Stage()) {
    case 0: {
        // The last token can hold the unit back to a minimum difficulty. A command without either
        // tag makes a gunner on every difficulty.
        const std::string& last = enemykind::LastToken(params);
        if (last == Txt(txt::EnemyTagDifficulty2) && difficulty < 2)
            return nullptr;
        if (last == Txt(txt::EnemyTagDifficulty1) && difficulty < 1)
            return nullptr;
        return new (std::nothrow) EnemyStageSetGunner(params);
    }
    case 1:
        if (difficulty == 0) {
            // A command without number 4 is malformed: decline rather than read past its end.
            if (params.tokens.size() < 6) {
                enemykind::LogCommandTooShort(params);
                return nullptr;
            }
            // On the lowest difficulty only units that stop at x = 320 or further right are made,
            // which thins out the wave.
            if (enemykind::Number(params, 4) < 320)
                return nullptr;
        }
        return new (std::nothrow) EnemyStageSetLaser(params);
    case 3:
        // All three conditions must hold: the right variant tag, a carrier counter of 0 and a
        // difficulty that the command allows.
        if (enemykind::KindTag(params) != Txt(txt::VariantTagA) ||
            enemykind::Counter(Txt(txt::StageSetCarrierPresent)) != 0 ||
            !enemykind::AllowedAtLeast(params, difficulty))
            return nullptr;
        return CreateHeavy(params);
    case 5:
        // Number 2 is the unit's height.
        if (params.tokens.size() < 4) {
            enemykind::LogCommandTooShort(params);
            return nullptr;
        }
        return new (std::nothrow) EnemyStageSetSplitter(params);
    case 2:
    case 4:
    case 6:
    case 7:
        return new (std::nothrow) EnemyStageSetBasic(params);
    default:
        return nullptr;
    }
}

// Shapes are tied to named parts, so they are given once and not per frame. The basic unit calls
// this on waking, while the gunner is open to hits from its constructor on.
void EnemyStageSet::AddStandardHitArea(Enemy& unit) {
    unit.AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::StageSetGun), Txt(txt::StageSetCore), 13);
    unit.AddHitShapeAtPart(0, kHitCircle, Txt(txt::StageSetCore), 15, 0);
    for (int i = 0; i < 3; ++i)
        unit.AddHitShapeBetweenParts(0, kHitSegment, Txt(kFinRoots[i]), Txt(kFinTips[i]), 10);
}

void EnemyStageSet::AddWideHitArea(Enemy& unit) {
    unit.AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::StageSetCore), Txt(txt::StageSetGun), 30);
    for (int i = 0; i < 3; ++i)
        unit.AddHitShapeBetweenParts(0, kHitSegment, Txt(kFinRoots[i]), Txt(kFinTips[i]), 22);
}

// The unit waits at its start until ApproachFrames, then flies 700 to the left by frame 180. With
// an approach of 0 both resting keys fall on frame 0, so it sets off without a wait.
EnemyStageSetBasic::EnemyStageSetBasic(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::StageSetBasicName));
    enemykind::SetBossGauge(*this, false);
    enemykind::SetHitPointsProperty(*this, 200);
    SetProperty(Txt(txt::CharacterPropertyScore), "300");
    SetState(0);
    RotateZ(90.0f);
    enemykind::SetScaleProperty(*this, 0.1f);
    const plat::Vec3 start{static_cast<float>(enemykind::Number(params, 1)),
                           static_cast<float>(enemykind::Number(params, 2)), 0.0f};
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    path.AddPositionTangentKeyAt(0.0f, start, still);
    path.AddPositionTangentKeyAt(static_cast<float>(ApproachFrames()), start, still);
    path.AddPositionTangentKeyAt(180.0f, {start.x - 700.0f, start.y, 0.0f}, {-10.0f, 0.0f, 0.0f});
    const plat::Vec3 here = path.GetPositionAt(static_cast<float>(frame));
    SetXYZ(here.x, here.y, here.z);
    // The first entry is never fired with: on difficulty 0 the unit stays in state 0.
    setupShotSpeed = enemykind::PerDifficulty<float>({0.0f, 2.5f, 2.0f, 1.5f});
    shotSpeed = setupShotSpeed;
    RefreshNode();
}

std::int32_t EnemyStageSetBasic::ApproachFrames() const {
    return enemykind::PerDifficulty<std::int32_t>({0, 40, 30, 30});
}

// State 0 is the approach, state 1 the firing and state -1 the break-up. State 2 has no case of
// its own: the unit only follows its path and spins until it is past the left edge.
bool EnemyStageSetBasic::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 here = path.GetPosition();
    SetXYZ(here.x, here.y, here.z);
    const std::int32_t approach = ApproachFrames();
    switch (state) {
    case -1: {
        // The sine rises over 40 frames to sin(72 degrees), about 0.95, so the model is spread by
        // about 2.85 and almost invisible (opacity 0.05) when it is removed.
        const float s = std::sin(static_cast<float>(stateFrames) * std::numbers::pi_v<float> / 100.0f);
        SetTreeBreakFactor(nodeId, 3.0f * s);
        opacity = 1.0f - s;
        if (stateFrames >= 40)
            SetDead();
        break;
    }
    case 0:
        // Without an approach time the unit never wakes: no flash, no hit area, no shots.
        if (approach != 0) {
            // The flash falls evenly to 0 at the moment of waking: with an approach of 40, frame
            // 10 gives 0.75.
            flashIntensity = 1.0f - static_cast<float>(frame) / static_cast<float>(approach);
            if (frame == approach) {
                shotSpeed = setupShotSpeed;
                EnemyStageSet::AddStandardHitArea(*this);
                SetState(1);
            }
        }
        break;
    case 1: {
        const std::int32_t k = enemykind::PerDifficulty<std::int32_t>({1, 3, 2, 1});
        // The test for k == 1 is needed because a remainder by 1 is always 0, so the first test
        // alone would never fire. With k = 3 the shots fall on frames 1, 4, 7 and so on.
        if ((stateFrames % k == 1 || k == 1) && !enemykind::PlayerHitFlag()) {
            FireBulletFromPart(Txt(txt::StageSetGun), 225, 0, -1.0f, 0.0f, shotSpeed, 0.0f, 0.0f);
            PlaySound(Txt(txt::CueStageSetBasicShot));
            // Speed grows per shot fired, not per frame: on difficulty 1 the shots leave at 2.5,
            // 3.0, 3.5. Frames skipped because of the player's hit flag leave it unchanged.
            shotSpeed += enemykind::PerDifficulty<float>({0.0f, 0.5f, 0.3f, 0.2f});
        }
        if (stateFrames >= 60)
            SetState(2);
        break;
    }
    default:
        break;
    }
    RotateY(2.5f);
    if (position.x < -50.0f)
        SetDead();
    RefreshNode();
    return true;
}

// Without its hit area the wreck can't be hit while it breaks up. The fade itself is played by
// Update in state -1.
bool EnemyStageSetBasic::OnKilled() {
    ClearHitArea();
    PlaySound(Txt(txt::CueStageSetBasicDeath));
    return true;
}

// The path enters until frame 60, holds until 150 and is gone by 250. The state lengths in Update,
// 60 + 20 + 50 + 20 frames, add up to the same 150, so the gun opens, fires and closes while the
// unit stands still.
EnemyStageSetGunner::EnemyStageSetGunner(const SpawnParameters& params) {
    Initialize(params);
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::StageSetGunnerName));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, 600);
    SetProperty(Txt(txt::CharacterPropertyScore), "800");
    SetState(0);
    EnemyStageSet::AddStandardHitArea(*this);
    // A placeholder position; the first Update replaces it with a point on the path.
    SetXY(1000.0f, 320.0f);
    const auto stopX = static_cast<float>(enemykind::Number(params, 2));
    const auto height = static_cast<float>(enemykind::Number(params, 3));
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    path.SetTime(0.0f);
    path.AddPositionTangentKey(0.0f, {750.0f, height, 0.0f}, {-3.0f, 0.0f, 0.0f});
    path.AddPositionTangentKey(60.0f, {stopX, height, 0.0f}, still);
    path.AddPositionTangentKey(150.0f, {stopX, height, 0.0f}, still);
    path.AddPositionTangentKey(250.0f, {-100.0f, height, 0.0f}, {-8.0f, 0.0f, 0.0f});
    RotateZ(90.0f);
    enemykind::SetScaleProperty(*this, 0.14f);
    direction = 0.0f;
    spin = 0.0f;
    RefreshNode();
}

// States run strictly in order: enter, open, fire, close, leave. Movement comes from the path in
// all of them, so the states only handle pose, spin and shots.
bool EnemyStageSetGunner::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 here = path.GetPosition();
    SetXYZ(here.x, here.y, here.z);
    const std::int32_t difficulty = enemykind::Difficulty();
    switch (state) {
    case 0:
        if (stateFrames >= 60)
            SetState(1);
        break;
    case 1: {
        if (stateFrames == 15)
            PlaySound(Txt(txt::CueStageSetGunnerOpen));
        const auto f = static_cast<float>(stateFrames);
        const float e3 = std::exp(3.0f);
        // Opens quickly and then eases out, from 0 at frame 0 to 30 at frame 15; frame 5 is
        // already at about 20. After that the value is held just under 30.
        const float v = stateFrames < 15 ? 30.0f - 30.0f * (std::exp(3.0f - 0.2f * f) - 1.0f) / (e3 - 1.0f) : 29.99f;
        if (difficulty == 3) {
            const float target = DirectionFromPart(Txt(txt::StageSetGun), enemykind::PlayerX(), enemykind::PlayerY());
            // Direction counts in half turns and moves by at most 0.009 a frame, about 1.6
            // degrees. The rotation is reset and rebuilt from the 90 degree base each time,
            // otherwise the turns would add up.
            direction += TurnStep(direction, target, 0.009f);
            ResetRotation();
            RotateZ(90.0f);
            RotateZ(-180.0f * direction);
        }
        SetAnimationTime(v + 100.0f);
        // Spin only grows during the opening and is then kept as a steady turn per frame. On
        // difficulty 2 it gains 0.2 a frame; on 0 and 1 it stays 0.
        spin += enemykind::PerDifficulty<float>({0.0f, 0.0f, 0.2f, 0.15f});
        RotateY(spin);
        if (stateFrames >= 20)
            SetState(2);
        break;
    }
    case 2: {
        const std::int32_t k = enemykind::PerDifficulty<std::int32_t>({12, 10, 8, 6});
        if (stateFrames % k == 1) {
            // The shot follows the line from core to gun, so it goes where the model points and
            // not straight at the player.
            const float angle = DirectionBetweenParts(Txt(txt::StageSetCore), Txt(txt::StageSetGun));
            FireBulletFromPart(Txt(txt::StageSetGun), 21, 1, -1.0f, angle,
                               enemykind::PerDifficulty<float>({4.0f, 5.0f, 8.0f, 8.0f}),
                               enemykind::PerDifficulty<float>({-0.05f, -0.1f, -0.2f, -0.15f}),
                               enemykind::PerDifficulty<float>({2.6f, 3.0f, 4.0f, 5.0f}));
            PlaySound(Txt(txt::CueStageSetGunnerShot));
        }
        if (difficulty >= 1) {
            const std::int32_t m = enemykind::PerDifficulty<std::int32_t>({1, 15, 10, 4});
            if (stateFrames % m == 1) {
                for (int i = 0; i < 3; ++i) {
                    const float angle = DirectionBetweenParts(Txt(kFinRoots[i]), Txt(kFinTips[i]));
                    FireBulletFromPart(Txt(kFinTips[i]), 226, 0, -1.0f, angle, 2.0f, 0.0f, 0.0f);
                }
                PlaySound(Txt(txt::CueStageSetGunnerVolley));
            }
        }
        RotateY(spin);
        if (stateFrames >= 50)
            SetState(3);
        break;
    }
    case 3:
        SetAnimationTime(static_cast<float>(std::max(30 - stateFrames, 0)) + 100.0f);
        RotateY(spin);
        if (stateFrames >= 20)
            SetState(4);
        break;
    case 4:
        RotateY(spin);
        // The path's last key is at x = -100, so this limit is passed just before the path runs
        // out.
        if (position.x < -90.0f)
            SetDead();
        break;
    default:
        break;
    }
    RefreshNode();
    return true;
}

// The gunner has no break-up state in Update, so the whole death is left to BurstAway and its
// answer is passed on.
bool EnemyStageSetGunner::OnKilled() {
    return BurstAway(Txt(txt::CueStageSetGunnerDeath), 5, 1, 0.8f);
}
