// Score items: tiers, the order of their random draws, the idle time before homing, the homing
// targets and clamps, bouncing, storing in the charge ball, kind changes, removal and drawing.
#include "Game/Character/ScoreItem.h"
#include "Game/Character/GameObjectRig.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/SceneNode.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Visual/VisualScoreItems.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Each test builds real items through CreateScoreItem and steps them by hand against the rig's
// session, player and weapon. Most follow one pattern: place an item, step it to the last idle
// frame, 40, overwrite its position, velocity or homing mode, then check what a single further
// Step does. The overwriting has to come after the idle steps, because an item can drift and will
// already have drawn a random mode. The generators, the input manager and the graphics device are
// globals, so the tests compare differences in counts or clear the batches they read.
constexpr std::uint32_t kChargeButtonWord = 1u << 2;

class ScoreItemTest : public ::testing::Test {
protected:
    // A sprite item (worth 10) with no launch speed, so it stays where it is put unless it homes.
    static std::unique_ptr<ScoreItem> Make(float x, float y, bool score = true, bool attracted = false,
                                           bool straight = false, std::int32_t value = 10) {
        // The caller owns the item. The first zero is the upper end of the random launch speed,
        // 120 is the side margin allowed before removal, and the last two zeros are a velocity
        // added to the launch.
        return std::unique_ptr<ScoreItem>(
            CreateScoreItem(x, y, value, 0.0f, 120.0f, 0.0f, 0.0f, score, attracted, straight));
    }

    // Steps the item until its frame counter reads `frames`.
    static void StepTo(ScoreItem& item, std::int32_t frames) {
        // An item already at or past `frames` is left untouched, so successive calls on one item
        // need rising numbers. Death does not end the loop.
        while (item.GetFrame() < frames)
            item.Step();
    }

    // A new fixture is built for each test, so changes to the session, player or weapon through
    // the rig start afresh. Items are locals of the test body and are destroyed before the rig
    // they refer to.
    GameObjectRig rig;
};

// The tier comes from value x rate / 10000, with steps at 50, 200, 1000, 5000, 20000 and 100000.
// At rate 20000 a value of 25 counts as 50 and reaches tier 1, while at rate 5000 a value of 99
// counts as 49.5 and stays in tier 0.
TEST_F(ScoreItemTest, TiersFollowTheScaledWorth) {
    struct Case {
        std::int32_t rate;
        std::int32_t value;
        std::int32_t tier;
    };
    const Case cases[] = {
        {10000, 1, 0},     {10000, 49, 0},    {10000, 50, 1},     {10000, 199, 1},  {10000, 200, 2},
        {10000, 999, 2},   {10000, 1000, 3},  {10000, 4999, 3},   {10000, 5000, 4}, {10000, 19999, 4},
        {10000, 20000, 5}, {10000, 99999, 5}, {10000, 100000, 6}, {20000, 25, 1},   {5000, 99, 0},
        {5000, 100, 1},    {10000, 0, 0},
    };
    for (const Case& c : cases) {
        // The rate must be in place before Make, so that the item is built under the rate of its
        // own row.
        rig.session.scoreRateB = c.rate;
        auto item = Make(100.0f, 100.0f, true, false, false, c.value);
        EXPECT_EQ(item->GetTier(), c.tier) << c.rate << " x " << c.value;
    }
    // Sizes give the hit box: trunc(0.25 x 25) for the smallest sprite, trunc(0.1 x 150) for the largest
    // model.
    rig.session.scoreRateB = 10000;
    EXPECT_EQ(Make(0, 0, true, false, false, 10)->radius, 6);
    EXPECT_EQ(Make(0, 0, true, false, false, 100000)->radius, 15);
    // The temporary item lives until the end of the full expression, so its shapes can still be
    // read here. Corner 2 of the box lies one radius from the centre.
    EXPECT_EQ(Make(0, 0, true, false, false, 100000)->GetHitArea().Shapes()[0].localPoints[2].x, 15.0f);
}

// The draw order is part of the behaviour: an added, dropped or swapped draw shifts each later
// value taken from the shared generator. The test replays the expected order on a copy and
// compares the results exactly.
TEST_F(ScoreItemTest, TheGameGeneratorIsDrawnFrameThenPhaseThenSpeedThenMode) {
    struct Case {
        std::int32_t value;
        bool straight;
        std::uint32_t draws;
    };
    // A sprite item with a random mode needs all four draws. Straight items skip the mode draw and
    // model items, such as those worth 5000, skip the frame draw, so a straight model item is left
    // with two.
    for (const Case& c : {Case{10, false, 4}, Case{10, true, 3}, Case{5000, false, 3}, Case{5000, true, 2}}) {
        // Copied before the item is made, so the copy starts from the same state and replays the
        // numbers the item is about to take.
        RandomGenerator copy = gGameRandom;
        const std::uint32_t before = gGameRandom.GetDrawCount();
        std::unique_ptr<ScoreItem> item(
            CreateScoreItem(200.0f, 100.0f, c.value, 2.0f, 120.0f, 0.5f, -0.25f, true, false, c.straight));
        EXPECT_EQ(gGameRandom.GetDrawCount() - before, c.draws);
        const bool sprite = item->GetTier() < 3;
        const std::int32_t frame = sprite ? copy.NextInt(0, 35) : 0;
        const float phase = copy.NextFloat(0.0f, 2.0f);
        // Model items launch at no more than 0.3 of the given speed, here 0.6 instead of 2.0.
        const float speed = copy.NextFloat(0.0f, 2.0f * (sprite ? 1.0f : 0.3f));
        const std::int32_t mode = c.straight ? 2 : copy.NextInt(0, 1);
        EXPECT_EQ(item->frameIndex, frame);
        EXPECT_EQ(item->phase, phase);
        float vx = 0.0f;
        float vy = 0.0f;
        // The phase serves both as the item's angle and as its launch direction. The fixed
        // velocity of (0.5, -0.25) is added after the conversion from polar form.
        PolarToXY(phase, speed, &vx, &vy);
        EXPECT_FLOAT_EQ(item->velocityX, vx + 0.5f);
        EXPECT_FLOAT_EQ(item->velocityY, vy - 0.25f);
        EXPECT_EQ(item->homingMode, mode);
    }
}

TEST_F(ScoreItemTest, ModelTiersWorkWithoutTheItemLayerAndBuildChainsWithIt) {
    std::unique_ptr<ScoreItem> bare(
        CreateScoreItem(100.0f, 100.0f, 20000, 0.0f, 120.0f, 0, 0, true, false, false));
    // Without the layer there is no group to hang a model under, so the item keeps node id -1 and
    // must still step normally.
    EXPECT_EQ(bare->GetNodeId(), -1);
    EXPECT_FALSE(bare->Step());

    VisualScoreItems* layer = rig.AddVisual<VisualScoreItems>(Txt(txt::VisualNameScoreItems));
    ASSERT_NE(layer, nullptr);
    layer->modelA = gGraphicsDevice.CreateNode();
    layer->modelB = gGraphicsDevice.CreateNode();
    layer->groupA = gGraphicsDevice.CreateNode();
    layer->groupB = gGraphicsDevice.CreateNode();
    {
        const std::uint32_t looks = gEffectRandom.GetDrawCount();
        // The item lives inside this block so that it is gone before the layer's nodes are
        // destroyed below, since its own node hangs under one of the groups.
        std::unique_ptr<ScoreItem> item(
            CreateScoreItem(100.0f, 100.0f, 20000, 0.0f, 120.0f, 0, 0, true, false, false));
        EXPECT_EQ(item->GetTier(), 5);
        // Three angles per level, three levels, from the looks generator only.
        EXPECT_EQ(gEffectRandom.GetDrawCount() - looks, 9u);
        SceneNode* node = gGraphicsDevice.GetNode(item->GetNodeId());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParent(), gGraphicsDevice.GetNode(layer->groupA));
        EXPECT_FLOAT_EQ(node->GetScale().x, 0.075f);
        SceneNode* a = gGraphicsDevice.GetNode(item->chainA);
        SceneNode* b = gGraphicsDevice.GetNode(item->chainB);
        EXPECT_TRUE(a->IsVisible());
        EXPECT_FALSE(b->IsVisible());
        int depth = 0;
        // Follows the first child down to the leaf. Three steps mean three levels below the
        // chain's root, which matches the nine angle draws.
        for (SceneNode* n = a; !n->GetChildren().empty(); n = n->GetChildren()[0])
            ++depth;
        EXPECT_EQ(depth, 3);
        // The second level of chain A is scaled by 1/sqrt(3), that of chain B by 1/3.
        EXPECT_FLOAT_EQ(a->GetChildren()[0]->GetChildren()[0]->GetScale().x, 0.57735f);
        EXPECT_FLOAT_EQ(b->GetChildren()[0]->GetChildren()[0]->GetScale().x, 0.333333f);

        // Changing the kind does three things at once: the value is scaled from 20000 to 10000,
        // the visible chain switches from A to B, and the node moves to the other group.
        item->SetKind(0.5f, false);
        EXPECT_EQ(item->GetValue(), 10000);
        EXPECT_FALSE(a->IsVisible());
        EXPECT_TRUE(b->IsVisible());
        EXPECT_EQ(node->GetParent(), gGraphicsDevice.GetNode(layer->groupB));
    }
    for (const std::int32_t id : {layer->modelA, layer->modelB, layer->groupA, layer->groupB})
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(id));
}

TEST_F(ScoreItemTest, NoHomingBeforeTheFortyFirstFrameNorWhileThePlayerIsDead) {
    // Energy items home on the player as soon as they may.
    auto item = Make(100.0f, 100.0f, false);
    // Forty steps are idle, and the flag first appears in the forty-first.
    StepTo(*item, 40);
    EXPECT_EQ(item->homingThisFrame, 0);
    EXPECT_EQ(item->homingFrames, 0);
    item->Step();
    EXPECT_EQ(item->homingThisFrame, 1);

    auto late = Make(100.0f, 100.0f, false);
    // This item was made while the player was alive, so what counts is the player's state during
    // the steps. At -1 hit points even twenty frames past the idle time start no homing.
    rig.player->SetProperty(Txt(txt::CharacterPropertyHitPoints), "-1");
    StepTo(*late, 60);
    EXPECT_EQ(late->homingFrames, 0);
}

// The limit applies to each axis by itself, not to the length of the velocity. A launch of (40,
// -30) becomes (6.5, -6.5), so the direction changes and the total speed can reach about 9.2.
TEST_F(ScoreItemTest, EachVelocityComponentEndsAtMostSixAndAHalf) {
    std::unique_ptr<ScoreItem> item(
        CreateScoreItem(300.0f, 200.0f, 10, 0.0f, 120.0f, 40.0f, -30.0f, true, false, false));
    item->Step();
    EXPECT_FLOAT_EQ(item->velocityX, 6.5f);
    EXPECT_FLOAT_EQ(item->velocityY, -6.5f);

    // Straight homing from far away asks for much more.
    auto homing = Make(20.0f, 20.0f, true, true, true);
    StepTo(*homing, 60);
    EXPECT_LE(std::fabs(homing->velocityX), 6.5f);
    EXPECT_LE(std::fabs(homing->velocityY), 6.5f);
    // Shows that the limits above were checked on an item that really was homing.
    EXPECT_EQ(homing->homingThisFrame, 1);
}

// The start points lie beyond the edges but inside the removal limits of -26 and 506, so the turn
// is seen on an item that is still alive.
TEST_F(ScoreItemTest, ItemsBounceOffTheTopAndBottom) {
    std::unique_ptr<ScoreItem> top(
        CreateScoreItem(300.0f, -3.0f, 10, 0.0f, 120.0f, 0.0f, -2.0f, true, false, false));
    top->Step();
    EXPECT_GT(top->velocityY, 0.0f);
    std::unique_ptr<ScoreItem> bottom(
        CreateScoreItem(300.0f, 488.0f, 10, 0.0f, 120.0f, 0.0f, 2.0f, true, false, false));
    bottom->Step();
    EXPECT_LT(bottom->velocityY, 0.0f);
    // Within the field nothing turns.
    std::unique_ptr<ScoreItem> middle(
        CreateScoreItem(300.0f, 200.0f, 10, 0.0f, 120.0f, 0.0f, 2.0f, true, false, false));
    middle->Step();
    EXPECT_GT(middle->velocityY, 0.0f);
}

TEST_F(ScoreItemTest, ItemsLeavingTheFieldAreRemoved) {
    struct Case {
        float x;
        float y;
        bool outside;
    };
    // Radius 6, margin 120: left edge -126, right 886, top -26, bottom 506.
    const Case cases[] = {{-126.5f, 100.0f, true}, {-125.0f, 100.0f, false}, {886.5f, 100.0f, true},
                          {885.0f, 100.0f, false}, {300.0f, -26.5f, true},   {300.0f, -25.0f, false},
                          {300.0f, 506.5f, true},  {300.0f, 505.0f, false}};
    // The items have no launch speed and are still idle, so one Step judges the very position they
    // were given. The pairs straddle each limit, and leaving the field must also mark the item
    // dead.
    for (const Case& c : cases) {
        auto item = Make(c.x, c.y);
        item->Step();
        EXPECT_EQ(item->IsOutside(), c.outside) << c.x << ", " << c.y;
        EXPECT_EQ(item->IsDead(), c.outside) << c.x << ", " << c.y;
    }
}

// The factor is applied only when the kind differs from the current one. 1000 stays 1000 for the
// same kind, drops to 500 on the change, and a repeated call does not halve it again.
TEST_F(ScoreItemTest, SetKindRescalesOnlyOnAChange) {
    auto item = Make(100.0f, 100.0f, true, false, false, 1000);
    item->SetKind(0.5f, true);
    EXPECT_EQ(item->GetValue(), 1000);
    item->SetKind(0.5f, false);
    EXPECT_EQ(item->GetValue(), 500);
    EXPECT_FALSE(item->IsScore());
    item->SetKind(0.5f, false);
    EXPECT_EQ(item->GetValue(), 500);
}

TEST_F(ScoreItemTest, EnergyItemsWaitWhileThePlayerRecoversUnlessAskedFor) {
    rig.player->hitFlag = 1;
    auto item = Make(100.0f, 240.0f, false);
    // Five frames past the idle time the item still does not home. It drifts to the left instead,
    // which the negative x velocity shows.
    StepTo(*item, 45);
    EXPECT_EQ(item->homingFrames, 0);
    EXPECT_LT(item->velocityX, 0.0f);

    // A collect request overrides the wait at the very next Step, although hitFlag is still set.
    rig.session.collectRequest = 1;
    item->Step();
    EXPECT_EQ(item->homingThisFrame, 1);
}

TEST_F(ScoreItemTest, ScoreItemsHomeOnTheChargingBallAndAreStoredInIt) {
    // The ball sits 50 pixels to the right of the item, while the level alone decides whether it
    // pulls.
    rig.weapon.ball->SetXY(250.0f, 240.0f);
    rig.weapon.level = 0.01f;
    auto item = Make(200.0f, 240.0f);
    StepTo(*item, 41);
    // At 0.01 the ball does not pull.
    EXPECT_EQ(item->homingThisFrame, 0);

    rig.weapon.level = 0.5f;
    // The bound of 200 steps makes an item that never arrives fail the assertion below instead of
    // hanging the test.
    for (int i = 0; i < 200 && !item->IsDead(); ++i)
        item->Step();
    ASSERT_TRUE(item->IsDead());
    // Being near the ball shows that the item died by being stored and not by leaving the field.
    EXPECT_LT(std::hypot(item->GetX() - 250.0f, item->GetY() - 240.0f), 20.0f);
    EXPECT_EQ(rig.session.counters.Get(Txt(txt::CounterHeldBonus)), 10);
    EXPECT_EQ(rig.session.counters.Get(Txt(txt::CounterHeldItems)), 1);

    // An attracted item ignores the ball and homes on the player, twice as fast as a plain one.
    auto attracted = Make(200.0f, 100.0f, true, true);
    auto plain = Make(200.0f, 100.0f, false);
    for (ScoreItem* homing : {attracted.get(), plain.get()}) {
        // Both items spend their idle time first, then get the same place, zero velocity and the
        // same mode. Their random draws differ, so without this reset the two speeds could not be
        // compared.
        StepTo(*homing, 40);
        homing->SetXY(200.0f, 100.0f);
        homing->velocityX = homing->velocityY = 0.0f;
        homing->homingMode = 0;
        homing->Step();
        EXPECT_EQ(homing->homingThisFrame, 1);
    }
    // Without this check two motionless items would pass the comparison, as twice zero is zero.
    EXPECT_NE(plain->velocityX, 0.0f);
    EXPECT_FLOAT_EQ(attracted->velocityX, 2.0f * plain->velocityX);
    EXPECT_FLOAT_EQ(attracted->velocityY, 2.0f * plain->velocityY);
}

TEST_F(ScoreItemTest, SpiralAndStraightHomingAndTheFaultyModeTwo) {
    // From frame 51 on the velocity is the homing formula itself; far from the player no pull adds.
    auto straight = Make(100.0f, 240.0f, false);
    straight->homingMode = 2;
    auto spiral = Make(100.0f, 240.0f, false);
    spiral->homingMode = 0;
    for (ScoreItem* item : {straight.get(), spiral.get()}) {
        StepTo(*item, 40);
        item->SetXY(100.0f, 240.0f);
        // Puts the item past the early homing frames, so that one Step from rest yields the plain
        // formula with nothing of an older velocity mixed in.
        item->homingFrames = 60;
        item->velocityX = item->velocityY = 0.0f;
        item->Step();
    }
    // d = (220, 0), k = 160 x 0.00004, D = 1000 / 220.
    const float k = 160.0f * 0.000040000003f;
    const float reach = 1000.0f / 220.0f;
    EXPECT_NEAR(straight->velocityX, std::min(6.5f, 15.0f * k * reach * 220.0f), 1e-4f);
    EXPECT_NEAR(straight->velocityY, 0.0f, 1e-6f);
    EXPECT_NEAR(spiral->velocityX, k * reach * 220.0f, 1e-4f);
    EXPECT_NEAR(spiral->velocityY, k * reach * 0.8f * 220.0f, 1e-4f);
    EXPECT_TRUE(straight->IsStraight());
    // Mode 7 counts as straight too, so IsStraight is not a comparison with 2 alone.
    spiral->homingMode = 7;
    EXPECT_TRUE(spiral->IsStraight());
}

// The homing formula divides by the distance to the target, which is zero here. An infinite or
// undefined result would spread from the velocity to the position, so all three are checked.
TEST_F(ScoreItemTest, AnItemOnTopOfItsTargetStaysFinite) {
    auto item = Make(320.0f, 240.0f, false);
    StepTo(*item, 40);
    item->SetXY(320.0f, 240.0f);
    item->velocityX = item->velocityY = 0.0f;
    item->Step();
    EXPECT_TRUE(std::isfinite(item->velocityX));
    EXPECT_TRUE(std::isfinite(item->velocityY));
    EXPECT_TRUE(std::isfinite(item->GetX()));
}

TEST_F(ScoreItemTest, TheAnimationFrameWrapsAtThirtySix) {
    auto item = Make(100.0f, 100.0f);
    item->frameIndex = 34;
    item->Step();
    EXPECT_EQ(item->frameIndex, 35);
    item->Step();
    EXPECT_EQ(item->frameIndex, 0);
    // A frame past the animation (the top of a draw's range) comes back too.
    item->frameIndex = 36;
    item->Step();
    EXPECT_EQ(item->frameIndex, 0);
}

TEST_F(ScoreItemTest, StraightItemsAreCollectedWhileIdleOnlyWithTheButtonUp) {
    // An idle item on the player: spiral ones always count, straight ones only with the button up.
    auto spiral = Make(320.0f, 240.0f, true, false, false);
    auto straight = Make(320.0f, 240.0f, true, false, true);
    EXPECT_TRUE(spiral->Step());
    EXPECT_TRUE(straight->Step());
    // Feeds the input manager a frame with only bit 2 set, which holds the charge button down. It
    // stays down for the rest of the test.
    gInputManager.UnpackFrame(kChargeButtonWord);
    EXPECT_TRUE(spiral->Step());
    EXPECT_FALSE(straight->Step());
    // Homing on the player it counts whatever the button does.
    StepTo(*straight, 40);
    // The idle steps may have moved the item, so it is put back on the player before the check.
    straight->SetXY(320.0f, 240.0f);
    straight->velocityX = straight->velocityY = 0.0f;
    rig.player->weaponSuspended = 1;
    EXPECT_TRUE(straight->Step());
    // Far away nothing counts.
    auto far = Make(100.0f, 100.0f);
    EXPECT_FALSE(far->Step());
}

// The alpha replaces the top byte, so the 0x77 passed in is lost and the colour below it is kept.
// 0.5 x 255 = 127.5 rounds to 0x80, 0.003 gives 0.765 and rounds to 1, and 0.001 gives 0.255 and
// rounds to 0.
TEST_F(ScoreItemTest, PackAlphaRoundsAndClamps) {
    struct Case {
        float alpha;
        std::uint32_t expected;
    };
    for (const Case& c :
         {Case{1.0f, 0xFF123456u}, Case{2.0f, 0xFF123456u}, Case{0.0f, 0x00123456u}, Case{-1.0f, 0x00123456u},
          Case{0.5f, 0x80123456u}, Case{0.001f, 0x00123456u}, Case{0.003f, 0x01123456u}})
        EXPECT_EQ(PackAlpha(c.alpha, 0x77123456u), c.expected) << c.alpha;
}

TEST_F(ScoreItemTest, SpriteItemsFillTheRecordAndBrightenOnTheDarkStage) {
    // Sprite items take their image from entry 550 plus the frame index, so a region with known
    // edges is put where frame 7 will look.
    gGraphicsDevice.GetImageTable()[550 + 7] = TextureRegion(-1, 1, 2, 3, 4);
    auto item = Make(100.0f, 120.0f);
    item->frameIndex = 7;
    Sprite sprite;
    // With zero weight there is nothing to see, and Draw returns false to tell the caller not to
    // queue the record.
    EXPECT_FALSE(item->Draw(0xFF802060u, 0xFF208060u, 0.0f, 1.0f, &sprite));
    ASSERT_TRUE(item->Draw(0xFF802060u, 0xFF208060u, 2.0f, 1.0f, &sprite));
    EXPECT_EQ(sprite.source.left, 1.0f);
    EXPECT_EQ(sprite.x, 100.0f);
    EXPECT_EQ(sprite.y, 120.0f);
    // Weight 2 x 0.4 = 0.8 of the score colour.
    EXPECT_EQ(sprite.colour, 0xCC802060u);
    EXPECT_FLOAT_EQ(sprite.scaleX, 0.25f);
    EXPECT_EQ(sprite.angle, item->phase);

    // The brighter look depends on both the timeline's state and the stage number, so both are set
    // before the second item is drawn.
    TestTimeline* timeline = rig.AddVisual<TestTimeline>(Txt(txt::StageTimelineVisualName));
    timeline->state = 14;
    rig.session.stage = 5;
    auto energy = Make(100.0f, 120.0f, false);
    ASSERT_TRUE(energy->Draw(0xFF802060u, 0xFF208060u, 2.0f, 1.0f, &sprite));
    // The energy colour has its channels doubled and capped: 0x20 becomes 0x40, 0x80 would be
    // 0x100 and stops at 0xFF, 0x60 becomes 0xC0. The scale grows by half, from 0.25 to 0.375.
    EXPECT_EQ(sprite.colour, 0xFF40FFC0u);
    EXPECT_FLOAT_EQ(sprite.scaleX, 0.375f);
}

TEST_F(ScoreItemTest, ModelItemsQueueTheirMarkersOnLayerFive) {
    RefPtr<TriangleBatch> triangles = gGraphicsDevice.GetTriangleBatch(5);
    // The batch belongs to the device and is shared, so it is emptied before the counts and again
    // at the end.
    triangles->Clear();
    auto score = Make(100.0f, 120.0f, true, false, false, 5000);
    auto energy = Make(100.0f, 120.0f, false, false, false, 5000);
    Sprite sprite;
    EXPECT_FALSE(score->Draw(0xFF802060u, 0xFF208060u, 1.0f, 0.0f, &sprite));
    EXPECT_EQ(triangles->Count(), 0);
    // Model items return false even when they draw, because they queue triangles themselves and
    // leave the sprite record unused. A score item adds two triangles, an energy item one.
    EXPECT_FALSE(score->Draw(0xFF802060u, 0xFF208060u, 1.0f, 1.0f, &sprite));
    EXPECT_EQ(triangles->Count(), 2);
    EXPECT_FALSE(energy->Draw(0xFF802060u, 0xFF208060u, 1.0f, 1.0f, &sprite));
    EXPECT_EQ(triangles->Count(), 3);
    triangles->Clear();
    gGraphicsDevice.GetSpriteBatch(5)->Clear();
}

// A burst of items as large as the reserve takes no new memory from the pool, and items deleted
// in any order give their blocks back.
TEST_F(ScoreItemTest, AReservedBurstOfItemsDoesNotGrowThePool) {
    constexpr std::size_t kBurst = 300;
    ScoreItem::ReservePool(kBurst);
    // Read after the reserve, so any block beyond the reserved ones would show as growth.
    const std::size_t capacity = ScoreItem::PoolCapacity();
    std::vector<std::unique_ptr<ScoreItem>> items;
    for (std::size_t i = 0; i < kBurst; ++i)
        items.push_back(Make(static_cast<float>(i % 600), 100.0f));
    EXPECT_EQ(ScoreItem::PoolCapacity(), capacity);
    // Frees every second item first and the rest afterwards, so the blocks come back out of order.
    // The second burst then has to reuse them, or the capacity could rise.
    for (std::size_t i = 0; i < kBurst; i += 2)
        items[i].reset();
    items.clear();
    for (std::size_t i = 0; i < kBurst; ++i)
        items.push_back(Make(100.0f, static_cast<float>(i % 400)));
    EXPECT_EQ(ScoreItem::PoolCapacity(), capacity);
}

} // namespace
