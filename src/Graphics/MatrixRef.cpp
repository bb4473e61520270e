/*
 * Ties one pool block to the lifetime of a handle and changes the matrix in it in place. Copies
 * take a block of their own and copy the values, while a move hands the block over and leaves the
 * source null. The matrix operations do not test for null, so a moved-from handle must first be
 * given a block by assignment.
 */
#include "Graphics/MatrixRef.h"

#include "Graphics/MatrixPool.h"

#include <utility>

MatrixRef::MatrixRef() : block_(MatrixPool::Alloc()) {}

MatrixRef::MatrixRef(const MatrixRef& other) : block_(MatrixPool::Alloc()) {
    if (other.block_ != nullptr)
        *block_ = *other.block_;
}

MatrixRef::MatrixRef(MatrixRef&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}

// An empty source changes nothing here: the held matrix stays as it was.
MatrixRef& MatrixRef::operator=(const MatrixRef& other) {
    if (this != &other && other.block_ != nullptr) {
        if (block_ == nullptr)
            block_ = MatrixPool::Alloc();
        *block_ = *other.block_;
    }
    return *this;
}

MatrixRef::~MatrixRef() {
    if (block_ != nullptr)
        MatrixPool::Free(block_);
    block_ = nullptr;
}

void MatrixRef::SetIdentity() {
    *block_ = plat::mat_identity();
}

// A scale on the right multiplies whole columns, the translation row included; column 3 stays.
void MatrixRef::Scale(float sx, float sy, float sz) {
    const float f[3] = {sx, sy, sz};
    for (int c = 0; c < 3; ++c) {
        if (f[c] == 1.0f)
            continue;
        for (int r = 0; r < 4; ++r)
            block_->m[r][c] *= f[c];
    }
}

// Each row gains its own w times v. With a last column of 0, 0, 0, 1 only row 3 changes.
void MatrixRef::Translate(const plat::Vec3& v) {
    for (auto& row : block_->m) {
        const float w = row[3];
        row[0] += w * v.x;
        row[1] += w * v.y;
        row[2] += w * v.z;
    }
}

void MatrixRef::Rotate(const plat::Quat& q) {
    // For a unit quaternion, w of 1 or -1 means no rotation.
    if (q.w == 1.0f || q.w == -1.0f)
        return;
    *block_ = plat::mat_multiply(*block_, plat::mat_rotation_quaternion(q));
}

void MatrixRef::PostMultiply(const plat::Matrix& n) {
    *block_ = plat::mat_multiply(*block_, n);
}

void MatrixRef::PreMultiply(const plat::Matrix& n) {
    *block_ = plat::mat_multiply(n, *block_);
}

// A scale on the left multiplies rows 0 to 2, so the translation in row 3 stays.
void MatrixRef::PreScale(float sx, float sy, float sz) {
    const float f[3] = {sx, sy, sz};
    for (int r = 0; r < 3; ++r) {
        if (f[r] == 1.0f)
            continue;
        for (float& v : block_->m[r])
            v *= f[r];
    }
}

void MatrixRef::PreTranslate(float x, float y, float z) {
    plat::Matrix& m = *block_;
    float row[4];
    for (int c = 0; c < 4; ++c)
        row[c] = x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c] + m.m[3][c];
    for (int c = 0; c < 4; ++c)
        m.m[3][c] = row[c];
}

void MatrixRef::PreRotate(const plat::Quat& q) {
    if (q.w == 1.0f || q.w == -1.0f)
        return;
    *block_ = plat::mat_multiply(plat::mat_rotation_quaternion(q), *block_);
}

plat::Matrix MultiplyMatrices(const plat::Matrix& a, const plat::Matrix& b) {
    return plat::mat_multiply(a, b);
}
