#pragma once
// The shockwave launcher the Knight mounts in its second life: it rides the arm, fires shockwaves
// from frame 25 to 160 after the Knight's start order (launchers sent on alternate cycles half a
// period apart), and is recalled with its damage kept in a counter. Destroyed, it tumbles away
// from the Knight's chest for 60 frames.
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/Knight/KnightWreck.h"

Character* CreateEnemyKnightLauncher(const SpawnParameters& params);

class EnemyKnightLauncher : public Enemy {
public:
    static constexpr std::int32_t kWreckFrames = 60;

    explicit EnemyKnightLauncher(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetCycle() const { return cycle; }
    std::int32_t GetShots() const { return shots; }
    std::int32_t GetMount() const { return mount; }
    std::int32_t GetCore() const { return core; }
    plat::Vec3 GetWreckVelocity() const { return wreck.Velocity(); }

private:
    void Shockwaves();

    std::int32_t cycle = 0;
    std::int32_t shots = 0;
    std::int32_t mount = -1;
    std::int32_t core = -1;
    knight::Wreck wreck;
};
