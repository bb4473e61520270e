#pragma once
// A stretched flash that game objects hand to the effects overlay; the overlay copies it whole.
#include <cstdint>

struct BurstParams {
    // 0: drawn on the overlay's own sprite layer; any other: on the shared sprite layer 16.
    std::int32_t kind = 1;
    float x = 320.0f;
    float y = 240.0f;
    float z = 0.0f;
    float velocityX = 0.0f;
    float velocityY = 0.0f;
    float velocityZ = 0.0f;
    std::uint32_t colour = 0xFFFFFFFFu;
    // Height in pixels reached at the end of the life.
    float size = 100.0f;
    std::int32_t life = 60;
    // Sprite angle in units of pi.
    float angle = 0.0f;
    std::int32_t age = 0;
};
