#pragma once
// One hit shape of a hit area: a circle, a thick segment (kept as its 4-point quad), an
// axis-aligned box or a polygon of 3..8 points, in local or anchored form. Its id doubles as a
// flag word for enemies (armour, harmless, pass-through, stops charged shots); 16 means no hit.
#include <cstdint>

enum HitShapeType : std::int32_t {
    kHitNone = 0,
    kHitCircle = 1,
    kHitSegment = 2,
    kHitBox = 3,
    // Only as anchors; becomes kHitPolygon3 + (points - 3).
    kHitAnchoredPolygon = 4,
    kHitPolygon3 = 13,
    kHitPolygon8 = 18,
};

inline constexpr std::int32_t kHitNoId = 16;

struct HitPoint {
    float x = 0.0f;
    float y = 0.0f;
};

struct HitShape {
    std::int32_t type = kHitNone;
    std::int32_t id = kHitNoId;
    std::uint8_t anchored = 0;
    // Scene-node ids; some entries of anchored circles, boxes and segments carry sizes instead.
    std::int32_t anchors[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    HitPoint localPoints[8];
    HitPoint worldPoints[8];

    // Points of the shape as the tests see it: 4 below type 13, type - 10 from 13 on.
    int PointCount() const { return type >= kHitPolygon3 ? type - 10 : 4; }
};
