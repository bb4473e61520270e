// The bending laser: charge, fire, growth and bends over frames, its hit segments, the items it
// leaves, its freeze when the muzzle goes, and owners that outlive it or die before it.
#include "Game/Character/BendingLaser.h"
#include "Game/Character/AttackTestSupport.h"
#include "Game/Character/GameObjectRig.h"

#include "Data/ObjectRef.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualTrails.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr float kEps = 1e-3f;

// An enemy that fires one laser, ends it once finished and takes it down when it goes itself.
class LaserOwner : public TestShooter {
public:
    BendingLaser* Open(std::int32_t node, const BendingLaserParams& params) {
        BendingLaser* made = BendingLaser::Create(node, params);
        AddChild(made);
        laser = made;
        return made;
    }
    bool Update() override {
        if (BendingLaser* l = laser.Get(); l != nullptr && l->GetState() == BendingLaser::kFinished)
            l->Kill();
        return false;
    }
    ~LaserOwner() override {
        if (BendingLaser* l = laser.Get())
            l->Kill();
    }
    ObjectRef<BendingLaser> laser;
};

class BendingLaserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scene_.Open());
        muzzle_ = scene_.AddNode(105.5f, 240.5f);
        rig.PlacePlayer(600.0f, 50.0f);
    }
    void TearDown() override { AttackScene::Close(); }

    static BendingLaserParams Params() {
        BendingLaserParams p;
        p.startAngle = 1.0f;
        return p;
    }

    AttackScene scene_;
    std::int32_t muzzle_ = -1;
    GameObjectRig rig;
    ItemLog items;
};

TEST_F(BendingLaserTest, ChargesFiresGrowsBendsAndFadesFrameByFrame) {
    CueCounter cues({Txt(txt::BendingLaserBendCue)});
    BendingLaserParams p = Params();
    p.bendCount = 1;
    p.bendDistances = {200.0f};
    p.bendAngles = {1.5f};
    std::unique_ptr<BendingLaser> laser(BendingLaser::Create(muzzle_, p));
    EXPECT_EQ(laser->GetState(), BendingLaser::kCharging);

    StepTimes(*laser, 30);
    EXPECT_NEAR(laser->GetX(), 105.5f, 0.05f);
    EXPECT_FLOAT_EQ(laser->GetProgress(), 0.5f);
    EXPECT_FLOAT_EQ(laser->GetGlow(), 0.75f);
    StepTimes(*laser, 29);
    EXPECT_EQ(laser->GetState(), BendingLaser::kCharging);
    laser->Step();
    EXPECT_EQ(laser->GetState(), BendingLaser::kCharged);
    EXPECT_EQ(laser->GetStateFrames(), 0);
    StepTimes(*laser, 10);
    EXPECT_EQ(laser->GetState(), BendingLaser::kCharged);

    laser->Fire();
    EXPECT_EQ(laser->GetState(), BendingLaser::kFiring);
    struct Frame {
        int firingFrame;
        float length;
        std::int32_t bends;
        std::size_t segments;
    };
    // 75 a frame reaches the 1000 cap in the 14th firing frame; the bend front sets off after 50
    // frames at 5 a frame and reaches the bend at 200 in frame 90.
    const Frame frames[] = {{1, 75, 0, 1},   {13, 975, 0, 1},   {14, 1000, 0, 1},
                            {89, 1000, 0, 1}, {90, 1000, 1, 2}, {120, 1000, 1, 2}};
    int at = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.firingFrame);
        StepTimes(*laser, f.firingFrame - at);
        at = f.firingFrame;
        EXPECT_FLOAT_EQ(laser->GetLength(), f.length);
        EXPECT_EQ(laser->GetBendsDone(), f.bends);
        EXPECT_EQ(laser->GetHitArea().Shapes().size(), f.segments);
        EXPECT_EQ(cues.Take()[Txt(txt::BendingLaserBendCue)], f.firingFrame == 90 ? 1 : 0);
    }

    laser->Stop();
    EXPECT_EQ(laser->GetState(), BendingLaser::kFading);
    laser->Step();
    EXPECT_FLOAT_EQ(laser->GetAlpha(), 39.0f / 40.0f);
    EXPECT_TRUE(laser->GetHitArea().Shapes().empty());
    StepTimes(*laser, 39);
    EXPECT_EQ(laser->GetState(), BendingLaser::kFading);
    EXPECT_FLOAT_EQ(laser->GetAlpha(), 0.0f);
    laser->Step();
    EXPECT_EQ(laser->GetState(), BendingLaser::kFinished);
    // It never ends itself.
    StepTimes(*laser, 100);
    EXPECT_FALSE(laser->IsDead());
}

TEST_F(BendingLaserTest, HitSegmentsFollowTheBendsAndTouchThePlayer) {
    BendingLaserParams p = Params();
    p.chargeFrames = 1;
    p.bendCount = 1;
    p.bendDistances = {100.0f};
    p.bendAngles = {1.5f};
    p.bendDelay = 0.0f;
    p.bendRate = 100.0f;
    std::unique_ptr<BendingLaser> laser(BendingLaser::Create(muzzle_, p));
    laser->Step();
    laser->Fire();
    laser->Step();
    // First firing frame: the front is at 100 and the laser bends downward there.
    const HitArea::ShapeList& shapes = laser->GetHitArea().Shapes();
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].type, kHitSegment);
    // Along +x to (100, 0), then down (1.5) for the remaining length minus the bend.
    rig.PlacePlayer(laser->GetX() + 50.0f, laser->GetY());
    EXPECT_TRUE(laser->Step());
    const float length = laser->GetLength();
    EXPECT_FLOAT_EQ(length, 150.0f);
    rig.PlacePlayer(laser->GetX() + 100.0f, laser->GetY() + 40.0f);
    EXPECT_TRUE(laser->Step());
    rig.PlacePlayer(laser->GetX() + 150.0f, laser->GetY());
    EXPECT_FALSE(laser->Step());
}

TEST_F(BendingLaserTest, ItemsFallAlongTheLaserInsideTheField) {
    struct Case {
        std::int32_t difficulty;
        // When Vanish is told: -1 while charging, else the firing frame.
        int vanishAt;
        std::size_t periodic;
        std::size_t onVanish;
    };
    // The muzzle is at (105, 240) pointing +x: 36 points of 15 pixels lie on the field
    // (105..630) once the laser is long enough.
    const Case cases[] = {{0, -1, 0, 1}, {0, 99, 0, 36}, {0, 100, 36, 36}, {3, 70, 36, 36}, {3, 140, 72, 36}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vanishAt);
        rig.session.difficulty = c.difficulty;
        items.Take();
        std::unique_ptr<BendingLaser> laser(BendingLaser::Create(muzzle_, Params()));
        laser->Step();
        if (c.vanishAt >= 0) {
            laser->Fire();
            StepTimes(*laser, c.vanishAt);
        }
        const std::vector<AttackItemDrop> periodic = items.Take();
        EXPECT_EQ(periodic.size(), c.periodic);
        for (const AttackItemDrop& d : periodic)
            EXPECT_EQ(d.worth, 3);
        laser->Vanish();
        const std::vector<AttackItemDrop> dropped = items.Take();
        ASSERT_EQ(dropped.size(), c.onVanish);
        EXPECT_EQ(dropped.front().x, 105);
        EXPECT_EQ(dropped.front().y, 240);
        EXPECT_EQ(dropped.back().x, 105 + 15 * static_cast<int>(c.onVanish - 1));
        for (const AttackItemDrop& d : dropped)
            EXPECT_EQ(d.worth, 26);
        // Fading already: a second Vanish leaves nothing.
        laser->Vanish();
        EXPECT_TRUE(items.Take().empty());
    }
}

TEST_F(BendingLaserTest, ItemsTurnAtTheBendsMade) {
    BendingLaserParams p = Params();
    p.chargeFrames = 1;
    p.bendCount = 1;
    p.bendDistances = {40.0f};
    p.bendAngles = {1.5f};
    p.bendDelay = 0.0f;
    p.bendRate = 50.0f;
    std::unique_ptr<BendingLaser> laser(BendingLaser::Create(muzzle_, p));
    laser->Step();
    laser->Fire();
    laser->Step();
    items.Take();
    laser->Vanish();
    const std::vector<AttackItemDrop> dropped = items.Take();
    // Length 75: points at 0, 15, 30 along +x, then 45 and 60 (5 and 20 below the bend at 40).
    ASSERT_EQ(dropped.size(), 6u);
    EXPECT_EQ(dropped[2].x, 135);
    EXPECT_NEAR(dropped[3].x, 145, 1);
    EXPECT_NEAR(dropped[3].y, 245, 1);
    EXPECT_NEAR(dropped[5].y, 275, 1);
}

TEST_F(BendingLaserTest, BendsAreLimitedToTheListsAndZeroChargeIsChargedAtOnce) {
    BendingLaserParams p = Params();
    p.chargeFrames = 0;
    p.bendCount = 5;
    p.bendDistances = {10.0f, 20.0f};
    p.bendAngles = {1.5f};
    p.bendDelay = 0.0f;
    p.bendRate = 10.0f;
    std::unique_ptr<BendingLaser> laser(BendingLaser::Create(muzzle_, p));
    EXPECT_EQ(laser->UsableBends(), 1);
    laser->Step();
    EXPECT_EQ(laser->GetState(), BendingLaser::kCharged);
    EXPECT_FLOAT_EQ(laser->GetProgress(), 1.0f);
    laser->Fire();
    StepTimes(*laser, 20);
    EXPECT_EQ(laser->GetBendsDone(), 1);
    EXPECT_EQ(laser->GetHitArea().Shapes().size(), 2u);
    laser->Draw2D();
    laser->Vanish();
    laser->Draw2D();
}

TEST_F(BendingLaserTest, WithoutItsMuzzleTheLaserFreezes) {
    BendingLaserParams p = Params();
    p.chargeFrames = 1;
    std::unique_ptr<BendingLaser> laser(BendingLaser::Create(muzzle_, p));
    laser->Step();
    laser->Fire();
    StepTimes(*laser, 3);
    rig.PlacePlayer(laser->GetX() + 30.0f, laser->GetY());
    // The enemy whose model held the muzzle died: its nodes are gone.
    AttackScene::RemoveNode(muzzle_);
    const float length = laser->GetLength();
    const std::int32_t frames = laser->GetStateFrames();
    EXPECT_FALSE(laser->Step());
    EXPECT_FALSE(laser->Step());
    EXPECT_FLOAT_EQ(laser->GetLength(), length);
    EXPECT_EQ(laser->GetStateFrames(), frames);
    EXPECT_EQ(laser->GetState(), BendingLaser::kFiring);
    laser->Draw2D();
}

TEST_F(BendingLaserTest, TheChargeTrailIsRemovedOrLetFinishAsTheLaserStops) {
    VisualTrails* trails = rig.AddVisual<VisualTrails>(Txt(txt::VisualNameTrails));
    ASSERT_NE(trails, nullptr);
    {
        std::unique_ptr<BendingLaser> charging(BendingLaser::Create(muzzle_, Params()));
        const std::int32_t handle = charging->GetTrail();
        ASSERT_GE(handle, 0);
        const VisualTrails::Element* e = trails->GetElement(handle);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->params.mode, kTrailGather);
        EXPECT_EQ(e->params.nodeA, muzzle_);
        EXPECT_EQ(e->params.colour, 0xFFC0DCFFu);
        EXPECT_EQ(e->params.count, 60);
        charging->Stop();
        EXPECT_EQ(charging->GetTrail(), -1);
        EXPECT_EQ(trails->GetElement(handle), nullptr);
        charging->Step();
        EXPECT_EQ(charging->GetState(), BendingLaser::kFinished);
    }
    std::int32_t handle = -1;
    {
        std::unique_ptr<BendingLaser> firing(BendingLaser::Create(muzzle_, Params()));
        handle = firing->GetTrail();
        firing->Fire();
        firing->Stop();
        ASSERT_NE(trails->GetElement(handle), nullptr);
        EXPECT_TRUE(trails->GetElement(handle)->ending);
    }
    // Deleting the laser takes the trail with it.
    EXPECT_EQ(trails->GetElement(handle), nullptr);
}

TEST_F(BendingLaserTest, OwnersAndLasersNeverReachEachOtherAfterDeletion) {
    // The owner outlives its laser: a stage change deletes the enemy-side list under it.
    auto owner = std::make_unique<LaserOwner>();
    owner->Open(muzzle_, Params());
    owner->HandOver(rig.session.enemyObjects);
    rig.session.NextStage();
    DeleteObjects(rig.session.enemyObjects);
    EXPECT_EQ(owner->laser.Get(), nullptr);
    owner->Step();
    owner.reset();

    // The muzzle's model and its owner die first: the laser freezes, is killed and deleted later.
    const std::int32_t second = scene_.AddNode(200.0f, 200.0f);
    owner = std::make_unique<LaserOwner>();
    BendingLaser* laser = owner->Open(second, Params());
    owner->HandOver(rig.session.enemyObjects);
    laser->Step();
    AttackScene::RemoveNode(second);
    owner.reset();
    EXPECT_TRUE(laser->IsDead());
    laser->Step();
    laser->Vanish();
    DeleteObjects(rig.session.enemyObjects);

    // The owner ends a finished laser itself.
    owner = std::make_unique<LaserOwner>();
    laser = owner->Open(muzzle_, Params());
    owner->HandOver(rig.session.enemyObjects);
    laser->Step();
    laser->Stop();
    laser->Step();
    owner->Step();
    EXPECT_TRUE(laser->IsDead());
    DeleteObjects(rig.session.enemyObjects);
    owner->Step();
}

} // namespace
