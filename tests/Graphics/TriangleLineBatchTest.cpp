/*
 * Exercises the batches that queue coloured triangles and lines and later send them to the device.
 * Some tests read queued vertices back through At, so corner order, scaling and colour packing are
 * checked without drawing. Others call Draw and look at its result, the draw call counter, the
 * texture stage state or the pixels. The fixture supplies the device, and a replaceable draw
 * function lets one test force a failure.
 */
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"

#include <gtest/gtest.h>

namespace {

using TriangleLineBatchTest = BatchTestDevice;

void ExpectAt(const ColorVertex& v, float x, float y) {
    EXPECT_FLOAT_EQ(x, v.x);
    EXPECT_FLOAT_EQ(y, v.y);
    EXPECT_FLOAT_EQ(1.0f, v.rhw);
}

plat::GlResult FailingDraw(plat::GlDevice*, plat::GlPrimitive, uint32_t, const void*, uint32_t) {
    return plat::kGlInvalidCall;
}

// Keeps the failing draw function installed for one scope. One hook serves both kinds of batch, so
// the destructor puts nullptr back even when an assertion leaves the test early.
struct DrawFailure {
    DrawFailure() { batch_set_draw_up(FailingDraw); }
    ~DrawFailure() { batch_set_draw_up(nullptr); }
};

TEST_F(TriangleLineBatchTest, RectangleCornersAreOrderedIntoTwoTriangles) {
    TriangleBatch batch;
    // The corners come in with the larger one first and the batch sorts them, so the triangles
    // share the diagonal from (5, 2) to (10, 20). Alpha 1.0 becomes the top byte 0xFF in front of
    // 0xFF0000.
    ASSERT_TRUE(batch.AddRect(10, 20, 5, 2, 0xFF0000, 1.0f, 0.25f));
    ASSERT_EQ(2, batch.Count());
    const BatchTriangle& a = batch.At(0);
    const BatchTriangle& b = batch.At(1);
    ExpectAt(a.v[0], 5, 2);
    ExpectAt(a.v[1], 10, 2);
    ExpectAt(a.v[2], 10, 20);
    ExpectAt(b.v[0], 10, 20);
    ExpectAt(b.v[1], 5, 20);
    ExpectAt(b.v[2], 5, 2);
    EXPECT_EQ(0xFFFF0000u, a.v[0].argb);
    EXPECT_FLOAT_EQ(0.25f, b.v[1].z);
}

TEST_F(TriangleLineBatchTest, LinesAreScaledToTheBackBufferAndRepeatTheFirstColour) {
    ASSERT_TRUE(Open(1280, 960));
    LineBatch lines;
    // Coordinates are given for a 640 by 480 screen, so a 1280 by 960 back buffer doubles them.
    // Alpha 0.5 is 127.5 out of 255 and ends up as 0x80. The second colour of -1 with alpha -1.0
    // asks for the first vertex's values.
    lines.AddLine(0, 0, 640, 480, 0x00FF00, 0.5f, static_cast<uint32_t>(-1), -1.0f, 0, 0);
    ASSERT_EQ(1, lines.Count());
    ExpectAt(lines.At(0).v[0], 0, 0);
    ExpectAt(lines.At(0).v[1], 1280, 960);
    EXPECT_EQ(0x8000FF00u, lines.At(0).v[0].argb);
    EXPECT_EQ(lines.At(0).v[0].argb, lines.At(0).v[1].argb);
    lines.AddLine(0, 0, 1, 1, 0x00FF00, 1.0f, 0x0000FF, 0.0f, 0, 0);
    EXPECT_EQ(0x000000FFu, lines.At(1).v[1].argb) << "alpha 0 is a given alpha, not 'same as first'";
}

TEST_F(TriangleLineBatchTest, OutlineKeepsTheCornerOrderAsGiven) {
    LineBatch lines;
    // Unlike AddRect, the outline does not sort its corners: it starts at (30, 40), goes to (10,
    // 40) and closes where it began.
    lines.AddRectOutline(30, 40, 10, 20, 0xFFFFFF, 1.0f, 0);
    ASSERT_EQ(4, lines.Count());
    ExpectAt(lines.At(0).v[0], 30, 40);
    ExpectAt(lines.At(0).v[1], 10, 40);
    ExpectAt(lines.At(2).v[0], 10, 20);
    ExpectAt(lines.At(3).v[1], 30, 40);
}

TEST_F(TriangleLineBatchTest, EmptyBatchesDrawNothing) {
    TriangleBatch triangles;
    LineBatch lines;
    uint32_t before = DrawCalls();
    // An empty triangle batch answers kGlFalse but an empty line batch kGlOk, so callers must not
    // expect the same result from both.
    EXPECT_EQ(plat::kGlFalse, triangles.Draw());
    EXPECT_EQ(plat::kGlOk, lines.Draw());
    EXPECT_EQ(before, DrawCalls());
}

TEST_F(TriangleLineBatchTest, StorageDoublesWhenTheNextTriangleWouldFillIt) {
    TriangleBatch batch;
    for (int i = 0; i < TriangleBatch::kInitialCapacity - 1; ++i)
        batch.AddTriangleSolid(0, 0, 1, 0, 0, 1, 0, 1.0f);
    EXPECT_EQ(9192, batch.Capacity());
    // This add brings the count to 9192, equal to the old capacity, which doubles it. One triangle
    // fewer left the storage alone, so a slot stays free after each add.
    batch.AddTriangleSolid(0, 0, 1, 0, 0, 1, 0, 1.0f);
    EXPECT_EQ(18384, batch.Capacity());
    EXPECT_EQ(9192, batch.Count());
    batch.Clear();
    EXPECT_EQ(0, batch.Count());
    EXPECT_EQ(18384, batch.Capacity()) << "clearing keeps the storage";
}

// A failed draw must not leave stage 0 taking colours from the vertices,
// or every later textured draw would lose its texture.
TEST_F(TriangleLineBatchTest, FailedDrawsRestoreTheTexturedStageSetUp) {
    plat::GlDevice* d = gGraphicsDevice.GetDevice();
    TriangleBatch triangles;
    LineBatch lines;
    triangles.AddRect(0, 0, 10, 10, 0xFFFFFF, 1.0f, 0);
    lines.AddLine(0, 0, 10, 10, 0xFFFFFF, 1.0f, 0xFFFFFF, 1.0f, 0, 0);
    DrawFailure failing;
    EXPECT_EQ(plat::kGlInvalidCall, triangles.Draw());
    EXPECT_EQ(plat::kGlTopModulate, d->GetTextureStageState(0, plat::GlStageState::ColorOp));
    EXPECT_EQ(plat::kGlTopModulate, d->GetTextureStageState(0, plat::GlStageState::AlphaOp));
    EXPECT_EQ(plat::kGlInvalidCall, lines.Draw());
    EXPECT_EQ(plat::kGlTopModulate, d->GetTextureStageState(0, plat::GlStageState::ColorOp));
    EXPECT_EQ(plat::kGlTopModulate, d->GetTextureStageState(0, plat::GlStageState::AlphaOp));
    EXPECT_EQ(2, triangles.Count()) << "a failed draw keeps the queue";
}

TEST_F(TriangleLineBatchTest, TrianglesAndLinesReachTheBackBufferInVertexColours) {
    ClearTo(0xFF000000u);
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(3);
    RefPtr<LineBatch> lines = gGraphicsDevice.GetLineBatch(3);
    // A texture left on stage 0 must not tint untextured drawing.
    TextureSlot red = SolidTexture("data\\t\\red.dds", 8, 8, 0xFFFF0000u);
    gGraphicsDevice.GetDevice()->SetTexture(0, gGraphicsDevice.GetTexture(red).texture);
    triangles->AddRect(10, 10, 30, 30, 0x00FF00, 1.0f, 0);
    // Half alpha over the black clear leaves about 0x80 of blue, hence the tolerance of 2 when
    // this pixel is read.
    triangles->AddRect(40, 10, 60, 30, 0x0000FF, 0.5f, 0);
    lines->AddLine(0, 50, 100, 50, 0xFFFFFF, 1.0f, static_cast<uint32_t>(-1), -1.0f, 0, 0);
    uint32_t before = DrawCalls();
    EXPECT_EQ(plat::kGlOk, triangles->Draw());
    EXPECT_EQ(plat::kGlOk, lines->Draw());
    EXPECT_EQ(before + 2, DrawCalls()) << "one call per batch";
    EXPECT_TRUE(RgbNear(0x00FF00u, Pixel(20, 20))) << std::hex << Pixel(20, 20);
    EXPECT_TRUE(RgbNear(0x000080u, Pixel(50, 20), 2)) << std::hex << Pixel(50, 20);
    // x = 35 lies in the gap between the two rectangles, which end at 30 and start at 40.
    EXPECT_TRUE(RgbNear(0x000000u, Pixel(35, 20))) << std::hex << Pixel(35, 20);
    EXPECT_TRUE(RgbNear(0xFFFFFFu, Pixel(70, 50))) << std::hex << Pixel(70, 50);
    EXPECT_TRUE(RgbNear(0x000000u, Pixel(70, 52))) << std::hex << Pixel(70, 52);
    // The registry hands out the same batch for the same layer.
    EXPECT_EQ(triangles.Get(), gGraphicsDevice.GetTriangleBatch(3).Get());
    EXPECT_NE(triangles.Get(), gGraphicsDevice.GetTriangleBatch(4).Get());
}

} // namespace
