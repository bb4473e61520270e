#pragma once
// A module that rides on one of the carrier's mount parts and shields it with its own hit area. It
// watches the carrier's kill counter and falls with it, drifting outward before it bursts.
#include "Game/Character/Enemy.h"

#include <string>

Character* CreateEnemyCarrierModule(const SpawnParameters& params);

class EnemyCarrierModule : public Enemy {
public:
    static constexpr std::int32_t kWreckFrames = 90;

    explicit EnemyCarrierModule(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    static std::string EdgePart(std::int32_t n);
    plat::Vec3 GetDrift() const { return drift; }

private:
    void FinalBurst();

    std::int32_t counterAtStart = 0;
    std::int32_t carrierNode = -1;
    std::int32_t mountNode = -1;
    std::string counterName;
    plat::Vec3 drift;
};
