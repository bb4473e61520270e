/*
 * Checks the edge list that lw_build_edges derives from the polygons of an object. Each edge is
 * stored once with its two points, up to two polygons and, for either polygon, a link to the next
 * edge round it. Mesh builds the object and follows those links.
 */
#include "LightWave/LwEdges.h"
#include "LightWave/LwObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Mesh {
    LwObjectDatabase* o = lw_object_create(0);
    explicit Mesh(int points, const std::vector<std::vector<int32_t>>& polygons) {
        lw_layer_create(o, "");
        for (int i = 0; i < points; ++i)
            lw_point_add(o, i, i * i, 0);
        for (auto& p : polygons)
            lw_polygon_add(o, int(p.size()), p.data(), nullptr);
    }
    ~Mesh() { lw_object_free(&o); }
    // Follows a polygon's ring of next-edge links from its recorded edge; the edges met.
    std::vector<int> Ring(int polygon) {
        std::vector<int> ring;
        int x = lw_polygon_get(o, polygon)->edge;
        // The limit of 16 ends the walk if the links run into a loop that misses the first edge;
        // the ring's length then shows the fault.
        for (int guard = 0; x >= 0 && guard < 16; ++guard) {
            ring.push_back(x);
            const LwEdge* e = lw_edge_get(o, x);
            // A shared edge lies in two rings, so the link must be taken from the side that
            // belongs to this polygon.
            x = e->polygonA == polygon ? e->nextA : e->nextB;
            if (x == ring.front())
                break;
        }
        return ring;
    }
};

TEST(LwEdges, TwoTrianglesShareOneEdgeAndCloseTheirRings) {
    Mesh m(4, {{0, 1, 2}, {2, 1, 3}});
    ASSERT_EQ(lw_build_edges(m.o), kLwOk);
    // Three sides each make six, less one for the side between points 1 and 2 that both triangles
    // use.
    ASSERT_EQ(lw_edge_count(m.o), 5);
    const int shared = lw_edge_of_polygon(m.o, 0, 1, 2);
    ASSERT_GE(shared, 0);
    EXPECT_EQ(lw_edge_of_polygon(m.o, 1, 2, 1), shared);
    const LwEdge* e = lw_edge_get(m.o, shared);
    // The direction is that of polygon 0, which met the edge first; polygon 1 runs it from 2 to 1
    // and still finds it.
    EXPECT_EQ(e->first, 1);
    EXPECT_EQ(e->second, 2);
    EXPECT_EQ(e->polygonA, 0);
    EXPECT_EQ(e->polygonB, 1);
    for (int p = 0; p < 2; ++p) {
        const auto ring = m.Ring(p);
        EXPECT_EQ(ring.size(), 3u) << "polygon " << p;
        for (int x : ring) {
            const LwEdge* r = lw_edge_get(m.o, x);
            EXPECT_TRUE(r->polygonA == p || r->polygonB == p);
        }
    }
    EXPECT_EQ(lw_edge_of_polygon(m.o, 0, 0, 3), -1);
    // Polygon 1 also leaves point 2, towards point 1, but that edge is stored as starting at point
    // 1 and so does not count.
    EXPECT_EQ(lw_point_get(m.o, 2)->edge, lw_edge_of_polygon(m.o, 0, 2, 0))
        << "the edge that starts at point 2";
    EXPECT_EQ(lw_point_get(m.o, 3)->edge, lw_edge_of_polygon(m.o, 1, 3, 2));
}

TEST(LwEdges, LinesPointsAndBadIndexesGiveOnlyRealEdges) {
    // A line has one edge, a single point none; a corner naming no point is skipped.
    Mesh m(3, {{0, 1}, {2}, {0, 1, 99}});
    ASSERT_EQ(lw_build_edges(m.o), kLwOk);
    EXPECT_EQ(lw_edge_count(m.o), 1);
    EXPECT_EQ(lw_polygon_get(m.o, 1)->edge, -1);
    // Without corner 99 the third polygon is just 0 to 1, the same edge as the line, and so
    // becomes its second polygon.
    EXPECT_EQ(lw_edge_get(m.o, 0)->polygonB, 2);
    EXPECT_EQ(lw_edge_get(m.o, 5), nullptr);
    lw_edge_free_all(m.o);
    EXPECT_EQ(lw_edge_count(m.o), 0);
}

} // namespace
