#pragma once
// A large ship the Knight calls in its orb phase: it flies to the left or right edge, follows the
// player's height for five cycles with single shots, fires a long thick beam while it sweeps 150
// pixels, and leaves toward the upper right, tumbling and firing. It has a gauge of its own.
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/TimedBeam.h"
#include "Graphics/MotionTrack.h"

Character* CreateEnemyKnightCharger(const SpawnParameters& params);

class EnemyKnightCharger : public Enemy {
public:
    static constexpr std::int32_t kArrivalFrame = 120;
    static constexpr std::int32_t kCycles = 5;
    static constexpr std::int32_t kLeavingFrames = 180;
    static constexpr std::int32_t kBreakUpFrames = 35;

    explicit EnemyKnightCharger(const SpawnParameters& params);
    ~EnemyKnightCharger() override;
    bool Update() override;
    bool OnKilled() override;

    bool IsLeftSide() const { return leftSide; }
    bool Shoots() const { return shoots; }
    std::int32_t GetBeamFrames() const { return beamFrames; }
    std::int32_t GetCycle() const { return cycle; }
    TimedBeam* GetBeam() const { return beam.Get(); }
    MotionTrack& Track() { return track; }
    // The beam's record for these beam frames.
    static TimedBeamParams BeamParams(std::int32_t beamFrames, bool leftSide);

private:
    void AddHitChain(std::int32_t id);
    void Shot(float speed);
    void Entry();
    void Tracking();
    void StartBeam();
    void BeamFrame();
    void Leave();
    void BreakUp();
    void ReleaseBeam();
    float HeadingYaw() const;

    MotionTrack track;
    bool leftSide = false;
    std::int32_t arrivalFrame = kArrivalFrame;
    std::int32_t beamFrames = 0;
    bool shoots = false;
    std::int32_t cycle = 0;
    std::int32_t beamCue = -1;
    ObjectRef<TimedBeam> beam;
};
