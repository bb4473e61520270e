#pragma once
// What the morphing sphere needs of the actor it surrounds; the actor clears itself from the
// sphere before it goes.
#include <cstdint>

class SphereTarget {
public:
    virtual ~SphereTarget() = default;
    // The actor's scene node in the graphics device's registry; -1 none.
    virtual std::int32_t SphereNode() const = 0;
    // The actor's hit flash, 0..1.
    virtual float SphereFlash() const = 0;
};
