#pragma once
// The beam scout: a light craft that crawls in from the right edge along its row, charges and fires
// a short spark beam ahead of it, then speeds up and throws shots backwards that turn and race
// forward past it. Shot down it breaks apart and fades while it drifts on.
//
// Spawn tokens: kind key, instance name, row y [difficulty tag, minimum sense for tag 2 only].
#include "Game/Character/Enemy.h"
#include "Game/Character/Enemy/EnemyBeamFrigate.h"

class EnemyBeamScout : public Enemy {
public:
    static constexpr std::int32_t kCrawlFrames = 90;
    static constexpr std::int32_t kBreakFrames = 40;
    static constexpr std::int32_t kFiringFrames = 50;
    static constexpr std::int32_t kVolleyFrames = 50;

    static Character* Create(const SpawnParameters& params);
    explicit EnemyBeamScout(const SpawnParameters& params);
    ~EnemyBeamScout() override;

    bool Update() override;
    bool OnKilled() override;

    SparkBeam* GetBeam() const { return beam.Get(); }
    float GetSpeed() const { return speed; }
    // The state frame at which the beam is made; none (0) on difficulty 0.
    static std::int32_t BeamFrame();
    // The state-1 shot interval; none (0) on difficulty 0, where the scout does not shoot.
    static std::int32_t ShotInterval();

private:
    void MakeBeam();
    void Volley();
    void DriveBeam();

    float heading = 0.0f;
    float speed = 1.5f;
    HeldBeam beam;
};
