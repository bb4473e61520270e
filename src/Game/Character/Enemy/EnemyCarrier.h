#pragma once
// The carrier of stage index 3: it glides in, wanders the middle of the field while it turns, opens
// and sweeps up to three timed beams out through the corners of its triangle, then closes and
// leaves. Three modules ride on it and shield it; it holds the presence counter that keeps other
// kinds of the stage away, and its wreck's burst lets the swarm aimers in.
#include "Game/Character/Enemy.h"
#include "Data/ObjectRef.h"
#include "Graphics/MotionTrack.h"

#include <array>
#include <string>

class TimedBeam;

Character* CreateEnemyCarrier(const SpawnParameters& params);

class EnemyCarrier : public Enemy {
public:
    static constexpr std::int32_t kBeamsFrom = 300;
    static constexpr std::int32_t kBeamsUntil = 1370;
    static constexpr std::int32_t kWreckFrames = 150;

    explicit EnemyCarrier(const SpawnParameters& params);
    ~EnemyCarrier() override;
    bool Update() override;
    bool OnKilled() override;

    // The beam in slot i (0..2), or null.
    TimedBeam* Beam(std::int32_t i) const { return beams[static_cast<std::size_t>(i)].Get(); }
    std::int32_t GetBeamCue() const { return beamCue; }
    static std::string MuzzlePart(std::int32_t n);
    // The corner slot i's beam points through.
    static const char* CornerPart(std::int32_t i);

private:
    void StartBeams();
    void SteerBeams();
    void DropBeam(std::size_t slot);

    MotionTrack path;
    std::array<ObjectRef<TimedBeam>, 3> beams;
    std::int32_t beamCue = -1;
    float beamWidth = 0.0f;
};
