// The lightning link: its counter-driven states, the hit segment between its nodes while active,
// the items along the arc, its bands and sparks, and what happens when a node goes away.
#include "Game/Character/LightningLink.h"
#include "Game/Character/AttackRig.h"

#include "Graphics/PolygonBatch.h"
#include "Graphics/SpriteBatch.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The link draws into polygon batch 18 and sprite batch 16 of the global device. Both keep their
// contents from one test to the next, so a count means something only after a clear.
void ClearLayers() {
    gGraphicsDevice.GetPolygonBatch(18)->Clear();
    gGraphicsDevice.GetSpriteBatch(16)->Clear();
}

class LightningLinkTest : public ::testing::Test {
protected:
    void SetUp() override { ClearLayers(); }
    void TearDown() override { ClearLayers(); }

    // params is a copy: the node ids written here reach the link but not the caller's struct,
    // while the other settings pass through unchanged.
    std::unique_ptr<LightningLink> Make(LightningLinkParams params = LightningLinkParams()) {
        params.nodeA = a;
        params.nodeB = b;
        return std::unique_ptr<LightningLink>(LightningLink::Create(params));
    }
    // A touch in any of the updates sets the flag and nothing here resets it, so the caller has to
    // start it at false.
    static void Run(LightningLink& link, int updates, bool* touched = nullptr) {
        for (int i = 0; i < updates; ++i) {
            const bool t = AttackRig::Step(link);
            if (touched != nullptr)
                *touched = *touched || t;
        }
    }

    // The rig must stay declared above the ids: members are initialised in declaration order, and
    // AddNode needs a constructed rig.
    AttackRig rig;
    std::int32_t a = rig.AddNode(100.0f, 200.0f, "a");
    std::int32_t b = rig.AddNode(300.0f, 200.0f, "b");
};

TEST_F(LightningLinkTest, WaitsActivatesEndsDischargesAndFinishesByItsCounter) {
    // Halfway between the nodes at x 100 and 300, so the player lies on the segment whenever there
    // is one.
    rig.PlacePlayer(200.0f, 200.0f);
    auto link = Make();
    // The update number is a running total, and the loops below run only the difference to the row
    // before. A row's touch flag covers all updates since that row, so the first three rows prove
    // that nothing was touched during the whole wait.
    struct Row {
        int updates;
        std::int32_t state;
        std::int32_t counter;
        bool segment;
        bool touched;
    };
    // The counter goes up twice per update; the delay of 90 is passed at the 46th.
    const Row waiting[] = {{1, 0, 2, false, false},
                           {45, 0, 90, false, false},
                           {46, 1, 1, false, false},
                           {47, 1, 3, true, true},
                           {100, 1, 109, true, true}};
    // Passing 90 restarts the counter: update 46 counts to 91, switches the state, and its second
    // count leaves 1. Another 54 updates give 1 + 108 = 109. The segment appears one update after
    // the switch.
    int done = 0;
    for (const Row& row : waiting) {
        bool touched = false;
        Run(*link, row.updates - done, &touched);
        done = row.updates;
        SCOPED_TRACE(::testing::Message() << "update " << row.updates);
        EXPECT_EQ(link->GetState(), row.state);
        EXPECT_EQ(link->GetCounter(), row.counter);
        EXPECT_EQ(link->GetHitArea().Shapes().size(), row.segment ? 1u : 0u);
        EXPECT_EQ(touched, row.touched);
    }
    EXPECT_NEAR(link->GetAngle(), 1.0f, 1e-5f);

    link->End();
    EXPECT_EQ(link->GetState(), LightningLink::kEnding);
    // End restarts the counter too. Update 6 passes 10, switches and leaves 1. The change from
    // state 3 to 4 does not restart it, so it reads 31 at update 21 and 31 + 2 x 19 = 69 at update
    // 40.
    const Row ending[] = {{5, 2, 10, false, false},
                          {6, 3, 1, false, false},
                          {20, 3, 29, false, false},
                          {21, 4, 31, false, false},
                          {40, 4, 69, false, false}};
    done = 0;
    for (const Row& row : ending) {
        bool touched = false;
        Run(*link, row.updates - done, &touched);
        done = row.updates;
        SCOPED_TRACE(::testing::Message() << "update " << row.updates << " after End");
        EXPECT_EQ(link->GetState(), row.state);
        EXPECT_EQ(link->GetCounter(), row.counter);
        EXPECT_TRUE(link->GetHitArea().Shapes().empty());
        EXPECT_FALSE(touched);
    }
    // Finished, it waits for a node to go away.
    EXPECT_FALSE(link->IsDead());
    // One Step after the removal is enough for the link to notice and die.
    rig.RemoveNode(b);
    AttackRig::Step(*link);
    EXPECT_TRUE(link->IsDead());
}

TEST_F(LightningLinkTest, LeavesItemsEverySixteenPixelsFromATowardB) {
    auto link = Make();
    Run(*link, 46);
    EXPECT_EQ(rig.ItemCount(), 0u);
    // The first active update sheds items worth the item worth, every 30 updates after that.
    Run(*link, 1);
    // 200 pixels in steps of 16 make 12 full steps, and with the one at A that is 13 items. The
    // next shedding falls on update 77, hence 29 updates without a change and then one with.
    EXPECT_EQ(rig.ItemCount(), 13u);
    Run(*link, 29);
    EXPECT_EQ(rig.ItemCount(), 13u);
    Run(*link, 1);
    EXPECT_EQ(rig.ItemCount(), 26u);
    for (const DroppedItem& item : rig.Items())
        EXPECT_EQ(item.value, 2);
    rig.ClearItems();

    // Cancelled while active: 20 times the worth at 0, 16, ... 192 pixels from A, then it ends.
    link->Vanish();
    EXPECT_EQ(link->GetState(), LightningLink::kEnding);
    const std::vector<DroppedItem> items = rig.Items();
    ASSERT_EQ(items.size(), 13u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].value, 40);
        EXPECT_NEAR(items[i].x, std::trunc(100.0f + 16.0f * static_cast<float>(i)), 1.0f);
        EXPECT_NEAR(items[i].y, 200.0f, 1.0f);
    }
    // Ending, a second Vanish leaves nothing.
    link->Vanish();
    EXPECT_EQ(rig.ItemCount(), 13u);
}

TEST_F(LightningLinkTest, StepsThatAreNotPositiveAndCoincidentEndsLeaveNothing) {
    LightningLinkParams params;
    // A step of 0 would never get from A to B, so it has to yield no items instead of looping. The
    // shedding due at update 47 must leave nothing either.
    params.itemStep = 0.0f;
    auto link = Make(params);
    Run(*link, 47);
    EXPECT_EQ(link->DropItemsAlong(20), 0);
    params.itemStep = -16.0f;
    link->SetParams(params);
    EXPECT_EQ(link->DropItemsAlong(20), 0);

    rig.MoveNode(b, 100.0f, 200.0f);
    params.itemStep = 16.0f;
    link->SetParams(params);
    Run(*link, 1);
    EXPECT_EQ(link->DropItemsAlong(20), 0);
    link->Draw2D();
    EXPECT_TRUE(gGraphicsDevice.GetPolygonBatch(18)->Commands().empty());
    EXPECT_EQ(AttackRig::SpriteCount(16), 0);
    EXPECT_EQ(rig.ItemCount(), 0u);
}

TEST_F(LightningLinkTest, DrawsThreeBandsAndTwoSparksUntilItDischarges) {
    auto link = Make();
    // Drawn before any update: bands and sparks already show while the link is waiting.
    link->Draw2D();
    EXPECT_EQ(gGraphicsDevice.GetPolygonBatch(18)->Commands().size(), 3u);
    EXPECT_EQ(AttackRig::SpriteCount(16), 2);
    // Without this the second draw would be counted on top of the first.
    ClearLayers();
    Run(*link, 47);
    link->End();
    Run(*link, 6);
    ASSERT_EQ(link->GetState(), LightningLink::kDischarging);
    link->Draw2D();
    EXPECT_TRUE(gGraphicsDevice.GetPolygonBatch(18)->Commands().empty());
    EXPECT_EQ(AttackRig::SpriteCount(16), 0);
}

TEST_F(LightningLinkTest, BandsScrollSteadilyInScrollMode) {
    LightningLinkParams params;
    params.scrollMode = 1;
    params.scrollSpeed = 5.0f;
    auto link = Make(params);
    const float before = link->GetBand(0).offset;
    Run(*link, 2);
    // Scrolling subtracts 5 once per update, not twice like the counter. fmod keeps the sign of
    // its first argument, so an offset of 3 goes to -2 and then -7 and does not wrap round to 254.
    EXPECT_NEAR(link->GetBand(0).offset, std::fmod(std::fmod(before - 5.0f, 256.0f) - 5.0f, 256.0f), 1e-4f);
    EXPECT_EQ(link->GetBand(2).alpha, 1.0f);
}

TEST_F(LightningLinkTest, ANodeThatGoesAwayTakesTheHitSegmentAndTheDrawing) {
    rig.PlacePlayer(200.0f, 200.0f);
    auto link = Make();
    Run(*link, 47);
    // Proves that there was a segment to lose. The player stays on its line, so the false below
    // comes from the missing node.
    ASSERT_EQ(link->GetHitArea().Shapes().size(), 1u);
    rig.RemoveNode(a);
    EXPECT_FALSE(AttackRig::Step(*link));
    EXPECT_TRUE(link->GetHitArea().Shapes().empty());
    // The 47th update has already shed items, so the check compares counts instead of expecting
    // zero.
    const std::size_t items = rig.ItemCount();
    link->Vanish();
    EXPECT_EQ(rig.ItemCount(), items);
    link->Draw2D();
    EXPECT_TRUE(gGraphicsDevice.GetPolygonBatch(18)->Commands().empty());
}

} // namespace
