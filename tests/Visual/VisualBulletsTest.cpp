/*
 * Draws the enemy-object and player-shot layers into real frames and compares pixels with
 * worked-out blends. A callback in the fake game view queues sprites, quads and triangles into the
 * shared batches; the visual's Draw runs that callback, then flushes the batches in its blending
 * passes. Tests put a grey rectangle at the front first, so that a coloured pixel shows both that
 * the layer ignores depth and how it blends. Batch contents and device states are shared between
 * visuals, which is why some tests also check what Draw leaves behind.
 */
#include "Visual/VisualBullets.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/FakeGameView.h"
#include "Support/LayerTestDevice.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualPlayerShots.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::uint32_t kGrey = 0xFF404040u;
// No alpha byte here: the rectangle and mesh calls that take this form of colour get opacity apart
// from it, or have none.
constexpr std::uint32_t kRed = 0xFF0000u;
const char* const kBulletFile = "data\\visual\\picture\\testbullet.dds";

// A 20 x 20 quad of one colour at (x, y) as a pre-transformed strip.
void QueueQuad(RenderLayer layer, float x, float y, std::uint32_t argb) {
    const TexturedVertex v[4] = {{x - 10, y - 10, 0.5f, 1, argb, 0, 0},
                                 {x + 10, y - 10, 0.5f, 1, argb, 1, 0},
                                 {x - 10, y + 10, 0.5f, 1, argb, 0, 1},
                                 {x + 10, y + 10, 0.5f, 1, argb, 1, 1}};
    gGraphicsDevice.GetPolygonBatch(layer)->AddTriangleStrip(v, 2, -1);
}

class VisualBulletsTest : public LayerTestDevice {
protected:
    void SetUp() override {
        LayerTestDevice::SetUp();
        // The base class may skip or fail the setup, and a return from its SetUp does not end this
        // one. Without this check the texture calls would run on a device that was not prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The texture is plain white, so the tint passed with a sprite is the colour that reaches
        // the screen.
        AddTexture(kBulletFile, 8, 8, 0xFFFFFFFFu);
        bullet = gGraphicsDevice.LoadTexture(kBulletFile, false);
        ASSERT_GE(bullet, 0);
    }
    void QueueSprite(RenderLayer layer, float x, float y, float alpha) {
        // 8 texels at scale 2.5: 20 x 20.
        gGraphicsDevice.GetSpriteBatch(layer)->AddSprite(TextureRegion(bullet), x, y, 2.5f, 2.5f, 0.0f, alpha,
                                                         Color(1, 0, 0, 1), 0, 0.5f);
    }

    TextureSlot bullet = -1;
};

// Each shared layer in its blending pass: 17 and 15 over everything with normal blending, 18 and 16
// added on, triangles of layer 1 last; all emptied afterwards and the device states put back.
TEST_F(VisualBulletsTest, SharedLayersDrawInTheirBlendingPasses) {
    VisualBullets bullets;
    // Nothing is queued yet at this point; the callback runs inside bullets.Draw, and the counter
    // checked below proves that it ran once.
    view.drawEnemyObjects = [this] {
        QueueSprite(14, 100, 100, 1.0f);
        QueueSprite(15, 200, 100, 0.5f);
        QueueSprite(16, 300, 100, 0.5f);
        QueueQuad(17, 400, 100, 0x80FF0000u);
        QueueQuad(18, 500, 100, 0x80FF0000u);
        gGraphicsDevice.GetTriangleBatch(1)->AddRect(90, 290, 110, 310, kRed, 1.0f, 0.5f);
    };
    ASSERT_NO_FATAL_FAILURE(Frame(
        [&] {
            // In front of everything over the top row.
            TriangleBatch::FillRectNow(0, 80, 640, 120, 0x404040, 1.0f, 0.0f);
            // The grey strip was drawn at depth 0 and the shapes wait at 0.5, so an active depth
            // test would hide the five in the top row.
            bullets.Draw();
        },
        0xFF404040u));
    EXPECT_EQ(view.enemyObjectsDrawn, 1);
    EXPECT_TRUE(RgbNear(Pixel(100, 100), 0xFFFF0000u)) << std::hex << Pixel(100, 100);
    // Half of red 0xFF plus half of grey 0x40 gives about 0xA0 in red; green and blue keep half
    // the grey, 0x20.
    const std::uint32_t mixed = 0xFFA02020u;
    // Adding leaves the grey whole: 0x40 plus half of 0xFF is about 0xC0 in red, while green and
    // blue stay at 0x40.
    const std::uint32_t added = 0xFFC04040u;
    EXPECT_TRUE(RgbNear(Pixel(200, 100), mixed)) << std::hex << Pixel(200, 100);
    EXPECT_TRUE(RgbNear(Pixel(300, 100), added)) << std::hex << Pixel(300, 100);
    EXPECT_TRUE(RgbNear(Pixel(400, 100), mixed)) << std::hex << Pixel(400, 100);
    EXPECT_TRUE(RgbNear(Pixel(500, 100), added)) << std::hex << Pixel(500, 100);
    EXPECT_TRUE(RgbNear(Pixel(100, 300), 0xFFFF0000u)) << std::hex << Pixel(100, 300);

    // Anything left in a batch would be drawn again by its next flush.
    for (RenderLayer layer : {14, 15, 16})
        EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(layer)->GroupCount(), 0) << layer;
    for (RenderLayer layer : {17, 18})
        EXPECT_TRUE(gGraphicsDevice.GetPolygonBatch(layer)->Commands().empty()) << layer;
    EXPECT_EQ(gGraphicsDevice.GetTriangleBatch(1)->Count(), 0);
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    // Depth testing is back on and the destination blend is back to inverse source alpha, so the
    // additive pass does not leak into the visuals drawn next.
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::ZEnable), 1u);
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::DestBlend), plat::kGlBlendInvSrcAlpha);
}

// The objects' 3-D parts are added on over everything, except on stage 5 while the timeline is
// in state 14.
TEST_F(VisualBulletsTest, TheCameraAddsItsSceneOnExceptInTimelineStateFourteen) {
    VisualBullets bullets;
    ASSERT_NE(bullets.GetOwnCamera(), nullptr);
    EXPECT_GE(bullets.cameraIndex, 0);
    std::unique_ptr<MeshNode> square = MakeTestSquare(0.4f, 0xFF0000, false);
    square->SetPosition({0.0f, 0.0f, 1.5f});
    // Hanging the square under the visual's own camera makes it part of the scene which that
    // camera renders.
    square->SetParent(bullets.GetOwnCamera(), false);
    FakeStageTimeline* timeline = AddTimeline(14);
    struct Case {
        std::int32_t stage;
        std::int32_t state;
        std::uint32_t expected;
    };
    // The first two cases meet only one of the two conditions and must still add: red clamps at
    // 0xFF while green and blue keep the grey's 0x40. In the third, pure red shows that the square
    // replaces the grey.
    const Case cases[] = {{0, 14, 0xFFFF4040u}, {5, 13, 0xFFFF4040u}, {5, 14, 0xFFFF0000u}};
    for (const Case& c : cases) {
        view.stage = c.stage;
        timeline->state = c.state;
        ASSERT_NO_FATAL_FAILURE(Frame(
            [&] {
                TriangleBatch::FillRectNow(0, 0, 640, 480, 0x404040, 1.0f, 0.0f);
                bullets.Draw();
            },
            kGrey));
        EXPECT_TRUE(RgbNear(Pixel(320, 240), c.expected))
            << c.stage << "/" << c.state << std::hex << " " << Pixel(320, 240);
    }
    // The test owns the square, so it is taken off the camera before either of them is destroyed.
    square->SetParent(nullptr, false);
}

TEST_F(VisualBulletsTest, PlayerShotsDrawLayerZeroOverEverything) {
    VisualPlayerShots shots;
    EXPECT_EQ(shots.groupMask, kVisualGroupInGame);
    // Player shots come from a callback and a counter of their own, separate from those of the
    // enemy objects.
    view.drawPlayerShots = [this] { QueueSprite(0, 320, 240, 1.0f); };
    ASSERT_NO_FATAL_FAILURE(Frame([&] {
        TriangleBatch::FillRectNow(0, 0, 640, 480, 0x404040, 1.0f, 0.0f);
        shots.Draw();
    }));
    EXPECT_EQ(view.playerShotsDrawn, 1);
    EXPECT_TRUE(RgbNear(Pixel(320, 240), 0xFFFF0000u)) << std::hex << Pixel(320, 240);
    EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(0)->GroupCount(), 0);
    EXPECT_EQ(gGraphicsDevice.GetDevice()->GetRenderState(plat::GlRenderState::ZEnable), 1u);
}

// Without a game the layers still flush what was queued.
TEST_F(VisualBulletsTest, WithoutAGameOnlyTheQueuedLayersAreDrawn) {
    // Hides the fixture's view for this test. The fixture's object still exists, so its counter
    // can prove that no enemy objects were asked for.
    ScopedGameView none(nullptr);
    VisualBullets bullets;
    QueueSprite(16, 300, 100, 1.0f);
    ASSERT_NO_FATAL_FAILURE(Frame([&] { EXPECT_TRUE(bullets.Draw()); }));
    EXPECT_TRUE(RgbNear(Pixel(300, 100), 0xFFFF0000u)) << std::hex << Pixel(300, 100);
    EXPECT_EQ(view.enemyObjectsDrawn, 0);
}

} // namespace
