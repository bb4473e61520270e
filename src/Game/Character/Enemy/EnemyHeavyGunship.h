#pragma once
// The heavy gunship the formation's launcher sends out: it swings from beside the launch node to a
// station, opens and fires growing beams for 90 frames, then turns away and leaves to the left,
// closing, with a capped run of aimed bullets.
//
// Spawn tokens: kind key, instance name, launch node id, station x, station y.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>

class EnemyHeavyGunship : public Enemy {
public:
    static constexpr std::int32_t kApproachFrames = 60;
    static constexpr std::int32_t kBeamFrames = 90;

    // Declines a command without its three numbers or whose launch node does not exist: it would
    // have no place to start from.
    static Character* Create(const SpawnParameters& params);
    explicit EnemyHeavyGunship(const SpawnParameters& params);

    bool Update() override;
    bool OnKilled() override;

    std::int32_t GetBulletsFired() const { return bulletsFired; }

private:
    void Setup(const SpawnParameters& params);
    void BeamVolley();
    void StartLeaving();
    void AimedBullet();

    MotionTrack path;
    std::int32_t bulletsFired = 0;
};
