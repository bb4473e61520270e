#pragma once
// The guard of the formation boss's wave 2: on difficulty 0 and 1 a slow, wide timed beam made
// again as soon as the last is done (A); on 2 and 3 lines of growing shockwaves laid toward the
// player (B). Both burst four times over 90 frames when destroyed.
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy/Formation/FormationUnit.h"
#include "Game/Character/TimedBeam.h"

#include <array>

Character* CreateEnemyFormationGuard(const SpawnParameters& params);

class FormationGuard : public FormationUnit {
public:
    bool OnKilled() override;
    const std::array<std::int32_t, 4>& GetBurstFrames() const { return burstFrames; }

protected:
    explicit FormationGuard(const SpawnParameters& params);
    // The death sequence; true on its last frame.
    bool Wreck();

private:
    std::array<std::int32_t, 4> burstFrames{};
};

class EnemyFormationGuardA : public FormationGuard {
public:
    explicit EnemyFormationGuardA(const SpawnParameters& params);
    ~EnemyFormationGuardA() override;
    bool Update() override;
    bool OnKilled() override;

    TimedBeam* GetBeam() const { return beam.Get(); }

private:
    void DropBeam();

    ObjectRef<TimedBeam> beam;
    std::int32_t cue = -1;
};

class EnemyFormationGuardB : public FormationGuard {
public:
    explicit EnemyFormationGuardB(const SpawnParameters& params);
    bool Update() override;

private:
    void Line();
};
