// The energy orb: growing, flying and ending over frames, its hit circle, the items it leaves at
// birth, periodically and on cancel, and its own node under the bullets layer's camera.
#include "Game/Character/EnergyOrb.h"
#include "Game/Character/AttackTestSupport.h"
#include "Game/Character/GameObjectRig.h"

#include "Data/ObjectRef.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualBullets.h"
#include "Visual/VisualTrails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Fixture that gives each test a source node for the orb, a session with a player and a log of the
// items dropped. An orb that a test holds in a unique_ptr is destroyed when the test body ends,
// before TearDown closes the scene and before the members go.
class EnergyOrbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(scene_.Open());
        // The half-pixel position shows how coordinates are carried: the orb itself keeps 200.5
        // and 150.5, while the item it drops at birth reports 200 and 150.
        source_ = scene_.AddNode(200.5f, 150.5f);
        rig.PlacePlayer(600.0f, 450.0f);
    }
    void TearDown() override { AttackScene::Close(); }

    // Only the source node is set, so a test that leaves a field alone runs on the defaults, among
    // them 60 growing frames and a full radius of 50.
    EnergyOrbParams Params() const {
        EnergyOrbParams p;
        p.sourceNode = source_;
        return p;
    }

    AttackScene scene_;
    std::int32_t source_ = -1;
    GameObjectRig rig;
    ItemLog items;
};

TEST_F(EnergyOrbTest, GrowsFliesAndEndsFrameByFrameWithItsItems) {
    EnergyOrbParams p = Params();
    // The duration counts from birth, growth included: 60 growing frames leave 40 of flight before
    // the orb starts ending at frame 100.
    p.duration = 100;
    p.travelAngle = 1.0f;
    p.startSpeed = 1.0f;
    p.acceleration = 0.5f;
    p.speedLimit = 3.0f;
    std::unique_ptr<EnergyOrb> orb(EnergyOrb::Create(p));
    // Create itself drops an item, before any Step. Taking it here keeps it out of the first row's
    // count.
    std::vector<AttackItemDrop> birth = items.Take();
    ASSERT_EQ(birth.size(), 1u);
    EXPECT_EQ(birth[0].worth, 87);
    EXPECT_EQ(birth[0].x, 200);
    EXPECT_EQ(birth[0].y, 150);

    struct Frame {
        int frame;
        std::int32_t state;
        float radius;
        std::size_t shapes;
        // Items left up to this frame since the previous row, and their worth.
        std::size_t items;
        // A negative worth turns the comparison off for that row, and only the count is checked.
        std::int32_t worth;
    };
    // The radius follows a quarter sine wave over the growing frames: at frame 30 the angle is
    // pi/4, so it is 50 x 0.707 = 35.4 and not half of 50.
    const float r30 = 50.0f * std::sin(30.0f * 1.5707964f / 60.0f);
    // The item counts fit one item every 7 frames from frame 1: 8, 15, 22 and 29 make the 4 of the
    // second row, 36 to 57 the next 4, and 64 to 99 the 6 after that. The ending lasts from frame
    // 100 to 119 and drops nothing.
    const Frame frames[] = {
        // Frame 1: radius sin(pi/120) x 50 = 1.3, worth 0.
        {1, 0, 50.0f * std::sin(1.5707964f / 60.0f), 1, 1, 0},
        {30, 0, r30, 1, 4, -1},
        {60, 1, 50.0f, 1, 4, -1},
        {99, 1, 50.0f, 1, 6, 2},
        {100, 2, 50.0f, 0, 0, 0},
        {119, 2, 50.0f, 0, 0, 0},
        {120, 3, 50.0f, 0, 0, 0},
    };
    int at = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.frame);
        // Rows hold absolute frames, so only the difference is stepped; they must stay in
        // ascending order.
        StepTimes(*orb, f.frame - at);
        at = f.frame;
        EXPECT_EQ(orb->GetState(), f.state);
        EXPECT_NEAR(orb->GetRadius(), f.radius, 1e-3f);
        EXPECT_EQ(orb->GetHitArea().Shapes().size(), f.shapes);
        const std::vector<AttackItemDrop> dropped = items.Take();
        EXPECT_EQ(dropped.size(), f.items);
        if (f.worth >= 0) {
            for (const AttackItemDrop& d : dropped)
                EXPECT_EQ(d.worth, f.worth);
        }
    }
    // Reaching the finished state at frame 120 does not yet make the orb dead; the Step after it
    // does.
    EXPECT_FALSE(orb->IsDead());
    orb->Step();
    EXPECT_TRUE(orb->IsDead());
}

TEST_F(EnergyOrbTest, TheSpeedRampStopsAtItsLimitInTheDirectionOfTheRamp) {
    struct Case {
        float start;
        float acceleration;
        float limit;
        float after;
    };
    // The sign of the acceleration decides whether the limit is a ceiling or a floor: 1.0 rising
    // by 0.5 reaches 3.0 after 4 additions, 5.0 falling by 0.5 reaches 2.0 after 6. Twenty steps
    // go past both, so a ramp without its limit would show.
    const Case cases[] = {{1.0f, 0.5f, 3.0f, 3.0f}, {5.0f, -0.5f, 2.0f, 2.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        EnergyOrbParams p = Params();
        p.growFrames = 1;
        p.startSpeed = c.start;
        p.acceleration = c.acceleration;
        p.speedLimit = c.limit;
        p.travelAngle = 1.5f;
        std::unique_ptr<EnergyOrb> orb(EnergyOrb::Create(p));
        StepTimes(*orb, 20);
        EXPECT_FLOAT_EQ(orb->GetSpeed(), c.after);
    }
    // Speed 0: the orb stays where it finished growing.
    EnergyOrbParams p = Params();
    std::unique_ptr<EnergyOrb> still(EnergyOrb::Create(p));
    StepTimes(*still, 200);
    EXPECT_NEAR(still->GetX(), 200.5f, 0.05f);
    EXPECT_NEAR(still->GetY(), 150.5f, 0.05f);
}

TEST_F(EnergyOrbTest, CancellingLeavesItsItemOnlyWhileGrowingOrFlying) {
    VisualTrails* trails = rig.AddVisual<VisualTrails>(Txt(txt::VisualNameTrails));
    ASSERT_NE(trails, nullptr);
    std::unique_ptr<EnergyOrb> orb(EnergyOrb::Create(Params()));
    // Frame 60 completes the growth, so the orb is flying at 61. The Take that follows throws away
    // the birth and periodic items and leaves the log to the cancel alone.
    StepTimes(*orb, 61);
    items.Take();
    orb->Vanish();
    std::vector<AttackItemDrop> dropped = items.Take();
    ASSERT_EQ(dropped.size(), 1u);
    EXPECT_EQ(dropped[0].worth, 292);
    EXPECT_EQ(orb->GetState(), EnergyOrb::kEnding);
    // The frame counter starts again at 0 with the ending state.
    EXPECT_EQ(orb->GetOrbFrame(), 0);
    // The ring burst at the orb's own node.
    ASSERT_FALSE(trails->elements.empty());
    // The ring is the newest element, hence the last. Its length scales with the orb's radius:
    // 0.0045 x 50 = 0.225.
    const VisualTrails::Element* ring = trails->elements.back().get();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->params.mode, kTrailRingBurst);
    EXPECT_EQ(ring->params.nodeA, orb->GetNodeId());
    EXPECT_EQ(ring->params.count, 50);
    EXPECT_FLOAT_EQ(ring->params.length, 0.0045f * 50.0f);

    // Ending or finished: nothing more than the hit shapes go.
    const std::size_t emitters = trails->elements.size();
    orb->Vanish();
    orb->End();
    EXPECT_TRUE(items.Take().empty());
    EXPECT_EQ(trails->elements.size(), emitters);
    EXPECT_TRUE(orb->GetHitArea().Shapes().empty());
}

TEST_F(EnergyOrbTest, LeavingTheScreenEndsTheOrbWithoutItsRing) {
    VisualTrails* trails = rig.AddVisual<VisualTrails>(Txt(txt::VisualNameTrails));
    EnergyOrbParams p = Params();
    p.growFrames = 1;
    // Start speed and limit are equal, so the orb flies at 30 throughout.
    p.startSpeed = 30.0f;
    p.speedLimit = 30.0f;
    p.travelAngle = 0.5f;
    std::unique_ptr<EnergyOrb> orb(EnergyOrb::Create(p));
    // Six moves leave y at -29.5 and the circle's lower edge still at 20.5; the seventh brings
    // them to -59.5 and -9.5. The one growing frame makes it eight.
    int frames = 0;
    // The cap of 100 keeps the loop finite if the orb never finishes.
    while (orb->GetState() != EnergyOrb::kFinished && frames < 100) {
        orb->Step();
        ++frames;
    }
    EXPECT_EQ(orb->GetState(), EnergyOrb::kFinished);
    // Up from y 150 at 30 a frame, its whole circle is above the screen on the eighth frame.
    EXPECT_EQ(frames, 8);
    EXPECT_TRUE(trails->elements.empty());
    orb->Step();
    EXPECT_TRUE(orb->IsDead());
}

TEST_F(EnergyOrbTest, ItsOwnNodeHangsUnderTheBulletsCameraAndGoesWithIt) {
    VisualBullets* bullets = rig.AddVisual<VisualBullets>(Txt(txt::VisualNameBullets));
    ASSERT_NE(bullets, nullptr);
    // The id is kept outside the inner scope so that the node can be looked up after the orb's
    // destruction.
    std::int32_t node = -1;
    {
        std::unique_ptr<EnergyOrb> orb(EnergyOrb::Create(Params()));
        node = orb->GetNodeId();
        SceneNode* own = gGraphicsDevice.GetNode(node);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetParent(), bullets->GetOwnCamera());
        orb->Step();
        orb->Draw2D();
    }
    EXPECT_EQ(gGraphicsDevice.GetNode(node), nullptr);
}

TEST_F(EnergyOrbTest, ModelModeHitCircleFollowsTheOrbsNode) {
    rig.AddVisual<VisualBullets>(Txt(txt::VisualNameBullets));
    EnergyOrbParams p = Params();
    p.modelMode = 1;
    p.growFrames = 1;
    std::unique_ptr<EnergyOrb> orb(EnergyOrb::Create(p));
    orb->Step();
    const HitShape& circle = orb->GetHitArea().Shapes().at(0);
    // In this anchored circle the first anchor is a node id, but the second is the radius as a
    // whole number and not a node.
    EXPECT_EQ(circle.anchored, 1);
    EXPECT_EQ(circle.anchors[0], orb->GetNodeId());
    EXPECT_EQ(circle.anchors[1], 50);
    orb->Draw2D();
}

TEST_F(EnergyOrbTest, ZeroGrowTimeGivesAFullOrbAtOnce) {
    EnergyOrbParams p = Params();
    p.growFrames = 0;
    std::unique_ptr<EnergyOrb> orb(EnergyOrb::Create(p));
    // The radius is full straight from Create, before any Step has run.
    EXPECT_FLOAT_EQ(orb->GetRadius(), 50.0f);
    orb->Step();
    EXPECT_EQ(orb->GetState(), EnergyOrb::kFlying);
    EXPECT_FLOAT_EQ(orb->GetRadius(), 50.0f);
}

TEST_F(EnergyOrbTest, AnOrbWhoseSourceDiesFirstStaysWhereItWas) {
    TestShooter owner;
    EnergyOrb* orb = EnergyOrb::Create(Params());
    // The orb is a raw pointer here because its ownership moves: to the owner first, then through
    // HandOver to the session's list, where it is deleted at the end.
    owner.AddChild(orb);
    ObjectRef<EnergyOrb> handle(orb);
    owner.HandOver(rig.session.enemyObjects);
    // One step runs with the source alive; the five after its removal must manage on the position
    // the orb already has.
    orb->Step();
    AttackScene::RemoveNode(source_);
    StepTimes(*orb, 5);
    EXPECT_NEAR(orb->GetX(), 200.5f, 0.05f);
    rig.session.ClearObjects(false);
    DeleteObjects(rig.session.enemyObjects);
    EXPECT_EQ(handle.Get(), nullptr);
}

} // namespace
