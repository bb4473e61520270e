/*
 * Evaluates a path through timed position and rotation keys. A position or velocity query goes
 * through SegmentAt, which reuses the fitted segments if they cover the time; otherwise
 * PrepareSegments picks the keys around it and FitSpline solves for the missing tangents. The
 * segments are a cache, so these queries change the object, and setting a key inside the fitted
 * span empties it. Rotations are worked out from their keys on each call, with no cache.
 */
#include "Graphics/MotionTrack.h"

#include <iterator>
#include <vector>

// A key at a time already used replaces the old one. One inside the fitted span changes the curve
// there, so the segments are dropped and the next query fits them again.
void MotionTrack::SetPositionKey(float time, const PositionKey& key) {
    if (CoversTime(time))
        segments_.clear();
    positionKeys_[time] = key;
}

void MotionTrack::AddPositionKeyAt(float time, const plat::Vec3& position) {
    SetPositionKey(time, PositionKey{position, {}, false});
}

void MotionTrack::AddPositionTangentKeyAt(float time, const plat::Vec3& position, const plat::Vec3& tangent) {
    SetPositionKey(time, PositionKey{position, tangent, true});
}

void MotionTrack::AddRotationKeyAt(float time, const plat::Quat& rotation) {
    rotationKeys_[time] = rotation;
}

void MotionTrack::AddPoseKeyAt(float time, const plat::Vec3& position, const plat::Vec3& tangent,
                               const plat::Quat& rotation) {
    AddPositionTangentKeyAt(time, position, tangent);
    AddRotationKeyAt(time, rotation);
}

void MotionTrack::AddPositionKey(float dt, const plat::Vec3& position) {
    AddPositionKeyAt(currentTime_ + dt, position);
}

void MotionTrack::AddPositionTangentKey(float dt, const plat::Vec3& position, const plat::Vec3& tangent) {
    AddPositionTangentKeyAt(currentTime_ + dt, position, tangent);
}

void MotionTrack::AddRotationKey(float dt, const plat::Quat& rotation) {
    AddRotationKeyAt(currentTime_ + dt, rotation);
}

void MotionTrack::AddPoseKey(float dt, const plat::Vec3& position, const plat::Quat& rotation) {
    AddPositionKeyAt(currentTime_ + dt, position);
    AddRotationKeyAt(currentTime_ + dt, rotation);
}

void MotionTrack::AddPoseTangentKey(float dt, const plat::Vec3& position, const plat::Vec3& tangent,
                                    const plat::Quat& rotation) {
    AddPoseKeyAt(currentTime_ + dt, position, tangent, rotation);
}

// Tests the fitted span, not the span of the keys, with both ends included. A single segment
// covers just its own instant.
bool MotionTrack::CoversTime(float time) const {
    return !segments_.empty() && segments_.begin()->first <= time && time <= segments_.rbegin()->first;
}

void MotionTrack::ClearPositionKeys() {
    positionKeys_.clear();
    segments_.clear();
}

void MotionTrack::Clear() {
    ClearPositionKeys();
    ClearRotationKeys();
}

void MotionTrack::PrepareSegments(float t) {
    segments_.clear();
    if (positionKeys_.empty())
        return;
    // The first key at or after t. At the first key or before it, or past the last, there is no
    // interval to fit.
    auto k = positionKeys_.lower_bound(t);
    if (k == positionKeys_.begin() || k == positionKeys_.end()) {
        // Straight continuation along the end key's tangent.
        const auto& [tk, key] = k == positionKeys_.begin() ? *k : *positionKeys_.rbegin();
        // Stored at t itself, so the query evaluates it with d = 0. With a last key at time 10, x
        // 5 and tangent 2, time 12 gives x 9. A key added without a tangent has zero here, so the
        // position holds still.
        segments_[t] = SplineSegment{key.position + key.tangent * (t - tk), key.tangent, {}, {}};
        return;
    }
    // On a key the search starts from that key, otherwise from the one before t.
    auto start = k->first == t ? k : std::prev(k);
    auto last = k;
    // A known tangent cuts the spline: keys beyond it have no effect on this side. With keys at 0
    // to 4 and tangents given at 0 and 3, a query at 1.5 fits keys 0 to 3.
    while (!last->second.tangentGiven) {
        if (std::next(last) == positionKeys_.end()) {
            // The last key needs some tangent to close the system, so its stored one is taken as
            // given. The flag stays set in the key and bounds later fits too.
            last->second.tangentGiven = true;
            break;
        }
        ++last;
    }
    auto first = start;
    while (!first->second.tangentGiven) {
        if (first == positionKeys_.begin()) {
            first->second.tangentGiven = true;
            break;
        }
        --first;
    }
    for (auto it = first;; ++it) {
        // Inner keys without a tangent carry a placeholder in b until FitSpline overwrites it. The
        // solved tangents go only into the segments, not back into the keys.
        segments_[it->first] = SplineSegment{it->second.position, it->second.tangent, {}, {}};
        if (it == last)
            break;
    }
    if (segments_.size() >= 2)
        FitSpline();
}

// Chooses the inner tangents so that acceleration has no jump at the keys, then turns each
// interval into a cubic. For x = 0, 1, 4 at times 0, 1, 2 with end tangents 0, the one row is 4m =
// 12, so m = 3; the first segment is then d³, and both sides have acceleration 6 at the middle
// key.
void MotionTrack::FitSpline() {
    const size_t n = segments_.size();
    if (n < 2)
        return;
    std::vector<float> t;
    std::vector<SplineSegment> s;
    t.reserve(n);
    s.reserve(n);
    for (const auto& [time, seg] : segments_) {
        t.push_back(time);
        s.push_back(seg);
    }
    auto axis = [](plat::Vec3& v, int i) -> float& { return i == 0 ? v.x : (i == 1 ? v.y : v.z); };
    std::vector<float> h(n - 1);
    // Map keys are distinct and ascending, so the steps divided by below are not zero.
    for (size_t i = 0; i + 1 < n; ++i)
        h[i] = t[i + 1] - t[i];

    for (int ax = 0; ax < 3; ++ax) {
        if (n >= 3) {
            // Interior tangents: rows 1 .. n-2, Thomas algorithm.
            const size_t rows = n - 2;
            std::vector<float> cp(rows), dp(rows);
            for (size_t r = 0; r < rows; ++r) {
                const size_t i = r + 1;
                const float dPrev = axis(s[i].a, ax) - axis(s[i - 1].a, ax);
                const float dNext = axis(s[i + 1].a, ax) - axis(s[i].a, ax);
                const float lower = h[i];
                const float diag = 2.0f * (h[i - 1] + h[i]);
                const float upper = h[i - 1];
                float rhs = 3.0f * ((h[i] / h[i - 1]) * dPrev + (h[i - 1] / h[i]) * dNext);
                // The end tangents are known, so their terms move to the right-hand side. With
                // three keys the single row takes both.
                if (i == 1)
                    rhs -= lower * axis(s[0].b, ax);
                if (i == n - 2)
                    rhs -= upper * axis(s[n - 1].b, ax);
                const float l = r == 0 ? 0.0f : lower;
                // The diagonal is twice the sum of the two off-diagonal terms, so this stays above
                // zero and no row exchange is needed.
                const float denom = diag - (r == 0 ? 0.0f : l * cp[r - 1]);
                cp[r] = (i == n - 2) ? 0.0f : upper / denom;
                dp[r] = (rhs - (r == 0 ? 0.0f : l * dp[r - 1])) / denom;
            }
            // Solved from the last row back, as each tangent needs the one after it. The test
            // decrements r after comparing, so the unsigned counter stops correctly at row 0.
            for (size_t r = rows; r-- > 0;) {
                const float next = r + 1 < rows ? axis(s[r + 2].b, ax) : 0.0f;
                axis(s[r + 1].b, ax) = dp[r] - cp[r] * next;
            }
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            const float p0 = axis(s[i].a, ax), p1 = axis(s[i + 1].a, ax);
            const float m0 = axis(s[i].b, ax), m1 = axis(s[i + 1].b, ax);
            const float hi = h[i];
            // These coefficients make the cubic meet both positions and both tangents of its
            // interval.
            axis(s[i].c, ax) = 3.0f * (p1 - p0) / (hi * hi) - (2.0f * m0 + m1) / hi;
            axis(s[i].e, ax) = 2.0f * (p0 - p1) / (hi * hi * hi) + (m0 + m1) / (hi * hi);
        }
        // The last entry has no interval after it. It marks the end of the span and is evaluated
        // only at d = 0.
        axis(s[n - 1].c, ax) = 0.0f;
        axis(s[n - 1].e, ax) = 0.0f;
    }
    segments_.clear();
    for (size_t i = 0; i < n; ++i)
        segments_[t[i]] = s[i];
}

// Returns null, with *d untouched, when there are no position keys. The pointer is good until the
// segments are next cleared or fitted.
const SplineSegment* MotionTrack::SegmentAt(float time, float* d) {
    if (!CoversTime(time))
        PrepareSegments(time);
    // The first segment after the time, then one step back; at the very end of the span this steps
    // back from end() to the last entry.
    auto it = segments_.upper_bound(time);
    if (it == segments_.begin())
        return nullptr;
    --it;
    *d = time - it->first;
    return &it->second;
}

plat::Vec3 MotionTrack::GetPositionAt(float time) {
    float d = 0.0f;
    const SplineSegment* s = SegmentAt(time, &d);
    if (s == nullptr)
        return {};
    return s->a + s->b * d + s->c * (d * d) + s->e * (d * d * d);
}

plat::Vec3 MotionTrack::GetVelocityAt(float time) {
    float d = 0.0f;
    const SplineSegment* s = SegmentAt(time, &d);
    if (s == nullptr)
        return {};
    // The derivative of the position cubic with respect to d.
    return s->b + s->c * (2.0f * d) + s->e * (3.0f * d * d);
}

// Outside the keys the nearest end rotation is held, whereas positions continue along the end
// tangent. Without keys the result is the identity.
plat::Quat MotionTrack::GetRotationAt(float t) const {
    if (rotationKeys_.empty())
        return plat::Quat{0.0f, 0.0f, 0.0f, 1.0f};
    if (rotationKeys_.size() == 1 || t <= rotationKeys_.begin()->first)
        return rotationKeys_.begin()->second;
    if (t >= rotationKeys_.rbegin()->first)
        return rotationKeys_.rbegin()->second;
    // The returns above leave t strictly inside the keys, so both neighbours exist. For keys at 2
    // and 6, t = 3 gives u = 0.25.
    auto k2 = rotationKeys_.upper_bound(t);
    auto k1 = std::prev(k2);
    const float span = k2->first - k1->first;
    const float u = span > 0.0f ? (t - k1->first) / span : 0.0f;
    // Squad also needs a key on each side of the pair, so the first and last intervals use slerp.
    // With four keys only the middle interval is squad.
    if (k1 != rotationKeys_.begin() && std::next(k2) != rotationKeys_.end()) {
        plat::Quat a, b, c;
        plat::quat_squad_setup(a, b, c, std::prev(k1)->second, k1->second, k2->second, std::next(k2)->second);
        return plat::quat_squad(k1->second, a, b, c, u);
    }
    return plat::quat_slerp(k1->second, k2->second, u);
}

plat::Quat MakeRotationYawPitchRoll(float yaw, float pitch, float roll) {
    return plat::quat_rotation_yaw_pitch_roll(yaw, pitch, roll);
}

plat::Quat MakeRotationAxis(const plat::Vec3& axis, float angle) {
    return plat::quat_rotation_axis(axis, angle);
}
