#pragma once
// The craft hatch a hatch carrier drops: it takes over the hatch of the carrier's model, leaves the
// carrier behind, rises 65 pixels in a second and bursts open, releasing a swarm of small craft
// from its node. Shot down before then, it releases nothing.
//
// Spawn tokens: kind key, instance name, the carrier's node id, the node id of its hatch.
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class EnemyCraftHatch : public Enemy {
public:
    static constexpr std::int32_t kReleaseFrame = 60;

    // Only for the hatch of a live hatch carrier's model: any other node belongs to someone else,
    // who would destroy it too.
    static Character* Create(const SpawnParameters& params);
    EnemyCraftHatch(const SpawnParameters& params, std::int32_t hatchNode);

    bool Update() override;
    bool OnKilled() override;

    bool IsLaunched() const { return launched; }

private:
    MotionTrack path;
    bool launched = false;
};
