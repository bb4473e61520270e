#pragma once
// What the target aura needs of the actor it surrounds; the actor clears itself from the aura
// before it goes.
#include <cstdint>

class AuraTarget {
public:
    virtual ~AuraTarget() = default;
    // The actor's scene node in the graphics device's registry; -1 none.
    virtual std::int32_t AuraNode() const = 0;
    // The actor's position on the 640 x 480 field.
    virtual float AuraX() const = 0;
    virtual float AuraY() const = 0;
    virtual std::int32_t AuraHitPoints() const = 0;
};
