#pragma once
// The scouts: small spinning craft entering from the right edge in waves. The plain scout heads for
// where the player was and fires accelerating shots; the needle scout (stages 0 and 7) swerves off
// to fly almost straight left and, on the hard difficulties, fires aimed needles. Both steer by a
// curve whose keys hold (speed, heading, 0).
#include "Game/Character/Enemy.h"
#include "Graphics/MotionTrack.h"

class EnemyScout : public Enemy {
public:
    explicit EnemyScout(const SpawnParameters& params);
    static Character* Create(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    // The curve's (speed, heading) at a frame.
    plat::Vec3 CurveAt(float time) { return curve.GetPositionAt(time); }

private:
    float rollAngle = 0.0f;
    MotionTrack curve;
};

class EnemyScoutNeedle : public Enemy {
public:
    explicit EnemyScoutNeedle(const SpawnParameters& params);
    bool Update() override;
    bool OnKilled() override;

    plat::Vec3 CurveAt(float time) { return curve.GetPositionAt(time); }
    float GetRollSpeed() const { return rollSpeed; }
    // The frame the swerve reaches its end heading.
    static std::int32_t SwerveFrames();

private:
    float rollAngle = 0.0f;
    float rollSpeed = 0.03f;
    bool rollPositive = true;
    MotionTrack curve;
};
