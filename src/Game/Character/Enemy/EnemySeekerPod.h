#pragma once
// The seeker pod: a small tumbling pod that enters at the right edge at a random height and flies
// straight to the left. Shot down it breaks up and, unless placed under the default instance name,
// releases seekers at its place: the first at the player, the others off to a side.
//
// Spawn tokens: kind key, instance name (no arguments). It is made when the last token is the
// seeker-pod tag or names a counter that is 1.
#include "Game/Character/Enemy.h"

class EnemySeekerPod : public Enemy {
public:
    static constexpr std::int32_t kBreakFrames = 40;

    static Character* Create(const SpawnParameters& params);
    explicit EnemySeekerPod(const SpawnParameters& params);

    bool Update() override;
    bool OnKilled() override;

    float GetSpeed() const { return speed; }
    bool Releases() const { return release; }

private:
    float speed = 0.0f;
    bool release = false;
};
