#pragma once
// The homing battleship: the laser battleship's hull on a course of the stage's scene, which fires
// sweeping volleys from two points walking along mirrored chains of its hull, and on the hard
// difficulties a pair of homing trail shots once. Its wreck sinks, then ends in a burst and a flash.
//
// Spawn tokens: kind key, instance name, course node name.
#include "Game/Character/Enemy/EnemyBattleship.h"

#include <cstdint>
#include <string>

class EnemyHomingBattleship : public EnemyBattleship {
public:
    static constexpr std::int32_t kSinkFrames = 180;
    static constexpr std::size_t kScheduledBlasts = 8;
    static constexpr std::int32_t kChainParts = 4;

    static Character* Create(const SpawnParameters& params);
    EnemyHomingBattleship(const SpawnParameters& params, std::int32_t course);

    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetVolleyShots() const { return volleyShots; }
    std::int32_t GetAttacks() const { return attacks; }
    bool HomingFired() const { return homingFired; }
    // Volleys per attack, attacks, and the volley period on the session's difficulty.
    static std::int32_t VolleysPerAttack();
    static std::int32_t Attacks();
    static std::int32_t VolleyPeriod();
    // Where volley s of the chain (0 for A, 1 for B) starts; false when a part is missing.
    bool VolleyPoint(std::int32_t chain, std::int32_t s, plat::Vec3* at);

private:
    void Volley();
    void LaunchHoming();

    std::int32_t volleyShots = 0;
    std::int32_t attacks = 0;
    bool homingFired = false;
};
