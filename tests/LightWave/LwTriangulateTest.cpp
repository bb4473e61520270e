/*
 * Cuts polygons into triangles and judges the result by geometry instead of by a fixed list of
 * cuts. Outline builds a one-polygon object whose corner values encode their points, the table
 * test triangulates it, and SignedArea and Inside then check the turning direction, position and
 * total area of the pieces. Two smaller tests pin down what the geometry cannot show: which
 * polygon index receives which triangle, and where discontinuous map values end up.
 */
#include "LightWave/LwTriangulate.h"
#include "LightWave/LwMaps.h"
#include "LightWave/LwObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct P2 {
    double x, y;
};

// Shoelace formula: positive for counter-clockwise corners and negative for clockwise ones. The 2
// by 1 quad (0,0), (2,0), (2,1), (0,1) sums to 4 and gives 2; listed the other way round it gives
// -2.
double SignedArea(const std::vector<P2>& v) {
    double s = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const P2 &a = v[i], &b = v[(i + 1) % v.size()];
        s += a.x * b.y - b.x * a.y;
    }
    return s / 2;
}

// Even-odd test: a ray from p towards larger x flips the answer at each edge it crosses. j trails
// i by one and starts at the last corner, so the closing edge is included.
bool Inside(const std::vector<P2>& poly, P2 p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const P2 &a = poly[i], &b = poly[j];
        // The first half accepts only edges with ends on different sides of p.y. It also guards
        // the division, since a level edge, where b.y equals a.y, does not get that far.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

// One polygon in the z = 0 plane over the given points (by point index), with per-corner normals,
// colours and texture indices that encode the corner's point so they can be checked after cutting.
struct Outline {
    LwObjectDatabase* o = lw_object_create(0);
    std::vector<P2> points;
    std::vector<int32_t> corners;

    // The arguments have been moved from, so the body works on the members. Points are added in
    // list order, which makes an index into points also the point index in the object.
    Outline(std::vector<P2> pts, std::vector<int32_t> cs) : points(std::move(pts)), corners(std::move(cs)) {
        lw_layer_create(o, "");
        lw_surface_add(o, "S");
        for (auto& p : points)
            lw_point_add(o, p.x, p.y, 0);
        lw_polygon_add(o, int(corners.size()), corners.data(), "S");
        lw_ptag_set(o, 0, lw_id("PART"), "piece");
        std::vector<int32_t> tagged;
        // The offset of 1000 keeps these values apart from plain point indices, so a mix-up of the
        // two lists would show.
        for (int32_t c : corners)
            tagged.push_back(1000 + c);
        lw_polygon_set_normals(o, 0, int(tagged.size()), tagged.data());
        lw_polygon_set_colours(o, 0, int(tagged.size()), tagged.data());
        // The set has to be selected first, because lw_polygon_set_uvs has no argument that names
        // one.
        lw_polygon_select_uv_set(o, 0, 1, 0);
        lw_polygon_set_uvs(o, 0, int(tagged.size()), tagged.data());
    }
    ~Outline() { lw_object_free(&o); }

    // Works before and after cutting, as triangulation reuses the existing points.
    std::vector<P2> Corners(const LwPolygon& p) const {
        std::vector<P2> v;
        for (int32_t c : p.points)
            v.push_back(points[size_t(c)]);
        return v;
    }
};

struct Case {
    std::string what;
    std::vector<P2> points;
    std::vector<int32_t> corners;
    uint32_t flags;
    int polygons;   // after triangulation; -1: any count up to corners - 2 (collinear runs drop slivers)
    bool checkArea; // false for outlines that cross themselves
};

// A flat base of two corners, then teeth from right to left with height 10 at even x and 1 at odd
// x. For 200 corners x runs from 197 down to 0, which adds 198 corners to the base. The many
// reflex corners rule out a simple fan.
std::vector<P2> Comb(int corners) {
    std::vector<P2> v{{0, 0}, {double(corners - 3), 0}};
    for (int i = corners - 3; i >= 0; --i)
        v.push_back({double(i), i % 2 == 0 ? 10.0 : 1.0});
    return v;
}

std::vector<int32_t> Iota(int n) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}

TEST(LwTriangulate, OutlinesBecomeTrianglesCoveringThePolygon) {
    // A 10 by 10 square with a 4 by 4 hole. The corner list walks the bridge between points 0 and
    // 4 twice and goes round the hole in the opposite direction, so the signed area is 100 - 16 =
    // 84.
    const std::vector<P2> keyhole{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {3, 3}, {3, 7}, {7, 7}, {7, 3}};
    // An outline of n corners gives n - 2 triangles once repeats are removed: the keyhole's 10
    // give 8, while the six repeated corners shrink to four and give 2.
    const std::vector<Case> cases{
        {"convex quad", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {0, 1, 2, 3}, 0, 2, true},
        {"convex quad kept", {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {0, 1, 2, 3}, kLwTriKeepQuads, 1, true},
        {"clockwise quad", {{0, 0}, {0, 1}, {2, 1}, {2, 0}}, {0, 1, 2, 3}, 0, 2, true},
        {"pentagon with a reflex corner", {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}}, Iota(5), 0, 3, true},
        {"reflex pentagon, quads kept",
         {{0, 0}, {4, 0}, {4, 4}, {2, 1}, {0, 4}},
         Iota(5),
         kLwTriKeepQuads,
         3,
         true},
        {"repeated corners", {{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, Iota(6), 0, 2, true},
        {"repeats leaving three corners", {{0, 0}, {1, 0}, {1, 0}, {0, 1}}, Iota(4), 0, 1, true},
        {"bow tie as a fan", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, Iota(4), 0, 2, false},
        {"bow tie kept", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, Iota(4), kLwTriKeepConvex, 1, false},
        {"convex kept", {{0, 0}, {2, 0}, {3, 1}, {2, 2}, {0, 2}}, Iota(5), kLwTriKeepConvex, 1, true},
        {"keyhole with a doubled bridge", keyhole, {0, 4, 5, 6, 7, 4, 0, 1, 2, 3}, 0, 8, true},
        {"collinear corners", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}, Iota(6), 0, 4, true},
        {"200-corner comb", Comb(200), Iota(200), 0, -1, true},
    };
    for (const Case& c : cases) {
        Outline out(c.points, c.corners);
        // Taken before cutting, because polygon 0 is one of the resulting triangles afterwards.
        const auto outline = out.Corners(*lw_polygon_get(out.o, 0));
        const double area = SignedArea(outline);
        ASSERT_EQ(lw_triangulate(out.o, c.flags), kLwOk) << c.what;
        if (c.polygons >= 0)
            ASSERT_EQ(lw_polygon_count(out.o), c.polygons) << c.what;
        else
            ASSERT_LE(lw_polygon_count(out.o), int(c.corners.size()) - 2) << c.what;
        // The corner count matters here: the case whose repeats leave three corners also ends with
        // one polygon, but it must still pass the checks below.
        if (c.polygons == 1 && lw_polygon_get(out.o, 0)->CornerCount() > 3)
            continue; // kept as it was
        double total = 0;
        for (int i = 0; i < lw_polygon_count(out.o); ++i) {
            const LwPolygon& p = *lw_polygon_get(out.o, i);
            ASSERT_EQ(p.CornerCount(), 3) << c.what;
            EXPECT_STREQ(p.surfaceName, "S") << c.what;
            LwPolygonTagMap* part = lw_ptag_next(out.o, nullptr, lw_id("PART"));
            EXPECT_STREQ(lw_ptag_value(out.o, part, i)->text, "piece") << c.what;
            ASSERT_EQ(p.normals.size(), 3u);
            ASSERT_EQ(p.colours.size(), 3u);
            ASSERT_EQ(p.cornerSets.size(), 1u);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(p.normals[size_t(k)], 1000 + p.points[size_t(k)]) << c.what;
                EXPECT_EQ(p.colours[size_t(k)], 1000 + p.points[size_t(k)]) << c.what;
                EXPECT_EQ(p.cornerSets[0].uvs[size_t(k)], 1000 + p.points[size_t(k)]) << c.what;
            }
            const auto tri = out.Corners(p);
            const double a = SignedArea(tri);
            total += a;
            if (!c.checkArea)
                continue;
            // The product is positive only if the triangle turns the same way as the outline and
            // has some area, so clockwise outlines need no special case.
            EXPECT_GT(a * area, 0) << c.what << ": triangle " << i << " turned over or degenerate";
            // In a sliver the centre lies practically on an edge, where rounding would decide the
            // answer of Inside.
            if (std::fabs(a) > 1e-9) {
                const P2 centre{(tri[0].x + tri[1].x + tri[2].x) / 3, (tri[0].y + tri[1].y + tri[2].y) / 3};
                EXPECT_TRUE(Inside(outline, centre)) << c.what << ": triangle " << i << " outside";
            }
        }
        if (c.checkArea) {
            // An overlap would push the sum above the outline's area, and a gap would leave it
            // short.
            EXPECT_NEAR(total, area, 1e-6) << c.what;
        }
    }
}

TEST(LwTriangulate, ConvexQuadIsCutAtTheFirstCorner) {
    Outline out({{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {0, 1, 2, 3});
    ASSERT_EQ(lw_triangulate_one(out.o, 0, 0), kLwOk);
    // The triangle cut off goes to a new polygon at the end, while polygon 0 keeps the remainder.
    // There are then two polygons, so index 2 is just out of range.
    EXPECT_EQ(lw_polygon_get(out.o, 1)->points, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(lw_polygon_get(out.o, 0)->points, (std::vector<int32_t>{0, 2, 3}));
    EXPECT_EQ(lw_triangulate_one(out.o, 2, 0), kLwErrParam);
    EXPECT_EQ(lw_triangulate_one(out.o, -1, 0), kLwErrParam);
}

TEST(LwTriangulate, DiscontinuousValuesFollowTheirCorners) {
    Outline out({{0, 0}, {2, 0}, {2, 1}, {0, 1}}, {0, 1, 2, 3});
    int map = lw_vmad_add(out.o, lw_id("TXUV"), "uv", 2);
    const float at1[2] = {1, 0}, at2[2] = {1, 1};
    lw_vmad_set(out.o, map, 1, 0, at1); // point 1 only in the new triangle afterwards
    lw_vmad_set(out.o, map, 2, 0, at2); // point 2 in both
    ASSERT_EQ(lw_triangulate(out.o, 0), kLwOk);
    LwDiscVertexMap* d = lw_vmad_find(out.o, lw_id("TXUV"), "uv");
    // After the cut, point 1 belongs only to polygon 1, so its value must have moved there. Point
    // 2 is a corner of both triangles and needs an entry for each.
    EXPECT_EQ(lw_vmad_value(out.o, d, 1, 0), nullptr);
    ASSERT_NE(lw_vmad_value(out.o, d, 1, 1), nullptr);
    EXPECT_FLOAT_EQ(lw_vmad_value(out.o, d, 1, 1)[0], 1);
    EXPECT_NE(lw_vmad_value(out.o, d, 2, 0), nullptr);
    EXPECT_NE(lw_vmad_value(out.o, d, 2, 1), nullptr);
}

} // namespace
