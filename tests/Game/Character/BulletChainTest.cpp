// The bullet chain: where its bullets sit in the window of its track, their hit boxes, the small
// items it sheds while running and the full ones when cancelled, its retraction and its end.
#include "Game/Character/BulletChain.h"
#include "Game/Character/AttackRig.h"

#include "Game/Character/EnemyBullet.h"
#include "Graphics/PolygonBatch.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A straight path along y = 100 at 6.4 pixels per time unit: x = 6.4 t.
MotionTrack StraightPath() {
    MotionTrack track;
    track.AddPositionTangentKeyAt(0.0f, {0.0f, 100.0f, 0.0f}, {6.4f, 0.0f, 0.0f});
    track.AddPositionTangentKeyAt(100.0f, {640.0f, 100.0f, 0.0f}, {6.4f, 0.0f, 0.0f});
    return track;
}

std::vector<float> BulletXs(const BulletChain& chain) {
    std::vector<float> xs;
    for (const plat::Vec3& b : chain.GetBullets())
        xs.push_back(b.x);
    return xs;
}

void ClearLayers() {
    gGraphicsDevice.GetPolygonBatch(17)->Clear();
    gGraphicsDevice.GetSpriteBatch(15)->Clear();
    gGraphicsDevice.GetSpriteBatch(16)->Clear();
}

class BulletChainTest : public ::testing::Test {
protected:
    void SetUp() override { ClearLayers(); }
    void TearDown() override { ClearLayers(); }

    std::unique_ptr<BulletChain> Make(float spacing, float head, float headSpeed = 0.0f) {
        BulletChainParams params;
        params.anchor = anchor;
        params.path = StraightPath();
        params.tailTime = 0.0f;
        params.windowEnd = 100.0f;
        params.spacing = spacing;
        params.headSpeed = headSpeed;
        auto chain = std::unique_ptr<BulletChain>(BulletChain::Create(params));
        chain->SetHeadTime(static_cast<std::int32_t>(head));
        return chain;
    }

    AttackRig rig{3};
    std::int32_t anchor = rig.AddNode(600.0f, 50.0f, "owner");
};

TEST_F(BulletChainTest, BulletsSitAtTheSpacingBackFromTheHeadInsideTheWindow) {
    struct Case {
        float spacing;
        float head;
        std::vector<float> times;
    };
    const Case cases[] = {
        {10.0f, 50.0f, {50, 40, 30, 20, 10, 0}},
        // Beyond the window end the first bullet takes the last spacing step inside it.
        {10.0f, 125.0f, {95, 85, 75, 65, 55, 45, 35, 25, 15, 5}},
        {30.0f, 100.0f, {100, 70, 40, 10}},
        // Spacing larger than the window: one bullet at most.
        {150.0f, 50.0f, {50}},
        {150.0f, 120.0f, {}},
        // Not positive: no bullets, and no endless walk.
        {0.0f, 50.0f, {}},
        {-5.0f, 50.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "spacing " << c.spacing << " head " << c.head);
        auto chain = Make(c.spacing, c.head);
        chain->SamplePoints();
        const std::vector<float> xs = BulletXs(*chain);
        ASSERT_EQ(xs.size(), c.times.size());
        for (std::size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], 6.4f * c.times[i], 1e-2f);
        EXPECT_EQ(chain->GetRibbon().size(), 8u);
    }
    // A spacing finer than the head time's precision stops rather than standing still.
    auto fine = Make(1e-9f, 100.0f);
    fine->SamplePoints();
    EXPECT_LE(fine->GetBullets().size(), static_cast<std::size_t>(BulletChain::kMaxBullets));
}

TEST_F(BulletChainTest, RunsWithHitBoxesAndPeriodicItemsRetractsWhenCancelledAndEndsWithItsAnchor) {
    rig.PlacePlayer(192.0f, 100.0f);
    auto chain = Make(10.0f, 50.0f);
    // The first update has no bullets yet to leave items at.
    EXPECT_TRUE(AttackRig::Step(*chain));
    EXPECT_EQ(chain->GetState(), BulletChain::kRunning);
    EXPECT_EQ(rig.ItemCount(), 0u);
    // Six bullets at x = 320, 256, 192, 128, 64, 0: each a 6 x 6 box.
    const auto& shapes = chain->GetHitArea().Shapes();
    ASSERT_EQ(shapes.size(), 6u);
    EXPECT_EQ(shapes[2].type, kHitBox);
    EXPECT_NEAR(shapes[2].worldPoints[0].x, 189.0f, 1e-3f);
    EXPECT_NEAR(shapes[2].worldPoints[2].x, 195.0f, 1e-3f);

    // Difficulty 3: every 12 frames a tenth of the worth (4) at each bullet strictly on screen.
    for (int i = 0; i < 24; ++i)
        AttackRig::Step(*chain);
    std::vector<DroppedItem> items = rig.Items();
    ASSERT_EQ(items.size(), 10u);
    for (const DroppedItem& item : items)
        EXPECT_EQ(item.value, 4);
    rig.ClearItems();

    chain->Vanish();
    EXPECT_EQ(chain->GetState(), BulletChain::kRetracting);
    items = rig.Items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].value, 47);
    EXPECT_NEAR(items[0].x, 320.0f, 1e-2f);
    chain->Vanish();
    EXPECT_EQ(rig.ItemCount(), 5u);

    // Thirty frames of retraction without hit boxes or touches.
    bool touched = false;
    for (int i = 0; i < 31; ++i)
        touched = AttackRig::Step(*chain) || touched;
    EXPECT_FALSE(touched);
    EXPECT_TRUE(chain->GetHitArea().Shapes().empty());
    EXPECT_EQ(chain->GetState(), BulletChain::kRetracting);
    AttackRig::Step(*chain);
    EXPECT_EQ(chain->GetState(), BulletChain::kFinished);
    AttackRig::Step(*chain);
    EXPECT_FALSE(chain->IsDead());
    rig.RemoveNode(anchor);
    AttackRig::Step(*chain);
    EXPECT_TRUE(chain->IsDead());
    EXPECT_EQ(rig.ItemCount(), 5u);
}

TEST_F(BulletChainTest, AHitHalfSizeOfNothingIsHarmlessButStillLeavesItems) {
    rig.PlacePlayer(192.0f, 100.0f);
    BulletChainParams params;
    params.path = StraightPath();
    params.windowEnd = 100.0f;
    params.spacing = 10.0f;
    params.headSpeed = 0.0f;
    params.hitHalfSize = 0;
    auto chain = std::unique_ptr<BulletChain>(BulletChain::Create(params));
    chain->SetHeadTime(50);
    bool touched = false;
    for (int i = 0; i < 13; ++i)
        touched = AttackRig::Step(*chain) || touched;
    EXPECT_FALSE(touched);
    EXPECT_TRUE(chain->GetHitArea().Shapes().empty());
    EXPECT_EQ(rig.ItemCount(), 5u);
}

TEST_F(BulletChainTest, TheHeadMovesByItsSpeedAndTheBulletsFadeWhileRetracting) {
    auto chain = Make(10.0f, 50.0f, 2.0f);
    AttackRig::Step(*chain);
    EXPECT_EQ(chain->GetHeadTime(), 52);
    chain->Draw2D();
    // Type 21 draws on layer 15, one sprite per bullet, over one ribbon strip.
    EXPECT_EQ(AttackRig::SpriteCount(15), 6);
    EXPECT_EQ(gGraphicsDevice.GetPolygonBatch(17)->Commands().size(), 1u);
    ClearLayers();
    chain->Vanish();
    for (int i = 0; i < 10; ++i)
        AttackRig::Step(*chain);
    chain->Draw2D();
    EXPECT_EQ(AttackRig::SpriteCount(15), 0);
}

} // namespace
