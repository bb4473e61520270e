// The heavy carrier: the creator's carrier rule, the hull that takes shots only near the player's
// plane, the launch that keeps its frame whatever the state, and the sinking wreck.
#include "Game/Character/Enemy/EnemyHeavyCarrier.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/NumberText.h"
#include "Data/TextIds.h"

namespace {

// Builds a small model with four hull parts, matching the four hit shapes the tests expect, and a
// launch part below the centre. Make goes through the creator, so a null result means the creator
// refused, and the caller owns what it returns.
class HeavyCarrierTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::HeavyCarrierLaunchPart, {0, -0.35f, 0}},
                            {txt::HeavyCarrierHull1, {0, 0, -1.3f}},
                            {txt::HeavyCarrierHull2, {0, 0.4f, 0.3f}},
                            {txt::HeavyCarrierHull3, {0, -0.25f, 0.3f}},
                            {txt::HeavyCarrierHull4, {0, 0, 1.3f}}});
        RecordSpawns(txt::KindTrailMissile);
    }
    Character* Make() { return EnemyHeavyCarrier::Create(Params(model, {Txt(txt::KindHeavyCarrier), "carrier"})); }
    std::int32_t model = -1;
};

TEST_F(HeavyCarrierTest, NoHeavyCarrierOnStageThreeWhileTheCarrierIsThere) {
    struct Case {
        std::int32_t stage, carrierPresent;
        bool made;
    };
    // Only stage 3 with the counter at 1 is refused: clearing the counter or moving to stage 2
    // each lifts the refusal on its own.
    for (const Case& c : {Case{3, 1, false}, Case{3, 0, true}, Case{2, 1, true}}) {
        SetGame(c.stage, 1);
        SetCounter(Txt(txt::StageSetCarrierPresent), c.carrierPresent);
        std::unique_ptr<Character> made(Make());
        EXPECT_EQ(made != nullptr, c.made) << c.stage << " " << c.carrierPresent;
    }
}

TEST_F(HeavyCarrierTest, UntouchedItTakesShotsOnlyNearThePlaneLaunchesOnceAndLeaves) {
    SetGame(3, 2);
    auto carrier = Take<EnemyHeavyCarrier>(Make());
    ASSERT_NE(carrier, nullptr);
    // -1 stands for not yet shootable, so the checks below run once, on the first step that leaves
    // shapes in the hit area.
    int shootableFrom = -1;
    int frames = 0;
    while (!carrier->IsDead() && frames < 1200) {
        Step(*carrier);
        ++frames;
        if (shootableFrom < 0 && !carrier->GetHitArea().Shapes().empty()) {
            shootableFrom = frames;
            EXPECT_LT(carrier->GetPlanarPosition().z, 50.0f);
            EXPECT_EQ(carrier->GetHitArea().Shapes().size(), 4u);
        }
        // After 549 steps there must still be no launch, which lets the next test kill the carrier
        // at 500 and know that any launch comes from the wreck.
        if (frames == 549) {
            EXPECT_TRUE(RecordedSpawns().empty());
        }
    }
    EXPECT_GT(shootableFrom, 300);
    EXPECT_LT(shootableFrom, 550);
    EXPECT_GE(frames, 900);
    EXPECT_LT(frames, 1000);
    EXPECT_LT(carrier->GetX(), -500.0f);
    // Leaving past x -500 ends its life without counting as a kill.
    EXPECT_FALSE(carrier->IsKilled());
    ASSERT_EQ(RecordedSpawns().size(), 1u);
    const auto& launch = RecordedSpawns()[0];
    ASSERT_EQ(launch.size(), 4u);
    EXPECT_EQ(launch[0], Txt(txt::KindTrailMissile));
    EXPECT_EQ(launch[1], Txt(txt::EnemyKillCounterDefault));
    // From under the halted hull at (300, 80).
    EXPECT_NEAR(ReadLeadingDouble(launch[2]), 300.0, 40.0);
    // Screen y grows downward, so 80 to 160 means below the hull.
    EXPECT_GT(ReadLeadingDouble(launch[3]), 80.0);
    EXPECT_LT(ReadLeadingDouble(launch[3]), 160.0);
}

TEST_F(HeavyCarrierTest, AKilledCarrierSinksStillLaunchesAndBurstsAfterTwoSeconds) {
    SetGame(3, 2);
    auto carrier = Take<EnemyHeavyCarrier>(Make());
    for (int f = 0; f < 500; ++f)
        Step(*carrier);
    const plat::Vec3 before = carrier->GetPlanarPosition();
    carrier->Die();
    EXPECT_TRUE(carrier->GetHitArea().Shapes().empty());
    EXPECT_EQ(carrier->GetState(), 2);
    // StepFor stops at the death, well short of its cap of 400. The 121 steps run to step 621 of
    // the carrier's life, past the 549 without a launch.
    const int frames = StepFor(*carrier, 400);
    EXPECT_EQ(frames, 121);
    EXPECT_EQ(RecordedSpawns().size(), 1u);
    const plat::Vec3 after = carrier->GetPlanarPosition();
    EXPECT_LT(after.x, before.x);
    EXPECT_GT(after.y, before.y);
    EXPECT_TRUE(carrier->IsKilled());
}

} // namespace
