// The spark beam: appearing, firing, wrapping head and ending over frames, its bursts, hit
// segment and items, and its end when cancelled in each state.
#include "Game/Character/SparkBeam.h"
#include "Game/Character/AttackTestSupport.h"
#include "Game/Character/GameObjectRig.h"

#include "Data/ObjectRef.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Visual/VisualEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Drives a beam through its states: appearing, ready, firing, ending and finished. Step moves the
// timers and the head, while Fire, Stop and Vanish force a change from outside. The results are
// read from the hit segment, the sprites queued on layer 16 and the drops gathered by the item
// log, which Take empties. Layer 16 is shared, so it is cleared before and after each test, and
// the player waits at (600, 40) until a test moves it onto the beam.
class SparkBeamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSpriteLayers({16});
        rig.PlacePlayer(600.0f, 40.0f);
    }
    void TearDown() override { ClearSpriteLayers({16}); }

    // A beam without a source node at (100.5, 240.5) pointing +x.
    std::unique_ptr<SparkBeam> Make(float width = 40.0f) {
        SparkBeamParams p;
        p.angle = 1.0f;
        p.width = width;
        auto beam = std::unique_ptr<SparkBeam>(SparkBeam::Create(p));
        // The position is set after creation because there is no source node to take it from. The
        // half pixels vanish in the drops, which are expected at x 100 and y 240.
        beam->SetXY(100.5f, 240.5f);
        return beam;
    }

    GameObjectRig rig;
    ItemLog items;
};

TEST_F(SparkBeamTest, GrowthFollowsTheDifficulty) {
    const float growth[4] = {9.0f, 12.0f, 15.0f, 18.0f};
    for (std::int32_t d = 0; d < 4; ++d) {
        // The difficulty must be set before the parameters are built, as their default growth
        // depends on it: 9 + 3 x difficulty.
        rig.session.difficulty = d;
        EXPECT_FLOAT_EQ(SparkBeamParams().growth, growth[d]);
    }
}

TEST_F(SparkBeamTest, AppearsFiresWrapsAndEndsFrameByFrame) {
    rig.session.difficulty = 3;
    auto beam = Make();
    struct Frame {
        int frame;
        std::int32_t state;
        float size;
    };
    // The size is the root of timer / 120, so frame 30 gives sqrt(0.25) = 0.5. At 120 the beam is
    // ready and then waits at full size until it is fired.
    const Frame appearing[] = {{30, 0, 0.5f}, {119, 0, std::sqrt(119.0f / 120.0f)}, {120, 1, 1.0f}, {150, 1, 1.0f}};
    int at = 0;
    for (const Frame& f : appearing) {
        // The frames in the table are totals, so only the difference from the last row is stepped.
        StepTimes(*beam, f.frame - at);
        at = f.frame;
        EXPECT_EQ(beam->GetState(), f.state) << f.frame;
        EXPECT_FLOAT_EQ(beam->GetSizeFactor(), f.size) << f.frame;
        EXPECT_TRUE(beam->GetHitArea().Shapes().empty());
    }

    beam->Fire();
    EXPECT_EQ(beam->GetState(), SparkBeam::kFiring);
    float lowest = 1e9f;
    float highest = 0.0f;
    for (int i = 1; i <= 200; ++i) {
        beam->Step();
        EXPECT_EQ(beam->GetFiringFrames(), i);
        const HitShape& seg = beam->GetHitArea().Shapes().at(0);
        float reach = 0.0f;
        for (int k = 0; k < 4; ++k)
            reach = std::max(reach, std::fabs(seg.localPoints[k].x));
        // The hit segment ends at 850 at the latest, although the drawn head runs on to 1050.
        EXPECT_LE(reach, 850.0f + 1e-3f);
        // At a growth of 18 the head has covered 1800 by frame 100 and has wrapped. Earlier frames
        // would pull the lowest value down to the first growth. One wrap leads from 1050 to just
        // above 994.
        if (i > 100) {
            lowest = std::min(lowest, beam->GetHead());
            highest = std::max(highest, beam->GetHead());
        }
    }
    // The drawn head wraps by 56 whenever it passes 1050.
    EXPECT_GT(lowest, 994.0f);
    EXPECT_LE(highest, 1050.0f);
    EXPECT_GT(beam->GetWrapCount(), 0);

    // Stop removes the segment at once, and the next Step puts one back for the ending phase.
    beam->Stop();
    EXPECT_EQ(beam->GetState(), SparkBeam::kEnding);
    EXPECT_TRUE(beam->GetHitArea().Shapes().empty());
    beam->Step();
    EXPECT_EQ(beam->GetFiringFrames(), 0);
    ASSERT_EQ(beam->GetHitArea().Shapes().size(), 1u);
    StepTimes(*beam, 119);
    EXPECT_EQ(beam->GetState(), SparkBeam::kEnding);
    // The first Step and the 119 after it still belong to the ending, so the 121st is the one that
    // finishes it.
    beam->Step();
    EXPECT_EQ(beam->GetState(), SparkBeam::kFinished);
    beam->Step();
    EXPECT_TRUE(beam->GetHitArea().Shapes().empty());
    beam->Draw2D();
    EXPECT_TRUE(QueuedSprites(16).empty());
    // A finished beam is empty and draws nothing but does not mark itself dead.
    EXPECT_FALSE(beam->IsDead());
}

TEST_F(SparkBeamTest, FireShootsOneBurstPerThirtyPixelsOfWidthAndOneMore) {
    VisualEffects* effects = rig.AddVisual<VisualEffects>(Txt(txt::VisualNameEffects));
    ASSERT_NE(effects, nullptr);
    struct Case {
        float width;
        std::size_t bursts;
    };
    // The count is width / 30 cut to a whole number, plus one: 40 gives 1 + 1 = 2 and 60 gives 3.
    // For -40 it is -1 + 1 = 0, so a negative width shoots nothing.
    const Case cases[] = {{40.0f, 2}, {60.0f, 3}, {29.0f, 1}, {-40.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        effects->bursts.clear();
        auto beam = Make(c.width);
        beam->Fire();
        ASSERT_EQ(effects->bursts.size(), c.bursts);
        for (std::size_t i = 0; i < c.bursts; ++i) {
            // Each burst is larger than the one before by eight widths: 320 and 640 for a width of
            // 40.
            EXPECT_FLOAT_EQ(effects->bursts[i].size, static_cast<float>(i + 1) * c.width * 8.0f);
            EXPECT_EQ(effects->bursts[i].life, 60);
            EXPECT_EQ(effects->bursts[i].colour, 0xFFFF00FFu);
            EXPECT_NEAR(effects->bursts[i].velocityX, 20.0f / 60.0f, 1e-5f);
        }
        // A second Fire does nothing.
        beam->Fire();
        EXPECT_EQ(effects->bursts.size(), c.bursts);
    }
}

TEST_F(SparkBeamTest, ItemsFallAlongTheBeamUpToItsHead) {
    rig.session.difficulty = 0;
    struct Case {
        // Firing frames before Vanish; -1 while appearing.
        int firing;
        std::size_t periodic;
        std::size_t onVanish;
    };
    // Head 9 a frame: after 20 frames 180 (items at 0..180, 11), after 100 frames it covers the
    // field (100..640 in steps of 18: 30 items).
    const Case cases[] = {{-1, 0, 0}, {20, 0, 11}, {99, 0, 30}, {100, 30, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firing);
        // Empties the log, so drops from the case before are not counted here.
        items.Take();
        auto beam = Make();
        beam->Step();
        if (c.firing >= 0) {
            beam->Fire();
            StepTimes(*beam, c.firing);
        }
        const std::vector<AttackItemDrop> periodic = items.Take();
        // Items fall by themselves on firing frame 100 and not yet on 99. They are worth 5, those
        // dropped by Vanish 35.
        EXPECT_EQ(periodic.size(), c.periodic);
        for (const AttackItemDrop& d : periodic)
            EXPECT_EQ(d.worth, 5);
        beam->Vanish();
        EXPECT_TRUE(beam->IsCancelled());
        const std::vector<AttackItemDrop> dropped = items.Take();
        ASSERT_EQ(dropped.size(), c.onVanish);
        for (std::size_t i = 0; i < dropped.size(); ++i) {
            EXPECT_EQ(dropped[i].worth, 35);
            EXPECT_EQ(dropped[i].x, 100 + 18 * static_cast<int>(i));
            EXPECT_EQ(dropped[i].y, 240);
        }
        // A cancelled ending beam has no hit segment.
        beam->Step();
        EXPECT_TRUE(beam->GetHitArea().Shapes().empty());
    }
}

TEST_F(SparkBeamTest, VanishWhileAppearingShrinksTheSparkAway) {
    auto beam = Make();
    StepTimes(*beam, 40);
    beam->Vanish();
    EXPECT_TRUE(items.Take().empty());
    // The timer runs back 4 a frame from 40: below zero on the eleventh frame.
    StepTimes(*beam, 10);
    EXPECT_EQ(beam->GetState(), SparkBeam::kAppearing);
    // Ten steps bring the timer from 40 to exactly 0, which still counts as appearing. Only a
    // value below zero finishes the beam.
    EXPECT_FLOAT_EQ(beam->GetTimer(), 0.0f);
    beam->Step();
    EXPECT_EQ(beam->GetState(), SparkBeam::kFinished);
    beam->Step();
    EXPECT_EQ(beam->GetState(), SparkBeam::kFinished);
    // The timer has gone below zero by now, so the size must not come from the root of a negative
    // number.
    EXPECT_FLOAT_EQ(beam->GetSizeFactor(), 0.0f);
}

TEST_F(SparkBeamTest, TheFiringBeamTouchesThePlayerAlongItsSegment) {
    auto beam = Make();
    // Fire also works on a beam that has not finished appearing.
    beam->Fire();
    StepTimes(*beam, 30);
    // After 30 frames even the slowest growth has taken the head 270 pixels, past x 300. At y 255
    // the player is 14.5 pixels off the axis and is hit, at 270 it is 29.5 off and is missed.
    rig.PlacePlayer(300.0f, 255.0f);
    EXPECT_TRUE(beam->Step());
    rig.PlacePlayer(300.0f, 270.0f);
    EXPECT_FALSE(beam->Step());
    beam->Draw2D();
    // Twenty rays, the glow and the body's stripes.
    EXPECT_GT(QueuedSprites(16).size(), 21u);
}

TEST_F(SparkBeamTest, ZeroPhaseLengthsAndARunawayHeadStayFinite) {
    SparkBeamParams p;
    p.appearFrames = 0.0f;
    p.endFrames = 0.0f;
    // One step adds far more than the 56 of a single wrap, so wrapping once per frame would not
    // keep the head below 1050.
    p.growth = 5000.0f;
    std::unique_ptr<SparkBeam> beam(SparkBeam::Create(p));
    // With no appearing time the size must be full straight away instead of the result of a
    // division by zero.
    EXPECT_FLOAT_EQ(beam->GetSizeFactor(), 1.0f);
    beam->Step();
    EXPECT_EQ(beam->GetState(), SparkBeam::kReady);
    beam->Fire();
    StepTimes(*beam, 5);
    // However fast it grows, the head is wrapped back into its window.
    EXPECT_LE(beam->GetHead(), 1050.0f);
    beam->Draw2D();
    // Twenty rays and the glow make 21, and the stripes stay at 64 or fewer whatever the growth.
    EXPECT_LE(QueuedSprites(16).size(), 21u + 64u);
    beam->Stop();
    EXPECT_FLOAT_EQ(beam->GetSizeFactor(), 0.0f);
    beam->Step();
    EXPECT_EQ(beam->GetState(), SparkBeam::kFinished);
}

TEST_F(SparkBeamTest, AnOwnerThatLosesItsBeamToAStageChangeSeesNoBeam) {
    TestShooter owner;
    SparkBeamParams p;
    SparkBeam* beam = SparkBeam::Create(p);
    owner.AddChild(beam);
    // The handle does not keep the beam alive. Once the beam is deleted it has to read as null and
    // not as a stale pointer.
    ObjectRef<SparkBeam> handle(beam);
    // The beam passes from the owner to the session's enemy list, and DeleteObjects on that list
    // destroys it. The test must not delete the raw pointer itself.
    owner.HandOver(rig.session.enemyObjects);
    rig.session.NextStage();
    DeleteObjects(rig.session.enemyObjects);
    EXPECT_EQ(handle.Get(), nullptr);
}

} // namespace
