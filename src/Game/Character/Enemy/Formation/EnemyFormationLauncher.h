#pragma once
// The centre of the formation boss's wave 1: armoured while its hatch is closed, it opens, sends
// out missiles, swarms, frigates or gunships by the launch mode, closes and picks a new mode, which
// the two fighters beside it follow. Its wreck smokes on the seat until wave 2 loses a unit.
#include "Game/Character/Enemy/Formation/FormationUnit.h"

Character* CreateEnemyFormationLauncher(const SpawnParameters& params);

class EnemyFormationLauncher : public FormationUnit {
public:
    explicit EnemyFormationLauncher(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetLaunchCount() const { return launchCount; }
    float GetHatchTime() const { return hatchTime; }
    // Height of launch `count` of an open phase whose `limit` launches stand `spacing` apart.
    static std::int32_t LaunchY(std::int32_t count, std::int32_t limit, std::int32_t spacing);

private:
    void Armour(bool on);
    void Launch();
    void Wreck();

    std::int32_t launchCount = 0;
    float hatchTime = 0.0f;
};
