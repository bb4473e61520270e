/*
 * Checks how a keyed track turns sparse position and rotation keys into a continuous motion. The
 * tests add keys at absolute or relative times, query between and beyond them, and compare with
 * values worked out by hand, by a separate spline solve or with the platform's quaternion
 * functions. Position queries also build cached curve pieces, so some checks depend on order: a
 * query must come before the test asks what the cache covers or what it wrote back into the keys.
 */
#include "Graphics/MotionTrack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The type of the first argument picks the overload, which lets callers pass the expected value as
// a bare brace list.
void ExpectNear(const plat::Vec3& a, const plat::Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation. Expected values must therefore have the same sign as the track's result.
void ExpectNear(const plat::Quat& a, const plat::Quat& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

// With no keys the track answers the origin and the identity rotation. A single key holds its
// position at all three times tried, before, on and after it, with zero velocity.
TEST(MotionTrackTest, EmptyAndSingleKeyTracks) {
    MotionTrack m;
    ExpectNear(m.GetPositionAt(3.0f), {});
    ExpectNear(m.GetRotationAt(3.0f), {0.0f, 0.0f, 0.0f, 1.0f});
    m.AddPositionKeyAt(2.0f, {1.0f, 2.0f, 3.0f});
    for (float t : {-5.0f, 2.0f, 9.0f}) {
        ExpectNear(m.GetPositionAt(t), {1.0f, 2.0f, 3.0f});
        ExpectNear(m.GetVelocityAt(t), {});
    }
}

// Ends added without a tangent come to rest there. The ease is symmetric, so halfway in time is
// halfway in space.
TEST(MotionTrackTest, TwoFreeKeysEaseInAndOut) {
    MotionTrack m;
    m.AddPositionKeyAt(0.0f, {0.0f, 0.0f, 0.0f});
    m.AddPositionKeyAt(10.0f, {10.0f, -20.0f, 4.0f});
    ExpectNear(m.GetPositionAt(5.0f), {5.0f, -10.0f, 2.0f});
    ExpectNear(m.GetVelocityAt(0.0f), {});
    ExpectNear(m.GetVelocityAt(10.0f), {});
    // Neither key was added with a tangent, yet after the queries both are marked as having one:
    // the end tangents used by the fit are stored in the keys.
    EXPECT_TRUE(m.PositionKeys().begin()->second.tangentGiven);
    EXPECT_TRUE(m.PositionKeys().rbegin()->second.tangentGiven);
    // Symmetric ease: a quarter of the way in time covers less than a quarter of the way.
    EXPECT_LT(m.GetPositionAt(2.5f).x, 2.5f);
}

// Outside the keys the motion is key position plus tangent times elapsed time. Three units after
// the last key, y is 4 + 3 * 2 = 10 while x stays 4; three before the first, x is 0 - 3 * 1 = -3.
TEST(MotionTrackTest, EndsContinueStraightAlongTheirTangents) {
    MotionTrack m;
    m.AddPositionTangentKeyAt(0.0f, {0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    m.AddPositionTangentKeyAt(4.0f, {4.0f, 4.0f, 0.0f}, {0.0f, 2.0f, 0.0f});
    ExpectNear(m.GetPositionAt(-3.0f), {-3.0f, 0.0f, 0.0f});
    ExpectNear(m.GetVelocityAt(-3.0f), {1.0f, 0.0f, 0.0f});
    ExpectNear(m.GetPositionAt(7.0f), {4.0f, 10.0f, 0.0f});
    ExpectNear(m.GetVelocityAt(7.0f), {0.0f, 2.0f, 0.0f});
    // Inside, the Hermite piece meets both keys with their tangents.
    ExpectNear(m.GetVelocityAt(0.0f), {1.0f, 0.0f, 0.0f});
    ExpectNear(m.GetPositionAt(4.0f), {4.0f, 4.0f, 0.0f});
}

// Interior tangents of a clamped spline over four keys (x axis only), from
// the continuity conditions solved by Cramer's rule.
TEST(MotionTrackTest, FitMatchesAnIndependentClampedSplineSolve) {
    // The spacing is uneven on purpose for the check: steps of 1, 2 and 1.5 would expose a fit
    // that assumed equal intervals.
    const float t[4] = {0.0f, 1.0f, 3.0f, 4.5f};
    const float p[4] = {0.0f, 2.0f, -1.0f, 3.0f};
    const float m0 = 0.5f, m3 = -1.0f;
    MotionTrack m;
    m.AddPositionTangentKeyAt(t[0], {p[0], 0.0f, 0.0f}, {m0, 0.0f, 0.0f});
    m.AddPositionKeyAt(t[1], {p[1], 0.0f, 0.0f});
    m.AddPositionKeyAt(t[2], {p[2], 0.0f, 0.0f});
    m.AddPositionTangentKeyAt(t[3], {p[3], 0.0f, 0.0f}, {m3, 0.0f, 0.0f});

    // Steps in time (h) and in position (d) between neighbouring keys: h is 1, 2, 1.5 and d is 2,
    // -3, 4. The known end tangents move to the right-hand sides, giving 6 m1 + m2 = 6.5 and 1.5
    // m1 + 7 m2 = 11.25. The determinant is 40.5, so m1 is about 0.846 and m2 about 1.426.
    const double h0 = t[1] - t[0], h1 = t[2] - t[1], h2 = t[3] - t[2];
    const double d0 = p[1] - p[0], d1 = p[2] - p[1], d2 = p[3] - p[2];
    // Row 1: h1 m0 + 2(h0+h1) m1 + h0 m2 = 3(h1/h0 d0 + h0/h1 d1)
    // Row 2: h2 m1 + 2(h1+h2) m2 + h1 m3 = 3(h2/h1 d1 + h1/h2 d2)
    const double a11 = 2 * (h0 + h1), a12 = h0, b1 = 3 * (h1 / h0 * d0 + h0 / h1 * d1) - h1 * m0;
    const double a21 = h2, a22 = 2 * (h1 + h2), b2 = 3 * (h2 / h1 * d1 + h1 / h2 * d2) - h1 * m3;
    const double det = a11 * a22 - a12 * a21;
    const double m1 = (b1 * a22 - a12 * b2) / det;
    const double m2 = (a11 * b2 - b1 * a21) / det;

    EXPECT_NEAR(m.GetVelocityAt(t[1]).x, m1, 1e-4);
    EXPECT_NEAR(m.GetVelocityAt(t[2]).x, m2, 1e-4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(m.GetPositionAt(t[i]).x, p[i], 1e-4f) << i;
    // Continuous second derivative across the interior keys.
    for (int i = 1; i <= 2; ++i) {
        // Both samples of a difference lie on the same side of the key, so neither estimate mixes
        // two pieces. The estimates belong to moments 3e apart, and the wide tolerance allows for
        // the acceleration changing over that stretch.
        const float e = 1e-2f;
        const float accLeft = (m.GetVelocityAt(t[i] - e).x - m.GetVelocityAt(t[i] - 2 * e).x) / e;
        const float accRight = (m.GetVelocityAt(t[i] + 2 * e).x - m.GetVelocityAt(t[i] + e).x) / e;
        EXPECT_NEAR(accLeft, accRight, 0.25f) << i;
    }
}

// A given tangent ends one fit and starts the next. Track b lacks the keys at 3 and 4, so equal
// positions before time 2 show that later keys have no influence across the split.
TEST(MotionTrackTest, GivenTangentInTheMiddleSplitsTheFit) {
    MotionTrack a;
    a.AddPositionKeyAt(0.0f, {0.0f, 0.0f, 0.0f});
    a.AddPositionKeyAt(1.0f, {1.0f, 3.0f, 0.0f});
    a.AddPositionTangentKeyAt(2.0f, {2.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 0.0f});
    a.AddPositionKeyAt(3.0f, {5.0f, 5.0f, 0.0f});
    a.AddPositionKeyAt(4.0f, {0.0f, 1.0f, 0.0f});
    MotionTrack b; // the first run alone
    b.AddPositionKeyAt(0.0f, {0.0f, 0.0f, 0.0f});
    b.AddPositionKeyAt(1.0f, {1.0f, 3.0f, 0.0f});
    b.AddPositionTangentKeyAt(2.0f, {2.0f, 0.0f, 0.0f}, {1.0f, -1.0f, 0.0f});
    for (float t : {0.25f, 0.9f, 1.5f, 1.99f})
        ExpectNear(a.GetPositionAt(t), b.GetPositionAt(t));
    ExpectNear(a.GetVelocityAt(2.0f), {1.0f, -1.0f, 0.0f});
    // Both runs meet the middle key with its tangent.
    ExpectNear(a.GetVelocityAt(1.999f), {1.0f, -1.0f, 0.0f}, 0.05f);
    ExpectNear(a.GetVelocityAt(2.001f), {1.0f, -1.0f, 0.0f}, 0.05f);
}

// A query fits and caches the run from 0 to 10. A key at 20 lies outside it and leaves it valid; a
// key at 5 lies inside and drops it until the next query fits again.
TEST(MotionTrackTest, KeysInsideTheCachedRunInvalidateButLaterKeysDoNot) {
    MotionTrack m;
    m.AddPositionKeyAt(0.0f, {0.0f, 0.0f, 0.0f});
    m.AddPositionKeyAt(10.0f, {10.0f, 0.0f, 0.0f});
    const plat::Vec3 at5 = m.GetPositionAt(5.0f);
    EXPECT_TRUE(m.CoversTime(5.0f));
    m.AddPositionKeyAt(20.0f, {0.0f, 50.0f, 0.0f});
    EXPECT_TRUE(m.CoversTime(5.0f));
    m.SetTime(5.0f);
    ExpectNear(m.GetPosition(), at5);
    // The used end key bounds every later run: the earlier curve stays.
    MotionTrack fresh = m;
    fresh.AddPositionKeyAt(30.0f, {1.0f, 1.0f, 1.0f});
    ExpectNear(fresh.GetPositionAt(7.0f), m.GetPositionAt(7.0f));

    m.AddPositionKeyAt(5.0f, {0.0f, 9.0f, 0.0f});
    EXPECT_FALSE(m.CoversTime(5.0f));
    ExpectNear(m.GetPositionAt(5.0f), {0.0f, 9.0f, 0.0f});
    m.ClearPositionKeys();
    EXPECT_TRUE(m.Segments().empty());
    EXPECT_TRUE(m.PositionKeys().empty());
}

// Offsets count from the time set last: 10 + 2 stores the keys at 12. A lone position key keeps
// its tangent unmarked, unlike the ends of a fitted run.
TEST(MotionTrackTest, RelativeKeysUseTheCurrentTime) {
    MotionTrack m;
    m.SetTime(10.0f);
    m.AddPoseKey(2.0f, {1.0f, 1.0f, 1.0f}, MakeRotationAxis({0.0f, 1.0f, 0.0f}, 0.5f));
    ASSERT_EQ(m.PositionKeys().count(12.0f), 1u);
    EXPECT_FALSE(m.PositionKeys().at(12.0f).tangentGiven);
    ExpectNear(m.GetPositionAfter(2.0f), {1.0f, 1.0f, 1.0f});
    ExpectNear(m.GetRotationAt(12.0f), MakeRotationAxis({0.0f, 1.0f, 0.0f}, 0.5f));
}

TEST(MotionTrackTest, RotationUsesSlerpAtTheEndsAndSquadInside) {
    const plat::Quat q[4] = {
        MakeRotationYawPitchRoll(0.0f, 0.0f, 0.0f), MakeRotationYawPitchRoll(0.8f, 0.1f, 0.0f),
        MakeRotationYawPitchRoll(1.4f, -0.3f, 0.2f), MakeRotationYawPitchRoll(2.0f, 0.0f, 0.5f)};
    MotionTrack two;
    two.AddRotationKeyAt(0.0f, q[0]);
    two.AddRotationKeyAt(2.0f, q[1]);
    ExpectNear(two.GetRotationAt(0.5f), plat::quat_slerp(q[0], q[1], 0.25f));
    ExpectNear(two.GetRotationAt(-1.0f), q[0]);
    ExpectNear(two.GetRotationAt(5.0f), q[1]);

    MotionTrack four;
    for (int i = 0; i < 4; ++i)
        four.AddRotationKeyAt(static_cast<float>(i), q[i]);
    ExpectNear(four.GetRotationAt(0.5f), plat::quat_slerp(q[0], q[1], 0.5f));
    ExpectNear(four.GetRotationAt(2.25f), plat::quat_slerp(q[2], q[3], 0.25f));
    plat::Quat a, b, c;
    plat::quat_squad_setup(a, b, c, q[0], q[1], q[2], q[3]);
    ExpectNear(four.GetRotationAt(1.3f), plat::quat_squad(q[1], a, b, c, 0.3f));

    four.AddRotationKeyAt(3.0f, q[0]); // replaces the key at 3
    ExpectNear(four.GetRotationAt(3.0f), q[0]);
    four.ClearRotationKeys();
    ExpectNear(four.GetRotationAt(1.0f), {0.0f, 0.0f, 0.0f, 1.0f});
}

} // namespace
