// The pod kind: the creator's choice by stage and its refusals, the gun pod's ring place, hops and
// volleys, and the orb pod's orb, burst and tumble.
#include "Game/Character/Enemy/EnemyPod.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Game/Character/EnergyOrb.h"
#include "Game/Character/Player.h"

#include <cmath>

namespace {

// Fixture for both pod types, which share one creator and one single-part model. The stage set
// with SetGame decides which type comes out, so tests call it before Make.
class PodTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::PodPart, {0, 0, 0}}});
        rig->player->SetXY(320.0f, 400.0f);
    }
    // The instance name "pod" is also the counter in which a kill is counted. The caller owns the
    // raw pointer, which is null on a refusal.
    Character* Make(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindPod), "pod"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return EnemyPod::Create(Params(model, tokens));
    }
    std::int32_t model = -1;
};

TEST_F(PodTest, TheCreatorChoosesByStageAndRefusesWhatCannotRun) {
    enum class Made { None, Gun, Orb };
    struct Case {
        std::int32_t stage, difficulty;
        std::vector<std::string> arguments;
        Made made;
    };
    // Stage 3 gives orb pods, which need all six numbers and ignore further ones. Stages 1 and 6
    // give gun pods, which can do without the ring index and count.
    const Case cases[] = {
        {3, 0, {"100", "200", "1.5", "-0.5", "0.2", "0.1"}, Made::Orb},
        {3, 2, {"100", "200", "1.5", "-0.5", "0.2", "0.1", "extra"}, Made::Orb},
        // A short orb-pod command is refused, never thrown out of the frame.
        {3, 2, {"100", "200", "1.5", "-0.5", "0.2"}, Made::None},
        {3, 2, {}, Made::None},
        {1, 2, {"300", "240", "0", "6"}, Made::Gun},
        {6, 3, {"300", "240", "5", "6"}, Made::Gun},
        {6, 1, {"300", "240"}, Made::Gun},
        // No flash or hop time on difficulty 0: a gun pod there would never wake.
        {1, 0, {"300", "240", "0", "6"}, Made::None},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, c.difficulty);
        std::unique_ptr<Character> made(Make(c.arguments));
        // A dynamic_cast of a null pointer gives null, so a refused command falls through both
        // tests and reads as None.
        const Made got = dynamic_cast<EnemyOrbPod*>(made.get()) != nullptr   ? Made::Orb
                         : dynamic_cast<EnemyGunPod*>(made.get()) != nullptr ? Made::Gun
                                                                              : Made::None;
        EXPECT_EQ(got, c.made) << c.stage << " " << c.difficulty << " " << c.arguments.size();
    }
}

TEST_F(PodTest, AGunPodStandsOnItsRingAndHeadsAcrossIt) {
    struct Case {
        std::int32_t difficulty;
        std::vector<std::string> arguments;
        float x, y, heading;
    };
    // The ring's radius is 160: pod 0 stands at 300 - 160 = 140, and pod 3 of 6 is half a turn on,
    // at 460. Half a turn is 1 in heading units, so its heading is 0.96 + 1 = 1.96. An x of 123.7
    // is cut to 123, which gives -37.
    const Case cases[] = {
        {2, {"300", "240", "0", "6"}, 140.0f, 240.0f, 0.97f},
        // Pod 3 of 6 stands across the centre and heads back over it.
        {1, {"300", "240", "3", "6"}, 460.0f, 240.0f, 1.96f},
        // The centre comes from the integer arguments.
        {3, {"123.7", "240", "0", "6"}, -37.0f, 240.0f, 0.975f},
        // A ring of no pods is read as a ring of one.
        {2, {"300", "240", "0", "0"}, 140.0f, 240.0f, 0.97f},
    };
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        auto pod = Take<EnemyGunPod>(Make(c.arguments));
        ASSERT_NE(pod, nullptr);
        EXPECT_NEAR(pod->GetX(), c.x, 1e-3f);
        EXPECT_NEAR(pod->GetY(), c.y, 1e-3f);
        EXPECT_NEAR(pod->GetHeading(), c.heading, 1e-6f);
        EXPECT_TRUE(pod->GetHitArea().Shapes().empty());
    }
}

// Walks through one full cycle: the flash, the hop, the volley and the pause that leads to the
// next hop.
TEST_F(PodTest, AGunPodFlashesInThenHopsAndFiresBackTheWayItCame) {
    struct Case {
        std::int32_t difficulty, hop, pause;
        float distance;
        std::vector<float> angles;
    };
    // The distances follow from 1.4 pixels a frame: 40 frames give 56 and 30 give 42. The first
    // angle is the pod's heading plus 1, half a turn; the others follow in steps of 0.1 or 0.05
    // and may pass 2 without being folded back.
    const Case cases[] = {
        {1, 40, 20, 56.0f, {0.96f + 1.0f}},
        {2, 30, 15, 42.0f, {1.97f, 2.07f}},
        {3, 30, 15, 42.0f, {1.975f, 2.025f, 2.075f}},
    };
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        ClearFired();
        auto pod = Take<EnemyGunPod>(Make({"300", "240", "0", "6"}));
        ASSERT_NE(pod, nullptr);
        // The flash lasts as long as a hop here, so one step less than that must still leave the
        // pod without a hit area.
        for (int f = 1; f < c.hop; ++f)
            Step(*pod);
        EXPECT_TRUE(pod->GetHitArea().Shapes().empty());
        Step(*pod);
        EXPECT_EQ(pod->GetHitArea().Shapes().size(), 1u);
        // The start is read after the flash, so the distance measured covers the hop alone.
        const float x0 = pod->GetX(), y0 = pod->GetY();
        for (int f = 0; f < c.hop; ++f)
            Step(*pod);
        EXPECT_EQ(pod->GetState(), 2);
        EXPECT_NEAR(std::hypot(pod->GetX() - x0, pod->GetY() - y0), c.distance, 0.05f) << c.difficulty;
        EXPECT_GT(pod->GetX(), x0);
        EXPECT_TRUE(Bullets().empty());
        // The volley goes out on the first step of state 2, not on the last step of the hop.
        Step(*pod);
        const auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.angles.size()) << c.difficulty;
        for (std::size_t i = 0; i < bullets.size(); ++i) {
            EXPECT_EQ(bullets[i]->GetType(), 241);
            EXPECT_NEAR(bullets[i]->GetHeading(), c.angles[i], 1e-5f);
            EXPECT_FLOAT_EQ(bullets[i]->GetSpeed(), 4.0f);
        }
        // The step that fired was the first of the pause, so pause - 1 more complete it.
        for (int f = 1; f < c.pause; ++f)
            Step(*pod);
        EXPECT_EQ(pod->GetState(), 1);
    }
}

TEST_F(PodTest, NoVolleyWhileThePlayerIsHitAndTheRhythmGoesOn) {
    SetGame(1, 2);
    auto pod = Take<EnemyGunPod>(Make({"300", "240", "0", "6"}));
    // On difficulty 2 this is 30 frames of flash and 30 of hop, which stops just before the step
    // that would fire.
    for (int f = 0; f < 60; ++f)
        Step(*pod);
    EXPECT_EQ(pod->GetState(), 2);
    rig->player->hitFlag = 1;
    for (int f = 0; f < 15; ++f)
        Step(*pod);
    EXPECT_TRUE(Bullets().empty());
    EXPECT_EQ(pod->GetState(), 1);
    rig->player->hitFlag = 0;
    // The next hop takes 30 steps and the volley comes on step 31, so the skipped volley has not
    // shifted the rhythm.
    for (int f = 0; f < 31; ++f)
        Step(*pod);
    EXPECT_EQ(Bullets().size(), 2u);
}

TEST_F(PodTest, AGunPodBreaksUpForFortyFramesWhenKilled) {
    SetGame(1, 2);
    auto pod = Take<EnemyGunPod>(Make({"300", "240", "0", "6"}));
    // Five steps into the first hop: the pod can be hit by now but has not fired, so any bullet
    // found later would come from the wreck.
    for (int f = 0; f < 35; ++f)
        Step(*pod);
    pod->Die();
    EXPECT_TRUE(pod->GetHitArea().Shapes().empty());
    EXPECT_FALSE(pod->IsDead());
    EXPECT_EQ(StepFor(*pod, 100), 40);
    EXPECT_TRUE(Bullets().empty());
}

TEST_F(PodTest, AShotOrbPodLeavesAnOrbAlongItsVelocityNotItsPush) {
    SetGame(3, 2);
    struct Case {
        float vx, vy;
    };
    // The push (3, -4) is parallel to the first velocity, so the speed tells them apart: 2.5 from
    // the velocity alone, 7.5 with the push added. The second case has no velocity, so its orb
    // must stay at speed 0.
    for (const Case& c : {Case{1.5f, -2.0f}, Case{0.0f, 0.0f}}) {
        ClearFired();
        auto pod = Take<EnemyOrbPod>(Make({"100", "200", std::to_string(c.vx), std::to_string(c.vy), "3", "-4"}));
        ASSERT_NE(pod, nullptr);
        ASSERT_EQ(pod->GetHitArea().Shapes().size(), 1u);
        Step(*pod);
        // The pod itself moves by velocity and push together: 100 + 1.5 + 3 gives 104.5, and 200 -
        // 2 - 4 gives 194.
        EXPECT_NEAR(pod->GetX(), 100.0f + c.vx + 3.0f, 1e-4f);
        EXPECT_NEAR(pod->GetY(), 200.0f + c.vy - 4.0f, 1e-4f);
        pod->Die();
        Step(*pod);
        EnergyOrb* orb = nullptr;
        for (const auto& object : fired)
            if (auto* o = dynamic_cast<EnergyOrb*>(object.get()))
                orb = o;
        ASSERT_NE(orb, nullptr);
        float direction = 0.0f, length = 0.0f;
        XYToPolar(c.vx, c.vy, &direction, &length);
        EXPECT_FLOAT_EQ(orb->GetAngle(), direction);
        // It grows for 5 frames at the pod, then flies at the pod's speed for good.
        for (int f = 0; f < 10; ++f)
            StepFired();
        EXPECT_FLOAT_EQ(orb->GetSpeed(), length);
        // The pod is shrunk to nothing on the step that makes the orb, yet it lives on for seven
        // more steps before it is removed.
        EXPECT_FLOAT_EQ(pod->GetScale().x, 0.0f);
        EXPECT_EQ(StepFor(*pod, 20), 7);
    }
}

TEST_F(PodTest, ABurstOrbPodLeavesNoOrbButCountsAsKilled) {
    SetGame(3, 1);
    auto pod = Take<EnemyOrbPod>(Make({"100", "200", "1", "0", "0", "0"}));
    Step(*pod);
    // Set after a first step, so the pod is seen to live until the counter changes and then to die
    // within one step.
    SetCounter(Txt(txt::OrbPodBurst), 1);
    Step(*pod);
    EXPECT_TRUE(pod->IsDead());
    EXPECT_TRUE(pod->IsKilled());
    EXPECT_EQ(rig->session.counters.Get("pod"), 1);
    for (const auto& object : fired)
        EXPECT_EQ(dynamic_cast<EnergyOrb*>(object.get()), nullptr);
}

// The two runs share the game seed and differ in the effect seed. Equal paths show that the tumble
// does not move the pod.
TEST_F(PodTest, TheTumbleIsALookOnly) {
    SetGame(3, 1);
    std::vector<float> path[2];
    for (int run = 0; run < 2; ++run) {
        gGameRandom.Seed(7);
        gEffectRandom.Seed(100 + run);
        auto pod = Take<EnemyOrbPod>(Make({"100", "200", "1", "0.5", "2", "1"}));
        for (int f = 0; f < 200; ++f) {
            Step(*pod);
            path[run].push_back(pod->GetX());
            path[run].push_back(pod->GetY());
        }
        // One more draw from the game generator must match as well, so the pod has to take the
        // same number of game draws in both runs.
        path[run].push_back(gGameRandom.NextFloat(0.0f, 1.0f));
    }
    EXPECT_EQ(path[0], path[1]);
}

} // namespace
