// The timed beam: its charge glow, the reach and width of the fired beam and its hit segment, the
// items along it, the fade, and Stop and Vanish in each state.
#include "Game/Character/TimedBeam.h"
#include "Game/Character/AttackRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// For values built up in float steps, such as the glow, width and reach.
constexpr float kTolerance = 1e-4f;

class TimedBeamTest : public ::testing::Test {
protected:
    // A beam from (600, 240) pointing left (angle 0).
    std::unique_ptr<TimedBeam> Make(TimedBeamParams params = TimedBeamParams()) {
        // Replaces whatever source node the caller put in the parameters.
        params.sourceNode = source;
        return std::unique_ptr<TimedBeam>(TimedBeam::Create(params));
    }
    static bool Run(TimedBeam& beam, int updates) {
        bool touched = false;
        // Step stands on the left of the || so that it still runs after a touch. The other way
        // round, the first hit would stop the beam from advancing.
        for (int i = 0; i < updates; ++i)
            touched = AttackRig::Step(beam) || touched;
        return touched;
    }
    static float SegmentReach(const TimedBeam& beam) {
        // Points 2 and 3 are the corners of the far end, and their mean x is its middle. The
        // result holds only for a beam pointing left from x = 600, and at(0) throws when the beam
        // has no hit segment.
        const HitShape& s = beam.GetHitArea().Shapes().at(0);
        return 600.0f - (s.worldPoints[2].x + s.worldPoints[3].x) * 0.5f;
    }

    AttackRig rig;
    // Must stay below rig, since members are initialised in order and this one calls into the rig.
    std::int32_t source = rig.AddNode(600.0f, 240.0f, "muzzle");
};

TEST_F(TimedBeamTest, ChargesItsGlowThenWaitsChargedWithoutHurting) {
    // The player stands right on the source, so a beam that could hurt while charging would be
    // noticed.
    rig.PlacePlayer(600.0f, 240.0f);
    auto beam = Make();
    for (int n = 1; n <= 59; ++n) {
        EXPECT_FALSE(AttackRig::Step(*beam)) << n;
        // The glow grows by 0.025 a step: 0.475 at step 19, then 0.5 from step 20 on.
        const float glow = n < 20 ? static_cast<float>(n) * 1.5f / 60.0f : 0.5f;
        EXPECT_NEAR(beam->GetGlow(), glow, kTolerance) << n;
        EXPECT_NEAR(beam->GetCurrentWidth(), 6.0f, kTolerance);
        EXPECT_EQ(beam->GetState(), TimedBeam::kCharging);
    }
    AttackRig::Step(*beam);
    EXPECT_EQ(beam->GetState(), TimedBeam::kCharged);
    // A charged beam does not time out; it waits for Fire.
    EXPECT_FALSE(Run(*beam, 500));
    EXPECT_EQ(beam->GetState(), TimedBeam::kCharged);
    EXPECT_EQ(rig.ItemCount(), 0u);
}

TEST_F(TimedBeamTest, AFiredBeamReachesOutTwelvePixelsAFrameAndCyclesOnceFullyOut) {
    rig.PlacePlayer(100.0f, 20.0f);
    auto beam = Make();
    // Ten of the 60 charging steps: Fire does not need a full charge.
    Run(*beam, 10);
    beam->Fire();
    EXPECT_EQ(beam->GetState(), TimedBeam::kFiring);
    struct Row {
        int frame;
        float reach;
        float width;
    };
    // Width grows by 3 a frame up to 120 at frame 40. Reach grows by 12, and on passing its limit
    // drops back by 256: frame 84 would be 1008 and becomes 752, frame 105 would be 1004 and
    // becomes 748. The 996 of frame 83 is still allowed.
    const Row rows[] = {{1, 12.0f, 3.0f},     {2, 24.0f, 6.0f},     {40, 480.0f, 120.0f},
                        {83, 996.0f, 120.0f}, {84, 752.0f, 120.0f}, {104, 992.0f, 120.0f},
                        {105, 748.0f, 120.0f}};
    int done = 0;
    for (const Row& row : rows) {
        // Rows hold frames counted from Fire, so only the difference from the last row is run.
        Run(*beam, row.frame - done);
        done = row.frame;
        SCOPED_TRACE(::testing::Message() << "firing frame " << row.frame);
        EXPECT_NEAR(beam->GetReach(), row.reach, kTolerance);
        EXPECT_NEAR(beam->GetCurrentWidth(), row.width, kTolerance);
        EXPECT_NEAR(SegmentReach(*beam), row.reach, 0.05f);
    }
    // The beam crosses the player's place once long enough.
    rig.PlacePlayer(100.0f, 240.0f);
    EXPECT_TRUE(AttackRig::Step(*beam));
}

TEST_F(TimedBeamTest, LeavesItemsAlongItselfAtFiringFramesOneAndEveryHundredAfter) {
    rig.PlacePlayer(100.0f, 20.0f);
    auto beam = Make();
    beam->Fire();
    struct Row {
        int frame;
        std::size_t items;
        std::int32_t value;
    };
    // From x = 600 every 30 pixels to the screen's edge: 21 points.
    const Row rows[] = {{1, 21, 1}, {100, 21, 1}, {101, 42, 12}, {201, 63, 12}, {301, 84, 12}, {340, 84, 12}};
    int done = 0;
    for (const Row& row : rows) {
        Run(*beam, row.frame - done);
        done = row.frame;
        SCOPED_TRACE(::testing::Message() << "firing frame " << row.frame);
        const std::vector<DroppedItem> items = rig.Items();
        ASSERT_EQ(items.size(), row.items);
        EXPECT_EQ(items.back().value, row.value);
        EXPECT_NEAR(items.back().x, 0.0f, 1.0f);
    }
    EXPECT_EQ(beam->GetState(), TimedBeam::kFading);
}

TEST_F(TimedBeamTest, FadesAfterFiringAndStopsShorterFromEachState) {
    {
        auto beam = Make();
        beam->Fire();
        Run(*beam, 340);
        ASSERT_EQ(beam->GetState(), TimedBeam::kFading);
        // A full fade takes 80 steps, so after 79 it is still running.
        Run(*beam, 79);
        EXPECT_EQ(beam->GetState(), TimedBeam::kFading);
        Run(*beam, 1);
        EXPECT_EQ(beam->GetState(), TimedBeam::kDone);
        EXPECT_NEAR(beam->GetCurrentWidth(), 0.0f, kTolerance);
    }
    {
        // Stopped while firing: the fade runs its second half only, from the width reached.
        auto beam = Make();
        beam->Fire();
        Run(*beam, 20);
        beam->Stop();
        EXPECT_EQ(beam->GetState(), TimedBeam::kFading);
        // Starting at 41 leaves 39 steps to the fade's end at 80: 38 keep it fading and one more
        // finishes it.
        EXPECT_EQ(beam->GetStateFrames(), 41);
        EXPECT_TRUE(beam->GetHitArea().Shapes().empty());
        Run(*beam, 38);
        EXPECT_EQ(beam->GetState(), TimedBeam::kFading);
        Run(*beam, 1);
        EXPECT_EQ(beam->GetState(), TimedBeam::kDone);
    }
    {
        // Stopped while charging: done at once, no items.
        auto beam = Make();
        Run(*beam, 10);
        // The rig is shared with the blocks above, whose fired beams left items.
        rig.ClearItems();
        beam->Vanish();
        EXPECT_EQ(beam->GetState(), TimedBeam::kDone);
        EXPECT_EQ(rig.ItemCount(), 0u);
        // Done is final: Fire cannot restart the beam, and further steps do not mark it dead.
        beam->Fire();
        EXPECT_EQ(beam->GetState(), TimedBeam::kDone);
        Run(*beam, 100);
        EXPECT_FALSE(beam->IsDead());
    }
}

TEST_F(TimedBeamTest, VanishWhileFiringLeavesTwentyTimesTheItems) {
    auto beam = Make();
    beam->Fire();
    Run(*beam, 50);
    // Drops the set left at firing frame 1, so that only Vanish's items are counted.
    rig.ClearItems();
    beam->Vanish();
    const std::vector<DroppedItem> items = rig.Items();
    ASSERT_EQ(items.size(), 21u);
    // Frame 50 is past full width, so the value is 10.954 x 22 = 240.998, cut to 240.
    EXPECT_EQ(items.front().value, static_cast<std::int32_t>(std::sqrt(120.0f) * 20.0f * 1.1f));
    EXPECT_EQ(beam->GetState(), TimedBeam::kFading);
    // The beam is already fading, so a second Vanish adds nothing.
    beam->Vanish();
    EXPECT_EQ(rig.ItemCount(), 21u);
}

TEST_F(TimedBeamTest, WithoutItsSourceTheBeamDoesNothing) {
    rig.PlacePlayer(300.0f, 240.0f);
    auto beam = Make();
    beam->Fire();
    Run(*beam, 60);
    rig.RemoveNode(source);
    const float reach = beam->GetReach();
    // The reach was 720 and the player is 300 pixels out on the beam's line, so only the missing
    // source can prevent a touch.
    EXPECT_FALSE(Run(*beam, 10));
    // Compared exactly, because the reach must not be touched at all.
    EXPECT_EQ(beam->GetReach(), reach);
    // Drawing has no check of its own; it only has to cope with the missing node.
    beam->Draw2D();
    beam->SetAngle(0.5f);
    EXPECT_FLOAT_EQ(beam->GetAngle(), 0.5f);
}

} // namespace
