#pragma once

// Vector, matrix and quaternion math of the rendering layer.
//
// Conventions (shared by every caller; tests pin them):
// - Row vectors: a point p maps to p·M, and a·b applies a first, then b.
// - Left-handed coordinates, projected depth 0 (near) .. 1 (far).
// - Matrix m[r][c] is row r, column c; the 16 floats are stored row by row (m11, m12, ... m44).
// - Quaternions are (x, y, z, w); quat_multiply(q1, q2) is "rotate by q1, then by q2", which is the
//   Hamilton product q2·q1.
// - Positive rotation about +y turns +z toward +x; about +x turns +z toward -y; about +z turns +x
//   toward +y.
//
// Everything is plain float arithmetic in a fixed order so that results are reproducible.

namespace plat {

struct Vec2 {
    float x = 0.0f, y = 0.0f;
};

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct Vec4 {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// Default: the identity rotation.
struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// Default: the identity matrix.
struct alignas(16) Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
static_assert(sizeof(Matrix) == 64, "a matrix is 16 packed floats");

inline bool operator==(const Vec2& a, const Vec2& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator==(const Vec3& a, const Vec3& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator==(const Vec4& a, const Vec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator==(const Quat& a, const Quat& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
bool operator==(const Matrix& a, const Matrix& b);

inline Vec3 operator+(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(const Vec3& a) {
    return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(const Vec3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(float s, const Vec3& a) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec2 operator+(const Vec2& a, const Vec2& b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(const Vec2& a, const Vec2& b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(const Vec2& a, float s) {
    return {a.x * s, a.y * s};
}

// --- 2-D vectors
float vec2_length(const Vec2& v);
// A zero vector stays zero.
Vec2 vec2_normalize(const Vec2& v);

// --- 3-D vectors
float vec3_dot(const Vec3& a, const Vec3& b);
Vec3 vec3_cross(const Vec3& a, const Vec3& b);
float vec3_length(const Vec3& v);
float vec3_length_sq(const Vec3& v);
// A zero vector stays zero.
Vec3 vec3_normalize(const Vec3& v);
Vec3 vec3_lerp(const Vec3& a, const Vec3& b, float t);
// (x, y, z, 0)·M: directions, no translation.
Vec3 vec3_transform_normal(const Vec3& v, const Matrix& m);
// (x, y, z, 1)·M without division. Inline, as the projections of every anchored hit shape use it.
inline Vec4 vec3_transform(const Vec3& v, const Matrix& m) {
    Vec4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
    return r;
}
// (x, y, z, 1)·M divided by the resulting w. A w of exactly 0 (a point at infinity) is left
// undivided rather than turned into infinities.
inline Vec3 vec3_transform_coord(const Vec3& v, const Matrix& m) {
    const Vec4 r = vec3_transform(v, m);
    if (r.w == 0.0f)
        return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// --- 4-D vectors
float vec4_dot(const Vec4& a, const Vec4& b);
float vec4_length(const Vec4& v);
// A zero vector stays zero.
Vec4 vec4_normalize(const Vec4& v);
inline Vec4 vec4_transform(const Vec4& v, const Matrix& m) {
    Vec4 r;
    r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
    r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
    r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
    r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
    return r;
}

// --- matrices
Matrix mat_identity();
bool mat_is_identity(const Matrix& m);
// a·b: a acts first.
Matrix mat_multiply(const Matrix& a, const Matrix& b);
Matrix mat_transpose(const Matrix& m);
float mat_determinant(const Matrix& m);
// False (and out untouched) when m is singular or not finite.
bool mat_inverse(const Matrix& m, Matrix& out);
Matrix mat_translation(float x, float y, float z);
Matrix mat_scaling(float x, float y, float z);
Matrix mat_rotation_x(float angle);
Matrix mat_rotation_y(float angle);
Matrix mat_rotation_z(float angle);
// The axis is normalised first; a zero axis gives the identity.
Matrix mat_rotation_axis(const Vec3& axis, float angle);
// The quaternion is used as given (not normalised); the zero quaternion gives the identity.
Matrix mat_rotation_quaternion(const Quat& q);
Matrix mat_rotation_yaw_pitch_roll(float yaw, float pitch, float roll);
// Left-handed look-at: z = normalise(at - eye), x = normalise(up × z), y = z × x.
Matrix mat_look_at_lh(const Vec3& eye, const Vec3& at, const Vec3& up);
// Left-handed perspective, depth 0 at zn and 1 at zf.
Matrix mat_perspective_fov_lh(float fovY, float aspect, float zn, float zf);

// --- quaternions
Quat quat_identity();
float quat_dot(const Quat& a, const Quat& b);
float quat_length(const Quat& q);
float quat_length_sq(const Quat& q);
// A zero quaternion stays zero.
Quat quat_normalize(const Quat& q);
Quat quat_conjugate(const Quat& q);
// Conjugate divided by the squared length; the zero quaternion stays zero.
Quat quat_inverse(const Quat& q);
// Rotation by q1 followed by rotation by q2.
Quat quat_multiply(const Quat& q1, const Quat& q2);
// The axis is normalised first; a zero axis gives the identity.
Quat quat_rotation_axis(const Vec3& axis, float angle);
// Roll about z first, then pitch about x, then yaw about y.
Quat quat_rotation_yaw_pitch_roll(float yaw, float pitch, float roll);
// Rotation part (upper 3×3) of m as a quaternion.
Quat quat_rotation_matrix(const Matrix& m);
// Logarithm and exponential of unit quaternions (w of the logarithm is 0).
Quat quat_ln(const Quat& q);
Quat quat_exp(const Quat& q);
// Spherical interpolation along the shorter arc; t = 0 gives a, t = 1 gives b (or -b).
Quat quat_slerp(const Quat& a, const Quat& b, float t);
// Spherical quadrangle interpolation between q1 (t = 0) and c (t = 1) with control points a, b:
// slerp(slerp(q1, c, t), slerp(a, b, t), 2t(1 - t)).
Quat quat_squad(const Quat& q1, const Quat& a, const Quat& b, const Quat& c, float t);
// Control points for quat_squad between q1 and q2 of the key sequence q0, q1, q2, q3. Signs are
// chosen so that neighbouring keys lie in the same hemisphere; c receives the adjusted q2.
void quat_squad_setup(Quat& a, Quat& b, Quat& c, const Quat& q0, const Quat& q1, const Quat& q2,
                      const Quat& q3);

} // namespace plat
