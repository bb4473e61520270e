/*
 * Checks that sorting a mesh by attribute moves whole faces into one run per attribute, records
 * each run's faces and vertex range in a table, and that the vertex count decides how wide the
 * indices are.
 */
#include "Platform/GlMesh.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

TEST(GlMeshTest, SortGroupsFacesByAttributeKeepingTheirOrder) {
    std::unique_ptr<plat::GlMesh> m;
    ASSERT_EQ(plat::GlMesh::Create(4, 12, 0x152, 36, &m), plat::kGlOk);
    ASSERT_EQ(m->GetIndexFormat(), plat::GlIndexFormat::Index16);
    auto* idx = static_cast<uint16_t*>(m->LockIndexBuffer());
    const uint32_t attrs[4] = {2, 0, 2, 0};
    for (uint16_t f = 0; f < 4; ++f) {
        for (uint16_t k = 0; k < 3; ++k)
            idx[3 * f + k] = static_cast<uint16_t>(3 * f + k);
        m->LockAttributeBuffer()[f] = attrs[f];
    }
    m->SortByAttribute();
    // Faces 1 and 3 (attribute 0) first, then faces 0 and 2.
    const uint32_t expectedFirst[4] = {3, 9, 0, 6};
    for (uint32_t f = 0; f < 4; ++f)
        EXPECT_EQ(m->GetIndex(3 * f), expectedFirst[f]) << f;
    const auto& t = m->GetAttributeTable();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].attribId, 0u);
    EXPECT_EQ(t[0].faceStart, 0u);
    EXPECT_EQ(t[0].faceCount, 2u);
    // The range spans the lowest to the highest index used, not the distinct vertices: faces 1 and
    // 3 use 3 .. 5 and 9 .. 11, so the 9 also covers 6 .. 8.
    EXPECT_EQ(t[0].vertexStart, 3u);
    EXPECT_EQ(t[0].vertexCount, 9u); // vertices 3 .. 11
    EXPECT_EQ(t[1].attribId, 2u);
    EXPECT_EQ(t[1].faceStart, 2u);
    EXPECT_EQ(t[1].vertexStart, 0u);
    EXPECT_EQ(t[1].vertexCount, 9u); // vertices 0 .. 8
}

TEST(GlMeshTest, MoreVerticesThanSixteenBitsUseWideIndices) {
    std::unique_ptr<plat::GlMesh> m;
    ASSERT_EQ(plat::GlMesh::Create(1, 70000, 0x152, 36, &m), plat::kGlOk);
    ASSERT_EQ(m->GetIndexFormat(), plat::GlIndexFormat::Index32);
    // The cast has to match the reported format: as a 16-bit index 65536 would be stored as 0.
    auto* idx = static_cast<uint32_t*>(m->LockIndexBuffer());
    idx[0] = 0;
    idx[1] = 65536;
    idx[2] = 69999;
    m->SortByAttribute();
    EXPECT_EQ(m->GetIndex(1), 65536u);
    EXPECT_EQ(m->GetAttributeTable()[0].vertexCount, 70000u);
    EXPECT_NE(plat::GlMesh::Create(0, 3, 0x152, 36, &m), plat::kGlOk);
}

} // namespace
