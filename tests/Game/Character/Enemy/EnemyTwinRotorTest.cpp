// The twin rotor: its rise into the floor's scene, the blades and core it takes shots with, how hits
// wind its rotors up and idling winds them down, the volleys while wound up, the live-machine
// count it keeps, and its wreck on each difficulty.
#include "Support/TrackedFloorStandIn.h"
#include "Game/Character/Enemy/EnemyTwinRotor.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/AttackObject.h"
#include "Game/GameSession.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualManager.h"

namespace {

// A player shot of a chosen kind (1 the charged shot).
class TestShot : public AttackObject {
public:
    explicit TestShot(std::int32_t kind) : kind_(kind) {}
    // Vanish does nothing here, so one shot object can be handed to OnShot again and again, as the
    // charge tests do.
    void Vanish() override {}
    std::int32_t GetShotKind() const override { return kind_; }

private:
    std::int32_t kind_;
};

class TwinRotorTest : public EnemyKindTest {
protected:
    void SetUp() override {
        // The base fixture goes first, because the lines below already build on its rig and its
        // model helper.
        EnemyKindTest::SetUp();
        // One row for each rotor: the part, the hub, then four tips. The model below puts each tip
        // 0.2 from its hub, in the order +x, +y, -x, -y; for the hub at -0.3 that gives x of -0.1
        // for the first tip and -0.5 for the third.
        const TextId names[2][6] = {
            {txt::TwinRotorPartA, txt::TwinRotorHubA, txt::TwinRotorTipA1, txt::TwinRotorTipA2, txt::TwinRotorTipA3,
             txt::TwinRotorTipA4},
            {txt::TwinRotorPartB, txt::TwinRotorHubB, txt::TwinRotorTipB1, txt::TwinRotorTipB2, txt::TwinRotorTipB3,
             txt::TwinRotorTipB4}};
        model = BuildModel({{txt::TwinRotorCore, {0, 0, 0}},
                            {names[0][0], {-0.3f, 0, 0}}, {names[0][1], {-0.3f, 0, 0}},
                            {names[0][2], {-0.1f, 0, 0}}, {names[0][3], {-0.3f, 0.2f, 0}},
                            {names[0][4], {-0.5f, 0, 0}}, {names[0][5], {-0.3f, -0.2f, 0}},
                            {names[1][0], {0.3f, 0, 0}}, {names[1][1], {0.3f, 0, 0}},
                            {names[1][2], {0.5f, 0, 0}}, {names[1][3], {0.3f, 0.2f, 0}},
                            {names[1][4], {0.1f, 0, 0}}, {names[1][5], {0.3f, -0.2f, 0}}});
        floor = rig->AddVisual(Txt(txt::VisualTypeTrackedModels), std::make_unique<TrackedFloorStandIn>());
        floor->node = LaunchNode(320.0f, 240.0f);
        // Tests compare the counter with exact values such as 1 and 0, so a leftover from
        // elsewhere would shift them.
        SetCounter(Txt(txt::ScoutTwinRotorCount), 0);
    }
    // The stage and difficulty are set before Create runs. After the kind and the name come five
    // numbers, x first and the arrival frame last; the result is null when Create refuses.
    std::unique_ptr<EnemyTwinRotor> Make(std::int32_t difficulty, std::int32_t x = 400, std::int32_t arrival = 60) {
        SetGame(4, difficulty);
        return Take<EnemyTwinRotor>(EnemyTwinRotor::Create(Params(
            model, {Txt(txt::KindCraftLauncher), "rotor", std::to_string(x), "300", "200", "0", std::to_string(arrival)})));
    }
    // Arrived and shootable.
    std::unique_ptr<EnemyTwinRotor> Arrived(std::int32_t difficulty) {
        auto rotor = Make(difficulty);
        EXPECT_NE(rotor, nullptr);
        // With the default arrival of 60 the machine becomes shootable on the 60th step, so 61
        // steps leave it one frame beyond that change.
        for (int f = 0; f < 61; ++f)
            Step(*rotor);
        return rotor;
    }
    // Reads the session's counter rather than the machine, so it still answers after the rotor has
    // been destroyed.
    static std::int32_t Count() { return gGameSession->counters.Get(Txt(txt::ScoutTwinRotorCount)); }

    std::int32_t model = -1;
    TrackedFloorStandIn* floor = nullptr;
};

TEST_F(TwinRotorTest, ItRidesTheFloorAndTakesShotsFromItsArrivalFrame) {
    auto rotor = Make(2);
    ASSERT_NE(rotor, nullptr);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(gGraphicsDevice.GetNode(rotor->GetNodeId())->GetParent(), gGraphicsDevice.GetNode(floor->node));
    // 59 steps end one short of the arrival frame 60, where there must be no shape yet; the single
    // step after them has to bring state 1 and all the shapes together.
    for (int f = 0; f < 59; ++f)
        Step(*rotor);
    EXPECT_TRUE(rotor->GetHitArea().Shapes().empty());
    Step(*rotor);
    EXPECT_EQ(rotor->GetState(), 1);
    // Sixteen blade segments of armour and the core.
    EXPECT_EQ(rotor->GetHitArea().Shapes().size(), 17u);
}

TEST_F(TwinRotorTest, WithoutTheFloorOrItsNumbersThereIsNoMachine) {
    // The two refusals are kept apart: the first command has four numbers instead of five while
    // the floor is still there, the second is complete but comes after the floor was removed. The
    // count of 0 at the end shows that a refused machine is not counted.
    SetGame(4, 1);
    EXPECT_EQ(EnemyTwinRotor::Create(Params(model, {Txt(txt::KindCraftLauncher), "rotor", "1", "2", "3", "4"})),
              nullptr);
    gVisualManager.Remove(Txt(txt::VisualTypeTrackedModels));
    EXPECT_EQ(EnemyTwinRotor::Create(
                  Params(model, {Txt(txt::KindCraftLauncher), "rotor", "400", "300", "200", "0", "60"})),
              nullptr);
    EXPECT_EQ(Count(), 0);
}

TEST_F(TwinRotorTest, EachHitRaisesTheChargeTargetByTheDifficultysStepOverItsFrames) {
    // step is what one hit adds to the target, and frames is how long the rotors take to get
    // there. Two hits on difficulty 2 with kind 0 set the target to 3.0, and ten steps later the
    // animation time must read 3.0 as well.
    struct Case {
        std::int32_t difficulty, kind;
        float step;
        int frames;
    };
    const Case cases[] = {{0, 0, 0.5f, 3},  {1, 0, 0.8f, 5},   {2, 0, 1.5f, 10},  {3, 0, 5.0f, 15},
                          {0, 1, 10.0f, 15}, {1, 1, 20.0f, 30}, {2, 1, 30.0f, 60}, {3, 1, 100.0f, 60}};
    for (const Case& c : cases) {
        // Hits add up on the machine, so each case needs a fresh one.
        auto rotor = Arrived(c.difficulty);
        TestShot shot(c.kind);
        rotor->OnShot(&shot);
        rotor->OnShot(&shot);
        // The target moves inside OnShot, before any step; the animation time only follows during
        // the steps below.
        EXPECT_FLOAT_EQ(rotor->GetChargeTarget(), 2.0f * c.step) << c.difficulty << " " << c.kind;
        for (int f = 0; f < c.frames; ++f)
            Step(*rotor);
        EXPECT_NEAR(rotor->GetAnimationTime(), 2.0f * c.step, 1e-3f) << c.difficulty << " " << c.kind;
    }
}

TEST_F(TwinRotorTest, AWoundUpMachineFiresPairsAndWindsDownAtItsHundredAndTwentiethIdleFrameFromDifficultyOne) {
    for (std::int32_t d : {0, 1}) {
        // Bullets from the pass before would spoil both the empty check and the count of two per
        // volley.
        ClearFired();
        auto rotor = Arrived(d);
        TestShot charged(1);
        // On difficulty 0 a charged hit adds 10, so seven give the 70 that must still stand after
        // the long wait below; on difficulty 1 each adds 20.
        for (int i = 0; i < 7; ++i)
            rotor->OnShot(&charged);
        // 119 steps stop just before the 120th idle frame, so what is checked next still belongs
        // to the wound-up machine.
        for (int f = 0; f < 119; ++f)
            Step(*rotor);
        if (d == 0) {
            // No bullets on difficulty 0, and the rotors stay wound up.
            EXPECT_TRUE(Bullets().empty());
            Step(*rotor);
            for (int f = 0; f < 300; ++f)
                Step(*rotor);
            EXPECT_NEAR(rotor->GetAnimationTime(), 70.0f, 1e-3f);
            continue;
        }
        EXPECT_GT(rotor->GetVolleys(), 0);
        EXPECT_EQ(Bullets().size(), 2u * static_cast<std::size_t>(rotor->GetVolleys()));
        for (EnemyBullet* bullet : Bullets())
            EXPECT_EQ(bullet->GetType(), 316);
        // The wind-down starts from at most 60, so the firing stops at once.
        while (rotor->GetIdleFrames() < EnemyTwinRotor::kIdleLimit && rotor->GetFrame() < 1000)
            Step(*rotor);
        Step(*rotor);
        EXPECT_LE(rotor->GetAnimationTime(), 60.0f);
        // The volley count is kept here and must be the same 30 steps later; another 240 steps
        // then bring the rotors to rest at 0.
        const int volleys = rotor->GetVolleys();
        for (int f = 0; f < 30; ++f)
            Step(*rotor);
        EXPECT_EQ(rotor->GetVolleys(), volleys);
        for (int f = 0; f < 240; ++f)
            Step(*rotor);
        EXPECT_NEAR(rotor->GetAnimationTime(), 0.0f, 1e-3f);
    }
}

TEST_F(TwinRotorTest, TheCountGoesDownOnceWhetherTheWreckExplodesOrTheMachineLeaves) {
    {
        auto rotor = Arrived(1);
        ASSERT_EQ(Count(), 1);
        rotor->Die();
        EXPECT_TRUE(rotor->GetHitArea().Shapes().empty());
        // StepFor returns the steps it took, so 60 out of a possible 100 means the wreck was gone
        // at the 60th. The count has dropped by then, and the check after the block shows that
        // destroying the object does not lower it a second time.
        const int frames = StepFor(*rotor, 100);
        EXPECT_EQ(frames, 60);
        EXPECT_EQ(Count(), 0);
    }
    EXPECT_EQ(Count(), 0);
    {
        // At x -5000 the first step already removes the machine, long before its arrival at 60, so
        // this covers leaving without a wreck.
        auto rotor = Make(1, -5000);
        ASSERT_EQ(Count(), 1);
        Step(*rotor);
        EXPECT_TRUE(rotor->IsDead());
        EXPECT_EQ(Count(), 0);
    }
    EXPECT_EQ(Count(), 0);
}

TEST_F(TwinRotorTest, OnTheTopDifficultyTheWreckKeepsStoppingShotsAndNeverExplodes) {
    // Far to the right, so that a scrolling ground cannot carry the wreck off within the test.
    auto rotor = Make(3, 1500);
    ASSERT_NE(rotor, nullptr);
    for (int f = 0; f < 61; ++f)
        Step(*rotor);
    rotor->Die();
    EXPECT_EQ(rotor->GetHitPoints(), 1);
    // One shape fewer than the 17 of the live machine: the armour segments stay after the death.
    EXPECT_EQ(rotor->GetHitArea().Shapes().size(), 16u);
    // All 400 steps are used up, while on difficulty 1 the wreck was gone after 60. The machine
    // stays in the count for that whole time.
    EXPECT_EQ(StepFor(*rotor, 400), 400);
    EXPECT_FALSE(rotor->IsDead());
    EXPECT_EQ(Count(), 1);
    // This wreck was never counted out while it stood, so here it is the destruction that brings
    // the counter back to 0.
    rotor.reset();
    EXPECT_EQ(Count(), 0);
}

} // namespace
