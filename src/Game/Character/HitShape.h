#pragma once
// One hit shape of a hit area: a circle, a thick segment (kept as its 4-point quad), an
// axis-aligned box or a polygon of 3..8 points, in local or anchored form. Its id doubles as a
// flag word for enemies (armour, harmless, pass-through, stops charged shots); 16 means no hit.
#include <cstdint>
#include <limits>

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

// An axis-aligned box in screen coordinates; an empty one has its minimum above its maximum.
struct HitBounds {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
};

inline constexpr float kHitUnbounded = std::numeric_limits<float>::infinity();
inline constexpr HitBounds kEmptyHitBounds{kHitUnbounded, kHitUnbounded, -kHitUnbounded, -kHitUnbounded};
inline constexpr HitBounds kWholeHitPlane{-kHitUnbounded, -kHitUnbounded, kHitUnbounded, kHitUnbounded};

// False when one box lies wholly beyond the other on an axis (touching boxes meet).
inline bool BoundsMeet(const HitBounds& a, const HitBounds& b) {
    return !(a.minX > b.maxX || b.minX > a.maxX || a.minY > b.maxY || b.minY > a.maxY);
}

inline bool SameBounds(const HitBounds& a, const HitBounds& b) {
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

struct HitShape {
    std::int32_t type = kHitNone;
    std::int32_t id = kHitNoId;
    std::uint8_t anchored = 0;
    // Set while an anchor node lies outside its camera's depth range: the shape is not drawn
    // anywhere the player can see, so it touches nothing until the node comes back into view.
    std::uint8_t outOfView = 0;
    // Scene-node ids; some entries of anchored circles, boxes and segments carry sizes instead.
    std::int32_t anchors[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    HitPoint localPoints[8];
    HitPoint worldPoints[8];
    // The box of the world points as the tests see them (a circle's reaches its radius either
    // way); kept by the area whenever the points or the type change.
    HitBounds bounds;

    // Points of the shape as the tests see it: 4 below type 13, type - 10 from 13 on.
    int PointCount() const { return type >= kHitPolygon3 ? type - 10 : 4; }
    // Types that carry points the tests can read; the others (0, and those without geometry beyond
    // the eight points) never collide, nor does a shape out of view.
    bool Testable() const { return type > kHitNone && type <= kHitPolygon8 && outOfView == 0; }
};
