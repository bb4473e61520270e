#pragma once
// The sniper: a small machine a boss places. It spirals out of the centre towards the camera onto
// the half of the field away from the player, circles there and waits; once the player comes
// close it blinks a warning, fires one ring of bullets that fly out and come back (with a spray of
// fast ones on the higher difficulties) and leaves. The sniper counter falls by one as it goes,
// whichever way it goes.
//
// Spawn tokens: kind key, instance name (no arguments).
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class EnemySniper : public Enemy {
public:
    static constexpr std::int32_t kRiseFrames = 120;
    static constexpr std::int32_t kHitFrame = 60;
    static constexpr std::int32_t kVolleyFrame = 91;
    static constexpr float kWakeDistance = 120.0f;

    // Null while the stop counter is set.
    static Character* Create(const SpawnParameters& params);
    explicit EnemySniper(const SpawnParameters& params);

    bool Update() override;
    bool OnKilled() override;

    float GetOrbitAngle() const { return orbitAngle; }

private:
    void Volley();
    void Leave();

    // x: the orbit's radius, z: the depth.
    MotionTrack path;
    // Half-turns about the centre; 0 lies right of it.
    float orbitAngle = 0.0f;
    bool counted = false;
};
