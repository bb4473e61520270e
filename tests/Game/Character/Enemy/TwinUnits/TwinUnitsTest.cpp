// The twin-unit boss's units: declining short commands, opening only while the barrel turns to face
// the camera side (with each kind's thresholds), the second group's wait and release, the shockwave
// and splitting shot of the first group, the stream intervals and the spark beam of the second,
// time-outs, deaths with the boss's life, and what each death does to the rig.
#include "Game/Character/Enemy/TwinUnits/TwinRig.h"

#include "Game/Character/Shockwave.h"
#include "Game/Character/SparkBeam.h"
#include "Game/Character/SplittingShot.h"

#include <cmath>
#include <numbers>

namespace {

// Makes units on mounts that the tests turn by hand, and steps them without a boss. A test sets
// the shared counters itself where a unit depends on them, such as the release of the second
// group.
class TwinUnitTest : public TwinTest {
protected:
    std::unique_ptr<EnemyBossTwinUnitA> UnitA(std::int32_t mount, int group, int index = 1) {
        return Unit<EnemyBossTwinUnitA>(unitAModel, txt::KindBossTwinUnitA, txt::TwinUnitA, mount, group, index);
    }
    std::unique_ptr<EnemyBossTwinUnitB> UnitB(std::int32_t mount, int group, int index = 1) {
        return Unit<EnemyBossTwinUnitB>(unitBModel, txt::KindBossTwinUnitB, txt::TwinUnitB, mount, group, index);
    }
    // Sets the whole rotation rather than adding to it, so callers pass the absolute angle for
    // each frame.
    static void Yaw(std::int32_t mount, float degrees) {
        gGraphicsDevice.GetNode(mount)->SetRotationAngles(0.0f, degrees * std::numbers::pi_v<float> / 180.0f, 0.0f);
    }
    // Turns the mount from -90 to 90 degrees a degree a frame; the angles at which the unit opened
    // and closed (1000 when it did not).
    template <class T> std::pair<int, int> Sweep(T& unit, std::int32_t mount) {
        // 1000 lies outside the swept range, so it marks "not yet seen" and lets only the first
        // opening and the first closing be recorded.
        std::pair<int, int> seen{1000, 1000};
        for (int degrees = -90; degrees <= 90; ++degrees) {
            Yaw(mount, static_cast<float>(degrees));
            // Read before the step, so a change is credited to the angle just set. An opening must
            // bring exactly one hit shape and a closing must remove it.
            const bool wasOpen = unit.IsOpen();
            Step(unit);
            if (!wasOpen && unit.IsOpen() && seen.first == 1000) {
                seen.first = degrees;
                EXPECT_EQ(unit.GetHitArea().Shapes().size(), 1u);
            }
            if (wasOpen && !unit.IsOpen() && seen.second == 1000) {
                seen.second = degrees;
                EXPECT_TRUE(unit.GetHitArea().Shapes().empty());
            }
        }
        return seen;
    }
};

TEST_F(TwinUnitTest, ShortCommandsAreDeclined) {
    for (TextId kind : {txt::KindBossTwinUnitA, txt::KindBossTwinUnitB}) {
        // With the model registered, a null result comes from the token count and not from an
        // absent model.
        RegisteredModels(kind, kind == txt::KindBossTwinUnitA ? unitAModel : unitBModel);
        for (std::size_t n = 0; n < TwinUnit::kTokens; ++n) {
            std::vector<std::string> tokens = {Txt(kind), "u", Txt(txt::TwinUnitTag), "twinboss", "1", "1", "1"};
            tokens.resize(n);
            // An empty list is built but not passed on, as it does not even name a kind.
            if (n > 0) {
                EXPECT_EQ(CharacterFactory::Create(tokens, *rig->session.models), nullptr) << n;
            }
        }
    }
}

TEST_F(TwinUnitTest, FirstGroupsOpenOnlyWhileTheBarrelTurnsIntoTheScreenPlane) {
    // Gun: open within 0.03 of facing the camera side (14 degrees), close beyond 0.06 (20 degrees);
    // pod: within 0.04 (16 degrees), beyond 0.43 (56 degrees).
    const std::int32_t mountA = LaunchNode(300.0f, 240.0f);
    auto a = UnitA(mountA, 1);
    ASSERT_NE(a, nullptr);
    // The expected angles fit 1 - cos(yaw). At 14 degrees it is 0.0297, under 0.03, while 15 gives
    // 0.0341; at 20 it is 0.0603, over 0.06, while 19 gives 0.0545. For the pod below, 16 gives
    // 0.0387 and 56 gives 0.4408, where 55 is still under 0.43.
    EXPECT_EQ(Sweep(*a, mountA), (std::pair<int, int>{-14, 20}));
    const std::int32_t mountB = LaunchNode(300.0f, 240.0f);
    auto b = UnitB(mountB, 1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Sweep(*b, mountB), (std::pair<int, int>{-16, 56}));
    // Turned the other way the barrel points out of the screen: it never opens.
    const std::int32_t mountC = LaunchNode(300.0f, 240.0f);
    auto c = UnitA(mountC, 1);
    // Ends at 0 degrees, well inside the opening threshold, so it is the direction of the turn
    // that keeps the gun shut and not the angle.
    for (int degrees = 90; degrees >= 0; --degrees) {
        Yaw(mountC, static_cast<float>(degrees));
        Step(*c);
        EXPECT_FALSE(c->IsOpen()) << degrees;
    }
}

TEST_F(TwinUnitTest, AnOpenFirstGroupUnitFiresOncePerOpeningLeftOfTheEdge) {
    SetGame(5, 0);
    struct Case {
        bool unitA;
        float x;
        std::size_t shots;
    };
    for (const Case c : {Case{true, 300.0f, 1}, Case{true, 560.0f, 0}, Case{false, 300.0f, 1}, Case{false, 560.0f, 0}}) {
        SCOPED_TRACE(c.x);
        // The fired list belongs to the fixture, so the shots of one case would otherwise count in
        // the next.
        ClearFired();
        const std::int32_t mount = LaunchNode(c.x, 240.0f);
        // Starts outside both opening angles, 14 and 16 degrees, so that the unit has to open
        // during the turn. The turn stops at 0, inside both closing angles, and the unit stays
        // open for the 40 frames that follow.
        Yaw(mount, -30.0f);
        std::unique_ptr<TwinUnit> unit;
        if (c.unitA) {
            unit = UnitA(mount, 1);
        } else {
            unit = UnitB(mount, 1);
        }
        for (int degrees = -30; degrees <= 0; ++degrees) {
            Yaw(mount, static_cast<float>(degrees));
            Step(*unit);
        }
        ASSERT_TRUE(unit->IsOpen());
        StepFor(*unit, 40);
        std::size_t shots = 0;
        // Counts only the shot type of the unit under test, so other objects in the list do not
        // matter.
        for (const auto& object : fired)
            shots += (c.unitA ? dynamic_cast<Shockwave*>(object.get()) != nullptr
                              : dynamic_cast<SplittingShot*>(object.get()) != nullptr)
                         ? 1u
                         : 0u;
        EXPECT_EQ(shots, c.shots);
        EXPECT_EQ(unit->HasFired(), c.shots == 1);
        if (c.shots == 1) {
            // Re-armed after 300 + 0.75 x 240 frames of the fired state.
            EXPECT_EQ(unit->GetState(), 2);
            // 300 + 180 gives 480: the flag still holds at state frame 479 and clears on the very
            // next step.
            StepTo(*unit, 479);
            EXPECT_TRUE(unit->HasFired());
            Step(*unit);
            EXPECT_FALSE(unit->HasFired());
        }
    }
}

TEST_F(TwinUnitTest, SecondGroupsWaitForTheReleaseThenHoldTheirSegment) {
    const std::int32_t mount = LaunchNode(300.0f, 240.0f);
    auto a = UnitA(mount, 2);
    auto b = UnitB(mount, 2);
    EXPECT_EQ(a->GetHitPoints(), 2000);
    EXPECT_EQ(b->GetHitPoints(), 1000);
    for (int i = 0; i < 10; ++i) {
        Step(*a);
        Step(*b);
    }
    EXPECT_EQ(a->GetState(), 3);
    EXPECT_TRUE(a->GetHitArea().Shapes().empty());
    EXPECT_FLOAT_EQ(b->GetOpacity(), 0.6f + 0.02f * 10.0f);
    // Each frame adds 2000 + 1000 while both wait, so ten frames give 30000. The total grows with
    // every step and is not a snapshot of the current health.
    EXPECT_EQ(Counter(txt::TwinGroup2Health), 10 * 3000) << "both add their hit points every frame";
    Set(txt::TwinGroup2Go, 1);
    Step(*a);
    Step(*b);
    ASSERT_EQ(a->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(a->GetHitArea().Shapes()[0].type, kHitSegment);
    EXPECT_EQ(a->GetHitArea().Shapes()[0].anchors[2], 45);
    EXPECT_EQ(b->GetHitArea().Shapes()[0].anchors[2], 20);
    EXPECT_TRUE(a->IsOpen() && b->IsOpen());
    // The gun keeps a spark beam along its barrel and fires it once it is ready.
    Step(*a);
    ASSERT_NE(a->GetBeam(), nullptr);
    SparkBeam* beam = a->GetBeam();
    // The test steps the beam itself, alternating with the gun that fires it. The limit of 200
    // turns a beam that never gets ready into a failed check below instead of an endless loop.
    for (int i = 0; i < 200 && beam->GetState() < SparkBeam::kFiring; ++i) {
        beam->Step();
        Step(*a);
    }
    EXPECT_EQ(beam->GetState(), SparkBeam::kFiring);
    // Never closes: the segment stays while it turns away.
    Yaw(mount, 90.0f);
    StepFor(*a, 5);
    EXPECT_EQ(a->GetHitArea().Shapes().size(), 1u);
}

TEST_F(TwinUnitTest, StreamIntervalsGrowShorterAsThePodsFall) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t k0, k5;
    };
    // k0 is the interval with no pods lost and k5 with five lost. The call with 40 losses checks
    // the floor of one frame, which keeps the interval from reaching zero or going negative.
    for (const Case c : {Case{0, 30, 15}, Case{1, 40, 15}, Case{2, 24, 9}, Case{3, 15, 10}}) {
        SetGame(5, c.difficulty);
        EXPECT_EQ(EnemyBossTwinUnitB::StreamInterval(0), c.k0);
        EXPECT_EQ(EnemyBossTwinUnitB::StreamInterval(5), c.k5);
        EXPECT_GE(EnemyBossTwinUnitB::StreamInterval(40), 1) << "more losses than pods";
    }
    // On difficulty 2 the bullets slow down, stop and come back.
    SetGame(5, 2);
    // With 11 on the counter the bullets come 9 frames apart, at 10 and 19, which is the interval
    // for five losses on this difficulty; that fits six being taken off for the first group. The
    // next would come at 28, after the 20 frames stepped here.
    Set(txt::TwinUnitB, 11);
    Set(txt::TwinGroup2Go, 1);
    auto b = UnitB(LaunchNode(300.0f, 240.0f), 2);
    StepFor(*b, 20);
    const auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 2u) << "frames 10 and 19";
    EXPECT_EQ(bullets[0]->GetType(), 223);
    EXPECT_FLOAT_EQ(bullets[0]->GetAcceleration(), -0.045f);
    EXPECT_FLOAT_EQ(bullets[0]->GetLimit(), -2.75f);
}

TEST_F(TwinUnitTest, UnitsTimeOutAfterTheirFrames) {
    const std::int32_t mount = LaunchNode(300.0f, 240.0f);
    auto first = UnitA(mount, 1);
    // The cap of 4000 only has to exceed the expected count. A gun that times out still falls
    // before it is dead, so its fall frames come on top of the 3600, while the pod below has none
    // to add.
    EXPECT_EQ(StepFor(*first, 4000), 3600 + EnemyBossTwinUnitA::kFallFrames);
    EXPECT_EQ(Counter(txt::TwinGroup1TimedOut), 1);
    Set(txt::TwinGroup2Go, 1);
    auto second = UnitB(mount, 2);
    // This step takes up the release, so the 3600 frames are counted from the one after it.
    Step(*second);
    EXPECT_EQ(StepFor(*second, 4000), 3600);
    EXPECT_EQ(Counter(txt::TwinGroup2TimedOut), 1);
}

TEST_F(TwinUnitTest, UnitsDieWithTheBossesLife) {
    Set(txt::TwinUnitA, 0);
    // The units live through a step with this counter at 1 and die on the first step after it
    // becomes 2. The different indices, 2 and 5, show that each loss is counted under the unit's
    // own index.
    SetCounter("twinboss", 1);
    const std::int32_t mount = LaunchNode(300.0f, 240.0f);
    auto a = UnitA(mount, 1, 2);
    auto b = UnitB(mount, 1, 5);
    Step(*a);
    Step(*b);
    EXPECT_FALSE(a->IsKilled());
    SetCounter("twinboss", 2);
    Step(*a);
    Step(*b);
    EXPECT_TRUE(a->IsKilled());
    EXPECT_TRUE(b->IsDead()) << "a pod goes at once";
    EXPECT_FALSE(a->IsDead()) << "a gun falls first";
    EXPECT_EQ(Counter(TwinCounter(txt::TwinUnitALostFormat, 2)), 1);
    EXPECT_EQ(Counter(TwinCounter(txt::TwinUnitBLostFormat, 5)), 1);
    // The step that killed the gun is not part of the count, so exactly the fall frames remain.
    EXPECT_EQ(StepFor(*a, 100), EnemyBossTwinUnitA::kFallFrames);
    // A first-group gun sends a fighter 30 frames after its death.
    bool fighter = false;
    for (const auto& tokens : ScheduledSpawns())
        fighter = fighter || std::find(tokens.begin(), tokens.end(), Txt(txt::KindFighter)) != tokens.end();
    EXPECT_TRUE(fighter);
}

TEST_F(TwinUnitTest, DeathsSpeedUpOrReverseTheSpin) {
    // The timeline must be there before the first kill, since a death changes the spin through it.
    FakeTimelineRig* timeline = AddTimeline();
    const std::int32_t mount = LaunchNode(300.0f, 240.0f);
    SetGame(5, 2);
    // A first-group pod only raises a target below the new one: -0.0012 x 2 - 0.006.
    Set(txt::TwinUnitB, 1);
    timeline->spinTarget = -0.02f;
    auto first = UnitB(mount, 1);
    first->Kill();
    EXPECT_FLOAT_EQ(timeline->spinTarget, -0.0084f);
    EXPECT_EQ(timeline->spinTargets.back().second, 90.0f);
    EXPECT_FLOAT_EQ(timeline->flash, 1.0f);
    auto again = UnitB(mount, 1);
    again->Kill();
    EXPECT_FLOAT_EQ(timeline->spinTarget, -0.0084f) << "-0.0096 lies below: no slowing";
    // A second-group gun reverses the spin; the next pod's target takes the reversed sign.
    auto gun = UnitA(mount, 2);
    gun->Kill();
    EXPECT_FLOAT_EQ(timeline->spinTarget, 0.0084f);
    EXPECT_EQ(Counter(txt::TwinSpinReversed), 1);
    // This death makes the count 8, and the expected factor of 2 fits six being taken off for the
    // first group. The result is 0.0086, positive because the spin was reversed.
    Set(txt::TwinUnitB, 7);
    auto pod = UnitB(mount, 2);
    pod->Kill();
    EXPECT_FLOAT_EQ(timeline->spinTarget, -1.0f * (2.0f * -0.0013f - 0.006f));
}

TEST_F(TwinUnitTest, AFallingGunDrawsItsFallFromTheGameGeneratorAlone) {
    const std::int32_t mount = LaunchNode(300.0f, 240.0f);
    std::vector<float> falls[2];
    for (int run = 0; run < 2; ++run) {
        // Both runs seed the game generator alike and the effect generator differently, so a fall
        // value drawn from the effect generator would make the runs differ. Seeding comes before
        // the gun is made, so draws during its creation also start from the same point.
        gGameRandom.Seed(7);
        gEffectRandom.Seed(100 + run);
        auto gun = UnitA(mount, 1);
        gun->Kill();
        // The values are copied because the gun is destroyed at the end of each run.
        falls[run].assign(gun->GetFallMotion(), gun->GetFallMotion() + 4);
        for (float value : falls[run]) {
            EXPECT_GE(value, -0.5f);
            EXPECT_LT(value, 0.5f);
        }
    }
    EXPECT_EQ(falls[0], falls[1]) << "the debris' looks must not change the fall";
}

TEST_F(TwinUnitTest, PodsTiltTowardsThePlayerWithinTheirLimits) {
    float tilt = EnemyBossTwinUnitB::kStartTilt;
    // At no more than 0.001 a frame, 1000 steps can cover 1.0, more than the 0.6 between the two
    // limits, so the tilt has time to reach either one. The small margins below allow for float
    // rounding.
    for (int i = 0; i < 1000; ++i)
        tilt = EnemyBossTwinUnitB::StepTilt(tilt, 40.0f, 470.0f);
    EXPECT_GE(tilt, -0.22f - 1e-6f);
    EXPECT_LE(tilt, 0.38f + 1e-6f);
    const float next = EnemyBossTwinUnitB::StepTilt(tilt, 40.0f, 470.0f);
    EXPECT_LE(std::fabs(next - tilt), 0.001f + 1e-6f) << "a thousandth of a half-turn a frame at most";
}

} // namespace
