#include "Graphics/Transform.h"

#include "Graphics/MatrixStack.h"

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
    MatrixStack s;
    ApplyTo(s);
    return *s;
}
