/*
 * Checks how sprites become screen quads, how they are queued into groups and how the groups reach
 * the screen. The first tests look at corner positions and queued values alone; later ones draw
 * through the global graphics device and compare draw-call counts, render state and pixels read
 * back. Sprites pass from an add call into a group of one texture, and Draw then writes the
 * groups' vertices into a ring whose cursor is shared global state. Tests that depend on that
 * cursor or on the cull mode set it themselves first.
 */
#include "Graphics/SpriteBatch.h"
#include "Graphics/BatchVertex.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using SpriteBatchTest = BatchTestDevice;

// Only the source and the position are filled in; scale, angle and colour keep the defaults of
// Sprite. The quad tests rely on that default scale being one, since a 16 texel source has to come
// out 16 pixels wide.
Sprite SpriteOf(TextureSlot slot, float l, float t, float w, float h, float px, float py, float x, float y) {
    Sprite s;
    s.source = SpriteSource(TextureRegion(slot, l, t, w, h, px, py));
    s.x = x;
    s.y = y;
    return s;
}

TEST_F(SpriteBatchTest, QuadCornersFollowTheHalfPixelRuleAndTheScreenScale) {
    TextureSlot slot = SolidTexture("data\\t\\a.dds", 16, 16, 0xFFFFFFFFu);
    Sprite s = SpriteOf(slot, 0, 0, 16, 16, 0, 0, 100, 100);
    struct Case {
        float sx;
        float first;
        float last;
    };
    for (Case c : {Case{1.0f, 99.5f, 115.5f}, Case{2.0f, 199.0f, 231.0f}}) {
        // The corners run round the quad: 0 top left, 1 top right, 2 bottom right, 3 bottom left.
        // Corners 0 and 2 are therefore opposite, which the centre calculation in the next test
        // also uses.
        TexturedVertex q[4];
        sprite_build_quad(s, c.sx, c.sx, q);
        EXPECT_FLOAT_EQ(c.first, q[0].x);
        EXPECT_FLOAT_EQ(c.first, q[0].y);
        EXPECT_FLOAT_EQ(c.last, q[1].x);
        EXPECT_FLOAT_EQ(c.first, q[1].y);
        EXPECT_FLOAT_EQ(c.last, q[2].x);
        EXPECT_FLOAT_EQ(c.last, q[2].y);
        EXPECT_FLOAT_EQ(c.first, q[3].x);
        EXPECT_FLOAT_EQ(c.last, q[3].y);
        EXPECT_FLOAT_EQ(0.0f, q[0].u);
        EXPECT_FLOAT_EQ(1.0f, q[2].u);
        EXPECT_FLOAT_EQ(1.0f, q[2].v);
    }
}

// An angle of 0.5 is a quarter turn, so a whole turn is 2. The pivot (16, 4) is the middle of the
// 32 x 8 source and lands on the sprite's position, so turning must leave the centre at (200, 100)
// less the half pixel.
TEST_F(SpriteBatchTest, QuarterTurnAboutACentredPivotKeepsTheCentre) {
    TextureSlot slot = SolidTexture("data\\t\\a.dds", 32, 8, 0xFFFFFFFFu);
    Sprite s = SpriteOf(slot, 0, 0, 32, 8, 16, 4, 200, 100);
    s.angle = 0.5f;
    TexturedVertex q[4];
    sprite_build_quad(s, 1, 1, q);
    float cx = (q[0].x + q[2].x) / 2;
    float cy = (q[0].y + q[2].y) / 2;
    EXPECT_NEAR(199.5f, cx, 1e-3f);
    EXPECT_NEAR(99.5f, cy, 1e-3f);
    // The long edge now runs downwards.
    EXPECT_NEAR(0.0f, q[1].x - q[0].x, 1e-3f);
    EXPECT_NEAR(32.0f, q[1].y - q[0].y, 1e-3f);
}

// The far edge of the rectangle is taken one texel short: 16 - 0 - 1 = 15. The separate alpha
// argument replaces the alpha of the tint, so 0.5 gives 0x80 and the tint's own 0.1 has no effect;
// green 0.5 becomes 0x80 as well.
TEST_F(SpriteBatchTest, RectEdgesLoseOneTexelAndTintAlphaIsReplaced) {
    SpriteBatch batch;
    TextureSlot slot = SolidTexture("data\\t\\a.dds", 16, 16, 0xFFFFFFFFu);
    batch.AddSpriteRect(slot, 0, 0, 16, 16, 10, 10, 1, 1, 0, 0, 0, 0.5f, Color(1, 0.5f, 0, 0.1f), 0, 0);
    ASSERT_EQ(1, batch.GroupCount());
    const Sprite& s = batch.Group(0)[0];
    EXPECT_FLOAT_EQ(15.0f, s.source.width);
    EXPECT_FLOAT_EQ(15.0f, s.source.height);
    EXPECT_EQ(0x80FF8000u, s.colour);
}

// Groups follow the order of adding and are not merged across a texture change. The run a, a, a,
// b, a gives groups of 3, 1 and 1, so the last sprite does not join the first group although the
// texture is the same; this keeps the painting order.
TEST_F(SpriteBatchTest, GroupsBreakAtTextureChangesAndEachDrawsOnce) {
    TextureSlot a = SolidTexture("data\\t\\a.dds", 16, 16, 0xFFFF0000u);
    TextureSlot b = SolidTexture("data\\t\\b.dds", 16, 16, 0xFF0000FFu);
    SpriteBatch batch;
    for (TextureSlot s : {a, a, a, b, a})
        batch.AddSprite(TextureRegion(s), 50, 50, 1, 1, 0, 1, kColorWhite, 0, 0);
    ASSERT_EQ(3, batch.GroupCount());
    EXPECT_EQ(3u, batch.Group(0).size());
    uint32_t before = DrawCalls();
    EXPECT_TRUE(batch.Draw());
    EXPECT_EQ(before + 3, DrawCalls());
    // Draw leaves counter-clockwise culling set on the device. EmptyBatchChangesNoState uses this
    // to tell whether Draw touched the state.
    EXPECT_EQ(plat::kGlCullCcw, gGraphicsDevice.GetDevice()->GetRenderState(plat::GlRenderState::CullMode));
    batch.Clear();
    EXPECT_EQ(0, batch.GroupCount());
}

// One sprite more than kGroupSize, all with the same texture, must spill into a second group
// holding just that sprite. The remainder by 600 merely keeps the x positions between 0 and 599.
TEST_F(SpriteBatchTest, AFullGroupStartsANewOne) {
    TextureSlot a = SolidTexture("data\\t\\a.dds", 4, 4, 0xFFFFFFFFu);
    SpriteBatch batch;
    for (int i = 0; i < SpriteBatch::kGroupSize + 1; ++i)
        batch.AddSprite(TextureRegion(a), static_cast<float>(i % 600), 10, 1, 1, 0, 1, kColorWhite, 0, 0);
    ASSERT_EQ(2, batch.GroupCount());
    EXPECT_EQ(1u, batch.Group(1).size());
    uint32_t before = DrawCalls();
    EXPECT_TRUE(batch.Draw());
    EXPECT_EQ(before + 2, DrawCalls());
}

// A request is appended at the cursor, with the no-overwrite flag, while it fits; otherwise it
// starts at 0 with the discard flag. With capacity 40960, 40000 + 959 = 40959 fits and 40000 +
// 4000 does not.
TEST(SpriteRing, LocksAppendUntilTheRequestNoLongerFitsThenDiscard) {
    struct Case {
        int cursor;
        int n;
        // Decides the exact fit. 12000 + 288 is just the capacity of 12288: with false the request
        // is still appended at 12000, with true it restarts at 0.
        bool restartWhenEqual;
        int start;
        uint32_t flags;
    };
    const Case cases[] = {
        {0, 40000, true, 0, plat::kGlLockNoOverwrite}, {40000, 4000, true, 0, plat::kGlLockDiscard},
        {40000, 960, true, 0, plat::kGlLockDiscard},   {40000, 959, true, 40000, plat::kGlLockNoOverwrite},
        {12000, 300, false, 0, plat::kGlLockDiscard},  {12000, 288, false, 12000, plat::kGlLockNoOverwrite},
        {12000, 288, true, 0, plat::kGlLockDiscard},
    };
    for (const Case& c : cases) {
        // The cases cover two ring sizes, and the size is picked from the numbers themselves: a
        // cursor or request of 40000 or more belongs to the ring of 40960, smaller ones to that of
        // 12288. A new case has to respect this split.
        int capacity = c.cursor >= 40000 || c.n >= 40000 ? 40960 : 12288;
        BatchRingLock at = batch_ring_lock(c.cursor, c.n, capacity, c.restartWhenEqual);
        EXPECT_EQ(c.start, at.start) << c.cursor << " + " << c.n;
        EXPECT_EQ(c.flags, at.flags) << c.cursor << " + " << c.n;
    }
}

// Each sprite takes four vertices, so the first group fills 40000 and the second needs 4000 more.
// Those no longer fit behind the first, so the second group starts at 0 and the cursor ends at
// 4000 rather than 44000.
TEST_F(SpriteBatchTest, TheSharedRingRestartsAfterALargeGroup) {
    TextureSlot a = SolidTexture("data\\t\\a.dds", 4, 4, 0xFFFFFFFFu);
    TextureSlot b = SolidTexture("data\\t\\b.dds", 4, 4, 0xFFFFFFFFu);
    // The cursor outlives a batch, so it is put back to 0 to make the final value independent of
    // what was drawn earlier.
    gSpriteVertexCursor = 0;
    SpriteBatch batch;
    for (int i = 0; i < 10000; ++i)
        batch.AddSprite(TextureRegion(a), 5, 5, 1, 1, 0, 1, kColorWhite, 0, 0);
    for (int i = 0; i < 1000; ++i)
        batch.AddSprite(TextureRegion(b), 5, 5, 1, 1, 0, 1, kColorWhite, 0, 0);
    EXPECT_TRUE(batch.Draw());
    EXPECT_EQ(4000, gSpriteVertexCursor) << "the second group went back to vertex 0";
}

TEST_F(SpriteBatchTest, EmptyBatchChangesNoState) {
    plat::GlDevice* d = gGraphicsDevice.GetDevice();
    // Clockwise is the opposite of what a drawing batch sets, so a Draw that set up state before
    // noticing it had no groups would be seen here.
    d->SetRenderState(plat::GlRenderState::CullMode, plat::kGlCullCw);
    uint32_t before = DrawCalls();
    SpriteBatch batch;
    EXPECT_TRUE(batch.Draw());
    EXPECT_EQ(plat::kGlCullCw, d->GetRenderState(plat::GlRenderState::CullMode));
    EXPECT_EQ(before, DrawCalls());
}

TEST_F(SpriteBatchTest, DrawsPlacedScaledTurnedAndTintedPixels) {
    TextureSlot white = SolidTexture("data\\t\\w.dds", 16, 16, 0xFFFFFFFFu);
    TextureSlot bar = SolidTexture("data\\t\\bar.dds", 32, 8, 0xFFFFFFFFu);
    TextureSlot mask = SolidTexture("data\\t\\mask.dds", 16, 16, 0xFFFFFFFFu, true);
    // The tint check on the mask further down means something only if the texture really was
    // recognised as alpha only.
    ASSERT_TRUE(gGraphicsDevice.GetTexture(mask).IsAlphaOnly());
    ClearTo(0xFF000000u);
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(0);
    // Pivot at the top-left: covers pixels 100..115.
    batch->AddSprite(TextureRegion(white, 0, 0, 16, 16, 0, 0), 100, 100, 1, 1, 0, 1, Color(1, 0, 0, 1), 0, 0);
    // Half transparent green over black.
    batch->AddSprite(TextureRegion(white, 0, 0, 16, 16, 0, 0), 200, 100, 1, 1, 0, 0.5f, Color(0, 1, 0, 1), 0,
                     0);
    // Twice as large.
    batch->AddSprite(TextureRegion(white, 0, 0, 16, 16, 0, 0), 300, 100, 2, 2, 0, 1, kColorWhite, 0, 0);
    // A horizontal bar turned a quarter about its centre stands upright.
    batch->AddSprite(TextureRegion(bar), 400, 200, 1, 1, 0.5f, 1, Color(0, 0, 1, 1), 0, 0);
    // An alpha-only texture takes its colour from the tint.
    batch->AddSprite(TextureRegion(mask, 0, 0, 16, 16, 0, 0), 100, 300, 1, 1, 0, 1, Color(1, 1, 0, 1), 0, 0);
    ASSERT_TRUE(batch->Draw());
    batch->Clear();
    EXPECT_TRUE(RgbNear(0xFF0000u, Pixel(100, 100))) << std::hex << Pixel(100, 100);
    EXPECT_TRUE(RgbNear(0xFF0000u, Pixel(115, 115))) << std::hex << Pixel(115, 115);
    EXPECT_TRUE(RgbNear(0x000000u, Pixel(99, 99))) << std::hex << Pixel(99, 99);
    EXPECT_TRUE(RgbNear(0x000000u, Pixel(116, 116))) << std::hex << Pixel(116, 116);
    // Half of 255 is 127.5, so green may land on either side of 0x80; the tolerance of 2 allows
    // for rounding in the blend.
    EXPECT_TRUE(RgbNear(0x008000u, Pixel(208, 108), 2)) << std::hex << Pixel(208, 108);
    // The doubled sprite spans 300 to 331, so 330 is inside and 333 is outside.
    EXPECT_TRUE(RgbNear(0xFFFFFFu, Pixel(330, 130))) << std::hex << Pixel(330, 130);
    EXPECT_TRUE(RgbNear(0x000000u, Pixel(333, 133))) << std::hex << Pixel(333, 133);
    // Turned upright, the bar spans about x 396 to 403 and y 184 to 215, which includes (399,
    // 186). The point (386, 199) would be covered only if the bar still lay flat.
    EXPECT_TRUE(RgbNear(0x0000FFu, Pixel(399, 186))) << std::hex << Pixel(399, 186);
    EXPECT_TRUE(RgbNear(0x000000u, Pixel(386, 199))) << std::hex << Pixel(386, 199);
    EXPECT_TRUE(RgbNear(0xFFFF00u, Pixel(108, 308))) << std::hex << Pixel(108, 308);
    // The mask was added last, so a colour operation set for alpha-only textures and not put back
    // afterwards would show here.
    EXPECT_EQ(plat::kGlTopModulate,
              gGraphicsDevice.GetDevice()->GetTextureStageState(0, plat::GlStageState::ColorOp));
}

// The edges are given here as near and far pairs, 0 and 9 for one axis and then for the other,
// unlike AddSpriteRect, which takes both near edges first. The far edge again loses a texel: 9 - 0
// - 1 = 8 pixels, 20 to 27, so 28 stays black.
TEST_F(SpriteBatchTest, ImmediateSpriteDrawsAtOnceWithoutTheBatch) {
    TextureSlot white = SolidTexture("data\\t\\w.dds", 16, 16, 0xFFFFFFFFu);
    ClearTo(0xFF000000u);
    uint32_t before = DrawCalls();
    EXPECT_TRUE(
        SpriteBatch::DrawSpriteRectNow(white, 0, 9, 0, 9, 20, 20, 1, 1, 0, 0, 0, 1, Color(0, 1, 1, 1), 0));
    EXPECT_EQ(before + 1, DrawCalls());
    EXPECT_TRUE(RgbNear(0x00FFFFu, Pixel(20, 20))) << std::hex << Pixel(20, 20);
    EXPECT_TRUE(RgbNear(0x00FFFFu, Pixel(27, 27))) << std::hex << Pixel(27, 27);
    EXPECT_TRUE(RgbNear(0x000000u, Pixel(28, 28))) << std::hex << Pixel(28, 28);
}

TEST_F(SpriteBatchTest, EverythingStillDrawsAfterAReset) {
    TextureSlot white = SolidTexture("data\\t\\w.dds", 16, 16, 0xFFFFFFFFu);
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(1);
    batch->AddSprite(TextureRegion(white, 0, 0, 16, 16, 0, 0), 10, 10, 1, 1, 0, 1, kColorWhite, 0, 0);
    // The sprite is queued before two resets in a row and drawn after them, so the queue, the
    // texture and the vertex ring must all come through. The second reset also shows that the
    // first left the device fit to be reset again.
    ASSERT_TRUE(gGraphicsDevice.Reset(true));
    ASSERT_TRUE(gGraphicsDevice.Reset(true));
    ClearTo(0xFF000000u);
    EXPECT_TRUE(batch->Draw()) << "queued sprites survive a reset";
    EXPECT_TRUE(RgbNear(0xFFFFFFu, Pixel(12, 12))) << std::hex << Pixel(12, 12);
}

} // namespace
