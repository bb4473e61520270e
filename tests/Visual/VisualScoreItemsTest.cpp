#include "Visual/VisualScoreItems.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/FakeGameView.h"
#include "Support/LayerTestDevice.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr float kPi = 3.14159265358979f;
const char* const kItemFile = "data\\visual\\picture\\testitem.dds";

using VisualScoreItemsTest = LayerTestDevice;

TEST_F(VisualScoreItemsTest, TheGroupsHangUnderTheLayersCamera) {
    VisualScoreItems items;
    EXPECT_EQ(items.groupMask, kVisualGroupInGame);
    ASSERT_NE(items.GetOwnCamera(), nullptr);
    for (std::int32_t group : {items.groupA, items.groupB}) {
        ASSERT_NE(gGraphicsDevice.GetNode(group), nullptr);
        EXPECT_EQ(gGraphicsDevice.GetNode(group)->GetParent(), items.GetOwnCamera());
    }
}

// With no items only the item texts and markers of layer 5 are drawn, and they are emptied.
TEST_F(VisualScoreItemsTest, TheLayerFlushesLayerFive) {
    VisualScoreItems items;
    gGraphicsDevice.GetTriangleBatch(5)->AddRect(100, 100, 120, 120, 0xFF0000, 1.0f, 0.5f);
    AddTexture(kItemFile, 8, 8, 0xFFFFFFFFu);
    const TextureSlot slot = gGraphicsDevice.LoadTexture(kItemFile, false);
    gGraphicsDevice.GetSpriteBatch(5)->AddSprite(TextureRegion(slot), 300, 100, 2.5f, 2.5f, 0.0f, 1.0f,
                                                 Color(0, 1, 0, 1), 0, 0.5f);
    ASSERT_NO_FATAL_FAILURE(Frame([&] {
        // In front of everything: the layer draws without the depth test.
        TriangleBatch::FillRectNow(0, 0, 640, 480, 0x000000, 1.0f, 0.0f);
        EXPECT_TRUE(items.Draw());
    }));
    EXPECT_EQ(view.itemSpritesCollected, 1);
    EXPECT_TRUE(RgbNear(Pixel(110, 110), 0xFFFF0000u)) << std::hex << Pixel(110, 110);
    EXPECT_TRUE(RgbNear(Pixel(300, 100), 0xFF00FF00u)) << std::hex << Pixel(300, 100);
    EXPECT_EQ(gGraphicsDevice.GetTriangleBatch(5)->Count(), 0);
    EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(5)->GroupCount(), 0);
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::ZEnable), 1u);
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::DestBlend), plat::kGlBlendInvSrcAlpha);
}

// Sprite items are asked for with the two tints and the pulse weighted by the stage's fade, and
// drawn added on (or over the picture on stage 5 in timeline states 14, 15 and none).
TEST_F(VisualScoreItemsTest, SpriteItemsPulseAndBlendByTheStage) {
    VisualScoreItems items;
    AddTexture(kItemFile, 8, 8, 0xFFFFFFFFu);
    Sprite sprite;
    sprite.source = SpriteSource(TextureRegion(gGraphicsDevice.LoadTexture(kItemFile, false)));
    sprite.x = 320.0f;
    sprite.y = 240.0f;
    sprite.scaleX = sprite.scaleY = 2.5f;
    sprite.colour = 0x80FF0000u;
    view.itemSprites = {sprite};
    FakeStageTimeline* timeline = AddTimeline(-1);
    struct Case {
        std::int32_t stage;
        std::int32_t state;
        bool added;
    };
    const Case cases[] = {{0, -1, true}, {5, 3, true}, {5, 14, false}, {5, 15, false}, {5, -1, false}};
    for (const Case& c : cases) {
        view.stage = c.stage;
        timeline->state = c.state;
        ASSERT_NO_FATAL_FAILURE(Frame([&] { items.Draw(); }, 0xFF404040u));
        const std::uint32_t expected = c.added ? 0xFFC04040u : 0xFFA02020u;
        EXPECT_TRUE(RgbNear(Pixel(320, 240), expected, 4))
            << c.stage << "/" << c.state << std::hex << " " << Pixel(320, 240);
    }
    EXPECT_EQ(view.lastScoreColour, 0xFF802060u);
    EXPECT_EQ(view.lastEnergyColour, 0xFF208060u);

    view.frameCounter = 15;
    SetStageLook(3, 2500);
    ASSERT_NO_FATAL_FAILURE(Frame([&] { items.Draw(); }));
    const float pulse = 1.7f + 0.3f * std::cos(15.0f * kPi / 30.0f);
    EXPECT_NEAR(view.lastSpriteWeight, pulse * 0.75f, 1e-5f);
    EXPECT_NEAR(view.lastMarkerWeight, pulse * 0.25f, 1e-5f);
}

// The model items of group B are drawn first, then those of group A, both through the item
// effect; the groups are left as the second render needs them.
TEST_F(VisualScoreItemsTest, ModelItemsDrawInTheirGroups) {
    VisualScoreItems items;
    std::unique_ptr<MeshNode> a = MakeTestSquare(0.2f, 0x000000, true);
    std::unique_ptr<MeshNode> b = MakeTestSquare(0.2f, 0x000000, true);
    a->SetPosition({-0.3f, 0.0f, 1.5f});
    b->SetPosition({0.3f, 0.0f, 1.5f});
    a->SetParent(gGraphicsDevice.GetNode(items.groupA), false);
    b->SetParent(gGraphicsDevice.GetNode(items.groupB), false);
    ASSERT_NO_FATAL_FAILURE(Frame([&] { items.Draw(); }));
    // Black items take the group's tint: A reddish, B greenish.
    const std::uint32_t left = Pixel(200, 240);
    const std::uint32_t right = Pixel(440, 240);
    EXPECT_GT((left >> 16) & 0xFF, (left >> 8) & 0xFF) << std::hex << left;
    EXPECT_GT((right >> 8) & 0xFF, (right >> 16) & 0xFF) << std::hex << right;
    a->SetParent(nullptr, false);
    b->SetParent(nullptr, false);
}

} // namespace
