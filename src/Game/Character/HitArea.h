#pragma once
// The ordered hit shapes of one object, tested list against list. The first colliding pair in list
// order decides; 16 means nothing collided. No allocation happens during a test. The shapes change
// only through the operations below, which keep each shape's box and the area's box up to date, so a
// test of two areas far apart ends at one box test.
#include "Data/BlockPoolSet.h"
#include "Game/Character/HitShape.h"

#include <cstdint>
#include <vector>

class HitArea {
public:
    // Index of the new shape; -1 (nothing added) for the anchored-only polygon type.
    int AddShape(std::int32_t id, std::int32_t type, float c0 = 0, float c1 = 0, float c2 = 0, float c3 = 0,
                 float c4 = 0);
    int AddAnchoredShape(std::int32_t id, std::int32_t type, std::int32_t a0 = -1, std::int32_t a1 = -1,
                         std::int32_t a2 = -1, std::int32_t a3 = -1, std::int32_t a4 = -1, std::int32_t a5 = -1,
                         std::int32_t a6 = -1, std::int32_t a7 = -1);
    // Sets id, type and geometry; points go to the local points when `local`, else to the world
    // points (polygons always to the world points). False for an index outside the list.
    bool SetShape(int index, std::int32_t id, std::int32_t type, bool local, const float* c, int count);
    bool SetShapeAnchors(int index, std::int32_t id, std::int32_t type, const std::int32_t* anchors);
    // Recomputes the world points from the owner's position and the anchor nodes' screen positions.
    void UpdateWorld(float x, float y);
    // True when UpdateWorld(x, y) would give the world points already held: no shape changed and
    // no scene node was placed since they were made at this position.
    bool IsCurrent(float x, float y) const;
    // Id of the first collision (this area's shape when returnOwn, else the other's); 16 for none.
    std::int32_t HitTest(const HitArea& other, bool returnOwn) const;
    bool Clear();

    // The shapes come from the game's block pools: most objects have one or two.
    using ShapeList = std::vector<HitShape, GamePoolAllocator<HitShape>>;
    const ShapeList& Shapes() const { return shapes_; }
    // Holds every point a test can find a collision at: the shapes' boxes widened by more than the
    // tests' rounding; unbounded when a point is not finite, empty without a shape to test.
    const HitBounds& Bounds() const { return bounds_; }
    // Counts the shape changes of every area (not the recomputations of world points), so that a
    // pass holding boxes can tell when one may have changed under it.
    static std::uint64_t ShapeRevision();

    std::uint8_t changed = 0;

private:
    void ShapeChanged(HitShape& shape);
    void BoundsChanged();

    ShapeList shapes_;
    HitBounds bounds_ = kEmptyHitBounds;
    bool madeOnce_ = false;
    float madeAtX_ = 0.0f;
    float madeAtY_ = 0.0f;
    std::uint64_t madeAtRevision_ = 0;
};

// Geometry on world points.
bool PointInCircle(float px, float py, float cx, float cy, float r);
bool CirclesOverlap(const HitShape& a, const HitShape& b);
bool SegmentHitsCircle(float ax, float ay, float bx, float by, float cx, float cy, float r);
bool SegmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy);
bool PointInPolygon(int n, float px, float py, const HitPoint* polygon);
bool CircleHitsPolygon(const HitShape& circle, const HitShape& polygon);
bool PolygonsOverlap(const HitShape& a, const HitShape& b);
