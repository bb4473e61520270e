/*
 * Stores an object's hit shapes and finds the first colliding pair between two areas. SetShape and
 * SetShapeAnchors record geometry, UpdateWorld turns local points or anchor nodes into world
 * points, and HitTest compares those. Each shape keeps a box and the area a widened one round
 * them, so areas far apart are dismissed early. A changed shape's box must be refreshed before the
 * area's, because BoundsChanged reads the shape boxes. Local geometry reaches the tests only
 * through UpdateWorld.
 */
#include "Game/Character/HitArea.h"

#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

namespace {

constexpr int kMaxCoordinates = 16;

bool IsPolygonType(std::int32_t type) {
    // Polygon codes are ten plus the number of points, which is why the loops below run to type -
    // 10.
    return type >= kHitPolygon3 && type <= kHitPolygon8;
}

// A missing anchor node gives the screen origin. A node behind the eye (or nearer than the near
// plane, or past the far plane) projects to a mirrored or far-flung point that is never drawn: a
// segment to it could reach across the whole field unseen, so its shape is marked out of view.
HitPoint AnchorPosition(std::int32_t nodeId, HitShape& shape) {
    HitPoint p;
    SceneNode* node = gGraphicsDevice.GetNode(nodeId);
    if (node != nullptr) {
        float depth = 0.0f;
        // Written as a negation so that a depth that is not a number also marks the shape. The
        // flag is set here but not cleared, so one such anchor marks the whole shape whatever the
        // others give.
        if (node->GetScreenPosition(&p.x, &p.y, &depth) && !(depth >= 0.0f && depth <= 1.0f))
            shape.outOfView = 1;
    }
    return p;
}

// Half the width goes to each side of the line: (0,0) to (10,0) with width 4 gives (0,2), (0,-2),
// (10,-2), (10,2), in order round the outline as the polygon tests need.
void SetSegmentQuad(HitPoint* points, float x0, float y0, float x1, float y1, float width) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    // A zero length has no direction and would divide by zero, so the quad shrinks to one point.
    if (dx == 0.0f && dy == 0.0f) {
        for (int i = 0; i < 4; ++i)
            points[i] = {x0, y0};
        return;
    }
    const float length = std::sqrt(dx * dx + dy * dy);
    const float ox = -dy / length * width * 0.5f;
    const float oy = dx / length * width * 0.5f;
    points[0] = {x0 + ox, y0 + oy};
    points[1] = {x0 - ox, y0 - oy};
    points[2] = {x1 - ox, y1 - oy};
    points[3] = {x1 + ox, y1 + oy};
}

// Sorting puts the smallest corner at index 0 and the largest at index 2, which BoxesOverlap
// relies on.
void SetBoxCorners(HitPoint* points, float x0, float y0, float x1, float y1) {
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    points[0] = {x0, y0};
    points[1] = {x0, y1};
    points[2] = {x1, y1};
    points[3] = {x1, y0};
}

// Shape changes of every area; the game thread makes them, a loading thread may build areas.
std::atomic<std::uint64_t> gShapeRevision{0};

HitBounds BoundsOf(const HitPoint* points, int n) {
    HitBounds b{points[0].x, points[0].y, points[0].x, points[0].y};
    for (int i = 1; i < n; ++i) {
        b.minX = std::min(b.minX, points[i].x);
        b.maxX = std::max(b.maxX, points[i].x);
        b.minY = std::min(b.minY, points[i].y);
        b.maxY = std::max(b.maxY, points[i].y);
    }
    return b;
}

HitBounds ShapeBounds(const HitShape& s) {
    if (!s.Testable())
        return kEmptyHitBounds;
    if (s.type == kHitCircle) {
        // The tests square the radius, so a negative one reaches as far as its size.
        const HitPoint c = s.worldPoints[0];
        const float r = std::fabs(s.worldPoints[1].x);
        return {c.x - r, c.y - r, c.x + r, c.y + r};
    }
    return BoundsOf(s.worldPoints, s.PointCount());
}

// Far more than the few roundings between a box and the tests on the same points.
float Margin(float v) {
    return 0.5f + std::fabs(v) * (1.0f / 4096.0f);
}

bool CircleMeetsPolygon(const HitShape& circle, const HitShape& polygon, const HitBounds& b);
bool PolygonsMeet(const HitShape& a, const HitBounds& ba, const HitShape& b, const HitBounds& bb);

bool BoxesOverlap(const HitShape& p, const HitShape& q) {
    const HitPoint* a = p.worldPoints;
    const HitPoint* b = q.worldPoints;
    return !(a[0].x > b[2].x || b[0].x > a[2].x || a[0].y > b[2].y || b[0].y > a[2].y);
}

// The shapes' kept boxes stand for the ones the free tests compute from the same points.
bool ShapesCollide(const HitShape& p, const HitShape& q) {
    // Segments are kept as quads, so they share the polygon tests with polygons and with boxes
    // that meet another kind.
    if (p.type == kHitBox && q.type == kHitBox)
        return BoxesOverlap(p, q);
    if (p.type == kHitCircle)
        return q.type == kHitCircle ? CirclesOverlap(p, q) : CircleMeetsPolygon(p, q, q.bounds);
    if (q.type == kHitCircle)
        return CircleMeetsPolygon(q, p, p.bounds);
    return PolygonsMeet(p, p.bounds, q, q.bounds);
}

bool CircleMeetsPolygon(const HitShape& circle, const HitShape& polygon, const HitBounds& b) {
    const float cx = circle.worldPoints[0].x;
    const float cy = circle.worldPoints[0].y;
    const float r = circle.worldPoints[1].x;
    // b must enclose the polygon's current world points, or a real hit would be dismissed here.
    if (cx - r > b.maxX || b.minX > cx + r || cy - r > b.maxY || b.minY > cy + r)
        return false;
    const int n = polygon.PointCount();
    const HitPoint* p = polygon.worldPoints;
    for (int i = 0; i < n; ++i)
        if (PointInCircle(p[i].x, p[i].y, cx, cy, r))
            return true;
    for (int i = 0; i < n; ++i) {
        const HitPoint& a = p[i];
        const HitPoint& e = p[(i + 1) % n];
        if (SegmentHitsCircle(a.x, a.y, e.x, e.y, cx, cy, r))
            return true;
    }
    // Catches a circle wholly inside: radius 1 in the middle of a 10 by 10 box reaches no corner
    // or edge.
    return PointInPolygon(n, cx, cy, p);
}

bool PolygonsMeet(const HitShape& a, const HitBounds& ba, const HitShape& b, const HitBounds& bb) {
    if (ba.minX > bb.maxX || bb.minX > ba.maxX || ba.minY > bb.maxY || bb.minY > ba.maxY)
        return false;
    const int na = a.PointCount();
    const int nb = b.PointCount();
    const HitPoint* pa = a.worldPoints;
    const HitPoint* pb = b.worldPoints;
    for (int i = 0; i < na; ++i) {
        const HitPoint& a0 = pa[i];
        const HitPoint& a1 = pa[(i + 1) % na];
        for (int j = 0; j < nb; ++j) {
            const HitPoint& b0 = pb[j];
            const HitPoint& b1 = pb[(j + 1) % nb];
            if (SegmentsCross(a0.x, a0.y, a1.x, a1.y, b0.x, b0.y, b1.x, b1.y))
                return true;
        }
    }
    // Without crossing edges one polygon may still lie within the other, so corners are tried both
    // ways.
    for (int i = 0; i < na; ++i)
        if (PointInPolygon(nb, pa[i].x, pa[i].y, pb))
            return true;
    for (int i = 0; i < nb; ++i)
        if (PointInPolygon(na, pb[i].x, pb[i].y, pa))
            return true;
    return false;
}

} // namespace

int HitArea::AddShape(std::int32_t id, std::int32_t type, float c0, float c1, float c2, float c3, float c4) {
    if (type == kHitAnchoredPolygon)
        return -1;
    shapes_.emplace_back();
    const int index = static_cast<int>(shapes_.size()) - 1;
    const float c[5] = {c0, c1, c2, c3, c4};
    SetShape(index, id, type, true, c, 5);
    return index;
}

int HitArea::AddAnchoredShape(std::int32_t id, std::int32_t type, std::int32_t a0, std::int32_t a1,
                              std::int32_t a2, std::int32_t a3, std::int32_t a4, std::int32_t a5,
                              std::int32_t a6, std::int32_t a7) {
    shapes_.emplace_back();
    // UpdateWorld reads the anchors only when this is set, and SetShapeAnchors does not set it.
    shapes_.back().anchored = 1;
    const int index = static_cast<int>(shapes_.size()) - 1;
    const std::int32_t anchors[8] = {a0, a1, a2, a3, a4, a5, a6, a7};
    SetShapeAnchors(index, id, type, anchors);
    return index;
}

// Coordinates not given count as zero, and those past the sixteenth are ignored. A circle takes
// centre and radius, the radius going into the second point's x; a segment takes two ends and a
// width, a box two opposite corners in either order.
bool HitArea::SetShape(int index, std::int32_t id, std::int32_t type, bool local, const float* c, int count) {
    if (index < 0 || static_cast<std::size_t>(index) >= shapes_.size())
        return false;
    float v[kMaxCoordinates] = {};
    if (c != nullptr)
        std::copy(c, c + std::clamp(count, 0, kMaxCoordinates), v);
    HitShape& s = shapes_[static_cast<std::size_t>(index)];
    s.id = id;
    s.type = type;
    changed = 1;
    HitPoint* points = local ? s.localPoints : s.worldPoints;
    if (type == kHitCircle) {
        points[0] = {v[0], v[1]};
        points[1].x = v[2];
    } else if (type == kHitSegment) {
        SetSegmentQuad(points, v[0], v[1], v[2], v[3], v[4]);
    } else if (type == kHitBox) {
        SetBoxCorners(points, v[0], v[1], v[2], v[3]);
    } else if (IsPolygonType(type)) {
        // Polygons given by coordinates stay where they were put.
        for (int i = 0; i < type - 10; ++i)
            s.worldPoints[i] = {v[2 * i], v[2 * i + 1]};
    }
    // The box is made from the world points, so after a change to local points it is not final
    // until UpdateWorld.
    ShapeChanged(s);
    BoundsChanged();
    return true;
}

// The anchors' meaning depends on the type: node and radius for a circle, two nodes and a width
// for a segment, node and side length for a box, one node per point for a polygon.
bool HitArea::SetShapeAnchors(int index, std::int32_t id, std::int32_t type, const std::int32_t* anchors) {
    if (index < 0 || static_cast<std::size_t>(index) >= shapes_.size())
        return false;
    HitShape& s = shapes_[static_cast<std::size_t>(index)];
    s.id = id;
    std::copy(anchors, anchors + 8, s.anchors);
    if (type == kHitAnchoredPolygon) {
        // As many points as leading anchors, at least three.
        type = kHitPolygon8;
        // Anchors 4, 7, 9, 2, -1 stop at i = 4 and give type 14, four points. With no -1 from
        // index 3 on, all eight are used.
        for (int i = 3; i < 8; ++i) {
            if (s.anchors[i] == -1) {
                type = 10 + i;
                break;
            }
        }
    }
    s.type = type;
    changed = 1;
    ShapeChanged(s);
    BoundsChanged();
    return true;
}

void HitArea::UpdateWorld(float x, float y) {
    for (HitShape& s : shapes_) {
        if (s.anchored != 0) {
            // Cleared on each pass because AnchorPosition only sets it; otherwise a shape once out
            // of view would stay marked.
            s.outOfView = 0;
            if (s.type == kHitCircle) {
                s.worldPoints[0] = AnchorPosition(s.anchors[0], s);
                s.worldPoints[1].x = static_cast<float>(s.anchors[1]);
            } else if (s.type == kHitSegment) {
                const HitPoint a = AnchorPosition(s.anchors[0], s);
                const HitPoint b = AnchorPosition(s.anchors[1], s);
                SetSegmentQuad(s.worldPoints, a.x, a.y, b.x, b.y, static_cast<float>(s.anchors[2]));
            } else if (s.type == kHitBox) {
                const HitPoint c = AnchorPosition(s.anchors[0], s);
                // The halving is in whole numbers: a side of 9 gives h = 4 and a box 8 across.
                const auto h = static_cast<float>(s.anchors[1] / 2);
                SetBoxCorners(s.worldPoints, c.x - h, c.y - h, c.x + h, c.y + h);
            } else if (IsPolygonType(s.type)) {
                for (int j = 0; j < s.type - 10; ++j)
                    s.worldPoints[j] = s.anchors[j] == -1 ? HitPoint{} : AnchorPosition(s.anchors[j], s);
            }
        } else if (s.type == kHitCircle) {
            s.worldPoints[0] = {x + s.localPoints[0].x, y + s.localPoints[0].y};
            s.worldPoints[1].x = s.localPoints[1].x;
        } else if (s.type == kHitSegment || s.type == kHitBox) {
            for (int i = 0; i < 4; ++i)
                s.worldPoints[i] = {x + s.localPoints[i].x, y + s.localPoints[i].y};
        }
        s.bounds = ShapeBounds(s);
    }
    BoundsChanged();
    changed = 0;
    madeOnce_ = true;
    madeAtX_ = x;
    madeAtY_ = y;
    madeAtRevision_ = SceneNode::PlacementRevision();
}

// A new area has changed at 0 before any world points were made, hence the separate madeOnce_. The
// position is compared exactly, so the slightest move calls for another UpdateWorld.
bool HitArea::IsCurrent(float x, float y) const {
    return changed == 0 && madeOnce_ && madeAtX_ == x && madeAtY_ == y &&
           madeAtRevision_ == SceneNode::PlacementRevision();
}

// This area's list is the outer loop, so its order ranks first; swapping the two areas can settle
// on a different pair.
std::int32_t HitArea::HitTest(const HitArea& other, bool returnOwn) const {
    if (!BoundsMeet(bounds_, other.bounds_))
        return kHitNoId;
    for (const HitShape& p : shapes_) {
        if (!p.Testable())
            continue;
        for (const HitShape& q : other.shapes_) {
            if (!q.Testable())
                continue;
            if (ShapesCollide(p, q))
                return returnOwn ? p.id : q.id;
        }
    }
    return kHitNoId;
}

bool HitArea::Clear() {
    // The room stays: the player's box is rebuilt twice every frame.
    shapes_.clear();
    changed = 1;
    gShapeRevision.fetch_add(1, std::memory_order_relaxed);
    BoundsChanged();
    return true;
}

std::uint64_t HitArea::ShapeRevision() {
    return gShapeRevision.load(std::memory_order_relaxed);
}

void HitArea::ShapeChanged(HitShape& shape) {
    shape.bounds = ShapeBounds(shape);
    gShapeRevision.fetch_add(1, std::memory_order_relaxed);
}

void HitArea::BoundsChanged() {
    HitBounds b = kEmptyHitBounds;
    for (const HitShape& s : shapes_) {
        if (!s.Testable())
            continue;
        const HitBounds& e = s.bounds;
        // An infinite or undefined edge cannot be widened or compared reliably, so the area claims
        // the whole plane and leaves the decision to the shape tests.
        if (!(std::isfinite(e.minX) && std::isfinite(e.minY) && std::isfinite(e.maxX) && std::isfinite(e.maxY))) {
            bounds_ = kWholeHitPlane;
            return;
        }
        b.minX = std::min(b.minX, e.minX);
        b.minY = std::min(b.minY, e.minY);
        b.maxX = std::max(b.maxX, e.maxX);
        b.maxY = std::max(b.maxY, e.maxY);
    }
    // Skipped when no shape was folded in, so the empty box stays empty.
    if (b.minX <= b.maxX)
        b = {b.minX - Margin(b.minX), b.minY - Margin(b.minY), b.maxX + Margin(b.maxX), b.maxY + Margin(b.maxY)};
    bounds_ = b;
}

// The rim counts as inside, and squaring makes the sign of r irrelevant.
bool PointInCircle(float px, float py, float cx, float cy, float r) {
    const float dx = px - cx;
    const float dy = py - cy;
    return r * r >= dx * dx + dy * dy;
}

// Circles that just touch do not collide, unlike boxes: radii 3 and 4 at distance 7 compare 49 >
// 49.
bool CirclesOverlap(const HitShape& a, const HitShape& b) {
    const float dx = a.worldPoints[0].x - b.worldPoints[0].x;
    const float dy = a.worldPoints[0].y - b.worldPoints[0].y;
    const float r = a.worldPoints[1].x + b.worldPoints[1].x;
    return r * r > dx * dx + dy * dy;
}

bool SegmentHitsCircle(float ax, float ay, float bx, float by, float cx, float cy, float r) {
    if (PointInCircle(ax, ay, cx, cy, r) || PointInCircle(bx, by, cx, cy, r))
        return true;
    const float ux = bx - ax;
    const float uy = by - ay;
    const float length2 = ux * ux + uy * uy;
    if (length2 == 0.0f)
        return false;
    // t places the circle's centre along the segment: for (0,0) to (10,0) and centre (5,3), t = 50
    // / 100 = 0.5, so (5,0) is nearest and a radius of 3 just reaches it. Outside 0 to 1 the
    // nearest point is an end, already tested above.
    const float t = ((cx - ax) * ux + (cy - ay) * uy) / length2;
    if (t <= 0.0f || t >= 1.0f)
        return false;
    return PointInCircle(ax + t * ux, ay + t * uy, cx, cy, r);
}

// First, c and d must not lie strictly on the same side of the line a-b. Then num / den is the
// crossing's place along a-b, checked without dividing: (0,0)-(10,0) against (5,-5)-(5,5) gives
// num -50 and den -100, halfway. A crossing exactly at a or b does not count, and parallel
// segments have den 0, which neither range accepts.
bool SegmentsCross(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    const float ux = bx - ax;
    const float uy = by - ay;
    const float side1 = uy * (cx - ax) - ux * (cy - ay);
    const float side2 = uy * (dx - ax) - ux * (dy - ay);
    if (side1 * side2 > 0.0f)
        return false;
    const float vx = dx - cx;
    const float vy = dy - cy;
    const float den = vx * uy - vy * ux;
    const float num = vx * (cy - ay) - vy * (cx - ax);
    if (den > 0.0f)
        return 0.0f < num && num < den;
    return den < num && num < 0.0f;
}

// Adds +1 or -1 for each edge crossing the vertical line through the point, by the side the point
// lies on. A convex outline has two such edges: for (0,0), (0,10), (10,10), (10,0) the point (5,5)
// gets -2, inside, and (5,15) gets 1 - 1 = 0, outside. The opposite winding flips the sign, so 2
// and -2 both count.
bool PointInPolygon(int n, float px, float py, const HitPoint* polygon) {
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const HitPoint& a = polygon[i];
        const HitPoint& b = polygon[(i + 1) % n];
        // A corner exactly on the line belongs to one side only, so two edges meeting there are
        // not both counted when the outline passes through.
        if ((a.x > px && b.x <= px) || (a.x <= px && b.x > px))
            count += (b.x - a.x) * (py - a.y) > (b.y - a.y) * (px - a.x) ? 1 : -1;
    }
    return count == 2 || count == -2;
}

// Computes the polygon's box afresh, so the result does not depend on the box kept in the shape.
bool CircleHitsPolygon(const HitShape& circle, const HitShape& polygon) {
    return CircleMeetsPolygon(circle, polygon, BoundsOf(polygon.worldPoints, polygon.PointCount()));
}

bool PolygonsOverlap(const HitShape& a, const HitShape& b) {
    return PolygonsMeet(a, BoundsOf(a.worldPoints, a.PointCount()), b, BoundsOf(b.worldPoints, b.PointCount()));
}
