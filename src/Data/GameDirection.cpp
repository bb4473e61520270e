/*
 * Turns a direction and a length into x and y offsets.
 */
#include "Data/GameDirection.h"

#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

} // namespace

void PolarToXY(float direction, float length, float* x, float* y) {
    // Direction 0.5 becomes 1.5 pi, so x is about 0 and y is -length.
    const float radians = (direction + 1.0f) * kPi;
    if (x != nullptr)
        *x = std::cos(radians) * length;
    if (y != nullptr)
        *y = std::sin(radians) * length;
}

plat::Vec3 PolarToVec3(float direction, float length) {
    plat::Vec3 v;
    PolarToXY(direction, length, &v.x, &v.y);
    return v;
}
