// The link beam: its hit segment growing out from its source node, the items it leaves along its
// length when it ends, its fade, and a beam whose source went away with its owner.
#include "Game/Character/LinkBeam.h"
#include "Game/Character/AttackRig.h"

#include "Graphics/BillboardGroup.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr float kTolerance = 0.05f;

std::size_t Billboards(CameraNode* camera) {
    std::size_t n = 0;
    for (const auto& [name, group] : camera->BillboardGroups())
        for (const auto& block : group->Blocks())
            n += block.size();
    return n;
}

// Frees the blocks but does not take the groups off the camera, so a count of groups can include
// empty ones.
void ClearBillboards(CameraNode* camera) {
    for (const auto& [name, group] : camera->BillboardGroups())
        group->FreeBlocks();
}

class LinkBeamTest : public ::testing::Test {
protected:
    // A beam from the source pointing right (angle 1.0) for 100 pixels.
    std::unique_ptr<LinkBeam> Make(LinkBeamParams params = LinkBeamParams()) {
        // Source and angle are overwritten whatever the caller passes; length, item step and
        // target node stay as given.
        params.sourceNode = source;
        params.angle = 1.0f;
        return std::unique_ptr<LinkBeam>(LinkBeam::Create(params));
    }
    // at() throws when the beam has no shape, so a missing segment fails the test instead of
    // reading past the end.
    static const HitShape& Segment(const LinkBeam& beam) { return beam.GetHitArea().Shapes().at(0); }

    // Has to be declared before the source id, whose initialiser already calls AddNode on it.
    AttackRig rig;
    std::int32_t source = rig.AddNode(320.0f, 240.0f, "source");
};

TEST_F(LinkBeamTest, TheHitSegmentGrowsOutOverFifteenFrames) {
    // 80 pixels from the source, which is the reach at update 13: 12 frames are counted by then, g
    // = 12 / 15 = 0.8, and the width is 0.8 x 12 = 9.6.
    rig.PlacePlayer(400.0f, 240.0f);
    auto beam = Make();
    EXPECT_NEAR(beam->GetX(), 320.0f, kTolerance);
    struct Row {
        int update;
        float reach;
        float width;
        bool touched;
    };
    // The update uses the frames before it counts: g = 0, 1/15, ... 1.
    const Row rows[] = {{1, 0.0f, 0.0f, false},
                        {2, 100.0f / 15.0f, 12.0f / 15.0f, false},
                        {13, 80.0f, 9.6f, true},
                        {16, 100.0f, 12.0f, true},
                        {40, 100.0f, 12.0f, true}};
    int done = 0;
    for (const Row& row : rows) {
        // Each Step overwrites the flag, so a row checks the touch of its last update only.
        bool touched = false;
        for (; done < row.update; ++done)
            touched = AttackRig::Step(*beam);
        SCOPED_TRACE(::testing::Message() << "update " << row.update);
        const HitShape& s = Segment(*beam);
        EXPECT_EQ(s.type, kHitSegment);
        // The quad's far corners are at the reach, its width across.
        EXPECT_NEAR((s.worldPoints[2].x + s.worldPoints[3].x) * 0.5f, 320.0f + row.reach, kTolerance);
        EXPECT_NEAR(std::fabs(s.worldPoints[3].y - s.worldPoints[2].y), row.width, kTolerance);
        EXPECT_EQ(touched, row.touched);
    }
    EXPECT_FLOAT_EQ(beam->GetAngle(), 1.0f);
}

TEST_F(LinkBeamTest, EndLeavesItemsEveryStepAlongTheBeamOnce) {
    struct Case {
        float x;
        float length;
        float step;
        std::size_t items;
    };
    // Items start at the source and go on while the distance is within the length: 100 / 13 holds
    // 7 full steps, so 8 items. Length 0 still holds the starting point, -1 does not even hold
    // that, and a step that is not positive cannot advance and leaves none.
    const Case cases[] = {
        // 0, 13, ... 91.
        {320.0f, 100.0f, 13.0f, 8},
        // 600, 613, 626, 639: the next point is off the screen.
        {600.0f, 100.0f, 13.0f, 4},
        {320.0f, -1.0f, 13.0f, 0},
        {320.0f, 0.0f, 13.0f, 1},
        {320.0f, 100.0f, 0.0f, 0},
        {320.0f, 100.0f, -13.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << c.x << " length " << c.length << " step " << c.step);
        rig.MoveNode(source, c.x, 240.0f);
        LinkBeamParams params;
        params.length = c.length;
        params.itemStep = c.step;
        auto beam = Make(params);
        AttackRig::Step(*beam);
        // Drops what came before, including the items of the previous case, so that only those
        // from Vanish are counted.
        rig.ClearItems();
        beam->Vanish();
        const std::vector<DroppedItem> items = rig.Items();
        ASSERT_EQ(items.size(), c.items);
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].value, 59);
            EXPECT_NEAR(items[i].x, std::trunc(c.x + c.step * static_cast<float>(i)), 1.0f);
        }
        EXPECT_EQ(beam->GetState(), LinkBeam::kEnding);
        EXPECT_TRUE(beam->GetHitArea().Shapes().empty());
        // The beam is already ending, so a further End adds no items.
        beam->End(true);
        EXPECT_EQ(rig.ItemCount(), c.items);
    }
}

TEST_F(LinkBeamTest, FadesForTwentyFramesThenWaitsForItsOwner) {
    rig.PlacePlayer(400.0f, 240.0f);
    auto beam = Make();
    for (int i = 0; i < 20; ++i)
        AttackRig::Step(*beam);
    // With false the beam leaves no items, although it has grown to its full length by now.
    beam->End(false);
    EXPECT_EQ(rig.ItemCount(), 0u);
    // The player still lies on the beam's line, so each false shows that a fading beam no longer
    // hurts. The state holds through these 21 updates and the 22nd switches it.
    for (int i = 0; i < 21; ++i)
        EXPECT_FALSE(AttackRig::Step(*beam));
    EXPECT_EQ(beam->GetState(), LinkBeam::kEnding);
    AttackRig::Step(*beam);
    EXPECT_EQ(beam->GetState(), LinkBeam::kDone);
    // The frame count restarts with the state and already includes the update that switched it.
    EXPECT_EQ(beam->GetStateFrames(), 1);
    // New parameters on a beam that is not on give it no hit shape.
    beam->SetParams(beam->GetParams());
    EXPECT_TRUE(beam->GetHitArea().Shapes().empty());
    // Done is not dead: while its source node exists the beam stays, however many updates follow.
    for (int i = 0; i < 100; ++i)
        AttackRig::Step(*beam);
    EXPECT_FALSE(beam->IsDead());
}

TEST_F(LinkBeamTest, ReachesToATargetNode) {
    // Straight below the source, while Make still sets the angle to the right. A far end at y 340
    // proves that the target node decides the direction.
    const std::int32_t target = rig.AddNode(320.0f, 340.0f, "target");
    LinkBeamParams params;
    params.targetNode = target;
    auto beam = Make(params);
    // Growth uses the frames counted before each update, so the 16th is the first at full reach.
    for (int i = 0; i < 16; ++i)
        AttackRig::Step(*beam);
    const HitShape& s = Segment(*beam);
    EXPECT_NEAR((s.worldPoints[2].y + s.worldPoints[3].y) * 0.5f, 340.0f, kTolerance);
    rig.RemoveNode(target);
    AttackRig::Step(*beam);
    EXPECT_TRUE(beam->GetHitArea().Shapes().empty());
}

TEST_F(LinkBeamTest, DrawsTwoBillboardsInEachOfTwoPassesOnTheBulletsCamera) {
    auto beam = Make();
    ClearBillboards(rig.Camera());
    AttackRig::Step(*beam);
    beam->Draw2D();
    EXPECT_EQ(Billboards(rig.Camera()), 4u);
    ASSERT_EQ(rig.Camera()->BillboardGroups().size(), 1u);
    EXPECT_EQ(rig.Camera()->BillboardGroups().begin()->first, Txt(txt::LinkBeamBillboardGroup));
    ClearBillboards(rig.Camera());
}

TEST_F(LinkBeamTest, ABeamWhoseSourceWentAwayHurtsNobodyAndDrawsNothing) {
    rig.PlacePlayer(400.0f, 240.0f);
    auto beam = Make();
    for (int i = 0; i < 16; ++i)
        AttackRig::Step(*beam);
    rig.RemoveNode(source);
    // Emptied here so that the zero below can only mean that Draw2D added nothing.
    ClearBillboards(rig.Camera());
    EXPECT_FALSE(AttackRig::Step(*beam));
    EXPECT_TRUE(beam->GetHitArea().Shapes().empty());
    beam->Draw2D();
    EXPECT_EQ(Billboards(rig.Camera()), 0u);
    // Vanish has to work without a source node as well: the state still changes to ending.
    beam->Vanish();
    EXPECT_EQ(beam->GetState(), LinkBeam::kEnding);
}

} // namespace
