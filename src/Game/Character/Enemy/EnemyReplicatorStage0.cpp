#include "Game/Character/Enemy/EnemyReplicatorStage0.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kEasedKey = 0.0f;
constexpr float kStartX = 780.0f;
constexpr std::int32_t kNoFanStage = 7;
// Fired from the corners in this order.
constexpr TextId kCorners[3] = {txt::TriCornerPartB, txt::TriCornerPartA, txt::TriCornerPartC};

enum State : std::int32_t { kEntry = 0, kTilt = 1, kFans = 2, kTiltBack = 3, kLeave = 4, kDying = -1 };

} // namespace

EnemyReplicatorStage0::EnemyReplicatorStage0(const SpawnParameters& params) {
    Initialize(params);
    Setup();
    RefreshNode();
}

void EnemyReplicatorStage0::Setup() {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::ReplicatorStage0Name));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, 1000);
    SetProperty(Txt(txt::CharacterPropertyScore), "2500");
    const auto y = static_cast<float>(arguments.size() > 2 ? arguments[2] : 0);
    const auto x = static_cast<float>(arguments.size() > 1 ? arguments[1] : 0);
    const plat::Vec3 start{kStartX, y, 0.0f};
    target = {x, y, 0.0f};
    const plat::Vec3 still{0.0f, 0.0f, 0.0f};
    path.AddPositionTangentKeyAt(0.0f, start, {-3.0f, 0.0f, 0.0f});
    path.AddPositionTangentKeyAt(120.0f, target, still);
    path.AddPositionTangentKeyAt(240.0f, target, still);
    path.AddPositionTangentKeyAt(360.0f, start, {2.0f, 0.0f, 0.0f});
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::TriCornerPartB), Txt(txt::TriCornerPartA), 35);
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::TriCornerPartA), Txt(txt::TriCornerPartC), 35);
    AddHitShapeBetweenParts(0, kHitSegment, Txt(txt::TriCornerPartC), Txt(txt::TriCornerPartB), 35);
    SetPositionVec(start);
    enemykind::SetScaleProperty(*this, 0.35f);
    SetAnimationTime(100.0f);
}

bool EnemyReplicatorStage0::Update() {
    path.SetTime(static_cast<float>(frame));
    const plat::Vec3 p = path.GetPosition();
    // Tilts away from the nearer edge.
    const float side = position.y > 240.0f ? -1.0f : 1.0f;
    if (state != kDying) {
        SetPositionVec(p);
        ResetRotation();
        const float s = static_cast<float>(stateFrames);
        if (state == kTilt)
            RotateX(side * 90.0f * (0.5f - 0.5f * std::cos(s * kPi / 30.0f)));
        else if (state == kFans)
            RotateX(side * 90.0f);
        else if (state == kTiltBack)
            RotateX(side * 90.0f * 0.5f * (std::cos(s * kPi / 30.0f) + 1.0f));
        if (enemykind::Difficulty() == 3)
            RotateY(static_cast<float>(frame));
    }
    Act(side);
    if ((position.x > 750.0f || position.x < -100.0f) && state == kLeave)
        SetDead();
    RefreshNode();
    return true;
}

void EnemyReplicatorStage0::Act(float side) {
    const std::int32_t difficulty = enemykind::Difficulty();
    const std::string centre = Txt(txt::TriCentrePart);
    switch (state) {
    case kEntry:
        if (difficulty >= 1 && stateFrames % enemykind::PerDifficulty<std::int32_t>({1, 9, 7, 5}) == 1) {
            const float v = enemykind::PerDifficulty<float>({0.0f, 0.7f, 0.5f, 0.3f});
            const float a = enemykind::PerDifficulty<float>({0.0f, 0.1f, 0.1f, 0.05f});
            const float l = enemykind::PerDifficulty<float>({0.0f, 2.8f, 2.4f, 1.8f});
            FireBulletFromPart(centre, 20, 1, -1.0f, 0.5f, v, a, l, 100.0f);
            FireBulletFromPart(centre, 20, 1, -1.0f, 1.5f, v, a, l, 100.0f);
            PlaySound(Txt(txt::CueReplicatorSideShot));
        }
        if (stateFrames == 90) {
            AddAnimationKey(0, 100.0f, kEasedKey);
            AddAnimationKey(30, 130.0f, kEasedKey);
            PlaySound(Txt(txt::CueReplicatorTilt));
            SetState(kTilt);
        }
        break;
    case kTilt:
        UpdateAnimation();
        if (stateFrames == 30)
            SetState(kFans);
        break;
    case kFans:
        if (enemykind::Stage() < kNoFanStage &&
            stateFrames % enemykind::PerDifficulty<std::int32_t>({20, 14, 8, 7}) == 1) {
            FireFan(side);
            PlaySound(Txt(txt::CueReplicatorFan));
        }
        if (stateFrames == 120) {
            AddAnimationKey(0, 130.0f, kEasedKey);
            AddAnimationKey(30, 100.0f, kEasedKey);
            PlaySound(Txt(txt::CueReplicatorTiltBack));
            SetState(kTiltBack);
        }
        break;
    case kTiltBack:
        UpdateAnimation();
        if (stateFrames == 30)
            SetState(kLeave);
        break;
    case kLeave:
        if (difficulty >= 2 && stateFrames % (difficulty == 2 ? 8 : 4) == 1) {
            FireBulletFromPart(centre, 20, 1, 1.0f, 0.0f, 0.0f, difficulty == 2 ? 0.05f : 0.12f,
                               difficulty == 2 ? 5.0f : 10.0f, 100.0f);
            PlaySound(Txt(txt::CueReplicatorSideShot));
        }
        break;
    case kDying:
        // The wreck falls away ever faster.
        MoveBy(screenDelta.x, screenDelta.y + 0.05f, 0.0f);
        if (stateFrames == 20)
            BurstAway(Txt(txt::CueReplicatorStage0Final), 10, 1, 1.3f);
        break;
    default:
        break;
    }
}

void EnemyReplicatorStage0::FireFan(float side) {
    const std::int32_t difficulty = enemykind::Difficulty();
    const std::string centre = Txt(txt::TriCentrePart);
    float directions[3];
    for (int c = 0; c < 3; ++c)
        directions[c] = DirectionBetweenParts(centre, Txt(kCorners[c]));
    if (difficulty == 0) {
        for (int c = 0; c < 3; ++c)
            FireSpriteShotFromPart(Txt(kCorners[c]), 0, -1.0f, directions[c], 3.0f, 0.0f, 0.0f);
        return;
    }
    const float speed = enemykind::PerDifficulty<float>({0.0f, 3.4f, 3.8f, 4.2f});
    for (int c = 0; c < 3; ++c)
        FireBulletFromPart(Txt(kCorners[c]), 13, 0, -1.0f, directions[c], speed, 0.0f, 0.0f, 100.0f);
    if (difficulty != 3)
        return;
    const float twist = side * static_cast<float>(stateFrames) * 0.001f;
    for (int c = 0; c < 3; ++c)
        FireBulletFromPart(Txt(kCorners[c]), 3, 0, -1.0f, directions[c] + twist, 3.4f, 0.0f, 0.0f, 100.0f);
}

bool EnemyReplicatorStage0::OnKilled() {
    PlaySound(Txt(txt::CueReplicatorStage0Death));
    BurstDebrisAtNode(10, 0, 0.8f, nodeId);
    ClearHitArea();
    // No dead flag: the wreck falls for 20 frames in the killed state.
    return true;
}
