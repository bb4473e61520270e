// The Knight's chargers: the command, the entry with its harmless hit chain, the five tracking
// cycles with or without shots, the beam (its record, short beams included, firing when charged,
// the sweep key that outlives a short beam state), the leaving shots, and a kill during the beam.
#include "Game/Character/Enemy/Knight/EnemyKnightCharger.h"

#include "Game/Character/Enemy/Knight/KnightMinionRig.h"

#include <string>

namespace {

// Builds one charger at a time through the minion command and steps it frame by frame, reading its
// state number, frame count, hit shapes, track keys and fired bullets. Its states run in order: 0
// for the entry, 1 for tracking, 2 for the beam and 3 for leaving. Make() creates the charger,
// StepToState() runs it forward to the phase under test, and the checks start from there. Bullets
// are counted from a shared record, so tests that loop over cases clear it between passes.
class KnightChargerTest : public KnightMinionTest {
protected:
    void SetUp() override {
        KnightMinionTest::SetUp();
        RegisterMinionModel(txt::KindKnightCharger);
        // The height of 400 matters to the tracking test, which expects the charger to end its
        // cycles there after arriving at 240.
        PlacePlayer(320.0f, 400.0f);
    }
    // As the Knight sends it: 0, 700, 50, side, beam frames, shoots.
    std::unique_ptr<EnemyKnightCharger> Make(std::int32_t side, std::int32_t beamFrames, std::int32_t shoots) {
        return Send<EnemyKnightCharger>(txt::KindKnightCharger, {"charger", "0", "700", "50", std::to_string(side),
                                                                 std::to_string(beamFrames), std::to_string(shoots)});
    }
    void StepToState(EnemyKnightCharger& charger, std::int32_t wanted) {
        // The 2000 frame limit and the death check end the loop when the wanted state is never
        // reached, so the assertion below reports it instead of the test hanging.
        for (int i = 0; i < 2000 && charger.GetState() != wanted && !charger.IsDead(); ++i)
            Frame(charger);
        // A fatal assertion returns from this helper only; the calling test carries on with its
        // next line.
        ASSERT_EQ(charger.GetState(), wanted);
    }
};

TEST_F(KnightChargerTest, TheCommandGivesStartSideBeamFramesAndShots) {
    // The shots argument is left out here, and a command that short yields no charger.
    EXPECT_EQ(Send<EnemyKnightCharger>(txt::KindKnightCharger, {"charger", "0", "700", "50", "1", "180"}), nullptr);
    auto charger = Make(1, 180, 1);
    ASSERT_NE(charger, nullptr);
    EXPECT_TRUE(charger->IsLeftSide());
    EXPECT_TRUE(charger->Shoots());
    EXPECT_EQ(charger->GetBeamFrames(), 180);
    EXPECT_EQ(charger->GetHitPoints(), 2000);
    EXPECT_TRUE(charger->ShowsHitGauge());
    EXPECT_FLOAT_EQ(charger->GetX(), 700.0f);
    EXPECT_FALSE(Make(0, 180, 0)->IsLeftSide());
}

// Steps to both sides of each border: no shapes after 39 frames, three harmless ones at 40, still
// harmless at 119, and three with id 0 at 120, when state 1 begins.
TEST_F(KnightChargerTest, ItsBodyTakesShotsFromFrameFortyAndHurtsOnContactFromItsArrival) {
    for (const std::int32_t side : {0, 1}) {
        SCOPED_TRACE(side);
        auto charger = Make(side, 180, 1);
        for (int f = 1; f < 40; ++f)
            Frame(*charger);
        EXPECT_TRUE(charger->GetHitArea().Shapes().empty());
        Frame(*charger);
        EXPECT_EQ(ShapesWithId(*charger, kShapeHarmless), 3u);
        while (charger->GetFrame() < 119)
            Frame(*charger);
        EXPECT_EQ(ShapesWithId(*charger, kShapeHarmless), 3u);
        EXPECT_EQ(charger->GetState(), 0);
        Frame(*charger);
        EXPECT_EQ(charger->GetState(), 1);
        EXPECT_EQ(ShapesWithId(*charger, kShapeHarmless), 0u);
        EXPECT_EQ(ShapesWithId(*charger, 0), 3u);
        // The two arrival points lie 300 to either side of x 320, although both chargers start at
        // x 700.
        EXPECT_NEAR(charger->GetX(), side == 1 ? 20.0f : 620.0f, 1e-3f);
        EXPECT_NEAR(charger->GetY(), 240.0f, 1e-3f);
    }
}

TEST_F(KnightChargerTest, FiveTrackingCyclesFollowThePlayerWithOrWithoutShots) {
    for (const std::int32_t shoots : {0, 1}) {
        SCOPED_TRACE(shoots);
        SetGame(2, 0);
        auto charger = Make(0, 180, shoots);
        StepToState(*charger, 1);
        StepToState(*charger, 2);
        // The entry takes 120 frames and each of the five cycles 30, so the beam state begins at
        // frame 270.
        EXPECT_EQ(charger->GetFrame(), 120 + 5 * 30);
        EXPECT_EQ(BulletsOf(20), shoots == 1 ? 5u : 0u);
        // It has followed the player's height.
        EXPECT_NEAR(charger->GetY(), 400.0f, 1.0f);
        ClearFired();
    }
}

TEST_F(KnightChargerTest, TheBeamRecordKeepsItsTimesAtLeastNothingAndOneFrameOfFade) {
    struct Case {
        std::int32_t beamFrames;
        std::int32_t fire;
        std::int32_t fade;
    };
    // The rows fit whole-number division: fade is a fifth of the beam frames, at least 1, and fire
    // is four fifths less the 60 charge frames, at least 0. For 180 that is 36 and 144 - 60 = 84.
    // The row for 76 gives 60 - 60 = 0, whereas subtracting charge and fade from 76 would leave 1.
    const Case cases[] = {{180, 84, 36}, {120, 36, 24}, {76, 0, 15}, {75, 0, 15}, {50, 0, 10}, {4, 0, 1}, {0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.beamFrames);
        const TimedBeamParams params = EnemyKnightCharger::BeamParams(c.beamFrames, false);
        EXPECT_EQ(params.fireFrames, c.fire);
        EXPECT_EQ(params.fadeFrames, c.fade);
    }
    const TimedBeamParams left = EnemyKnightCharger::BeamParams(180, true);
    EXPECT_FLOAT_EQ(left.angle, 1.0f);
    EXPECT_FLOAT_EQ(left.width, 30.0f);
    EXPECT_EQ(left.chargeFrames, 60);
    EXPECT_EQ(left.growFrames, 90);
    EXPECT_EQ(left.colour, 0xFF408020u);
    EXPECT_FLOAT_EQ(EnemyKnightCharger::BeamParams(180, false).angle, 0.0f);
}

TEST_F(KnightChargerTest, TheBeamFiresWhenChargedFromTheMuzzleAndIsLetGoWhenDone) {
    SetGame(2, 1);
    auto charger = Make(1, 180, 0);
    StepToState(*charger, 2);
    // This pointer is kept because GetBeam() is null by the end, while the last check still reads
    // the beam; the beam object must therefore outlive the charger's hold on it.
    TimedBeam* beam = charger->GetBeam();
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetParams().sourceNode, charger->FindPart(Txt(txt::KnightChargerMuzzle)));
    EXPECT_EQ(beam->GetParams().gatherNode, charger->FindPart(Txt(txt::KnightChargerBeamTail)));
    EXPECT_EQ(beam->GetParams().fireFrames, 84);
    bool fired = false;
    while (charger->GetState() == 2) {
        Frame(*charger);
        // The null check is needed inside the loop, since the charger can let the beam go while
        // still in state 2.
        if (charger->GetBeam() != nullptr && charger->GetBeam()->GetState() == TimedBeam::kFiring)
            fired = true;
    }
    EXPECT_TRUE(fired);
    EXPECT_EQ(charger->GetStateFrames(), 0);
    // Charge 60, fire 84, fade 36: done before the beam state's 180 frames are over.
    EXPECT_EQ(charger->GetBeam(), nullptr);
    EXPECT_TRUE(beam->IsDead());
}

TEST_F(KnightChargerTest, AShortBeamStateKeepsItsSweepKeyInTheWayOut) {
    SetGame(2, 0);
    auto charger = Make(0, 60, 0);
    StepToState(*charger, 2);
    // With 60 beam frames the sweep key lies beyond the state's end: set at 270 + 120 = 390, it is
    // still about 60 frames ahead when leaving begins. Adding the leaving keys must not remove it.
    // Whole frame numbers this small are exact as floats, so the lookup by key is reliable.
    const float sweepAt = static_cast<float>(charger->GetFrame()) + 120.0f;
    EXPECT_EQ(charger->Track().PositionKeys().count(sweepAt), 1u);
    StepToState(*charger, 3);
    EXPECT_EQ(charger->Track().PositionKeys().count(sweepAt), 1u);
    const float leaveEnd = static_cast<float>(charger->GetFrame()) + 180.0f;
    EXPECT_EQ(charger->Track().PositionKeys().count(leaveEnd), 1u);
}

TEST_F(KnightChargerTest, ABeamStateOfNoFramesEndsAtOnce) {
    SetGame(2, 2);
    auto charger = Make(0, 0, 0);
    StepToState(*charger, 2);
    // Even a beam state of zero frames is entered and seen; it takes one more step to pass to
    // state 3.
    Frame(*charger);
    EXPECT_EQ(charger->GetState(), 3);
}

TEST_F(KnightChargerTest, ItLeavesTumblingAndFiringOnTheHarderDifficulties) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t every;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 7}, Case{2, 5}, Case{3, 4}}) {
        SCOPED_TRACE(c.difficulty);
        SetGame(2, c.difficulty);
        // Shots are switched off in the command, so the bullets counted below show that firing on
        // the way out depends on difficulty and not on that flag.
        auto charger = Make(0, 180, 0);
        StepToState(*charger, 3);
        ClearFired();
        const std::int32_t from = charger->GetFrame();
        for (int f = 0; f < 30; ++f)
            Frame(*charger);
        EXPECT_TRUE(charger->GetHitArea().Shapes().empty());
        std::size_t expected = 0;
        // Shots fall on multiples of the charger's total frame count, not of the frames since
        // leaving began, so the number depends on where leaving starts. From frame 450 with every
        // = 7, frames 455, 462, 469 and 476 give 4. The test for c.every > 0 also keeps the modulo
        // from dividing by zero.
        for (std::int32_t frame = from + 1; frame <= from + 30 && c.every > 0; ++frame)
            expected += frame % c.every == 0 ? 1 : 0;
        EXPECT_EQ(BulletsOf(20), expected);
        EXPECT_EQ(StepFor(*charger, 1000), EnemyKnightCharger::kLeavingFrames - 30);
        // Leaving ends the charger without marking it as killed.
        EXPECT_FALSE(charger->IsKilled());
        ClearFired();
    }
}

TEST_F(KnightChargerTest, KilledDuringTheBeamTheBeamVanishesAndIsLetGoWithTheBreakUp) {
    SetGame(2, 3);
    auto charger = Make(1, 180, 1);
    StepToState(*charger, 2);
    while (charger->GetBeam()->GetState() != TimedBeam::kFiring)
        Frame(*charger);
    TimedBeam* beam = charger->GetBeam();
    charger->Die();
    EXPECT_EQ(Counter("charger"), 1);
    // Checked before another frame is stepped: Die() itself must stop the firing, while the
    // charger lives on through its break-up.
    EXPECT_NE(beam->GetState(), TimedBeam::kFiring);
    EXPECT_FALSE(charger->IsDead());
    EXPECT_EQ(StepFor(*charger, 100), EnemyKnightCharger::kBreakUpFrames);
    EXPECT_EQ(charger->GetBeam(), nullptr);
    EXPECT_TRUE(beam->IsDead());
}

} // namespace
