// The track laser: its samples along the track, the hurting front part, the launch of a free
// laser, its retraction and death, the items it leaves, and an anchored laser riding its node.
#include "Game/Character/TrackLaser.h"
#include "Game/Character/AttackRig.h"

#include "Graphics/PolygonBatch.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// x = 10 t along y = `y`.
MotionTrack Line(float y) {
    MotionTrack track;
    track.AddPositionTangentKeyAt(0.0f, {0.0f, y, 0.0f}, {10.0f, 0.0f, 0.0f});
    track.AddPositionTangentKeyAt(200.0f, {2000.0f, y, 0.0f}, {10.0f, 0.0f, 0.0f});
    return track;
}

TrackLaserParams Free(float y = 240.0f) {
    TrackLaserParams params;
    params.track = Line(y);
    params.endTime = 100.0f;
    params.length = 20.0f;
    return params;
}

void ClearLayers() {
    gGraphicsDevice.GetPolygonBatch(17)->Clear();
    gGraphicsDevice.GetPolygonBatch(18)->Clear();
}

class TrackLaserTest : public ::testing::Test {
protected:
    void SetUp() override { ClearLayers(); }
    void TearDown() override { ClearLayers(); }

    static std::unique_ptr<TrackLaser> Make(const TrackLaserParams& params) {
        return std::unique_ptr<TrackLaser>(TrackLaser::Create(params));
    }
    static void Run(TrackLaser& laser, int updates) {
        for (int i = 0; i < updates; ++i)
            AttackRig::Step(laser);
    }

    AttackRig rig;
};

TEST_F(TrackLaserTest, AFreeLaserLaunchesRunsRetractsAndDies) {
    rig.PlacePlayer(600.0f, 20.0f);
    auto laser = Make(Free());
    // Launch: three items of itemCount x itemWorth / 5 at the track's start, spread 1, 2, 3 times
    // its velocity.
    const std::vector<DroppedItem> launch = rig.Items();
    ASSERT_EQ(launch.size(), 3u);
    for (const DroppedItem& item : launch) {
        EXPECT_EQ(item.value, 200);
        EXPECT_NEAR(item.y, 240.0f, 1.0f);
    }
    struct Row {
        int updates;
        std::int32_t state;
        std::int32_t head;
        bool dead;
    };
    // The head passes the end time (100) in the update where it is 101; it stops moving once
    // the laser has finished.
    const Row rows[] = {{1, 0, 1, false},     {101, 0, 101, false}, {102, 1, 102, false},
                        {132, 1, 132, false}, {133, 2, 133, false}, {134, 2, 133, true}};
    int done = 0;
    for (const Row& row : rows) {
        Run(*laser, row.updates - done);
        done = row.updates;
        SCOPED_TRACE(::testing::Message() << "update " << row.updates);
        EXPECT_EQ(laser->GetState(), row.state);
        EXPECT_EQ(laser->GetHeadTime(), row.head);
        EXPECT_EQ(laser->IsDead(), row.dead);
    }
}

TEST_F(TrackLaserTest, OnlyTheFrontPartHurts) {
    struct Case {
        float hitFraction;
        std::size_t segments;
    };
    // Eight evenly spaced samples: segment i starts at i / 7 of the length.
    const Case cases[] = {{1.0f, 7}, {0.5f, 3}, {0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fraction " << c.hitFraction);
        TrackLaserParams params = Free();
        params.hitFraction = c.hitFraction;
        auto laser = Make(params);
        laser->SetHeadTime(50);
        Run(*laser, 1);
        ASSERT_EQ(laser->GetSamples().size(), 8u);
        EXPECT_EQ(laser->GetHitArea().Shapes().size(), c.segments);
        if (c.segments > 0) {
            // The last segment reaches the last sample, at the head's last step.
            const TrackSample& last = laser->GetSamples().back();
            EXPECT_NEAR(last.x, 10.0f * (30.0f + 7.0f * 20.0f / 8.0f), 1e-2f);
        }
    }
    TrackLaserParams params = Free();
    params.hitWidth = 0.0f;
    auto harmless = Make(params);
    harmless->SetHeadTime(50);
    Run(*harmless, 1);
    EXPECT_TRUE(harmless->GetHitArea().Shapes().empty());
}

TEST_F(TrackLaserTest, EndLeavesItemsAlongTheHurtingPartOnlyInsideTheScreen) {
    auto fresh = Make(Free());
    rig.ClearItems();
    // A laser whose head has not left its start has no length: End is ignored.
    fresh->End(true);
    EXPECT_EQ(fresh->GetState(), TrackLaser::kRunning);
    EXPECT_EQ(rig.ItemCount(), 0u);

    struct Case {
        float y;
        float hitFraction;
        std::size_t items;
    };
    const Case cases[] = {{240.0f, 1.0f, 50}, {240.0f, 0.5f, 25}, {-50.0f, 1.0f, 0}, {240.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "y " << c.y << " fraction " << c.hitFraction);
        TrackLaserParams params = Free(c.y);
        params.hitFraction = c.hitFraction;
        auto laser = Make(params);
        laser->SetHeadTime(50);
        Run(*laser, 1);
        rig.ClearItems();
        laser->Vanish();
        EXPECT_EQ(laser->GetState(), TrackLaser::kRetracting);
        const std::vector<DroppedItem> items = rig.Items();
        EXPECT_EQ(items.size(), c.items);
        for (const DroppedItem& item : items)
            EXPECT_EQ(item.value, 20);
        laser->End(true);
        EXPECT_EQ(rig.ItemCount(), c.items);
    }
}

TEST_F(TrackLaserTest, AnAnchoredLaserRidesItsNodeAndStaysInertUntilKilled) {
    const std::int32_t anchor = rig.AddNode(100.0f, 100.0f, "owner");
    TrackLaserParams params = Free(0.0f);
    params.anchor = anchor;
    params.followAnchor = 1;
    auto laser = Make(params);
    // No launch for an anchored laser.
    EXPECT_EQ(rig.ItemCount(), 0u);
    laser->SetHeadTime(10);
    Run(*laser, 1);
    EXPECT_NEAR(laser->GetSamples().front().x, 100.0f, 0.05f);
    EXPECT_NEAR(laser->GetSamples().front().y, 100.0f, 0.05f);
    rig.MoveNode(anchor, 200.0f, 300.0f);
    Run(*laser, 1);
    EXPECT_NEAR(laser->GetSamples().front().y, 300.0f, 0.05f);

    laser->End(false);
    EXPECT_EQ(rig.ItemCount(), 0u);
    Run(*laser, 40);
    EXPECT_EQ(laser->GetState(), TrackLaser::kFinished);
    EXPECT_FALSE(laser->IsDead());
    laser->Draw2D();
    EXPECT_TRUE(gGraphicsDevice.GetPolygonBatch(17)->Commands().empty());
    // Its owner may go first: the laser reads its node by id and keeps still.
    rig.RemoveNode(anchor);
    Run(*laser, 2);
    EXPECT_FALSE(laser->IsDead());
    laser->Kill();
    EXPECT_TRUE(laser->IsDead());
}

TEST_F(TrackLaserTest, SweepJoinsEverySampleToItsPlaceOfTheFrameBefore) {
    TrackLaserParams params = Free();
    params.sweep = 1;
    auto laser = Make(params);
    laser->SetHeadTime(50);
    Run(*laser, 1);
    // Seven segments along the laser and eight back to the samples of the update before.
    EXPECT_EQ(laser->GetHitArea().Shapes().size(), 15u);
    params.segments = 1;
    laser->SetParams(params);
    Run(*laser, 1);
    EXPECT_EQ(laser->GetHitArea().Shapes().size(), 1u);
}

TEST_F(TrackLaserTest, DrawsTheRibbonAndItsGlowAsTwoStrips) {
    auto laser = Make(Free());
    laser->SetHeadTime(50);
    Run(*laser, 1);
    laser->Draw2D();
    ASSERT_EQ(gGraphicsDevice.GetPolygonBatch(17)->Commands().size(), 1u);
    ASSERT_EQ(gGraphicsDevice.GetPolygonBatch(18)->Commands().size(), 1u);
    EXPECT_EQ(gGraphicsDevice.GetPolygonBatch(17)->Commands()[0].vertexCount, 16);
    EXPECT_EQ(gGraphicsDevice.GetPolygonBatch(17)->Commands()[0].primitiveCount, 14);
}

} // namespace
