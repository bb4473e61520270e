/*
 * Checks the queue that collects textured polygons and later draws them through vertex and index
 * ring buffers. Adding copies vertices and indices into the batch and records a command; drawing
 * uploads them and advances the ring cursors, which batches of different layers share. The tests
 * read the queue and cursors directly, count draw calls and sample pixels, and they also cover
 * refused input, a failed draw and a device reset.
 */
#include "Graphics/PolygonBatch.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using PolygonBatchTest = BatchTestDevice;

// Corners run around the edge, so the result serves directly as a fan, or as a list with indices
// 0, 1, 2, 2, 3, 0. A strip needs another order.
std::vector<TexturedVertex> Square(float x0, float y0, float x1, float y1, uint32_t argb) {
    return {{x0, y0, 0, 1, argb, 0, 0},
            {x1, y0, 0, 1, argb, 1, 0},
            {x1, y1, 0, 1, argb, 1, 1},
            {x0, y1, 0, 1, argb, 0, 1}};
}

// A fan of 4 triangles takes 4 + 2 = 6 vertices, so the list queued next starts at vertex 6. Its
// first index is 0 because a fan adds no indices. The totals are 6 + 4 vertices and 6 indices.
TEST_F(PolygonBatchTest, NewBatchesComeWithBuffersAndQueueAddsInOrder) {
    RefPtr<PolygonBatch> batch = gGraphicsDevice.GetPolygonBatch(2);
    ASSERT_TRUE(batch->HasBuffers());
    std::vector<TexturedVertex> fan(6, TexturedVertex{1, 2, 0, 1, 0xFFFFFFFFu, 0, 0});
    EXPECT_EQ(plat::kGlOk, batch->AddTriangleFan(fan.data(), 4, -1));
    std::vector<TexturedVertex> sq = Square(0, 0, 10, 10, 0xFFFFFFFFu);
    const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
    EXPECT_EQ(plat::kGlOk, batch->AddTriangles(sq.data(), idx, 4, 6, 2, -1));
    ASSERT_EQ(2u, batch->Commands().size());
    const PolygonBatch::Command& c0 = batch->Commands()[0];
    EXPECT_EQ(plat::GlPrimitive::TriangleFan, c0.type);
    EXPECT_EQ(6, c0.vertexCount);
    EXPECT_EQ(4, c0.primitiveCount);
    const PolygonBatch::Command& c1 = batch->Commands()[1];
    EXPECT_EQ(6, c1.firstVertex);
    EXPECT_EQ(0, c1.firstIndex);
    EXPECT_EQ(10u, batch->Vertices().size());
    EXPECT_EQ(6u, batch->Indices().size());
    // A null vertex pointer is refused before anything is queued, so the command count stays at 2.
    EXPECT_EQ(plat::kGlInvalidArg, batch->AddTriangleFan(nullptr, 1, -1));
    EXPECT_EQ(2u, batch->Commands().size());
}

TEST_F(PolygonBatchTest, ListsAdvanceBothRingsAndLeaveTheStageAsFound) {
    RefPtr<PolygonBatch> batch = gGraphicsDevice.GetPolygonBatch(2);
    std::vector<TexturedVertex> sq = Square(0, 0, 10, 10, 0xFFFFFFFFu);
    const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
    batch->AddTriangles(sq.data(), idx, 4, 6, 2, -1);
    batch->AddTriangles(sq.data(), idx, 4, 6, 2, -1);
    // The counter is compared with its earlier value, since other drawing may have raised it
    // already.
    uint32_t before = DrawCalls();
    EXPECT_EQ(plat::kGlOk, batch->Draw());
    EXPECT_EQ(before + 2, DrawCalls());
    // Two lists of 4 vertices and 6 indices each move the cursors to 8 and 12.
    EXPECT_EQ(8, batch->VertexCursor());
    EXPECT_EQ(12, batch->IndexCursor());
    plat::GlDevice* d = gGraphicsDevice.GetDevice();
    EXPECT_EQ(plat::kGlTopModulate, d->GetTextureStageState(0, plat::GlStageState::ColorOp));
    EXPECT_EQ(plat::kGlTopModulate, d->GetTextureStageState(0, plat::GlStageState::AlphaOp));
}

TEST_F(PolygonBatchTest, DrawsUntexturedAndTexturedPolygons) {
    TextureSlot red = SolidTexture("data\\t\\red.dds", 8, 8, 0xFFFF0000u);
    ClearTo(0xFF000000u);
    RefPtr<PolygonBatch> batch = gGraphicsDevice.GetPolygonBatch(0);
    std::vector<TexturedVertex> a = Square(10, 10, 30, 30, 0xFF00FF00u);
    batch->AddTriangleFan(a.data(), 2, -1);
    std::vector<TexturedVertex> b = Square(40, 10, 60, 30, 0xFFFFFFFFu);
    // A strip zigzags between two edges, so the last two corners swap places compared with the
    // order around the square.
    std::vector<TexturedVertex> strip = {b[0], b[1], b[3], b[2]};
    batch->AddTriangleStrip(strip.data(), 2, red);
    std::vector<TexturedVertex> c = Square(70, 10, 90, 30, 0xFF0000FFu);
    const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
    batch->AddTriangles(c.data(), idx, 4, 6, 2, -1);
    EXPECT_EQ(plat::kGlOk, batch->Draw());
    EXPECT_TRUE(RgbNear(0x00FF00u, Pixel(20, 20))) << std::hex << Pixel(20, 20);
    // The white vertices are multiplied by the red texture, so red here shows that the texture was
    // used.
    EXPECT_TRUE(RgbNear(0xFF0000u, Pixel(50, 20))) << std::hex << Pixel(50, 20);
    EXPECT_TRUE(RgbNear(0x0000FFu, Pixel(80, 20))) << std::hex << Pixel(80, 20);
    // This pixel lies between the first two squares and must keep the clear colour.
    EXPECT_TRUE(RgbNear(0x000000u, Pixel(35, 20))) << std::hex << Pixel(35, 20);
}

// The reset drops queued commands but the batch is usable at once: drawing the empty queue
// succeeds and issues no draw call.
TEST_F(PolygonBatchTest, DeviceLossEmptiesTheQueueAndResetBringsBuffersBack) {
    RefPtr<PolygonBatch> batch = gGraphicsDevice.GetPolygonBatch(5);
    std::vector<TexturedVertex> sq = Square(0, 0, 10, 10, 0xFFFFFFFFu);
    batch->AddTriangleFan(sq.data(), 2, -1);
    ASSERT_TRUE(gGraphicsDevice.Reset(false));
    EXPECT_TRUE(batch->Commands().empty());
    EXPECT_TRUE(batch->HasBuffers());
    EXPECT_EQ(0, batch->VertexCursor());
    uint32_t before = DrawCalls();
    EXPECT_EQ(plat::kGlOk, batch->Draw());
    EXPECT_EQ(before, DrawCalls());
}

// The layers draw through one pair of rings: each batch's draw continues where the one before
// left off, what it drew stays on screen, and a device reset gives them one new pair again.
TEST_F(PolygonBatchTest, LayersShareOneRingAndEachDrawsItsOwnPolygons) {
    ClearTo(0xFF000000u);
    RefPtr<PolygonBatch> back = gGraphicsDevice.GetPolygonBatch(1);
    RefPtr<PolygonBatch> front = gGraphicsDevice.GetPolygonBatch(3);
    ASSERT_TRUE(back->SharesRingsWith(*front));
    const uint32_t idx[6] = {0, 1, 2, 2, 3, 0};
    std::vector<TexturedVertex> a = Square(10, 10, 30, 30, 0xFF00FF00u);
    back->AddTriangles(a.data(), idx, 4, 6, 2, -1);
    std::vector<TexturedVertex> b = Square(40, 10, 60, 30, 0xFF0000FFu);
    front->AddTriangles(b.data(), idx, 4, 6, 2, -1);
    front->AddTriangleFan(a.data(), 2, -1);
    const int startVertex = back->VertexCursor();
    EXPECT_EQ(plat::kGlOk, back->Draw());
    EXPECT_EQ(plat::kGlOk, front->Draw());
    // One list in the back layer and a list plus a two-triangle fan in the front one make 4 + 4 +
    // 4 = 12 vertices. Both batches read the same cursors, whichever of them drew last.
    EXPECT_EQ(startVertex + 12, front->VertexCursor());
    EXPECT_EQ(back->IndexCursor(), front->IndexCursor());
    EXPECT_TRUE(RgbNear(0x00FF00u, Pixel(20, 20))) << std::hex << Pixel(20, 20);
    EXPECT_TRUE(RgbNear(0x0000FFu, Pixel(50, 20))) << std::hex << Pixel(50, 20);

    ASSERT_TRUE(gGraphicsDevice.Reset(false));
    EXPECT_TRUE(back->HasBuffers());
    EXPECT_TRUE(back->SharesRingsWith(*front));
    EXPECT_EQ(0, front->VertexCursor());
    // A batch first requested after the reset must join the new pair instead of getting its own.
    RefPtr<PolygonBatch> later = gGraphicsDevice.GetPolygonBatch(6);
    EXPECT_TRUE(later->SharesRingsWith(*back));
}

TEST_F(PolygonBatchTest, CommandsLargerThanTheRingFailTheDrawButStayQueued) {
    RefPtr<PolygonBatch> batch = gGraphicsDevice.GetPolygonBatch(0);
    // A fan of kRingVertices - 1 triangles needs kRingVertices + 1 vertices, one more than the
    // ring holds, so no wrap to the start can make it fit. The failing draw must still leave the
    // texture stage at modulate.
    std::vector<TexturedVertex> big(PolygonBatch::kRingVertices + 1, TexturedVertex{0, 0, 0, 1, 0, 0, 0});
    batch->AddTriangleFan(big.data(), PolygonBatch::kRingVertices - 1, -1);
    EXPECT_EQ(plat::kGlFail, batch->Draw());
    EXPECT_EQ(1u, batch->Commands().size());
    EXPECT_EQ(plat::kGlTopModulate,
              gGraphicsDevice.GetDevice()->GetTextureStageState(0, plat::GlStageState::ColorOp));
}

// Indices are kept in 16 bits: past 65,536 vertices they would silently
// address other vertices, so such commands are refused whole.
TEST_F(PolygonBatchTest, IndicesThatCannotAddressTheirVerticesAreRefused) {
    RefPtr<PolygonBatch> batch = gGraphicsDevice.GetPolygonBatch(0);
    std::vector<TexturedVertex> many(70000, TexturedVertex{0, 0, 0, 1, 0, 0, 0});
    // Cut to 16 bits, 65537 becomes 1 and the triangle would silently use vertex 1 twice.
    const uint32_t wraps[3] = {0, 1, 65537};
    EXPECT_EQ(plat::kGlInvalidArg, batch->AddTriangles(many.data(), wraps, 70000, 3, 1, -1));
    // The indices fit here, but 70000 vertices exceed what 16 bits can address, so the count alone
    // causes the refusal.
    const uint32_t fits[3] = {0, 1, 2};
    EXPECT_EQ(plat::kGlInvalidArg, batch->AddTriangles(many.data(), fits, 70000, 3, 1, -1));
    // Four vertices allow indices 0 to 3, so 4 is one past the end.
    const uint32_t outside[3] = {0, 1, 4};
    EXPECT_EQ(plat::kGlInvalidArg, batch->AddTriangles(many.data(), outside, 4, 3, 1, -1));
    EXPECT_TRUE(batch->Commands().empty());
    EXPECT_TRUE(batch->Vertices().empty());
    // Exactly 65536 vertices is the limit that still passes, as the highest index is then 65535.
    EXPECT_EQ(plat::kGlOk, batch->AddTriangles(many.data(), fits, 65536, 3, 1, -1));
}

} // namespace
