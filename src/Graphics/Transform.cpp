#include "Graphics/Transform.h"

void Transform::ApplyTo(MatrixRef& m) const {
    m.Translate(-pivotPosition);
    m.Scale(scale.x, scale.y, scale.z);
    m.Rotate(rotation);
    m.Rotate(pivotRotation);
    m.Translate(position);
}

void Transform::ApplyToStack(MatrixRef& m) const {
    m.PreTranslate(position.x, position.y, position.z);
    m.PreRotate(pivotRotation);
    m.PreRotate(rotation);
    m.PreScale(scale.x, scale.y, scale.z);
    m.PreTranslate(-pivotPosition.x, -pivotPosition.y, -pivotPosition.z);
}

plat::Matrix Transform::ToMatrix() const {
    // A pooled block, not a stack: placing a node every frame must not touch the heap.
    MatrixRef m;
    m.SetIdentity();
    ApplyTo(m);
    return *m;
}
