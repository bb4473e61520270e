/*
 * Tests billboards from grouping to pixels. The first tests use BillboardGroup alone and need no
 * device: how appended billboards split into blocks and where BuildQuad puts the corners. The
 * render tests open a device and camera, check that a frame draws the queued billboards and
 * empties the queue, and exercise the shared vertex ring through its global buffer and count.
 */
#include "Graphics/BillboardGroup.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

Billboard WithTexture(std::shared_ptr<plat::GlTexture> t) {
    Billboard b;
    b.source.texture = std::move(t);
    return b;
}

TEST(BillboardGroupTest, BlocksBreakAtSizeAndTextureChanges) {
    // Distinct texture identities are all the grouping looks at.
    auto t1 =
        std::shared_ptr<plat::GlTexture>(reinterpret_cast<plat::GlTexture*>(0x10), [](plat::GlTexture*) {});
    auto t2 =
        std::shared_ptr<plat::GlTexture>(reinterpret_cast<plat::GlTexture*>(0x20), [](plat::GlTexture*) {});
    BillboardGroup g("Billboard");
    for (size_t i = 0; i < BillboardGroup::kBlockSize; ++i)
        g.Append(WithTexture(t1));
    ASSERT_EQ(g.Blocks().size(), 1u);
    // The first block is exactly full, so one more billboard with the same texture opens a second
    // block.
    g.Append(WithTexture(t1));
    ASSERT_EQ(g.Blocks().size(), 2u);
    EXPECT_EQ(g.Blocks()[1].size(), 1u);

    BillboardGroup alt("Billboard");
    // Alternating textures give four blocks, not two: a block holds neighbours only, so the order
    // of appending is kept.
    for (int i = 0; i < 4; ++i)
        alt.Append(WithTexture(i % 2 ? t2 : t1));
    EXPECT_EQ(alt.Blocks().size(), 4u);
}

TEST(BillboardGroupTest, QuadCornersFollowThePivot) {
    struct Case {
        float pivotX, pivotY;
        float x0, x1, y0, y1;
    };
    // Rectangle 8 x 4 texels drawn 2 x 1 units at (10, 20, 5).
    const Case cases[] = {
        {4.0f, 2.0f, 9.0f, 11.0f, 19.5f, 20.5f}, // centred
        {0.0f, 2.0f, 8.0f, 10.0f, 19.5f, 20.5f}, // left edge: to the left of the position
        {4.0f, 0.0f, 9.0f, 11.0f, 19.0f, 20.0f}, // top edge: hangs below
    };
    for (const Case& c : cases) {
        Billboard b;
        b.source.left = 8.0f;
        b.source.top = 0.0f;
        b.source.width = 8.0f;
        b.source.height = 4.0f;
        b.source.textureWidth = 16;
        b.source.textureHeight = 8;
        b.source.pivotX = c.pivotX;
        b.source.pivotY = c.pivotY;
        b.position = {10.0f, 20.0f, 5.0f};
        b.width = 2.0f;
        b.height = 1.0f;
        BillboardVertex v[4];
        BillboardGroup::BuildQuad(b, v);
        // Corner 0 is at x0 and the top, corner 1 at x1, and corner 2 at the bottom.
        EXPECT_FLOAT_EQ(v[0].x, c.x0);
        EXPECT_FLOAT_EQ(v[1].x, c.x1);
        EXPECT_FLOAT_EQ(v[2].y, c.y0);
        EXPECT_FLOAT_EQ(v[0].y, c.y1);
        EXPECT_EQ(v[3].z, 5.0f);
        // The texture coordinates are the rectangle's edges over the texture size: 8 / 16 = 0.5,
        // (8 + 8) / 16 = 1 and (0 + 4) / 8 = 0.5.
        EXPECT_EQ(v[0].u, 0.5f);
        EXPECT_EQ(v[1].u, 1.0f);
        EXPECT_EQ(v[2].v, 0.5f);
        EXPECT_EQ(v[0].argb, 0xFFFFFFFFu);
    }
}

TEST(BillboardGroupTest, QuarterTurnAboutTheViewAxis) {
    Billboard b;
    b.source.width = b.source.height = 2.0f;
    b.source.pivotX = b.source.pivotY = 1.0f;
    b.width = 2.0f;
    b.height = 2.0f;
    // A quarter turn in radians. Positive angles turn counterclockwise with y up; the opposite
    // turn would take this corner to (1, 1). The float is not exactly half of pi, hence the
    // tolerance below.
    b.angle = 1.5707964f;
    BillboardVertex v[4];
    BillboardGroup::BuildQuad(b, v);
    // The first corner (-1, 1) turns to (-1, -1).
    EXPECT_NEAR(v[0].x, -1.0f, 1e-6f);
    EXPECT_NEAR(v[0].y, -1.0f, 1e-6f);
}

class BillboardRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        SceneTestDevice device;
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(64, 48, &device, true));
        if (!device.hasDevice)
            GTEST_SKIP() << "effect sources not found";
        device.opener->AddTexture("fx\\spark.dds", TestDds(4, 4, 1, false, 0xFF00FF00u));
        camera = std::make_unique<CameraNode>(64, 48, 0);
    }
    void TearDown() override {
        // The camera goes before the device is shut down. After a skipped SetUp it is null, which
        // reset accepts.
        camera.reset();
        gGraphicsDevice.Shutdown();
    }
    std::vector<uint32_t> Frame() { return RenderTestFrame(*camera); }
    std::unique_ptr<CameraNode> camera;
};

TEST_F(BillboardRenderTest, BillboardFacesTheCameraAndIsConsumedByTheRender) {
    const TextureSlot slot = gGraphicsDevice.LoadTexture("fx\\spark.dds", false);
    ASSERT_GE(slot, 0);
    // The camera looks down +x from the origin; a world point ahead of it is drawn flat on screen.
    camera->SetViewMatrix(plat::mat_look_at_lh({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    camera->AddBillboard("Billboard", TextureRegion(slot), {5.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f,
                         Color(1, 1, 1, 1));
    ASSERT_EQ(camera->BillboardGroups().size(), 1u);
    std::vector<uint32_t> px = Frame();
    // The centre shows the texture's green, while the corner pixel keeps the black background, so
    // the quad doesn't fill the frame.
    EXPECT_EQ(px[24 * 64 + 32], 0xFF00FF00u);
    EXPECT_EQ(px[0], 0xFF000000u);
    EXPECT_TRUE(camera->BillboardGroups().empty());
    // Nothing was added since the last frame, so the billboard must be gone.
    px = Frame();
    EXPECT_EQ(px[24 * 64 + 32], 0xFF000000u);

    camera->AddBillboard("Billboard", TextureRegion(slot), {5.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f,
                         Color(1, 1, 1, 1));
    const std::vector<uint32_t> before = Frame();
    // The slot is used again without reloading, so the texture has to survive the reset. The
    // billboard is added anew only because the frame before used it up.
    ASSERT_TRUE(gGraphicsDevice.Reset(false));
    camera->AddBillboard("Billboard", TextureRegion(slot), {5.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f,
                         Color(1, 1, 1, 1));
    EXPECT_EQ(Frame(), before);
    gGraphicsDevice.ReleaseTexture(slot);
}

TEST_F(BillboardRenderTest, VertexRingDiscardsOnlyWhenABlockWouldNotFit) {
    ASSERT_TRUE(gBillboardVertexBuffer);
    // Set by hand to stand for vertices already written. Eight more fit behind them, so the count
    // stays.
    gBillboardVertexCount = 100;
    ASSERT_NE(LockBillboardVertices(8), nullptr);
    gBillboardVertexBuffer->Unlock();
    EXPECT_EQ(gBillboardVertexCount, 100); // the caller advances the count
    // 100 plus this many ends exactly at the ring's end, and that already starts over at 0.
    ASSERT_NE(LockBillboardVertices(BillboardGroup::kRingVertices - 100), nullptr);
    gBillboardVertexBuffer->Unlock();
    EXPECT_EQ(gBillboardVertexCount, 0);
    ASSERT_NE(LockBillboardVertices(BillboardGroup::kRingVertices), nullptr); // a full block always discards
    gBillboardVertexBuffer->Unlock();
    EXPECT_EQ(gBillboardVertexCount, 0);
    // More than the whole ring can never fit, so there is no lock to release here.
    EXPECT_EQ(LockBillboardVertices(BillboardGroup::kRingVertices + 4), nullptr);
}

} // namespace
