#pragma once
// Owning handle of one pooled matrix block, with the in-place matrix
// operations of the scene graph. Post-operations put the new factor on the
// right (it acts after the held matrix on row vectors), pre-operations on the
// left.

#include "Platform/GfxMath.h"

class MatrixRef {
public:
    // Takes a block; its contents are not initialised.
    MatrixRef();
    MatrixRef(const MatrixRef& other);
    MatrixRef(MatrixRef&& other) noexcept;
    MatrixRef& operator=(const MatrixRef& other);
    ~MatrixRef();

    plat::Matrix* Get() { return block_; }
    const plat::Matrix* Get() const { return block_; }
    plat::Matrix& operator*() { return *block_; }
    const plat::Matrix& operator*() const { return *block_; }
    plat::Matrix* operator->() { return block_; }
    const plat::Matrix* operator->() const { return block_; }
    bool HasBlock() const { return block_ != nullptr; }

    void Set(const plat::Matrix& m) { *block_ = m; }
    void SetIdentity();
    void Scale(float sx, float sy, float sz);
    void Translate(const plat::Vec3& v);
    void Rotate(const plat::Quat& q);
    void PostMultiply(const plat::Matrix& n);
    void PreMultiply(const plat::Matrix& n);
    void PreScale(float sx, float sy, float sz);
    void PreTranslate(float x, float y, float z);
    void PreRotate(const plat::Quat& q);

private:
    plat::Matrix* block_;
};

// a·b by value.
plat::Matrix MultiplyMatrices(const plat::Matrix& a, const plat::Matrix& b);
