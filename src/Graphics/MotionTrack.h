#pragma once
// Time-keyed path: position keys (optionally with tangents) fitted on demand
// with clamped cubic splines, and quaternion rotation keys interpolated with
// slerp/squad. Times are in whatever unit the owner uses consistently.

#include "Platform/GfxMath.h"

#include <map>

struct PositionKey {
    plat::Vec3 position;
    // Velocity at the key, in position units per time unit.
    plat::Vec3 tangent;
    bool tangentGiven = false;
};

// position(t) = a + b·d + c·d² + e·d³ with d = t - key time.
struct SplineSegment {
    plat::Vec3 a, b, c, e;
};

class MotionTrack {
public:
    MotionTrack() = default;

    void SetTime(float time) { currentTime_ = time; }
    float GetTime() const { return currentTime_; }

    void AddPositionKeyAt(float time, const plat::Vec3& position);
    void AddPositionTangentKeyAt(float time, const plat::Vec3& position, const plat::Vec3& tangent);
    void AddRotationKeyAt(float time, const plat::Quat& rotation);
    void AddPoseKeyAt(float time, const plat::Vec3& position, const plat::Vec3& tangent,
                      const plat::Quat& rotation);

    // Relative to the current time.
    void AddPositionKey(float dt, const plat::Vec3& position);
    void AddPositionTangentKey(float dt, const plat::Vec3& position, const plat::Vec3& tangent);
    void AddRotationKey(float dt, const plat::Quat& rotation);
    void AddPoseKey(float dt, const plat::Vec3& position, const plat::Quat& rotation);
    void AddPoseTangentKey(float dt, const plat::Vec3& position, const plat::Vec3& tangent,
                           const plat::Quat& rotation);

    bool CoversTime(float time) const;

    // Without position keys these give the zero vector.
    plat::Vec3 GetPositionAt(float time);
    plat::Vec3 GetPosition() { return GetPositionAt(currentTime_); }
    plat::Vec3 GetPositionAfter(float dt) { return GetPositionAt(currentTime_ + dt); }
    plat::Vec3 GetVelocityAt(float time);
    plat::Vec3 GetVelocity() { return GetVelocityAt(currentTime_); }
    plat::Quat GetRotationAt(float time) const;
    plat::Quat GetRotation() const { return GetRotationAt(currentTime_); }

    void ClearPositionKeys();
    void ClearRotationKeys() { rotationKeys_.clear(); }
    void Clear();

    const std::map<float, PositionKey>& PositionKeys() const { return positionKeys_; }
    const std::map<float, SplineSegment>& Segments() const { return segments_; }

private:
    void SetPositionKey(float time, const PositionKey& key);
    void PrepareSegments(float time);
    void FitSpline();
    const SplineSegment* SegmentAt(float time, float* d);

    std::map<float, PositionKey> positionKeys_;
    std::map<float, plat::Quat> rotationKeys_;
    std::map<float, SplineSegment> segments_;
    float currentTime_ = 0.0f;
};

plat::Quat MakeRotationYawPitchRoll(float yaw, float pitch, float roll);
plat::Quat MakeRotationAxis(const plat::Vec3& axis, float angle);
