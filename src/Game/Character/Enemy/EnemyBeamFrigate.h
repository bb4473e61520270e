#pragma once
// The beam frigate: the frigate that flies in, turns into a firing pose and fires one spark beam;
// on stage index 3 the escort frigate that crosses twice firing along its barrel, and the heavy
// frigate mounted on a parent's node that fires beams while on screen and falls with its parent.
#include "Data/ObjectRef.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/SparkBeam.h"
#include "Graphics/MotionTrack.h"

#include <cstdint>
#include <string>

// A spark beam a frigate holds, with the cue that goes with it. The session owns the beam; the
// weak reference reads as gone once the session has cleared it away.
struct HeldBeam {
    SparkBeam* Get() const { return beam.Get(); }
    // Dead flag on the beam and forgotten; the cue stopped.
    void Drop(Enemy& owner);
    void StopCue(Enemy& owner);

    ObjectRef<SparkBeam> beam;
    std::int32_t cue = -1;
};

class EnemyBeamFrigate : public Enemy {
public:
    static Character* Create(const SpawnParameters& params);

    EnemyBeamFrigate(const SpawnParameters& params, float entryX, float entryY);
    ~EnemyBeamFrigate() override;
    bool Update() override;
    bool OnKilled() override;

    float GetBeamAngle() const { return angle; }
    SparkBeam* GetBeam() const { return beam.Get(); }
    // The three hull segments and the core circle.
    static void AddHitShapes(Enemy& frigate);

private:
    void Fire(const plat::Vec3& p);

    MotionTrack path;
    HeldBeam beam;
    std::int32_t type = 0;
    float angle = 0.0f;
    bool sweep = false;
    std::int32_t beamFrames = 180;
    float side = 1.0f;
    float vertical = 1.0f;
};

class EnemyBeamFrigateEscort : public Enemy {
public:
    explicit EnemyBeamFrigateEscort(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;
    void Fire();

    std::int32_t GetBulletType() const { return bulletType; }
    bool TracksPlayer() const { return trackPlayer; }

private:
    MotionTrack path;
    std::int32_t bulletType = 0;
    bool trackPlayer = false;
};

class EnemyBeamFrigateHeavy : public Enemy {
public:
    explicit EnemyBeamFrigateHeavy(const SpawnParameters& params);
    ~EnemyBeamFrigateHeavy() override;
    bool Update() override;
    bool OnKilled() override;

    SparkBeam* GetBeam() const { return beam.Get(); }

private:
    void DriveBeam();

    std::int32_t snapshot = 0;
    bool shapesAdded = false;
    std::int32_t mountNode = -1;
    std::string watchCounter;
    float roll = 0.0f;
    HeldBeam beam;
};
