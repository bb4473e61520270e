#pragma once
// A node's local placement. The local matrix is
// T(-pivot)·S·R(rotation)·R(pivot rotation)·T(position).

#include "Graphics/MatrixRef.h"
#include "Platform/GfxMath.h"

struct Transform {
    plat::Vec3 position;
    plat::Quat rotation;
    plat::Vec3 scale{1.0f, 1.0f, 1.0f};
    plat::Vec3 pivotPosition;
    plat::Quat pivotRotation;

    // m = m·local.
    void ApplyTo(MatrixRef& m) const;
    // m = local·m.
    void ApplyToStack(MatrixRef& m) const;
    plat::Matrix ToMatrix() const;
};
