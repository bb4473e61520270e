#pragma once
// The boss of stage index 4: no body of its own, it seats four waves of units on the turntable and
// shows their summed hit points as its own. A wave lost is a life lost; the table turns a quarter
// between waves. After the last wave it bursts over the turntable, breaks it apart and hands the
// script clock to 30000.
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"

#include <array>

class FormationSeats;

Character* CreateEnemyBossFormation(const SpawnParameters& params);

class EnemyBossFormation : public Enemy {
public:
    static constexpr std::int32_t kEndTime = 30000;
    static constexpr std::int32_t kFinalFrame = 300;
    static constexpr std::int32_t kTurnFrame = 90;
    static constexpr std::int32_t kReseatFrame = 125;
    static constexpr std::int32_t kEntryFrames = 180;

    explicit EnemyBossFormation(const SpawnParameters& params);
    ~EnemyBossFormation() override;
    bool Update() override;
    bool OnKilled() override;

    // Seats the units of wave 0 to 3 on the turntable.
    void SpawnWave(std::int32_t wave);
    std::int32_t GetLifeHitPoints(std::int32_t life) const { return lifeHitPoints[static_cast<std::size_t>(life & 3)]; }
    std::int32_t GetBurstStep() const { return burstStep; }

private:
    void Setup();
    // The wave counter the state reads; erased once read.
    std::int32_t ReadHitPoints();
    void Act();
    void Pulse(TextId signal, TextId cycles, std::int32_t period);
    void EndWaveWhen(std::int32_t killed, std::int32_t units);
    void FinalDeath();
    plat::Vec3 BurstPoint();
    void DeathBursts();
    void ShowOnGauge();
    void ShowSecondGauge(bool on);
    FormationSeats* Turntable() const;

    std::array<std::int32_t, 4> lifeHitPoints{};
    std::int32_t ownNode = -1;
    std::int32_t burstStep = 0;
    std::int32_t burstOffset = 1;
    plat::Vec3 burstOrigin{0.0f, 0.0f, 0.0f};
    plat::Vec3 burstEdgeU{0.0f, 0.0f, 0.0f};
    plat::Vec3 burstEdgeV{0.0f, 0.0f, 0.0f};
};
