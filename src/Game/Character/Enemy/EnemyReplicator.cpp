#include "Game/Character/Enemy/EnemyReplicator.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/Enemy/EnemyReplicatorStage0.h"

#include <new>

namespace {

constexpr std::int32_t kTopScoreStage = 7;
constexpr float kRestHeight = 240.0f;

void Successor(EnemyReplicator& from, std::int32_t delay, std::int32_t height) {
    TokenList args;
    args.AddInt(height);
    from.SpawnAfter(delay, Txt(txt::KindReplicator), Txt(txt::ReplicatorInstance), args);
}

} // namespace

Character* CreateEnemyReplicator(const SpawnParameters& params) {
    const std::int32_t stage = enemykind::Stage();
    if (stage == 0 || stage == kTopScoreStage)
        return new (std::nothrow) EnemyReplicatorStage0(params);
    if (enemykind::Counter(Txt(txt::ReplicatorStop)) != 0)
        return nullptr;
    return new (std::nothrow) EnemyReplicator(params);
}

std::string EnemyReplicator::GunPart(std::int32_t gun) {
    return Txt(txt::ReplicatorGunPrefix) + std::to_string(gun);
}

EnemyReplicator::EnemyReplicator(const SpawnParameters& params) {
    Initialize(params);
    Setup();
    RefreshNode();
}

void EnemyReplicator::Setup() {
    SetProperty(Txt(txt::CharacterPropertyName), Txt(txt::ReplicatorName));
    enemykind::SetBossGauge(*this, true);
    enemykind::SetHitPointsProperty(*this, 2000);
    SetProperty(Txt(txt::CharacterPropertyScore), "3000");
    const auto y = static_cast<float>(arguments.empty() ? 0 : arguments[0]);
    path.SetTime(0.0f);
    // Fast in, slow through the middle, fast out.
    path.AddPositionTangentKey(0.0f, {720.0f, y, 0.0f}, {-4.0f, 0.0f, 0.0f});
    path.AddPositionTangentKey(280.0f, {320.0f, y, 0.0f}, {-0.5f, 0.0f, 0.0f});
    path.AddPositionTangentKey(560.0f, {-80.0f, y, 0.0f}, {-4.0f, 0.0f, 0.0f});
    AddHitShapeAtPart(0, kHitCircle, Txt(txt::TriCentrePart), 70, -1);
    RotateX(90.0f);
    SetXYZ(720.0f, y, 0.0f);
    enemykind::SetScaleProperty(*this, 0.35f);
    SetAnimationTime(130.0f);
    timer = 0;
    interval = 12;
}

bool EnemyReplicator::Update() {
    RotateY(enemykind::PerDifficulty<float>({-1.5f, -1.5f, -1.8f, -2.0f}));
    if (state == -1) {
        // The wreck drifts on at its last speed.
        MoveBy(screenDelta.x, screenDelta.y, 0.0f);
        if (stateFrames == 20)
            BurstAway(Txt(txt::CueReplicatorFinal), 10, 1, 1.3f);
        RefreshNode();
        return true;
    }
    path.SetTime(static_cast<float>(frame));
    SetPositionVec(path.GetPosition());
    if (stateFrames < 280) {
        const auto least = static_cast<float>(enemykind::PerDifficulty<std::int32_t>({10, 9, 8, 7}));
        interval = static_cast<std::int32_t>((least - 12.0f) * static_cast<float>(stateFrames) / 280.0f + 12.0f);
    }
    ++timer;
    if (timer >= interval && stateFrames < enemykind::PerDifficulty<std::int32_t>({260, 290, 320, 320})) {
        timer = 0;
        FireVolley();
    }
    if (position.x > 740.0f || position.x < -100.0f) {
        ScheduleSuccessors();
        SetDead();
    }
    RefreshNode();
    return true;
}

void EnemyReplicator::FireVolley() {
    const std::int32_t difficulty = enemykind::Difficulty();
    const float a = enemykind::PerDifficulty<float>({4.0f, 3.5f, 3.0f, 2.0f});
    const float b = enemykind::PerDifficulty<float>({0.0f, 0.5f, 0.7f, 0.9f});
    const float k = enemykind::PerDifficulty<float>({0.0025f, 0.0022f, 0.002f, 0.0018f});
    const std::string centre = Txt(txt::TriCentrePart);
    const auto s = static_cast<float>(stateFrames);
    for (std::int32_t gun = 1; gun <= 3; ++gun) {
        const std::string part = GunPart(gun);
        const float outward = DirectionBetweenParts(centre, part);
        for (std::int32_t j = 0; j <= difficulty; ++j) {
            // Later bullets lag behind further as the pass goes on and fly faster: spirals.
            const float v = a + b * static_cast<float>(j);
            FireBulletFromPart(part, 1031 + j, 1, -1.0f, outward - s * static_cast<float>(j) * k, 0.5f * v, 0.03f,
                               v, 100.0f);
        }
    }
    PlaySound(Txt(txt::CueReplicatorVolley));
}

void EnemyReplicator::ScheduleSuccessors() {
    const std::int32_t difficulty = enemykind::Difficulty();
    const std::int32_t delay = enemykind::PerDifficulty<std::int32_t>({90, 75, 60, 30});
    const std::int32_t n = enemykind::Counter(Txt(txt::ReplicatorInstance));
    const bool odd = n % 2 != 0;
    bool single = false;
    bool pair = false;
    if (difficulty <= 1)
        single = true;
    else if (difficulty == 2 && n == 1)
        single = true;
    else if (difficulty == 2)
        pair = !odd;
    else
        pair = odd;
    if (single) {
        Successor(*this, delay, static_cast<std::int32_t>(kRestHeight));
        return;
    }
    if (!pair)
        return;
    // Moves the respawning splitter units to the middle row.
    if (GetCounter(Txt(txt::ReplicatorSplitterRespawn)) != 0)
        SetCounter(Txt(txt::ReplicatorSplitterRespawn), 2);
    Successor(*this, delay, 80);
    Successor(*this, delay, 400);
}

bool EnemyReplicator::OnKilled() {
    PlaySound(Txt(txt::CueReplicatorDeath));
    BurstDebrisAtNode(10, 0, 0.8f, nodeId);
    ClearHitArea();
    ScheduleSuccessors();
    // No dead flag: the wreck drifts for 20 frames in the killed state.
    return true;
}
