#include "Graphics/MeshBuffer.h"
#include "Graphics/MeshNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const MeshVertex kCorner{1.0f, 2.0f, 3.0f, 0.0f, 0.0f, -1.0f, 0xFF804020u, 0.25f, 0.5f};

// A corner differing from kCorner in one field only.
MeshVertex Changed(void (*change)(MeshVertex&)) {
    MeshVertex v = kCorner;
    change(v);
    return v;
}

TEST(MeshBufferWeldTest, OnlyCornersEqualInEveryFieldAreShared) {
    struct Case {
        const char* what;
        MeshVertex other;
        bool shared;
    };
    const Case cases[] = {
        {"the same record", kCorner, true},
        {"another position", Changed([](MeshVertex& v) { v.z = 3.0001f; }), false},
        {"another normal", Changed([](MeshVertex& v) { v.nx = 1.0f; }), false},
        {"another colour", Changed([](MeshVertex& v) { v.argb = 0xFF804021u; }), false},
        {"another alpha", Changed([](MeshVertex& v) { v.argb = 0xFE804020u; }), false},
        {"another u", Changed([](MeshVertex& v) { v.u = 0.75f; }), false},
        {"another v", Changed([](MeshVertex& v) { v.v = 0.0f; }), false},
        // Equal as numbers but not as bits: the driver is not asked to treat them alike.
        {"negative zero normal", Changed([](MeshVertex& v) { v.nx = -0.0f; }), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two triangles, each with corners of its own; their first corners are kCorner and `other`.
        const MeshVertex a{5.0f, 0.0f, 0.0f, 0, 0, -1.0f, 0xFFFFFFFFu, 0, 0};
        const MeshVertex b{0.0f, 5.0f, 0.0f, 0, 0, -1.0f, 0xFFFFFFFFu, 0, 0};
        const std::vector<MeshVertex> vertices{kCorner, a, b, c.other, a, b};
        const std::vector<MeshTriangle> triangles{{0, 1, 2, 0}, {3, 4, 5, 0}};
        std::vector<uint32_t> remap;
        const std::vector<MeshVertex> shared = WeldVertices(vertices, triangles, remap);
        ASSERT_EQ(shared.size(), c.shared ? 3u : 4u);
        EXPECT_EQ(remap, (std::vector<uint32_t>{0, 1, 2, c.shared ? 0u : 3u, 1, 2}));
        for (size_t i = 0; i < vertices.size(); ++i)
            EXPECT_EQ(std::memcmp(&shared[remap[i]], &vertices[i], sizeof(MeshVertex)), 0) << i;
    }
}

TEST(MeshBufferWeldTest, VerticesAreNumberedInTheOrderTheFacesFirstNameThemAndUnusedOnesDropped) {
    std::vector<MeshVertex> vertices;
    for (int i = 0; i < 6; ++i)
        vertices.push_back(MeshVertex{static_cast<float>(i), 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0});
    // Vertex 1 is never named; 5 comes first.
    const std::vector<MeshTriangle> triangles{{5, 3, 0, 0}, {0, 2, 4, 1}};
    std::vector<uint32_t> remap;
    const std::vector<MeshVertex> shared = WeldVertices(vertices, triangles, remap);
    ASSERT_EQ(shared.size(), 5u);
    EXPECT_EQ(remap, (std::vector<uint32_t>{2, UINT32_MAX, 3, 1, 4, 0}));
    EXPECT_EQ(shared[0].x, 5.0f);
    EXPECT_EQ(shared[4].x, 4.0f);
}

TEST(MeshBufferWeldTest, ManyCopiesOfFewCornersFoldIntoThem) {
    // 70,000 corners, more than 16-bit indices reach, of only 7 distinct records (hash clashes
    // and long probe runs included).
    std::vector<MeshVertex> vertices;
    std::vector<MeshTriangle> triangles;
    for (int i = 0; i < 70000; ++i)
        vertices.push_back(MeshVertex{static_cast<float>(i % 7), 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0});
    for (int i = 0; i + 2 < 70000; i += 3)
        triangles.push_back({i, i + 1, i + 2, 0});
    std::vector<uint32_t> remap;
    const std::vector<MeshVertex> shared = WeldVertices(vertices, triangles, remap);
    ASSERT_EQ(shared.size(), 7u);
    for (size_t i = 0; i + 1 < vertices.size(); ++i)
        ASSERT_EQ(shared[remap[i]].x, vertices[i].x) << i;
}

// Three quads split as the loader splits them: each quad's first half, then every second half.
// Quad q has corners 4q..4q+3; its halves share the diagonal 4q, 4q+2.
std::vector<uint32_t> SplitQuads(uint32_t quads, uint32_t firstCorner = 0) {
    std::vector<uint32_t> corners;
    for (uint32_t q = 0; q < quads; ++q)
        corners.insert(corners.end(),
                       {firstCorner + 4 * q, firstCorner + 4 * q + 3, firstCorner + 4 * q + 2});
    for (uint32_t q = 0; q < quads; ++q)
        corners.insert(corners.end(),
                       {firstCorner + 4 * q, firstCorner + 4 * q + 2, firstCorner + 4 * q + 1});
    return corners;
}

TEST(MeshBufferFaceOrderTest, FacesNamingTheCornersJustUsedComeNextWithinTheirRunOnly) {
    struct Case {
        const char* what;
        std::vector<uint32_t> corners;
        uint32_t vertexCount;
        std::vector<FaceRun> runs;
        std::vector<uint32_t> order;
    };
    std::vector<uint32_t> twoRuns = SplitQuads(2);
    const std::vector<uint32_t> more = SplitQuads(2, 8);
    twoRuns.insert(twoRuns.end(), more.begin(), more.end());
    // The second run's first face is the first run's first face again: placed right after it, were
    // runs not kept apart.
    std::copy(twoRuns.begin(), twoRuns.begin() + 3, twoRuns.begin() + 12);
    const Case cases[] = {
        {"halves of a quad side by side", SplitQuads(3), 12, {{6, true}}, {0, 3, 1, 4, 2, 5}},
        {"a run that may not move keeps its order", SplitQuads(3), 12, {{6, false}}, {0, 1, 2, 3, 4, 5}},
        {"no face leaves its run", twoRuns, 16, {{4, true}, {8, true}}, {0, 2, 1, 3, 4, 5, 7, 6}},
        {"only the reordered run moves", twoRuns, 16, {{4, false}, {8, true}}, {0, 1, 2, 3, 4, 5, 7, 6}},
        // The face naming two of the corners just used goes before the one naming one.
        {"most corners in common first", {0, 1, 2, 3, 4, 5, 0, 6, 7, 0, 1, 8}, 9, {{4, true}}, {0, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CacheFaceOrder(c.corners, c.vertexCount, c.runs), c.order);
    }
}

TEST(MeshBufferFaceOrderTest, ACornerOfManyFacesStillGivesEveryFaceOnce) {
    // A fan of 100,000 faces round corner 0: looking at every face that names it after each one
    // placed would take some 10^10 steps.
    std::vector<uint32_t> corners;
    const uint32_t faces = 100000;
    for (uint32_t f = 0; f < faces; ++f)
        corners.insert(corners.end(), {0, f + 1, f + 2});
    const std::vector<uint32_t> order = CacheFaceOrder(corners, faces + 2, {{faces, true}});
    ASSERT_EQ(order.size(), faces);
    std::vector<bool> seen(faces, false);
    for (uint32_t f : order) {
        ASSERT_LT(f, faces);
        ASSERT_FALSE(seen[f]) << f;
        seen[f] = true;
    }
    // Neighbours in the fan share an edge: each face is followed by the next.
    EXPECT_EQ(order[1], 1u);
}

} // namespace
