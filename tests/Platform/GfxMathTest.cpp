/*
 * Pins down the conventions of the vector, matrix and quaternion functions: row vectors,
 * left-handed view and projection, the sense of positive angles, the order of products, and the
 * results for degenerate input. Many tests reach one rotation by two routes and compare the
 * results within a tolerance. Quaternions are turned into matrices to rotate points, so those
 * tests also depend on mat_rotation_quaternion. The last tests build squad segments from four keys
 * each and check the curve at its ends, in between and across a shared key.
 */
#include "Platform/GfxMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace plat;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kEps = 1e-5f;

void ExpectVec3Near(const Vec3& a, const Vec3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectMatrixNear(const Matrix& a, const Matrix& b, float eps = kEps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "row " << r << " col " << c;
}

// Quaternions q and -q are the same rotation.
void ExpectSameRotation(const Quat& a, const Quat& b, float eps = kEps) {
    // A negative dot product means the two lie on opposite hemispheres, so b is negated before
    // comparing. For w = 1 against w = -1 the dot is -1, s becomes -1, and the two count as equal.
    const float s = quat_dot(a, b) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, eps);
    EXPECT_NEAR(a.y, s * b.y, eps);
    EXPECT_NEAR(a.z, s * b.z, eps);
    EXPECT_NEAR(a.w, s * b.w, eps);
}

// Goes through the matrix form, so a failure here can come from the quaternion or from its
// conversion.
Vec3 Rotate(const Quat& q, const Vec3& p) {
    return vec3_transform_coord(p, mat_rotation_quaternion(q));
}

} // namespace

// Positive angles: about y +z goes to +x, about x +z goes to -y, about z +x goes to +y.
TEST(GfxMathTest, RotationSenseOfEveryConstructor) {
    struct Case {
        Vec3 axis;
        Vec3 from, to;
    } cases[] = {
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis.x << c.axis.y << c.axis.z);
        ExpectVec3Near(vec3_transform_coord(c.from, mat_rotation_axis(c.axis, kPi / 2)), c.to);
        ExpectVec3Near(Rotate(quat_rotation_axis(c.axis, kPi / 2), c.from), c.to);
        // The axes in the table have a single nonzero component, which is enough to choose the
        // matching one-axis constructor.
        const Matrix single = c.axis.x != 0   ? mat_rotation_x(kPi / 2)
                              : c.axis.y != 0 ? mat_rotation_y(kPi / 2)
                                              : mat_rotation_z(kPi / 2);
        ExpectVec3Near(vec3_transform_coord(c.from, single), c.to);
    }
    // Yaw, pitch and roll take the same senses.
    ExpectVec3Near(Rotate(quat_rotation_yaw_pitch_roll(kPi / 2, 0, 0), {0, 0, 1}), {1, 0, 0});
    ExpectVec3Near(Rotate(quat_rotation_yaw_pitch_roll(0, kPi / 2, 0), {0, 0, 1}), {0, -1, 0});
    ExpectVec3Near(Rotate(quat_rotation_yaw_pitch_roll(0, 0, kPi / 2), {1, 0, 0}), {0, 1, 0});
}

TEST(GfxMathTest, AxisRotationNormalisesAxisAndAgreesWithQuaternion) {
    // None of these has unit length, so a constructor that skipped normalising would fail.
    const Vec3 axes[] = {{1, 2, 3}, {-4, 0.5f, 2}, {0, 0, 7}};
    const float angles[] = {0.3f, -1.7f, 3.0f};
    for (const Vec3& axis : axes)
        for (float a : angles) {
            ExpectMatrixNear(mat_rotation_axis(axis, a),
                             mat_rotation_quaternion(quat_rotation_axis(axis, a)));
            ExpectMatrixNear(mat_rotation_axis(axis * 10.0f, a), mat_rotation_axis(axis, a));
        }
    // A zero axis cannot be normalised; both constructors answer with no rotation, whatever the
    // angle.
    EXPECT_TRUE(mat_is_identity(mat_rotation_axis({0, 0, 0}, 1.0f)));
    EXPECT_EQ(quat_rotation_axis({0, 0, 0}, 1.0f), quat_identity());
}

TEST(GfxMathTest, ZeroQuaternionMatrixIsIdentity) {
    // A zero quaternion has no length to divide by, yet it must give exactly the identity and no
    // NaN. The unit quaternions with w = 1 and w = -1 both mean no rotation as well.
    EXPECT_TRUE(mat_is_identity(mat_rotation_quaternion({0, 0, 0, 0})));
    EXPECT_TRUE(mat_is_identity(mat_rotation_quaternion({0, 0, 0, 1})));
    EXPECT_TRUE(mat_is_identity(mat_rotation_quaternion({0, 0, 0, -1})));
}

// Row vectors: a·b applies a first.
TEST(GfxMathTest, MultiplyAppliesLeftFactorFirst) {
    const Matrix t = mat_translation(1, 0, 0);
    const Matrix r = mat_rotation_z(kPi / 2);
    // Translating first takes the origin to (1, 0, 0), which the quarter turn about z carries to
    // (0, 1, 0). In the other order the turn leaves the origin where it is and only the shift
    // remains.
    ExpectVec3Near(vec3_transform_coord({0, 0, 0}, mat_multiply(t, r)), {0, 1, 0});
    ExpectVec3Near(vec3_transform_coord({0, 0, 0}, mat_multiply(r, t)), {1, 0, 0});
    Matrix a;
    // The entries run from -1.75 to 9.5 in quarters, which floats hold exactly, so the products
    // can be compared with EXPECT_EQ.
    for (int i = 0; i < 16; ++i)
        a.m[i / 4][i % 4] = float(i * 3 - 7) / 4.0f;
    EXPECT_EQ(mat_multiply(a, mat_identity()), a);
    EXPECT_EQ(mat_multiply(mat_identity(), a), a);
}

TEST(GfxMathTest, InverseOfRegularMatricesAndRefusalOfSingularOnes) {
    const Matrix view = mat_look_at_lh({3, 4, -5}, {0, 1, 0}, {0, 1, 0});
    const Matrix proj = mat_perspective_fov_lh(kPi / 4, 4.0f / 3.0f, 0.01f, 200.0f);
    const Matrix regular[] = {
        mat_multiply(mat_multiply(mat_scaling(2, 3, 0.5f), mat_rotation_axis({1, 1, 0}, 0.7f)),
                     mat_translation(5, -6, 7)),
        view,
        mat_multiply(view, proj),
    };
    for (const Matrix& m : regular) {
        Matrix inv;
        ASSERT_TRUE(mat_inverse(m, inv));
        // The tolerance is wider than kEps because the near plane of 0.01 puts about -0.01 into
        // the projection; its inverse then has an entry near -100, which magnifies rounding.
        ExpectMatrixNear(mat_multiply(m, inv), mat_identity(), 1e-3f);
        ExpectMatrixNear(mat_multiply(inv, m), mat_identity(), 1e-3f);
    }
    Matrix dupRows = mat_identity();
    dupRows.m[1][0] = 1;
    dupRows.m[1][1] = 0; // row 1 equals row 0
    Matrix nan = mat_identity();
    // A NaN makes the determinant NaN too, and that compares unequal to zero, so a plain test for
    // zero would not refuse this matrix.
    nan.m[2][1] = std::nanf("");
    const Matrix singular[] = {mat_scaling(1, 0, 1), dupRows, Matrix{{{0}}}, nan};
    for (const Matrix& m : singular) {
        Matrix out = mat_translation(9, 9, 9);
        EXPECT_FALSE(mat_inverse(m, out));
        EXPECT_EQ(out, mat_translation(9, 9, 9)) << "out must stay untouched";
    }
    EXPECT_FLOAT_EQ(mat_determinant(mat_scaling(2, 3, 4)), 24.0f);
}

TEST(GfxMathTest, PerspectiveFovLhEntriesAndDepthRange) {
    const Matrix p = mat_perspective_fov_lh(kPi / 4, 640.0f / 480.0f, 0.01f, 200.0f);
    // cot(fov / 2) = cot(pi / 8) = 2.4142136 is the y scale, and dividing it by the aspect 4/3
    // gives the x scale 1.8106602.
    EXPECT_NEAR(p.m[0][0], 1.8106602f, 1e-5f);
    EXPECT_NEAR(p.m[1][1], 2.4142136f, 1e-5f);
    // far / (far - near) = 200 / 199.99 = 1.00005. The entry at [3][2] is that times -near,
    // -0.0100005, which brings depth to 0 at the near plane.
    EXPECT_NEAR(p.m[2][2], 1.00005f, 1e-6f);
    // This 1 copies the view-space z into w, so the later divide by w makes distant points
    // smaller.
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_NEAR(p.m[3][2], -0.0100005f, 1e-7f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_EQ(p.m[0][1], 0.0f);
    EXPECT_EQ(p.m[3][0], 0.0f);
    // Depth 0 at the near plane, 1 at the far plane; +y up stays +y.
    EXPECT_NEAR(vec3_transform_coord({0, 0, 0.01f}, p).z, 0.0f, 1e-5f);
    EXPECT_NEAR(vec3_transform_coord({0, 0, 200.0f}, p).z, 1.0f, 1e-5f);
    EXPECT_GT(vec3_transform_coord({0, 1, 10}, p).y, 0.0f);
}

TEST(GfxMathTest, LookAtLhHandComputed) {
    // From +x looking at the origin: forward is -x, right (up × forward) is +z.
    const Matrix v = mat_look_at_lh({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
    Matrix expect;
    // The axes stand in the columns: right (0, 0, 1), up (0, 1, 0), forward (-1, 0, 0).
    expect.m[0][0] = 0, expect.m[0][1] = 0, expect.m[0][2] = -1;
    expect.m[1][0] = 0, expect.m[1][1] = 1, expect.m[1][2] = 0;
    expect.m[2][0] = 1, expect.m[2][1] = 0, expect.m[2][2] = 0;
    // The last row is minus the eye's dot product with each axis. Eye (10, 0, 0) with forward (-1,
    // 0, 0) gives -10, hence the 10.
    expect.m[3][0] = 0, expect.m[3][1] = 0, expect.m[3][2] = 10;
    ExpectMatrixNear(v, expect);
    // Five units along +z is five to the right, and the point is ten units in front of the eye.
    ExpectVec3Near(vec3_transform_coord({0, 0, 5}, v), {5, 0, 10});

    // Looking straight along +z with y up needs no turn, so the view is just a shift by the
    // negated eye.
    const Matrix v2 = mat_look_at_lh({1, 2, -10}, {1, 2, 0}, {0, 1, 0});
    ExpectMatrixNear(v2, mat_translation(-1, -2, 10));
    // Up parallel to the view direction: degenerate, but no NaN leaks out.
    const Matrix v3 = mat_look_at_lh({0, 10, 0}, {0, 0, 0}, {0, 1, 0});
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(v3.m[i / 4][i % 4])) << i;
}

TEST(GfxMathTest, TransformCoordDividesByW) {
    Matrix m = mat_identity();
    m.m[3][3] = 2.0f; // w = 2 for every point
    ExpectVec3Near(vec3_transform_coord({2, 4, 6}, m), {1, 2, 3});
    // Unlike vec3_transform_coord, this returns the raw result: x stays 2 and w stays 2.
    const Vec4 v = vec4_transform({2, 4, 6, 1}, m);
    EXPECT_EQ(v.x, 2.0f);
    EXPECT_EQ(v.w, 2.0f);
    // w = 0: the point at infinity stays undivided instead of becoming inf/NaN.
    Matrix proj = mat_identity();
    // With these two entries w equals the point's z, so a point with z = 0 gets w = 0.
    proj.m[2][3] = 1.0f;
    proj.m[3][3] = 0.0f;
    const Vec3 r = vec3_transform_coord({1, 2, 0}, proj);
    ExpectVec3Near(r, {1, 2, 0});
    // Directions ignore translation.
    ExpectVec3Near(vec3_transform_normal({1, 0, 0}, mat_translation(5, 5, 5)), {1, 0, 0});
}

TEST(GfxMathTest, NormalizeKeepsZeroZero) {
    // The zero vector has no direction; it comes back exactly as zero, so callers get no NaN.
    EXPECT_EQ(vec2_normalize({0, 0}), (Vec2{0, 0}));
    EXPECT_EQ(vec3_normalize({0, 0, 0}), (Vec3{0, 0, 0}));
    EXPECT_EQ(vec4_normalize({0, 0, 0, 0}), (Vec4{0, 0, 0, 0}));
    EXPECT_EQ(quat_normalize({0, 0, 0, 0}), (Quat{0, 0, 0, 0}));
    ExpectVec3Near(vec3_normalize({3, 0, 4}), {0.6f, 0, 0.8f});
    const Vec2 v2 = vec2_normalize({0, -5});
    EXPECT_FLOAT_EQ(v2.y, -1.0f);
    EXPECT_FLOAT_EQ(vec4_length(vec4_normalize({1, 2, 3, 4})), 1.0f);
}

// quat_multiply(q1, q2) rotates by q1 first: its matrix is M(q1)·M(q2).
TEST(GfxMathTest, QuaternionMultiplyIsFirstQ1ThenQ2) {
    const Quat yaw = quat_rotation_axis({0, 1, 0}, kPi / 2);
    const Quat pitch = quat_rotation_axis({1, 0, 0}, kPi / 2);
    // Yaw takes +z to +x, and the pitch about x then leaves it there. In the other order pitch
    // takes +z to -y, which the yaw about y does not move.
    ExpectVec3Near(Rotate(quat_multiply(yaw, pitch), {0, 0, 1}), {1, 0, 0});
    ExpectVec3Near(Rotate(quat_multiply(pitch, yaw), {0, 0, 1}), {0, -1, 0});
    const Quat a = quat_rotation_axis({1, 2, 3}, 0.9f), b = quat_rotation_axis({-2, 1, 0.5f}, -1.3f);
    ExpectMatrixNear(mat_rotation_quaternion(quat_multiply(a, b)),
                     mat_multiply(mat_rotation_quaternion(a), mat_rotation_quaternion(b)));
}

TEST(GfxMathTest, YawPitchRollIsRollThenPitchThenYaw) {
    // Each row is yaw, pitch, roll, in the argument order of the functions under test.
    const float angles[][3] = {{0.4f, -0.3f, 1.1f}, {-2.0f, 1.2f, 0.5f}, {3.0f, 0.0f, -0.7f}};
    for (const auto& a : angles) {
        // quat_multiply applies its left factor first, so the innermost left one, the roll a[2]
        // about z, acts before pitch and yaw.
        const Quat composed = quat_multiply(
            quat_multiply(quat_rotation_axis({0, 0, 1}, a[2]), quat_rotation_axis({1, 0, 0}, a[1])),
            quat_rotation_axis({0, 1, 0}, a[0]));
        ExpectSameRotation(quat_rotation_yaw_pitch_roll(a[0], a[1], a[2]), composed);
        ExpectMatrixNear(mat_rotation_yaw_pitch_roll(a[0], a[1], a[2]), mat_rotation_quaternion(composed));
    }
}

TEST(GfxMathTest, QuaternionFromMatrixRoundTripsOnEveryBranch) {
    // Angles near pi about each axis leave the trace negative and pick the other branches.
    const Quat qs[] = {
        quat_rotation_axis({1, 2, 3}, 0.5f),
        quat_rotation_axis({1, 0.1f, 0}, 3.0f),
        quat_rotation_axis({0.1f, 1, 0}, 3.0f),
        quat_rotation_axis({0, 0.1f, 1}, 3.0f),
        quat_identity(),
    };
    for (const Quat& q : qs)
        ExpectSameRotation(quat_rotation_matrix(mat_rotation_quaternion(q)), q);
    // The translation row plays no part.
    Matrix m = mat_rotation_quaternion(qs[0]);
    m.m[3][0] = 50;
    m.m[3][2] = -20;
    ExpectSameRotation(quat_rotation_matrix(m), qs[0]);
    // A zero matrix is no rotation, so no particular result is expected, only finite components.
    const Quat z = quat_rotation_matrix(Matrix{{{0}}});
    EXPECT_TRUE(std::isfinite(z.x) && std::isfinite(z.y) && std::isfinite(z.z) && std::isfinite(z.w));
}

TEST(GfxMathTest, QuaternionInverse) {
    const Quat q = quat_rotation_axis({1, -1, 2}, 1.2f);
    ExpectSameRotation(quat_multiply(q, quat_inverse(q)), quat_identity());
    const Quat scaled{q.x * 2, q.y * 2, q.z * 2, q.w * 2};
    const Quat inv = quat_inverse(scaled);
    // The doubled quaternion has length 2, and the true inverse is the conjugate over the squared
    // length: 2 / 4 = 0.5. Returning the bare conjugate would give 2.
    EXPECT_NEAR(quat_length(inv), 0.5f, kEps);
    EXPECT_EQ(quat_inverse({0, 0, 0, 0}), (Quat{0, 0, 0, 0}));
}

TEST(GfxMathTest, LnAndExpAreInverse) {
    const Quat q = quat_rotation_axis({2, -1, 0.5f}, 2.2f);
    ExpectSameRotation(quat_exp(quat_ln(q)), q);
    const Quat l = quat_ln(quat_rotation_axis({0, 0, 1}, 1.0f));
    // The logarithm holds the axis times half the angle, so a turn of 1.0 about z gives z = 0.5,
    // with w zero.
    EXPECT_NEAR(l.z, 0.5f, kEps);
    EXPECT_EQ(l.w, 0.0f);
    // A zero argument means a zero angle, where sin(angle) / angle would be 0 / 0; the result must
    // still be exactly the identity.
    EXPECT_EQ(quat_exp({0, 0, 0, 0}), quat_identity());
}

TEST(GfxMathTest, SlerpEndpointsMidpointAndShortestArc) {
    const Quat a = quat_identity();
    const Quat b = quat_rotation_axis({0, 0, 1}, kPi / 2);
    ExpectSameRotation(quat_slerp(a, b, 0.0f), a);
    ExpectSameRotation(quat_slerp(a, b, 1.0f), b);
    // Halfway through a quarter turn is 45 degrees, or pi / 4.
    ExpectSameRotation(quat_slerp(a, b, 0.5f), quat_rotation_axis({0, 0, 1}, kPi / 4));
    // -b is the same rotation: the path must not take the long way round.
    const Quat negB{-b.x, -b.y, -b.z, -b.w};
    ExpectSameRotation(quat_slerp(a, negB, 0.5f), quat_rotation_axis({0, 0, 1}, kPi / 4));
    // Nearly equal keys fall back to a straight blend without dividing by sin(0).
    const Quat c = quat_rotation_axis({0, 0, 1}, 1e-4f);
    const Quat r = quat_slerp(a, c, 0.5f);
    EXPECT_TRUE(std::isfinite(r.w));
    ExpectSameRotation(r, quat_rotation_axis({0, 0, 1}, 5e-5f));
    ExpectSameRotation(quat_slerp(a, a, 0.3f), a);
}

namespace {

// The curve between two neighbouring keys: At(0) gives the rotation of q1 and At(1) that of the
// next key. a, b and c come from quat_squad_setup and are meaningful only together with the q1
// they were set up for.
struct SquadSegment {
    Quat q1, a, b, c;
    Quat At(float t) const { return quat_squad(q1, a, b, c, t); }
};

// Covers the stretch from q1 to q2. The outer keys q0 and q3 go only into the setup, where they
// shape the curve near its ends.
SquadSegment Segment(const Quat& q0, const Quat& q1, const Quat& q2, const Quat& q3) {
    SquadSegment s;
    s.q1 = q1;
    quat_squad_setup(s.a, s.b, s.c, q0, q1, q2, q3);
    return s;
}

// Picks the sign of q nearer to ref, so that subtracting components measures a small turn and not
// a jump between q and -q.
Quat Aligned(const Quat& q, const Quat& ref) {
    return quat_dot(q, ref) < 0 ? Quat{-q.x, -q.y, -q.z, -q.w} : q;
}

} // namespace

TEST(GfxMathTest, SquadPassesThroughKeysAndMatchesSlerpOnOneAxis) {
    // Even steps about one axis: squad is plain slerp.
    Quat k[4];
    for (int i = 0; i < 4; ++i)
        k[i] = quat_rotation_axis({0, 1, 0}, 0.4f * float(i));
    const SquadSegment s = Segment(k[0], k[1], k[2], k[3]);
    ExpectSameRotation(s.At(0.0f), k[1]);
    ExpectSameRotation(s.At(1.0f), k[2]);
    for (float t : {0.25f, 0.5f, 0.8f})
        ExpectSameRotation(s.At(t), quat_slerp(k[1], k[2], t), 1e-4f);
    // A key on the far hemisphere is the same rotation and must give the same curve.
    const Quat far{-k[3].x, -k[3].y, -k[3].z, -k[3].w};
    const SquadSegment s2 = Segment(k[0], k[1], k[2], far);
    ExpectSameRotation(s2.At(0.5f), s.At(0.5f), 1e-5f);
}

// Consecutive segments meet with the same angular velocity, which holds only for the right
// order of products in the setup.
TEST(GfxMathTest, SquadIsSmoothAcrossKeys) {
    // The keys turn about different axes, so their products do not commute. With turns about a
    // single axis, a wrong order in the setup would go unnoticed.
    const Quat k[5] = {
        quat_rotation_yaw_pitch_roll(0.0f, 0.0f, 0.0f),  quat_rotation_yaw_pitch_roll(0.8f, 0.3f, 0.0f),
        quat_rotation_yaw_pitch_roll(1.1f, -0.6f, 0.9f), quat_rotation_yaw_pitch_roll(0.2f, -1.0f, 1.5f),
        quat_rotation_yaw_pitch_roll(-0.5f, 0.4f, 0.7f),
    };
    // left runs from k[1] to k[2] and right from k[2] to k[3], so they meet at k[2].
    const SquadSegment left = Segment(k[0], k[1], k[2], k[3]);
    const SquadSegment right = Segment(k[1], k[2], k[3], k[4]);
    // The step is a compromise: a larger one blurs the slope, while a smaller one lets float
    // rounding dominate the differences.
    const float h = 1e-3f;
    const Quat l0 = left.At(1.0f - h), l1 = left.At(1.0f);
    const Quat r0 = right.At(0.0f), r1 = Aligned(right.At(h), r0);
    ExpectSameRotation(l1, r0);
    // All four samples are brought to the hemisphere of l1 before subtracting; a sign flip in one
    // of them would otherwise appear as a slope of about 2 / h.
    const Quat lA = Aligned(l0, l1);
    const Quat rA = Aligned(r1, l1);
    // The slope arriving at the key, from the last step of left; dr below is the slope leaving it,
    // from the first step of right.
    const float dl[4] = {(l1.x - lA.x) / h, (l1.y - lA.y) / h, (l1.z - lA.z) / h, (l1.w - lA.w) / h};
    const Quat r0a = Aligned(r0, l1);
    const float dr[4] = {(rA.x - r0a.x) / h, (rA.y - r0a.y) / h, (rA.z - r0a.z) / h, (rA.w - r0a.w) / h};
    // One-sided slopes over a finite step differ slightly even on a smooth curve, so the tolerance
    // is far wider than kEps.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(dl[i], dr[i], 0.02f) << "component " << i;
}
