#pragma once
// The description of one particle emitter that game objects hand to the trails layer (copied whole).
#include <cstdint>

// Values of TrailElementParams::mode.
enum TrailMode : std::int32_t {
    kTrailGather = 0,
    kTrailTrail = 1,
    kTrailLineBurst = 2,
    kTrailRingBurst = 3,
    kTrailPointBurst = 4,
};

struct TrailElementParams {
    // A TrailMode value.
    std::int32_t mode = 0;
    // Scene-node id of the anchor; -1: the caller sets positionA itself.
    std::int32_t nodeA = -1;
    float positionA[3] = {0.0f, 0.0f, 0.0f};
    std::int32_t nodeB = -1;
    float positionB[3] = {0.0f, 0.0f, 0.0f};
    // The random part of a particle's travel is spread x 0.002 long.
    float spread = 100.0f;
    // Continuous modes: chance in percent per frame; burst modes: particle count.
    std::int32_t count = 30;
    float length = 5.0f;
    float direction = 0.0f;
    std::int32_t life = 60;
    std::uint32_t colour = 0xFFFFFFFFu;
    std::uint8_t primaryTechnique = 1;
    float size = 1.0f;
};
