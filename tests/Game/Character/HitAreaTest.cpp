/*
 * Checks collision between two areas, each a list of circles, thick segments, boxes and polygons
 * that carry ids. The helpers turn plain coordinate lists into areas and place them with
 * UpdateWorld, which builds the world points. Tables of pairs fix which contacts count as hits,
 * and further tests fix how points are stored, when the change flag moves and what the free
 * geometry functions answer. At the end a slow shape-by-shape reference built on those free
 * functions is compared with HitTest over random areas, to show that the bounding boxes never
 * alter an answer.
 */
#include "Game/Character/HitArea.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

namespace {

// Shapes in screen coordinates, built the way objects build them (local, then placed at 0, 0).
struct Shape {
    std::int32_t type;
    // Coordinates in the order SetShape takes them: x, y and radius for a circle, two end points
    // and the full width for a segment, two corners for a box, x, y pairs for a polygon.
    std::vector<float> c;
};

Shape Circle(float x, float y, float r) {
    return {kHitCircle, {x, y, r}};
}
Shape Segment(float x0, float y0, float x1, float y1, float width) {
    return {kHitSegment, {x0, y0, x1, y1, width}};
}
Shape Box(float x0, float y0, float x1, float y1) {
    return {kHitBox, {x0, y0, x1, y1}};
}
Shape Polygon(std::initializer_list<float> xy) {
    // A polygon's type is 10 plus its number of points: 6 floats are 3 points and give 13, 16
    // floats are 8 points and give 18. The list must hold whole pairs, 3 to 8 of them.
    return {static_cast<std::int32_t>(10 + xy.size() / 2), xy};
}

// A failed ASSERT returns from this helper only; AreaOf goes on with the remaining shapes while
// the test is marked as failed.
void Add(HitArea& area, std::int32_t id, const Shape& s) {
    const int index = area.AddShape(id, s.type);
    ASSERT_GE(index, 0);
    ASSERT_TRUE(area.SetShape(index, id, s.type, true, s.c.data(), static_cast<int>(s.c.size())));
}

// Ids count up from firstId in list order, so a test can tell which shape answered. Placing the
// area at (0, 0) makes the world points equal to the given coordinates.
HitArea AreaOf(std::initializer_list<Shape> shapes, std::int32_t firstId = 1) {
    HitArea area;
    std::int32_t id = firstId;
    for (const Shape& s : shapes)
        Add(area, id++, s);
    area.UpdateWorld(0.0f, 0.0f);
    return area;
}

struct PairRow {
    const char* what;
    Shape a;
    Shape b;
    bool collide;
};

// Every pair is tested both ways round; the answer must not depend on the order.
TEST(HitArea, GeometryTablePerShapePair) {
    // Some margins are worth knowing. The circle at (7, 6) lies exactly 5 from the vertex (10,
    // 10), and touching counts there, unlike between two circles. The hypotenuse is x + y = 10:
    // (8, 8) is 4.24 away and misses with radius 2, (6, 6) is 1.41 away and hits. A segment's
    // width is split between its sides, so width 10 reaches y 5: radius 6 at y 12 stops at 6 and
    // misses, at y 10 it reaches 4 and hits.
    const PairRow rows[] = {
        // circle / circle: strict, touching circles stay apart.
        {"circles touching", Circle(0, 0, 5), Circle(10, 0, 5), false},
        {"circles overlapping", Circle(0, 0, 5), Circle(9.9f, 0, 5), true},
        {"circle inside circle", Circle(0, 0, 50), Circle(3, 4, 1), true},
        // box / box: touching boxes collide.
        {"boxes sharing an edge", Box(0, 0, 10, 10), Box(10, 0, 20, 10), true},
        {"boxes sharing a corner", Box(0, 0, 10, 10), Box(10, 10, 20, 20), true},
        {"boxes apart in x", Box(0, 0, 10, 10), Box(10.5f, 0, 20, 10), false},
        {"boxes apart in y", Box(0, 0, 10, 10), Box(0, -20, 10, -0.5f), false},
        {"box inside box", Box(0, 0, 100, 100), Box(40, 40, 60, 60), true},
        // circle / box (tested as a polygon).
        {"circle on a box vertex", Circle(7, 6, 5), Box(10, 10, 20, 20), true},
        {"circle rejected by the bounds", Circle(4, 4, 5), Box(10, 10, 20, 20), false},
        {"circle across an edge", Circle(15, 8, 3), Box(10, 10, 20, 20), true},
        {"circle inside a box", Circle(15, 15, 1), Box(10, 10, 20, 20), true},
        {"circle just short of an edge", Circle(15, 6.9f, 3), Box(10, 10, 20, 20), false},
        // circle / polygon: inside the bounds but off the slanted edge.
        {"circle beside a hypotenuse", Circle(8, 8, 2), Polygon({0, 0, 10, 0, 0, 10}), false},
        {"circle on a hypotenuse", Circle(6, 6, 2), Polygon({0, 0, 10, 0, 0, 10}), true},
        // thick segments: the quad around the line.
        {"circle clear of a thick segment", Circle(50, 12, 6), Segment(0, 0, 100, 0, 10), false},
        {"circle on a thick segment", Circle(50, 10, 6), Segment(0, 0, 100, 0, 10), true},
        {"crossing thick segments", Segment(0, 0, 100, 100, 2), Segment(0, 100, 100, 0, 2), true},
        {"parallel thick segments", Segment(0, 0, 100, 0, 4), Segment(0, 10, 100, 10, 4), false},
        {"thick segment through a box", Segment(-50, 15, 50, 15, 1), Box(10, 10, 20, 20), true},
        // polygon / polygon.
        {"polygon nested in a polygon", Polygon({0, 0, 100, 0, 100, 100, 0, 100}), Polygon({40, 40, 60, 40, 50, 60}),
         true},
        {"triangles with overlapping bounds only", Polygon({0, 0, 10, 0, 0, 10}), Polygon({10, 10, 10, 4, 4, 10}),
         false},
        {"polygons apart by the bounds", Polygon({0, 0, 10, 0, 0, 10}), Polygon({10.5f, 0, 20, 0, 20, 10}), false},
        {"crossing triangles", Polygon({0, 0, 10, 0, 5, 10}), Polygon({0, 5, 10, 5, 5, -5}), true},
        // A U shape (concave, 8 points): its notch is outside, its arms inside.
        {"square in the notch of a U",
         Polygon({0, 0, 30, 0, 30, 30, 20, 30, 20, 10, 10, 10, 10, 30, 0, 30}), Box(12, 15, 18, 25), false},
        {"square in an arm of a U",
         Polygon({0, 0, 30, 0, 30, 30, 20, 30, 20, 10, 10, 10, 10, 30, 0, 30}), Box(2, 15, 8, 25), true},
        {"circle in the notch of a U",
         Polygon({0, 0, 30, 0, 30, 30, 20, 30, 20, 10, 10, 10, 10, 30, 0, 30}), Circle(15, 20, 2), false},
    };
    for (const PairRow& r : rows) {
        // HitTest with true returns the id of the caller's own shape, so giving the areas
        // different ids exposes an answer taken from the wrong side.
        const HitArea a = AreaOf({r.a}, 1);
        const HitArea b = AreaOf({r.b}, 2);
        EXPECT_EQ(a.HitTest(b, true), r.collide ? 1 : kHitNoId) << r.what;
        EXPECT_EQ(b.HitTest(a, true), r.collide ? 2 : kHitNoId) << r.what << " (reversed)";
    }
}

TEST(HitArea, StoredPointsOfEachShape) {
    // The box is given with its corners reversed and comes out sorted, smallest corner at index 0
    // and largest at index 2.
    const HitArea area =
        AreaOf({Box(10, 20, -10, -20), Segment(0, 0, 10, 0, 4), Segment(3, 4, 3, 4, 8), Circle(5, 6, 7)});
    const auto& s = area.Shapes();
    const HitPoint box[4] = {{-10, -20}, {-10, 20}, {10, 20}, {10, -20}};
    // Width 4 puts the quad 2 to either side of the line, two points at the start and then two at
    // the end.
    const HitPoint quad[4] = {{0, 2}, {0, -2}, {10, -2}, {10, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s[0].worldPoints[i].x, box[i].x) << i;
        EXPECT_EQ(s[0].worldPoints[i].y, box[i].y) << i;
        EXPECT_EQ(s[1].worldPoints[i].x, quad[i].x) << i;
        EXPECT_EQ(s[1].worldPoints[i].y, quad[i].y) << i;
        // A zero-length segment is a point-sized quad at its start.
        EXPECT_EQ(s[2].worldPoints[i].x, 3.0f) << i;
        EXPECT_EQ(s[2].worldPoints[i].y, 4.0f) << i;
    }
    // A circle keeps its centre in point 0 and its radius in the x of point 1.
    EXPECT_EQ(s[3].worldPoints[0].x, 5.0f);
    EXPECT_EQ(s[3].worldPoints[1].x, 7.0f);
}

TEST(HitArea, LocalShapesFollowTheOwnerAndPolygonsStayPut) {
    HitArea area;
    area.AddShape(1, kHitCircle, 5, 0, 3);
    area.AddShape(2, kHitBox, -2, -2, 2, 2);
    const float tri[6] = {0, 0, 10, 0, 0, 10};
    const int p = area.AddShape(3, kHitPolygon3);
    // The polygon is passed as local, yet UpdateWorld leaves it alone: its second point stays at x
    // 10 with the owner at 100 and at 200.
    area.SetShape(p, 3, kHitPolygon3, true, tri, 6);
    area.UpdateWorld(100, 50);
    const auto& s = area.Shapes();
    // Owner (100, 50) plus the local offset (5, 0) gives (105, 50). The radius is stored like a
    // coordinate but must not be shifted.
    EXPECT_EQ(s[0].worldPoints[0].x, 105.0f);
    EXPECT_EQ(s[0].worldPoints[0].y, 50.0f);
    EXPECT_EQ(s[0].worldPoints[1].x, 3.0f);
    EXPECT_EQ(s[1].worldPoints[0].x, 98.0f);
    EXPECT_EQ(s[1].worldPoints[2].y, 52.0f);
    EXPECT_EQ(s[2].worldPoints[1].x, 10.0f);
    // A second placing starts again from the local points; adding to the last world points would
    // give 305 and not 205.
    area.UpdateWorld(200, 50);
    EXPECT_EQ(s[0].worldPoints[0].x, 205.0f);
    EXPECT_EQ(s[2].worldPoints[1].x, 10.0f);
}

TEST(HitArea, FirstPairInListOrderDecides) {
    // Shapes 2 and 3 of A both touch shapes 8 and 9 of B; 1 and 7 touch nothing.
    const HitArea a = AreaOf({Circle(500, 500, 1), Circle(0, 0, 5), Circle(0, 0, 5)}, 1);
    const HitArea b = AreaOf({Circle(100, 100, 1), Circle(0, 0, 1), Circle(1, 0, 1)}, 7);
    // The flag picks whose id comes back from the same pair: true the caller's, false the other
    // area's. Pairs rank by list order, so 2 with 8 wins over 2 with 9 and 3 with 8.
    EXPECT_EQ(a.HitTest(b, true), 2);
    EXPECT_EQ(a.HitTest(b, false), 8);
    EXPECT_EQ(b.HitTest(a, true), 8);
    EXPECT_EQ(b.HitTest(a, false), 2);
}

TEST(HitArea, NothingToTestGivesSixteen) {
    const HitArea everything = AreaOf({Box(-1000, -1000, 1000, 1000)});
    HitArea empty;
    EXPECT_EQ(empty.HitTest(everything, true), kHitNoId);
    EXPECT_EQ(everything.HitTest(empty, true), kHitNoId);
    HitArea none;
    // A shape of type none takes a place in the list but cannot hit, even with a box 2000 wide
    // around it.
    none.AddShape(5, kHitNone);
    none.UpdateWorld(0, 0);
    EXPECT_EQ(none.HitTest(everything, true), kHitNoId);
    EXPECT_EQ(everything.HitTest(none, false), kHitNoId);
    // A shape whose id is 16 cannot be told from no hit.
    const HitArea sixteen = AreaOf({Circle(0, 0, 5)}, kHitNoId);
    // The circle does overlap the big box, but its id equals the no-hit value, so a shape that has
    // to be reported needs another id.
    EXPECT_EQ(sixteen.HitTest(everything, true), kHitNoId);
    // Types without geometry keep only their id and type, and never collide.
    HitArea odd;
    // Type 19 lies just past the eight-point polygon, 18. AddShape accepts it but drops its
    // coordinates, so the first point's x stays 0 although 1 was passed.
    odd.AddShape(6, 19, 1, 2, 3, 4, 5);
    odd.AddShape(7, 40);
    odd.UpdateWorld(0, 0);
    EXPECT_EQ(odd.Shapes()[0].type, 19);
    EXPECT_EQ(odd.Shapes()[0].worldPoints[0].x, 0.0f);
    EXPECT_EQ(odd.HitTest(everything, true), kHitNoId);
    EXPECT_EQ(everything.HitTest(odd, false), kHitNoId);
}

TEST(HitArea, ShapeListOperations) {
    HitArea area;
    // The flag is raised by adding a shape or clearing the list, lowered by UpdateWorld, and left
    // alone by calls that fail on a bad index.
    EXPECT_EQ(area.changed, 0);
    // AddShape refuses an anchored polygon: it returns -1 and adds nothing. Such shapes go through
    // AddAnchoredShape.
    EXPECT_EQ(area.AddShape(1, kHitAnchoredPolygon, 1, 2, 3, 4, 5), -1);
    EXPECT_TRUE(area.Shapes().empty());
    EXPECT_EQ(area.AddShape(1, kHitCircle, 0, 0, 1), 0);
    EXPECT_EQ(area.changed, 1);
    EXPECT_EQ(area.Shapes()[0].anchored, 0);

    struct Row {
        std::int32_t anchors[8];
        std::int32_t type;
    };
    // The type comes from the anchors before the first -1, with a minimum of three points: four
    // give 14, eight give 18, and two still give 13. In the last row the count stops at five and
    // gives 15, though 11 and 12 follow and the last slot is still stored.
    const Row rows[] = {{{5, 6, 7, 8, -1, -1, -1, -1}, 14},
                        {{5, 6, 7, 8, 9, 10, 11, 12}, 18},
                        {{5, 6, -1, -1, -1, -1, -1, -1}, 13},
                        {{5, 6, 7, 8, 9, -1, 11, 12}, 15}};
    for (const Row& r : rows) {
        const auto* a = r.anchors;
        const int index = area.AddAnchoredShape(2, kHitAnchoredPolygon, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        ASSERT_GE(index, 1);
        EXPECT_EQ(area.Shapes()[static_cast<std::size_t>(index)].type, r.type);
        EXPECT_EQ(area.Shapes()[static_cast<std::size_t>(index)].anchored, 1);
        EXPECT_EQ(area.Shapes()[static_cast<std::size_t>(index)].anchors[7], a[7]);
    }
    area.UpdateWorld(0, 0);
    EXPECT_EQ(area.changed, 0);
    const float c[3] = {1, 2, 3};
    EXPECT_FALSE(area.SetShape(99, 1, kHitCircle, true, c, 3));
    EXPECT_FALSE(area.SetShape(-1, 1, kHitCircle, true, c, 3));
    const std::int32_t anchors[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    EXPECT_FALSE(area.SetShapeAnchors(99, 1, kHitCircle, anchors));
    EXPECT_EQ(area.changed, 0);
    // A shape given in world points is not moved by the owner.
    EXPECT_TRUE(area.SetShape(0, 4, kHitCircle, false, c, 3));
    // With the local flag false the coordinates become world points at once, so no UpdateWorld is
    // needed before y reads 2.
    EXPECT_EQ(area.Shapes()[0].worldPoints[0].y, 2.0f);
    EXPECT_EQ(area.Shapes()[0].id, 4);
    EXPECT_TRUE(area.Clear());
    EXPECT_TRUE(area.Shapes().empty());
    EXPECT_EQ(area.changed, 1);
}

TEST(HitArea, SegmentAndPointPredicates) {
    struct Cross {
        float ax, ay, bx, by, cx, cy, dx, dy;
        bool cross;
        const char* what;
    };
    // Only a true crossing counts, where each segment passes through the other's inside. Shared
    // end points, parallel or collinear lines and zero length all answer false.
    const Cross crosses[] = {
        {0, 0, 10, 0, 5, -5, 5, 5, true, "plain crossing"},
        {0, 0, 10, 0, 10, 0, 10, 10, false, "meeting at an end point"},
        {0, 0, 10, 0, 0, 0, -5, 5, false, "sharing a start point"},
        {0, 0, 10, 0, 0, 1, 10, 1, false, "parallel"},
        {0, 0, 10, 0, 5, 0, 15, 0, false, "collinear and overlapping"},
        {0, 0, 10, 10, 3, 3, 3, 3, false, "zero length on the line"},
        {0, 0, 10, 0, 11, -5, 11, 5, false, "past the end"},
        {0, 0, 10, 0, 5, 1, 5, 5, false, "one side only"},
    };
    for (const Cross& r : crosses)
        EXPECT_EQ(SegmentsCross(r.ax, r.ay, r.bx, r.by, r.cx, r.cy, r.dx, r.dy), r.cross) << r.what;

    // The boundary belongs to the circle: (3, 4) is exactly 5 from the origin and counts, and so
    // does a line that just touches radius 3 at y 3. A hundredth further out misses.
    EXPECT_TRUE(PointInCircle(3, 4, 0, 0, 5));
    EXPECT_FALSE(PointInCircle(3, 4.01f, 0, 0, 5));
    EXPECT_TRUE(SegmentHitsCircle(-10, 3, 10, 3, 0, 0, 3));
    EXPECT_FALSE(SegmentHitsCircle(-10, 3.01f, 10, 3.01f, 0, 0, 3));
    // Beyond the ends only the end points count.
    EXPECT_FALSE(SegmentHitsCircle(5, 0, 10, 0, 0, 0, 4.9f));
    // A zero-length segment acts as a point: (2, 2) is 2.83 from the centre, outside radius 1 and
    // inside radius 3.
    EXPECT_FALSE(SegmentHitsCircle(2, 2, 2, 2, 0, 0, 1));
    EXPECT_TRUE(SegmentHitsCircle(2, 2, 2, 2, 0, 0, 3));

    // Signed crossing count: inside at +-2, whatever the winding.
    const HitPoint clockwise[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // The same square in the opposite point order, which turns the sign of the crossing count.
    const HitPoint counter[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_TRUE(PointInPolygon(4, 5, 5, clockwise));
    EXPECT_TRUE(PointInPolygon(4, 5, 5, counter));
    EXPECT_FALSE(PointInPolygon(4, 15, 5, counter));
    EXPECT_FALSE(PointInPolygon(4, 5, -1, counter));
}

} // namespace

// The area test answers as the shape-by-shape test on the free functions does, whose boxes are
// computed afresh: the kept boxes and the area's box only ever end a test that would miss.
std::int32_t ShapeByShape(const HitArea& a, const HitArea& b) {
    // Types outside this range have no geometry to compare, so their pairs are passed over.
    const auto testable = [](std::int32_t t) { return t > kHitNone && t <= kHitPolygon8; };
    // The caller's shapes form the outer loop, so the first hit found is the first in list order,
    // the one HitTest must report.
    for (const HitShape& p : a.Shapes()) {
        for (const HitShape& q : b.Shapes()) {
            if (!testable(p.type) || !testable(q.type))
                continue;
            bool hit = false;
            if (p.type == kHitBox && q.type == kHitBox) {
                const HitPoint* s = p.worldPoints;
                const HitPoint* t = q.worldPoints;
                // Boxes miss only when one starts strictly beyond the other's end, so a shared
                // edge or corner hits. Points 0 and 2 are read as the smallest and largest
                // corners.
                hit = !(s[0].x > t[2].x || t[0].x > s[2].x || s[0].y > t[2].y || t[0].y > s[2].y);
            } else if (p.type == kHitCircle) {
                hit = q.type == kHitCircle ? CirclesOverlap(p, q) : CircleHitsPolygon(p, q);
            } else {
                // CircleHitsPolygon takes the circle first, so the arguments swap when the circle
                // is in b; the id returned is still a's.
                hit = q.type == kHitCircle ? CircleHitsPolygon(q, p) : PolygonsOverlap(p, q);
            }
            if (hit)
                return p.id;
        }
    }
    return kHitNoId;
}

TEST(HitArea, KeptBoxesNeverChangeAnAnswer) {
    // The fixed seed starts each run from the same state, so a failing round can be run again.
    std::uint32_t seed = 12345;
    // Small coordinates over a small field, so that many pairs touch or nearly touch.
    const auto next = [&seed](float range) {
        // Unsigned arithmetic wraps, so the product cannot overflow. The top 24 bits divided by
        // 2^24 give 0 up to just under 1, so next(20) runs from -10 to just under 10.
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * range;
    };
    const auto build = [&](HitArea& area) {
        // next(1) x 4 + 2 runs from 0 to just under 4, so an area gets 1 to 4 shapes and is never
        // empty.
        const int count = 1 + static_cast<int>(next(1.0f) * 4.0f + 2.0f);
        for (int i = 0; i < count; ++i) {
            // Values run from 0 to 4, and 3 and 4 both make polygons, about two fifths of the
            // shapes.
            const int kind = static_cast<int>((next(1.0f) + 0.5f) * 5.0f);
            if (kind == 0) {
                // A negative radius reaches as far as its size.
                area.AddShape(i + 1, kHitCircle, next(20), next(20), next(16));
            } else if (kind == 1) {
                area.AddShape(i + 1, kHitSegment, next(30), next(30), next(30), next(30), next(6));
            } else if (kind == 2) {
                area.AddShape(i + 1, kHitBox, next(20), next(20), next(20), next(20));
            } else {
                // The factor 5.99 keeps n between 3 and 8, the most points that the 16 floats of c
                // can hold.
                const int n = 3 + static_cast<int>((next(1.0f) + 0.5f) * 5.99f);
                float c[16];
                for (int k = 0; k < 2 * n; ++k)
                    c[k] = next(40);
                const int index = area.AddShape(i + 1, kHitPolygon3 + n - 3);
                // Polygons are given as world points, so the placing below moves only the other
                // kinds, which are local.
                area.SetShape(index, i + 1, kHitPolygon3 + n - 3, false, c, 2 * n);
            }
        }
        area.UpdateWorld(next(40), next(40));
    };
    int hits = 0;
    for (int round = 0; round < 4000; ++round) {
        HitArea a;
        HitArea b;
        build(a);
        build(b);
        if (round % 7 == 0) {
            // A shape retyped without new points is tested on the points it has.
            const std::int32_t anchors[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
            // Id 9 stands apart from the built ids 1 to 4. The first shape keeps its old points
            // while its type becomes a box on even rounds and a five-point polygon on odd ones, so
            // a bounding box kept for the old type would be out of date.
            a.SetShapeAnchors(0, 9, round % 2 == 0 ? kHitBox : kHitPolygon3 + 2, anchors);
        }
        const std::int32_t expected = ShapeByShape(a, b);
        hits += expected != kHitNoId ? 1 : 0;
        ASSERT_EQ(a.HitTest(b, true), expected) << "round " << round;
        // A hit requires the two area boxes to meet, or the early way out would lose it. The
        // converse is not asserted, since boxes can meet where no shapes do.
        if (expected != kHitNoId) {
            ASSERT_TRUE(BoundsMeet(a.Bounds(), b.Bounds())) << "round " << round;
        }
    }
    // The field is small enough for both answers to be common.
    EXPECT_GT(hits, 800);
    // The limits are 20 and 80 per cent of the 4000 rounds.
    EXPECT_LT(hits, 3200);
}

TEST(HitArea, BoundsOfOddAreas) {
    // An empty area's box meets nothing, not even one two million wide.
    const HitArea nothing = AreaOf({});
    EXPECT_FALSE(BoundsMeet(nothing.Bounds(), AreaOf({Box(-1e6f, -1e6f, 1e6f, 1e6f)}).Bounds()));
    // A point that is not a number may collide with anything, so the box holds everything.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a plain running minimum and maximum could pass over the
    // bad point and leave the box too small.
    const HitArea lost = AreaOf({Circle(nan, 0, 5)});
    EXPECT_TRUE(BoundsMeet(lost.Bounds(), AreaOf({Circle(1e30f, -1e30f, 1)}).Bounds()));
    // Touching boxes collide, so boxes that only touch must still meet.
    const HitArea left = AreaOf({Box(0, 0, 10, 10)});
    const HitArea right = AreaOf({Box(10, 0, 20, 10)});
    // Both boxes reach x 10, so a strict comparison of the bounds would throw this hit away.
    EXPECT_EQ(left.HitTest(right, true), 1);
    // The box follows the points when they are rebuilt elsewhere.
    HitArea moving = AreaOf({Box(0, 0, 10, 10)});
    // The local box 0 to 10 moves to 500 to 510; bounds left over from the first placing would
    // fail the check on minX.
    moving.UpdateWorld(500, 0);
    EXPECT_EQ(moving.HitTest(right, true), kHitNoId);
    EXPECT_GT(moving.Bounds().minX, 400.0f);
    // Clear must empty the kept box as well, without waiting for the next UpdateWorld.
    moving.Clear();
    EXPECT_FALSE(BoundsMeet(moving.Bounds(), right.Bounds()));
}
