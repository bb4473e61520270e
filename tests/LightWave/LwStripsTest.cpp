/*
 * Builds small LightWave objects in memory, runs the strip builder on them and checks the strips
 * it leaves in the object. Each test fills a Mesh with points and polygons, adds normals or
 * surfaces where the case needs them, then calls lw_build_strips and reads the result by strip and
 * node index. Surfaces have to be resolved after the last polygon is added and before the build.
 * Every strip is read from the object, so the Mesh must outlive the checks.
 */
#include "LightWave/LwStrips.h"
#include "LightWave/LwEdges.h"
#include "LightWave/LwObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Owns the object from creation to the end of the test; the destructor frees it, so a Mesh stays a
// local and is not copied.
struct Mesh {
    LwObjectDatabase* o = lw_object_create(0);
    Mesh(int points, const std::vector<std::vector<int32_t>>& polygons, const char* surface = "S") {
        lw_layer_create(o, "");
        // Even points lie at y = 0 and odd ones at y = 1, so consecutive points zigzag: point 3 is
        // at (3, 1, 0). Three neighbours never fall on one line.
        for (int i = 0; i < points; ++i)
            lw_point_add(o, i, i % 2, 0);
        // Polygons get their indexes in list order, and the tests rely on that when they set
        // normals or look up a polygon by number.
        for (auto& p : polygons)
            lw_polygon_add(o, int(p.size()), p.data(), surface);
    }
    ~Mesh() { lw_object_free(&o); }
    // Gives the polygons the surface indexes of their names.
    void Resolve() {
        for (const char* name : {"S", "T", "A", "B"})
            lw_surface_add(o, name);
        lw_object_resolve_surfaces(o);
    }
    std::vector<int> Points(int strip) {
        std::vector<int> out;
        // The null returned past the last node ends the loop, so a strip that does not exist gives
        // an empty list.
        for (int n = 0; const LwStripNode* node = lw_strip_polygon(o, strip, n); ++n)
            out.push_back(node->point);
        return out;
    }
};

// Triangles k = 0..3 of a row, each sharing an edge with the next, wound alternately.
const std::vector<std::vector<int32_t>> kRow = {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}, {4, 3, 5}};

TEST(LwStrips, RowOfTrianglesBecomesOneStripOfTrianglesPlusTwoNodes) {
    // Nodes n, n+1, n+2 draw triangle n, so four triangles need 4 + 2 = 6 nodes. Nodes 1, 2, 3
    // draw {2, 1, 3} with its winding turned, as every second triangle of a strip is.
    Mesh m(6, kRow);
    ASSERT_EQ(lw_build_strips(m.o, nullptr), kLwOk);
    ASSERT_EQ(lw_strip_count(m.o), 1);
    const LwStrip* s = lw_strip_get(m.o, 0);
    EXPECT_EQ(s->kind, kLwStripTriangles);
    EXPECT_EQ(s->nodeCount, 6);
    EXPECT_EQ(m.Points(0), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Each node names a polygon that really has that point at that corner.
    for (int n = 0; n < 6; ++n) {
        const LwStripNode* node = lw_strip_polygon(m.o, 0, n);
        const LwPolygon* p = lw_polygon_get(m.o, node->polygon);
        // Must stop the test on a negative corner, because the cast to size_t below would turn it
        // into a huge index.
        ASSERT_GE(node->corner, 0);
        EXPECT_EQ(p->points[size_t(node->corner)], node->point);
    }
    EXPECT_EQ(lw_strip_polygon(m.o, 0, 6), nullptr);
    EXPECT_EQ(lw_strip_polygon(m.o, 1, 0), nullptr);
    EXPECT_EQ(lw_strip_get(m.o, -1), nullptr);
    EXPECT_EQ(lw_polygon_get(m.o, 2)->stripMark, 0) << "marks are cleared after the build";
}

TEST(LwStrips, StripStartedInTheMiddleGrowsBackwardToCoverTheRow) {
    // The first polygon in index order is the row's third triangle.
    Mesh m(6, {kRow[2], kRow[0], kRow[1], kRow[3]});
    LwStripOptions opt;
    opt.searchFlags = 0;
    ASSERT_EQ(lw_build_strips(m.o, &opt), kLwOk);
    ASSERT_EQ(lw_strip_count(m.o), 1);
    const auto pts = m.Points(0);
    // Triangles added at the front in odd number are balanced by one repeated node.
    EXPECT_GE(pts.size(), 6u);
    // Four triangles take 6 nodes, and the one repeated node makes 7. The exact order is left
    // open, so coverage is checked instead.
    EXPECT_LE(pts.size(), 7u);
    // Every triangle of the row is drawn by some three consecutive nodes.
    for (const auto& tri : kRow) {
        bool drawn = false;
        // Written as k + 2 < size because size - 2 would wrap around for a list shorter than two.
        // The permutation test ignores winding, and a window holding a repeated node matches no
        // triangle.
        for (size_t k = 0; k + 2 < pts.size(); ++k)
            drawn |= std::is_permutation(tri.begin(), tri.end(), pts.begin() + long(k));
        EXPECT_TRUE(drawn) << tri[0] << "," << tri[1] << "," << tri[2];
    }
}

struct SeamCase {
    uint32_t flags;
    std::vector<int> strips; // node counts
};

class LwStripSeam : public ::testing::TestWithParam<SeamCase> {};

TEST_P(LwStripSeam, NormalDiscontinuityEndsOrRepeats) {
    // The triangles share edge 1-2, but points 1 and 2 carry a different normal on each side of
    // it.
    Mesh m(4, {{0, 1, 2}, {2, 1, 3}});
    const int up = lw_normal_add(m.o, 0, 0, 1);
    const int side = lw_normal_add(m.o, 1, 0, 0);
    const int32_t a[3] = {up, up, up}, b[3] = {side, side, side};
    lw_polygon_set_normals(m.o, 0, 3, a);
    lw_polygon_set_normals(m.o, 1, 3, b);
    LwStripOptions opt;
    opt.stripFlags = GetParam().flags;
    opt.searchFlags = 0;
    ASSERT_EQ(lw_build_strips(m.o, &opt), kLwOk);
    std::vector<int> counts;
    for (int i = 0; i < lw_strip_count(m.o); ++i)
        counts.push_back(lw_strip_get(m.o, i)->nodeCount);
    EXPECT_EQ(counts, GetParam().strips);
    if (GetParam().flags & kLwStripJoinSeams) {
        // The windows 1, 2, 1 and 2, 1, 2 have no area and bridge the seam. The last window, 1, 2,
        // 3, sits at odd position 3, so its turned winding gives 2, 1, 3, the second polygon's own
        // order.
        EXPECT_EQ(m.Points(0), (std::vector<int>{0, 1, 2, 1, 2, 3}));
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, LwStripSeam,
                         ::testing::Values(SeamCase{0, {3, 3}}, SeamCase{kLwStripJoinSeams, {6}}));

TEST(LwStrips, FanAroundACentreIsKeptOnlyWhenLongEnough) {
    // Four triangles around point 0; the last has another surface, so a fan holds three.
    const std::vector<std::vector<int32_t>> fan = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}};
    for (uint32_t minimum : {3u, 4u}) {
        Mesh m(6, fan);
        const int32_t other[3] = {0, 4, 5};
        lw_polygon_add(m.o, 3, other, "T");
        m.Resolve();
        LwStripOptions opt;
        opt.stripFlags = kLwStripFansFirst;
        // The fan has 3 triangles but 5 nodes. Since a minimum of 4 must refuse it, the limit
        // counts triangles, not nodes.
        opt.minimum = minimum;
        ASSERT_EQ(lw_build_strips(m.o, &opt), kLwOk);
        int fans = 0, covered = 0;
        for (int i = 0; i < lw_strip_count(m.o); ++i) {
            const LwStrip* s = lw_strip_get(m.o, i);
            fans += s->kind == kLwStripFan;
            if (s->kind == kLwStripFan) {
                EXPECT_EQ(m.Points(i), (std::vector<int>{0, 1, 2, 3, 4}));
            }
            // Marks polygons per strip, so one named by several nodes of a strip counts once,
            // while one placed in two strips counts twice.
            std::vector<bool> seen(4);
            for (int n = 0; n < s->nodeCount; ++n)
                seen[size_t(lw_strip_polygon(m.o, i, n)->polygon)] = true;
            for (bool b : seen)
                covered += b;
        }
        EXPECT_EQ(fans, minimum == 3 ? 1 : 0) << "minimum " << minimum;
        EXPECT_EQ(covered, 4) << "every triangle ends up in exactly one strip";
    }
}

TEST(LwStrips, LineChainBecomesOneLineStripAndSinglePointsPointLists) {
    // Lines listed out of chain order; single points of two surfaces.
    Mesh m(8, {{1, 2}, {0, 1}, {2, 3}});
    const int32_t p5 = 5, p6 = 6, p7 = 7;
    lw_polygon_add(m.o, 1, &p5, "A");
    lw_polygon_add(m.o, 1, &p6, "B");
    lw_polygon_add(m.o, 1, &p7, "A");
    // Without resolved surfaces "A" and "B", points 5 and 7 could not be told apart from point 6.
    m.Resolve();
    LwStripOptions opt;
    opt.stripFlags = kLwStripSort;
    ASSERT_EQ(lw_build_strips(m.o, &opt), kLwOk);
    ASSERT_EQ(lw_strip_count(m.o), 3);
    std::vector<std::pair<int, std::vector<int>>> got;
    for (int i = 0; i < 3; ++i)
        got.emplace_back(lw_strip_get(m.o, i)->kind, m.Points(i));
    for (int i = 1; i < 3; ++i)
        EXPECT_LE(lw_strip_get(m.o, i - 1)->sortKey, lw_strip_get(m.o, i)->sortKey);
    // Sorts by kind, then by points, so the comparisons below do not depend on strip order. The
    // sort keys have to be checked before this.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got[0], (std::pair<int, std::vector<int>>{kLwStripLines, {0, 1, 2, 3}}));
    EXPECT_EQ(got[1], (std::pair<int, std::vector<int>>{kLwStripPoints, {5, 7}}));
    EXPECT_EQ(got[2], (std::pair<int, std::vector<int>>{kLwStripPoints, {6}}));
}

TEST(LwStrips, MaximumSplitsPointListsAndTriangleStrips) {
    Mesh m(6, kRow);
    for (int32_t p : {0, 1, 2})
        lw_polygon_add(m.o, 1, &p, "S");
    LwStripOptions opt;
    // The maximum counts nodes: 4 nodes hold two triangles, so the row needs at least two strips,
    // while the three points still fit in one list.
    opt.maximum = 4;
    ASSERT_EQ(lw_build_strips(m.o, &opt), kLwOk);
    std::vector<int> points, triangles;
    for (int i = 0; i < lw_strip_count(m.o); ++i) {
        const LwStrip* s = lw_strip_get(m.o, i);
        (s->kind == kLwStripPoints ? points : triangles).push_back(s->nodeCount);
    }
    EXPECT_EQ(points, (std::vector<int>{3}));
    EXPECT_GE(triangles.size(), 2u) << "four triangles need 6 nodes in one strip";
    // Builds again on the same object. The result must replace the earlier strips, or the old list
    // of 3 would show up beside 2 and 1.
    opt.maximum = 2;
    ASSERT_EQ(lw_build_strips(m.o, &opt), kLwOk);
    points.clear();
    for (int i = 0; i < lw_strip_count(m.o); ++i)
        if (lw_strip_get(m.o, i)->kind == kLwStripPoints)
            points.push_back(lw_strip_get(m.o, i)->nodeCount);
    EXPECT_EQ(points, (std::vector<int>{2, 1}));
}

TEST(LwStrips, BadPointIndexesAndClosedLoopsFinish) {
    // A triangle naming a missing point and a closed ring of lines.
    Mesh m(4, {{0, 1, 99}, {0, 1}, {1, 2}, {2, 0}, {-5}});
    ASSERT_EQ(lw_build_strips(m.o, nullptr), kLwOk);
    // Five polygons give three strips, which fits one each for the triangle, the ring and the
    // single point.
    EXPECT_EQ(lw_strip_count(m.o), 3);
    lw_strip_free_all(m.o);
    EXPECT_EQ(lw_strip_count(m.o), 0);
}

} // namespace
