/*
 * Vector, matrix and quaternion arithmetic for row vectors in a left-handed view space: a vector
 * stands to the left of a matrix, and translation sits in row 3. Products read left to right, so
 * the first operand of mat_multiply or quat_multiply is the transformation applied first. Angles
 * are in radians. The functions keep no state, and normalizing something of zero length gives
 * zeros instead of dividing by zero.
 */
#include "Platform/GfxMath.h"

#include <cmath>

namespace plat {

// Compares exactly, without tolerance: 0 equals -0, and a matrix holding a NaN does not equal even
// itself.
bool operator==(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (a.m[r][c] != b.m[r][c])
                return false;
    return true;
}

// ---------------------------------------------------------------- 2-D vectors

float vec2_length(const Vec2& v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

Vec2 vec2_normalize(const Vec2& v) {
    float len = vec2_length(v);
    // Written as a negated test so that a NaN length also ends here; the other normalize functions
    // do the same.
    if (!(len > 0.0f))
        return {0.0f, 0.0f};
    return {v.x / len, v.y / len};
}

// ---------------------------------------------------------------- 3-D vectors

float vec3_dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 vec3_cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float vec3_length_sq(const Vec3& v) {
    return vec3_dot(v, v);
}

float vec3_length(const Vec3& v) {
    return std::sqrt(vec3_length_sq(v));
}

Vec3 vec3_normalize(const Vec3& v) {
    float len = vec3_length(v);
    if (!(len > 0.0f))
        return {0.0f, 0.0f, 0.0f};
    return {v.x / len, v.y / len, v.z / len};
}

// t is not clamped, so values outside 0 to 1 extend the line beyond a or b.
Vec3 vec3_lerp(const Vec3& a, const Vec3& b, float t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
}

// Uses only the upper 3×3 part, so translation has no effect. The result is not normalized, and
// surface normals under uneven scaling need the inverse transpose passed as m.
Vec3 vec3_transform_normal(const Vec3& v, const Matrix& m) {
    Vec3 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2];
    return r;
}

// ---------------------------------------------------------------- 4-D vectors

float vec4_dot(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float vec4_length(const Vec4& v) {
    return std::sqrt(vec4_dot(v, v));
}

Vec4 vec4_normalize(const Vec4& v) {
    float len = vec4_length(v);
    if (!(len > 0.0f))
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return {v.x / len, v.y / len, v.z / len, v.w / len};
}

// ---------------------------------------------------------------- matrices

Matrix mat_identity() {
    // A default Matrix is the identity, and the builders below rely on this by writing only the
    // elements that differ.
    return Matrix{};
}

bool mat_is_identity(const Matrix& m) {
    return m == Matrix{};
}

Matrix mat_multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] =
                a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

Matrix mat_transpose(const Matrix& m) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m.m[j][i];
    return r;
}

namespace {

// Cofactor expansion through 2×2 minors of the top and bottom row pairs, in double so that near-
// singular matrices keep their precision; the order of operations is fixed.
struct Minors {
    // s holds the minors of rows 0 and 1, c those of rows 2 and 3. In both, indices 0 to 5 stand
    // for the column pairs 01, 02, 03, 12, 13 and 23.
    double s[6], c[6];
};

Minors minors(const Matrix& m) {
    const auto& a = m.m;
    Minors k;
    k.s[0] = double(a[0][0]) * a[1][1] - double(a[1][0]) * a[0][1];
    k.s[1] = double(a[0][0]) * a[1][2] - double(a[1][0]) * a[0][2];
    k.s[2] = double(a[0][0]) * a[1][3] - double(a[1][0]) * a[0][3];
    k.s[3] = double(a[0][1]) * a[1][2] - double(a[1][1]) * a[0][2];
    k.s[4] = double(a[0][1]) * a[1][3] - double(a[1][1]) * a[0][3];
    k.s[5] = double(a[0][2]) * a[1][3] - double(a[1][2]) * a[0][3];
    k.c[5] = double(a[2][2]) * a[3][3] - double(a[3][2]) * a[2][3];
    k.c[4] = double(a[2][1]) * a[3][3] - double(a[3][1]) * a[2][3];
    k.c[3] = double(a[2][1]) * a[3][2] - double(a[3][1]) * a[2][2];
    k.c[2] = double(a[2][0]) * a[3][3] - double(a[3][0]) * a[2][3];
    k.c[1] = double(a[2][0]) * a[3][2] - double(a[3][0]) * a[2][2];
    k.c[0] = double(a[2][0]) * a[3][1] - double(a[3][0]) * a[2][1];
    return k;
}

double determinant(const Minors& k) {
    // Each top minor meets the bottom minor of the two other columns, so the indices of a pair add
    // up to 5: s[0] uses columns 0 and 1, c[5] columns 2 and 3.
    return k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] - k.s[4] * k.c[1] +
           k.s[5] * k.c[0];
}

} // namespace

float mat_determinant(const Matrix& m) {
    return static_cast<float>(determinant(minors(m)));
}

// Divides the adjugate by the determinant. For a scaling by (2, 4, 1), s[0] is 8 and c[5] is 1, so
// the determinant is 8 and r[0][0] is 4 * 1 / 8 = 0.5. out is written only on success and after m
// has been read, so both may be the same matrix.
bool mat_inverse(const Matrix& m, Matrix& out) {
    const Minors k = minors(m);
    const double det = determinant(k);
    // Only an exact zero counts as singular; a nearly singular matrix goes on and is refused below
    // if its inverse does not fit a float.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const double inv = 1.0 / det;
    const auto& a = m.m;
    double r[4][4];
    r[0][0] = (a[1][1] * k.c[5] - a[1][2] * k.c[4] + a[1][3] * k.c[3]) * inv;
    r[0][1] = (-a[0][1] * k.c[5] + a[0][2] * k.c[4] - a[0][3] * k.c[3]) * inv;
    r[0][2] = (a[3][1] * k.s[5] - a[3][2] * k.s[4] + a[3][3] * k.s[3]) * inv;
    r[0][3] = (-a[2][1] * k.s[5] + a[2][2] * k.s[4] - a[2][3] * k.s[3]) * inv;
    r[1][0] = (-a[1][0] * k.c[5] + a[1][2] * k.c[2] - a[1][3] * k.c[1]) * inv;
    r[1][1] = (a[0][0] * k.c[5] - a[0][2] * k.c[2] + a[0][3] * k.c[1]) * inv;
    r[1][2] = (-a[3][0] * k.s[5] + a[3][2] * k.s[2] - a[3][3] * k.s[1]) * inv;
    r[1][3] = (a[2][0] * k.s[5] - a[2][2] * k.s[2] + a[2][3] * k.s[1]) * inv;
    r[2][0] = (a[1][0] * k.c[4] - a[1][1] * k.c[2] + a[1][3] * k.c[0]) * inv;
    r[2][1] = (-a[0][0] * k.c[4] + a[0][1] * k.c[2] - a[0][3] * k.c[0]) * inv;
    r[2][2] = (a[3][0] * k.s[4] - a[3][1] * k.s[2] + a[3][3] * k.s[0]) * inv;
    r[2][3] = (-a[2][0] * k.s[4] + a[2][1] * k.s[2] - a[2][3] * k.s[0]) * inv;
    r[3][0] = (-a[1][0] * k.c[3] + a[1][1] * k.c[1] - a[1][2] * k.c[0]) * inv;
    r[3][1] = (a[0][0] * k.c[3] - a[0][1] * k.c[1] + a[0][2] * k.c[0]) * inv;
    r[3][2] = (-a[3][0] * k.s[3] + a[3][1] * k.s[1] - a[3][2] * k.s[0]) * inv;
    r[3][3] = (a[2][0] * k.s[3] - a[2][1] * k.s[1] + a[2][2] * k.s[0]) * inv;
    Matrix res;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            res.m[i][j] = static_cast<float>(r[i][j]);
            if (!std::isfinite(res.m[i][j]))
                return false;
        }
    out = res;
    return true;
}

Matrix mat_translation(float x, float y, float z) {
    Matrix r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix mat_scaling(float x, float y, float z) {
    Matrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// At a quarter turn row 1 becomes (0, 0, 1), so +Y turns to +Z. The signs of the sines follow from
// row vectors; swapping them would reverse the rotation.
Matrix mat_rotation_x(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    Matrix r;
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

// Here the minus sign is in row 0, unlike the other two axes: a quarter turn takes +Z to +X.
Matrix mat_rotation_y(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    Matrix r;
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix mat_rotation_z(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    Matrix r;
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

// The axis may have any length, as it is normalized first; a zero axis gives the identity. With
// the axis (0, 0, 1) the elements reduce to those of mat_rotation_z.
Matrix mat_rotation_axis(const Vec3& axis, float angle) {
    const Vec3 v = vec3_normalize(axis);
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        return Matrix{};
    const float s = std::sin(angle), c = std::cos(angle);
    const float t = 1.0f - c;
    Matrix r;
    r.m[0][0] = t * v.x * v.x + c;
    r.m[0][1] = t * v.x * v.y + s * v.z;
    r.m[0][2] = t * v.x * v.z - s * v.y;
    r.m[1][0] = t * v.x * v.y - s * v.z;
    r.m[1][1] = t * v.y * v.y + c;
    r.m[1][2] = t * v.y * v.z + s * v.x;
    r.m[2][0] = t * v.x * v.z + s * v.y;
    r.m[2][1] = t * v.y * v.z - s * v.x;
    r.m[2][2] = t * v.z * v.z + c;
    return r;
}

// Expects a unit quaternion and does not normalize it; another length gives a matrix that is no
// pure rotation. A quarter turn about Z has z = w = 0.7071, so zz and zw are 0.5, m[0][0] is 0 and
// m[0][1] is 1, as in mat_rotation_z.
Matrix mat_rotation_quaternion(const Quat& q) {
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    Matrix r;
    r.m[0][0] = 1.0f - 2.0f * (yy + zz);
    r.m[0][1] = 2.0f * (xy + zw);
    r.m[0][2] = 2.0f * (xz - yw);
    r.m[1][0] = 2.0f * (xy - zw);
    r.m[1][1] = 1.0f - 2.0f * (xx + zz);
    r.m[1][2] = 2.0f * (yz + xw);
    r.m[2][0] = 2.0f * (xz + yw);
    r.m[2][1] = 2.0f * (yz - xw);
    r.m[2][2] = 1.0f - 2.0f * (xx + yy);
    return r;
}

Matrix mat_rotation_yaw_pitch_roll(float yaw, float pitch, float roll) {
    return mat_rotation_quaternion(quat_rotation_yaw_pitch_roll(yaw, pitch, roll));
}

// The camera's axes go into the columns, because the inverse of a rotation is its transpose. up
// must not be parallel to the viewing direction: the cross product would be zero and the matrix
// would flatten x and y.
Matrix mat_look_at_lh(const Vec3& eye, const Vec3& at, const Vec3& up) {
    const Vec3 z = vec3_normalize(at - eye);
    const Vec3 x = vec3_normalize(vec3_cross(up, z));
    const Vec3 y = vec3_cross(z, x);
    Matrix r;
    r.m[0][0] = x.x;
    r.m[1][0] = x.y;
    r.m[2][0] = x.z;
    r.m[0][1] = y.x;
    r.m[1][1] = y.y;
    r.m[2][1] = y.z;
    r.m[0][2] = z.x;
    r.m[1][2] = z.y;
    r.m[2][2] = z.z;
    // Moves the eye to the origin, measured along the camera's own axes. With the eye at (0, 0,
    // -5) looking at the origin, m[3][2] is 5, so the origin lands at depth 5.
    r.m[3][0] = -vec3_dot(x, eye);
    r.m[3][1] = -vec3_dot(y, eye);
    r.m[3][2] = -vec3_dot(z, eye);
    return r;
}

Matrix mat_perspective_fov_lh(float fovY, float aspect, float zn, float zf) {
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    Matrix r;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    r.m[2][2] = zf / (zf - zn);
    // Copies the view depth into w for the perspective division; m[3][3] must then be cleared,
    // since the identity left a 1 there.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zn * zf / (zf - zn);
    r.m[3][3] = 0.0f;
    return r;
}

// ---------------------------------------------------------------- quaternions

Quat quat_identity() {
    return Quat{};
}

float quat_dot(const Quat& a, const Quat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float quat_length_sq(const Quat& q) {
    return quat_dot(q, q);
}

float quat_length(const Quat& q) {
    return std::sqrt(quat_length_sq(q));
}

Quat quat_normalize(const Quat& q) {
    const float len = quat_length(q);
    if (!(len > 0.0f))
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quat quat_conjugate(const Quat& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// Dividing by the squared length makes this right for any nonzero length: (0, 0, 0, 2) gives w = 2
// / 4 = 0.5. For a unit quaternion it equals the conjugate.
Quat quat_inverse(const Quat& q) {
    const float n = quat_length_sq(q);
    if (!(n > 0.0f))
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

// The operands are swapped against the usual Hamilton order so that q1 is the rotation applied
// first, matching mat_multiply.
Quat quat_multiply(const Quat& q1, const Quat& q2) {
    // Hamilton product a·b with a = q2, b = q1.
    const Quat& a = q2;
    const Quat& b = q1;
    Quat r;
    r.x = a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y;
    r.y = a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x;
    r.z = a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w;
    r.w = a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z;
    return r;
}

Quat quat_rotation_axis(const Vec3& axis, float angle) {
    const Vec3 v = vec3_normalize(axis);
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f)
        return Quat{};
    // Half the angle, because a quaternion acts on a vector from both sides: a half turn about Z
    // is (0, 0, 1, 0).
    const float s = std::sin(angle / 2.0f), c = std::cos(angle / 2.0f);
    return {v.x * s, v.y * s, v.z * s, c};
}

// The written-out product of three axis rotations: roll about Z is applied first, then pitch about
// X, then yaw about Y.
Quat quat_rotation_yaw_pitch_roll(float yaw, float pitch, float roll) {
    const float sy = std::sin(yaw / 2.0f), cy = std::cos(yaw / 2.0f);
    const float sp = std::sin(pitch / 2.0f), cp = std::cos(pitch / 2.0f);
    const float sr = std::sin(roll / 2.0f), cr = std::cos(roll / 2.0f);
    Quat q;
    q.x = cy * sp * cr + sy * cp * sr;
    q.y = sy * cp * cr - cy * sp * sr;
    q.z = cy * cp * sr - sy * sp * cr;
    q.w = cy * cp * cr + sy * sp * sr;
    return q;
}

// Expects a pure rotation without scaling. It first works out a component that is sure to be large
// and divides by it, which keeps the others precise. For the identity the trace is 3, s is 4, w is
// 1 and the rest are 0.
Quat quat_rotation_matrix(const Matrix& mat) {
    const auto& m = mat.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    Quat q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f; // 4w
        q.w = 0.25f * s;
        q.x = (m[1][2] - m[2][1]) / s;
        q.y = (m[2][0] - m[0][2]) / s;
        q.z = (m[0][1] - m[1][0]) / s;
        return q;
    }
    // w is small here and would be a poor divisor, so the largest diagonal element picks x, y or z
    // instead. A half turn about X has the diagonal (1, -1, -1): the trace is -1, s is 4 and x is
    // 1.
    int big = 0;
    if (m[1][1] > m[big][big])
        big = 1;
    if (m[2][2] > m[big][big])
        big = 2;
    float s = 0.0f;
    if (big == 0) {
        // Rounding or a matrix that is no rotation can push the sum below zero; fmax keeps the
        // root real, and the test after it returns the identity instead of dividing by zero.
        s = std::sqrt(std::fmax(0.0f, 1.0f + m[0][0] - m[1][1] - m[2][2])) * 2.0f; // 4x
        if (!(s > 0.0f))
            return Quat{};
        q.x = 0.25f * s;
        q.y = (m[0][1] + m[1][0]) / s;
        q.z = (m[0][2] + m[2][0]) / s;
        q.w = (m[1][2] - m[2][1]) / s;
    } else if (big == 1) {
        s = std::sqrt(std::fmax(0.0f, 1.0f + m[1][1] - m[0][0] - m[2][2])) * 2.0f; // 4y
        if (!(s > 0.0f))
            return Quat{};
        q.x = (m[0][1] + m[1][0]) / s;
        q.y = 0.25f * s;
        q.z = (m[1][2] + m[2][1]) / s;
        q.w = (m[2][0] - m[0][2]) / s;
    } else {
        s = std::sqrt(std::fmax(0.0f, 1.0f + m[2][2] - m[0][0] - m[1][1])) * 2.0f; // 4z
        if (!(s > 0.0f))
            return Quat{};
        q.x = (m[0][2] + m[2][0]) / s;
        q.y = (m[1][2] + m[2][1]) / s;
        q.z = 0.25f * s;
        q.w = (m[0][1] - m[1][0]) / s;
    }
    return q;
}

// For a unit quaternion this is the axis times half the angle, with w 0: a quarter turn about Z
// gives z = 0.785. Without a vector part there is no axis, so the result is zero.
Quat quat_ln(const Quat& q) {
    const float vlen = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(vlen > 0.0f))
        return {0.0f, 0.0f, 0.0f, 0.0f};
    const float theta = std::atan2(vlen, q.w);
    const float k = theta / vlen;
    return {q.x * k, q.y * k, q.z * k, 0.0f};
}

// Undoes quat_ln and ignores w; a zero vector part gives the identity.
Quat quat_exp(const Quat& q) {
    const float theta = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(theta > 0.0f))
        return Quat{};
    const float k = std::sin(theta) / theta;
    return {q.x * k, q.y * k, q.z * k, std::cos(theta)};
}

Quat quat_slerp(const Quat& a, const Quat& b, float t) {
    float cosom = quat_dot(a, b);
    float sign = 1.0f;
    // q and -q are the same rotation, so a negative dot product means the other sign of b lies
    // nearer; flipping it takes the shorter arc.
    if (cosom < 0.0f) {
        cosom = -cosom;
        sign = -1.0f;
    }
    // Plain linear weights, kept when the cosine is within 0.001 of 1. The result is not
    // normalized afterwards, so its length may then fall slightly below 1.
    float s0 = 1.0f - t;
    float s1 = t;
    // Close quaternions: the arc is nearly straight and sin(theta) would lose all precision.
    if (1.0f - cosom > 0.001f) {
        const float theta = std::acos(std::fmin(cosom, 1.0f));
        const float sinTheta = std::sin(theta);
        s0 = std::sin((1.0f - t) * theta) / sinTheta;
        s1 = std::sin(t * theta) / sinTheta;
    }
    s1 *= sign;
    return {s0 * a.x + s1 * b.x, s0 * a.y + s1 * b.y, s0 * a.z + s1 * b.z, s0 * a.w + s1 * b.w};
}

// Takes q1 and the a, b and c from quat_squad_setup. The outer weight is 0 at t = 0 and t = 1, so
// the curve passes through the rotations q1 and c; it peaks at 0.5 in the middle, where a and b
// pull the most.
Quat quat_squad(const Quat& q1, const Quat& a, const Quat& b, const Quat& c, float t) {
    return quat_slerp(quat_slerp(q1, c, t), quat_slerp(a, b, t), 2.0f * t * (1.0f - t));
}

namespace {

Quat neg(const Quat& q) {
    return {-q.x, -q.y, -q.z, -q.w};
}

// q with its sign chosen so that it lies in the hemisphere of ref.
Quat same_hemisphere(const Quat& ref, const Quat& q) {
    // The sum is the shorter of the two exactly when the dot product is negative; on a tie q keeps
    // its sign.
    const Quat sum{ref.x + q.x, ref.y + q.y, ref.z + q.z, ref.w + q.w};
    const Quat diff{ref.x - q.x, ref.y - q.y, ref.z - q.z, ref.w - q.w};
    return quat_length_sq(sum) < quat_length_sq(diff) ? neg(q) : q;
}

// Hamilton product a·b.
Quat hamilton(const Quat& a, const Quat& b) {
    return quat_multiply(b, a);
}

// Inner control point: q · exp(-(ln(q⁻¹·next) + ln(q⁻¹·prev)) / 4).
Quat control_point(const Quat& prev, const Quat& q, const Quat& next) {
    // Expresses both neighbours relative to q, so that their logarithms can be added as plain
    // vectors. Neighbours at equal and opposite turns cancel out, and the control point is then q
    // itself.
    const Quat inv = quat_inverse(q);
    const Quat l1 = quat_ln(hamilton(inv, next));
    const Quat l2 = quat_ln(hamilton(inv, prev));
    const Quat e{-0.25f * (l1.x + l2.x), -0.25f * (l1.y + l2.y), -0.25f * (l1.z + l2.z), 0.0f};
    return hamilton(q, quat_exp(e));
}

} // namespace

// Prepares the segment from q1 to q2. a is written before q1 is read for b, so a must not be the
// same object as q1.
void quat_squad_setup(Quat& a, Quat& b, Quat& c, const Quat& q0, const Quat& q1, const Quat& q2,
                      const Quat& q3) {
    const Quat p0 = same_hemisphere(q1, q0);
    const Quat p2 = same_hemisphere(q1, q2);
    // Aligned with p2 rather than q1, so that each key follows the sign of the one before it.
    const Quat p3 = same_hemisphere(p2, q3);
    a = control_point(p0, q1, p2);
    b = control_point(q1, p2, p3);
    // q2 with its chosen sign; b was computed for this sign, so pass c to quat_squad rather than
    // the original q2.
    c = p2;
}

} // namespace plat
