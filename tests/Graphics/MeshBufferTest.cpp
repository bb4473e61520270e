#include "Graphics/MeshBuffer.h"
#include "Graphics/MeshNode.h"

#include <gtest/gtest.h>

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

} // namespace
