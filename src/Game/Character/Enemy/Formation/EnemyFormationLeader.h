#pragma once
// The heavy unit of the formation boss's last wave: a jointed chain that sways faster as the wave
// loses units, armoured until its two wing fighters are down or 2400 frames have passed; then a
// fan from its muzzle that turns from sprite shots into bullets as it is hurt or as time passes,
// and volleys to both sides of its joints.
#include "Game/Character/Enemy/Formation/FormationUnit.h"

#include <array>
#include <string>

Character* CreateEnemyFormationLeader(const SpawnParameters& params);

class EnemyFormationLeader : public FormationUnit {
public:
    static constexpr std::int32_t kWreckBursts = 10;

    explicit EnemyFormationLeader(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    // Percent chance that a shot of the fan is a bullet rather than a sprite shot.
    float FanChance() const;
    const std::string& GetWingCounter() const { return wingCounter; }
    float GetAnimationSpeed() const { return animationSpeed; }
    std::int32_t GetInterval(std::int32_t timer) const { return intervals[static_cast<std::size_t>(timer & 1)]; }

    static std::string Link(std::int32_t i);
    static std::string Joint(std::int32_t i);

private:
    void HitShapes(bool armoured);
    void Animate();
    void Timers();
    void Fan();
    void SideVolleys();
    void Wreck();

    std::string wingCounter;
    float animationTime = 0.0f;
    float animationSpeed = 0.0f;
    std::array<std::int32_t, 2> intervals{};
    std::array<std::int32_t, 2> counters{};
};
