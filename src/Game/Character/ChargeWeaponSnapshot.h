#pragma once
// The charge weapon's 40-byte state stored in replay sections, ten 32-bit words in this order.
#include <cstdint>

struct ChargeWeaponSnapshot {
    float x = 0.0f;
    float y = 0.0f;
    float lastLaunchX = 0.0f;
    float lastLaunchY = 0.0f;
    float level = 0.0f;
    std::int32_t state = 0;
    std::int32_t age = 0;
    std::int32_t cooldown = 0;
    float originX = 0.0f;
    float originY = 0.0f;
};
static_assert(sizeof(ChargeWeaponSnapshot) == 40);
