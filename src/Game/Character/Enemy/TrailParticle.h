#pragma once
// One short-lived particle of an exhaust or a trail, drawn as a world billboard.
#include "Graphics/Color.h"
#include "Platform/GfxMath.h"

#include <cstdint>

struct TrailParticle {
    std::int32_t age = 0;
    plat::Vec3 position{0.0f, 0.0f, 0.0f};
    // In a missile's flame mode x carries the flame's speed factor.
    plat::Vec3 velocity{0.0f, 0.0f, 0.0f};
    float width = 1.0f;
    float height = 1.0f;
    Color colour{1.0f, 1.0f, 1.0f, 1.0f};
    float angle = 0.0f;
};
