#pragma once
// The escorted middle boss of stage index 2: a carrier hull with two arms and nine guns. It flies in
// from far back, fires volleys from one arm while it rolls between two windows, and once hurt below
// half during them dives out of reach; then it cycles home, twin fans, a ram or a dive into a beam,
// on the hardest difficulty a finale of fans and track lasers, and spinning salvos, until it is
// destroyed or its time runs out. Its sinking wreck calls in three middle escorts and swarm craft.
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/TimedBeam.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>

Character* CreateEnemyMiddleBossEscorted(const SpawnParameters& params);

class EnemyMiddleBossEscorted : public Enemy {
public:
    static constexpr std::int32_t kHitPoints = 20000;
    static constexpr std::int32_t kPhaseChangeBelow = 10000;
    static constexpr std::int32_t kTimeLimit = 3700;

    explicit EnemyMiddleBossEscorted(const SpawnParameters& params);
    ~EnemyMiddleBossEscorted() override;
    bool Update() override;
    bool OnKilled() override;

    // The three middle escorts and the two swarm rows behind them.
    void ScheduleEscorts();

    bool IsPhaseTwo() const { return phaseTwo; }
    bool EscortsSent() const { return escortsSent; }
    TimedBeam* GetBeam() const { return beam.Get(); }
    float GetSpin() const { return spin; }
    std::int32_t GetSalvoCount() const { return salvoCount; }
    float GetBeamPitch() const { return beamPitch; }

private:
    void AddHitShapes();
    // The path from where it is now: cleared, then P with tangent V and the rotation R at +0.
    void RekeyFromHere();
    // The shared opening of the returns: from here, home with a still tangent at +60.
    void ReturnHome();
    // From here into a tumble backwards: a quarter turn by +40, a half turn and `at60` by +60.
    void Tumble(const plat::Vec3& at60);
    void Entry();
    void PhaseChange();
    void Death();
    void Leaving();

    // The attacks.
    void Volleys(std::int32_t pass);
    void VolleyPath();
    void StepHome();
    void TwinFans();
    // The animation and the path from here that the ram and the dive open with.
    void RushOpening();
    void Ram();
    void Dive();
    void Beam();
    void Finale();
    void FinaleLasers();
    void SpinningSalvos();
    // One pair from the arm tips along their directions plus `r`.
    void FanPair(float r, std::int32_t type, float speed, float limit);
    static float FanOffset();

    MotionTrack path;
    ObjectRef<TimedBeam> beam;
    bool phaseTwo = false;
    std::int32_t beamSound = -1;
    std::int32_t ramSound = -1;
    bool escortsSent = false;
    float spin = 0.0f;
    std::int32_t salvoCount = 0;
    plat::Vec3 home{520.0f, 240.0f, 0.0f};
    plat::Quat homeRotation;
    std::int32_t salvoRuns = 0;
    std::int32_t fanRuns = 0;
    float beamPitch = 0.0f;

    // This frame's path values and whether the beam is let go.
    plat::Vec3 pathPosition;
    plat::Vec3 pathVelocity;
    plat::Quat pathRotation;
    bool stopBeam = true;
};
