// The trail missile kind: the creator's choice by stage and tag, the exhaust in its smoke and flame
// modes, and the flight, states and bounds of its classes.
#include "Game/Character/Enemy/EnemyTrailMissile.h"

#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/Shockwave.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"

#include <cmath>

namespace {

// Creates trail missiles from script commands and follows them through their states, checking
// position, direction, hit shape and exhaust at chosen frames. Command supplies the kind and name,
// Aimed fills in the longer list an aimed missile reads, and the creator picks the class by stage
// and tag, so SetGame comes first wherever a test depends on the stage. Player position, launch
// nodes and the game's random generator are shared inputs and are arranged before the step that
// reads them. The frame counts in the loops are exact: most state checks sit right at a change.
class TrailMissileTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        // The missile is modelled along y, with the nose at 6 and the nozzle at -4.4.
        model = BuildModel({{txt::TrailMissileTail, {0, -3.5f, 0}},
                            {txt::TrailMissileNose, {0, 6, 0}},
                            {txt::TrailMissileNozzle, {0, -4.4f, 0}},
                            {txt::TrailMissileCore, {0, 0, 0}}});
    }
    SpawnParameters Command(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindTrailMissile), "m"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Params(model, tokens);
    }
    // An aimed missile's command: path from (600, 100) to (500, 200), aim and arrival frames,
    // start angle in degrees, strong flag.
    SpawnParameters Aimed(int aim, int arrival, int degrees, int strong) {
        // Thirteen arguments whose order matters. The first pair is the start and the fourth pair
        // the arrival point; the pairs between them are zero here.
        return Command({"600", "100", "0", "0", "0", "0", "500", "200", "0", std::to_string(aim),
                        std::to_string(arrival), std::to_string(degrees), std::to_string(strong)});
    }
    std::int32_t model = -1;
};

enum class Made { None, Giant, Small, Large, Turning, Blast, Aimed };

// A null pointer fails each cast and falls through to None, so a refused command needs no separate
// test.
Made KindOf(Character* c) {
    if (dynamic_cast<EnemyTrailMissileGiant*>(c))
        return Made::Giant;
    if (dynamic_cast<EnemyTrailMissileSmall*>(c))
        return Made::Small;
    if (dynamic_cast<EnemyTrailMissileLarge*>(c))
        return Made::Large;
    if (dynamic_cast<EnemyTrailMissileTurning*>(c))
        return Made::Turning;
    if (dynamic_cast<EnemyTrailMissileBlast*>(c))
        return Made::Blast;
    if (dynamic_cast<EnemyTrailMissileAimed*>(c))
        return Made::Aimed;
    return Made::None;
}

TEST_F(TrailMissileTest, TheCreatorDecidesByStageAndTag) {
    const std::string keep = Txt(txt::EnemyPropertyKeepOnStage);
    struct Case {
        std::int32_t stage;
        std::vector<std::string> arguments;
        Made made;
    };
    // On stages 1 and 4 the second argument decides: the keep tag gives Large or Giant, anything
    // else here Aimed or Small. On stage 0 the tag stands fourth and leaves the class as Turning.
    // The last two rows drop one argument from commands that otherwise work.
    const Case cases[] = {
        {1, {"1", keep}, Made::Large},
        {1, {"1", "2"}, Made::Aimed},
        {4, {"1", keep}, Made::Giant},
        {4, {"1", "0"}, Made::Small},
        {3, {"100", "300"}, Made::Blast},
        {0, {"100", "300", "0.1", keep}, Made::Turning},
        {6, {"100", "300", "0"}, Made::Turning},
        // Too short for what the class reads: refused.
        {0, {"100", "300"}, Made::None},
        {3, {"100"}, Made::None},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, 1);
        Character* made = EnemyTrailMissile::Create(Command(c.arguments));
        EXPECT_EQ(KindOf(made), c.made) << c.stage << " " << c.arguments.size();
        // The test owns what the creator returns; for the refused rows this deletes null, which
        // does nothing.
        delete made;
    }
}

TEST_F(TrailMissileTest, SmokePuffsLiveElevenFramesFadingFromTheirThird) {
    auto missile = Take<EnemyTrailMissileTurning>(EnemyTrailMissile::Create(Command({"500", "200", "0"})));
    ASSERT_NE(missile, nullptr);
    EXPECT_TRUE(missile->IsEmitting());
    EXPECT_FALSE(missile->IsFlameMode());
    Step(*missile);
    // One puff is added per step and the newest stands at the front, with its age still 0.
    ASSERT_EQ(missile->Particles().size(), 1u);
    EXPECT_EQ(missile->Particles().front().age, 0);
    EXPECT_GT(missile->Particles().front().width, 0.0f);
    for (int i = 0; i < 10; ++i)
        Step(*missile);
    // Eleven steps in total, so the ages run from 0 at the front to 10 at the back.
    ASSERT_EQ(missile->Particles().size(), 11u);
    const TrailParticle& oldest = missile->Particles().back();
    EXPECT_EQ(oldest.age, 10);
    // The alpha is multiplied by 0.8 at ages 3 to 10, eight times, which leaves about 0.168.
    EXPECT_NEAR(oldest.colour.a, std::pow(0.8f, 8.0f), 1e-5f);
    // The twelfth step adds a puff and drops the oldest, so the count and the greatest age both
    // stay as they were.
    Step(*missile);
    EXPECT_EQ(missile->Particles().size(), 11u);
    EXPECT_EQ(missile->Particles().back().age, 10);
}

// Compares the direction after 60 steps with a turn that stops one fortieth short of the target,
// then lets a second missile run long enough to reach its top speed.
TEST_F(TrailMissileTest, TheTurningMissileBendsThirtyNineFortiethsAndSpeedsUpToTen) {
    SetGame(0, 3);
    auto missile = Take<EnemyTrailMissileTurning>(EnemyTrailMissile::Create(Command({"500", "200", "0.2"})));
    ASSERT_NE(missile, nullptr);
    const float target = missile->GetTargetDirection();
    EXPECT_LE(std::fabs(target), 0.15f);
    Step(*missile);
    // The first step is still taken along the start angle of 0.2 at speed 3, before any bend shows
    // in the position.
    const plat::Vec3 first = PolarToVec3(0.2f, 3.0f);
    EXPECT_NEAR(missile->GetX(), 500.0f + first.x, 1e-3f);
    EXPECT_NEAR(missile->GetY(), 200.0f + first.y, 1e-3f);
    for (int i = 1; i < 60; ++i)
        Step(*missile);
    // The factor 0.025 is one fortieth. With a target of 0 the result would be 0.2 - 39 * 0.2 / 40
    // = 0.005 and not 0.
    EXPECT_NEAR(missile->GetDirection(), 0.2f + 39.0f * (target - 0.2f) * 0.025f, 1e-5f);
    SetGame(0, 0);
    auto straight = Take<EnemyTrailMissileTurning>(EnemyTrailMissile::Create(Command({"700", "200", "1"})));
    for (int i = 0; i < 140; ++i)
        Step(*straight);
    EXPECT_FLOAT_EQ(straight->GetSpeed(), 10.0f);
    EXPECT_FALSE(straight->IsDead());
}

// Counts the random numbers used while the missile is created. The count depends on the mode and
// not on the difficulty, so the shared random sequence stays the same even where the drawn turn is
// not used.
TEST_F(TrailMissileTest, TheSmallMissileDrawsItsTurnOnEveryDifficulty) {
    struct Case {
        std::int32_t difficulty;
        const char* mode;
        int draws;
        float direction;
    };
    // Modes 1 and 2 use one draw and face opposite ways; mode 0 uses two. The direction in the
    // last row is a filler that is not compared.
    const Case cases[] = {{0, "1", 1, 0.5f}, {1, "2", 1, -0.5f}, {3, "1", 1, 0.5f}, {0, "0", 2, 0.0f}};
    const std::int32_t launch = LaunchNode(500.0f, 200.0f);
    for (const Case& c : cases) {
        SetGame(4, c.difficulty);
        // Copied before the creator runs, because here it is the draws made during creation that
        // are counted.
        RandomGenerator expected = gGameRandom;
        for (int i = 0; i < c.draws; ++i)
            expected.NextU32();
        auto missile = Take<EnemyTrailMissileSmall>(
            EnemyTrailMissile::Create(Command({std::to_string(launch), c.mode, "300", "250"})));
        ASSERT_NE(missile, nullptr);
        EXPECT_EQ(gGameRandom.NextU32(), expected.NextU32()) << c.difficulty << " " << c.mode;
        // Below difficulty 2 the missile does not turn, although the number for it has been drawn.
        if (c.difficulty < 2) {
            EXPECT_EQ(missile->GetTurnRate(), 0.0f);
        }
        // One draw marks modes 1 and 2, which start at the x given in the command. The other
        // branch is mode 0, which ignores the 300 and 250 and starts at the launch node.
        if (c.draws == 1) {
            EXPECT_FLOAT_EQ(missile->GetDirection(), c.direction);
            EXPECT_FLOAT_EQ(missile->GetX(), 300.0f);
        } else {
            EXPECT_NEAR(missile->GetX(), 500.0f, 0.5f);
            EXPECT_NEAR(missile->GetY(), 200.0f, 0.5f);
        }
    }
}

// Follows the fade across its last frame: 29 steps without a hit shape, the shape and state 1 on
// the thirtieth, and movement on the one after. The player is on the same row to the left, so
// flying at it must make x smaller.
TEST_F(TrailMissileTest, TheLargeMissileFadesInWithoutAHitShapeThenFliesAtThePlayer) {
    SetGame(1, 2);
    rig->PlacePlayer(100.0f, 200.0f);
    const std::int32_t launch = LaunchNode(500.0f, 200.0f);
    auto missile = Take<EnemyTrailMissileLarge>(
        EnemyTrailMissile::Create(Command({std::to_string(launch), Txt(txt::EnemyPropertyKeepOnStage)})));
    ASSERT_NE(missile, nullptr);
    EXPECT_FALSE(missile->IsEmitting());
    EXPECT_FLOAT_EQ(missile->GetZ(), -150.0f);
    for (int i = 0; i < 29; ++i) {
        Step(*missile);
        EXPECT_TRUE(missile->GetHitArea().Shapes().empty());
    }
    // Taken just before the change of state, as the reference for the movement checked below.
    const float x = missile->GetX();
    Step(*missile);
    EXPECT_EQ(missile->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(missile->GetState(), 1);
    Step(*missile);
    EXPECT_LT(missile->GetX(), x);
    EXPECT_TRUE(missile->Particles().empty());
    // A launch node that does not exist leaves it parked off the field: gone on its first frame.
    auto lost = Take<EnemyTrailMissileLarge>(
        EnemyTrailMissile::Create(Command({"99999", Txt(txt::EnemyPropertyKeepOnStage)})));
    Step(*lost);
    EXPECT_TRUE(lost->IsDead());
}

// Walks through the three states in order: following the path until frame 20, turning until frame
// 40, then flying under its own power. The player stands level with the arrival point and to its
// right, which makes the aim exactly 1.
TEST_F(TrailMissileTest, TheAimedMissileFollowsItsPathTurnsToItsAimAndLaunches) {
    SetGame(1, 1);
    rig->PlacePlayer(600.0f, 200.0f);
    auto missile = Take<EnemyTrailMissileAimed>(EnemyTrailMissile::Create(Aimed(20, 40, 0, 1)));
    ASSERT_NE(missile, nullptr);
    // Both the strong flag and the difficulty count: a strong missile has 75 here but 30 at
    // difficulty 0, where a weak one has 10.
    EXPECT_EQ(missile->GetHitPoints(), 75);
    EXPECT_TRUE(missile->IsStrong());
    EXPECT_TRUE(missile->GetHitArea().Shapes().empty());
    for (int i = 0; i < 20; ++i)
        Step(*missile);
    EXPECT_EQ(missile->GetState(), 1);
    EXPECT_EQ(missile->GetHitArea().Shapes().size(), 1u);
    // The aim lies half a turn from the start angle: it turns the positive way.
    EXPECT_FLOAT_EQ(missile->GetAim(), 1.0f);
    // Ten of the twenty turning frames are half of the turn, so the direction is halfway from 0 to
    // 1.
    for (int i = 0; i < 10; ++i)
        Step(*missile);
    EXPECT_NEAR(missile->GetDirection(), 0.5f, 1e-5f);
    EXPECT_FALSE(missile->IsEmitting());
    // Frame 40 ends the turn and switches the exhaust on, but the first puff appears one step
    // later.
    for (int i = 0; i < 10; ++i)
        Step(*missile);
    EXPECT_EQ(missile->GetState(), 2);
    EXPECT_TRUE(missile->IsEmitting());
    EXPECT_FLOAT_EQ(missile->GetSpeed(), 1.0f);
    EXPECT_NEAR(missile->GetX(), 500.0f, 0.5f);
    EXPECT_NEAR(missile->GetY(), 200.0f, 0.5f);
    Step(*missile);
    ASSERT_EQ(missile->Particles().size(), 1u);
    EXPECT_GT(missile->GetX(), 500.0f);
    // Homing turns at most 0.0006 half-turns a frame.
    rig->PlacePlayer(missile->GetX(), 470.0f);
    // The player has just been put straight below, a quarter turn away, so the step that follows
    // is held to the full homing limit.
    const float aim = missile->GetAim();
    Step(*missile);
    // Wraps the sum into the range from -1 up to 1. An aim of 1.0 becomes 1.0006, and fmod(4.0006,
    // 2) - 1 gives -0.9994, the same direction.
    EXPECT_NEAR(missile->GetAim(), std::fmod(aim + 0.0006f + 3.0f, 2.0f) - 1.0f, 1e-5f);

    SetGame(1, 0);
    auto weak = Take<EnemyTrailMissileAimed>(EnemyTrailMissile::Create(Aimed(20, 40, 0, 0)));
    EXPECT_EQ(weak->GetHitPoints(), 10);
    auto strong = Take<EnemyTrailMissileAimed>(EnemyTrailMissile::Create(Aimed(20, 40, 0, 1)));
    EXPECT_EQ(strong->GetHitPoints(), 30);
}

// Aim and arrival fall on the same frame, which leaves zero frames for the turn. A share of the
// turn computed by dividing by that span would not be finite.
TEST_F(TrailMissileTest, AnAimedMissileWithoutTurnTimeFacesItsAimAtOnce) {
    SetGame(1, 2);
    rig->PlacePlayer(500.0f, 400.0f);
    auto missile = Take<EnemyTrailMissileAimed>(EnemyTrailMissile::Create(Aimed(30, 30, 0, 1)));
    for (int i = 0; i < 30; ++i)
        Step(*missile);
    EXPECT_EQ(missile->GetState(), 1);
    // State 1 lasts a single frame here, as the next step already moves on to state 2.
    Step(*missile);
    // Straight down from the arrival point is 1.5: the shorter way is the negative turn to -0.5.
    EXPECT_EQ(missile->GetState(), 2);
    EXPECT_TRUE(std::isfinite(missile->GetDirection()));
}

TEST_F(TrailMissileTest, TheGiantCrossesSlowlyAndTheBlastRisesToTheMiddleRow) {
    SetGame(4, 3);
    const std::int32_t launch = LaunchNode(600.0f, 240.0f);
    auto giant = Take<EnemyTrailMissileGiant>(
        EnemyTrailMissile::Create(Command({std::to_string(launch), Txt(txt::EnemyPropertyKeepOnStage)})));
    ASSERT_NE(giant, nullptr);
    // The giant starts 50 pixels to the right of its launch node.
    EXPECT_NEAR(giant->GetX(), 650.0f, 0.5f);
    Step(*giant);
    EXPECT_NEAR(giant->GetX(), 645.5f, 0.5f);
    const int frames = StepFor(*giant, 400);
    EXPECT_TRUE(giant->IsDead());
    EXPECT_TRUE(giant->GetHitArea().Shapes().empty());
    // 4.5 pixels a frame from about x 650 to beyond -750.
    EXPECT_NEAR(frames, 312, 1);

    SetGame(3, 0);
    auto blast = Take<EnemyTrailMissileBlast>(EnemyTrailMissile::Create(Command({"300", "450"})));
    ASSERT_NE(blast, nullptr);
    EXPECT_TRUE(blast->ShowsHitGauge());
    EXPECT_TRUE(blast->IsFlameMode());
    // The rise takes the blast from row 450 to 240 while it drifts from x 300 to 350 within these
    // 100 frames.
    for (int i = 0; i < 100; ++i)
        Step(*blast);
    EXPECT_NEAR(blast->GetX(), 350.0f, 0.5f);
    EXPECT_NEAR(blast->GetY(), 240.0f, 0.5f);
    for (int i = 0; i < 100; ++i)
        Step(*blast);
    EXPECT_GT(blast->GetX(), 360.0f);
    // In flame mode the exhaust leaves no puffs, even after 200 frames.
    EXPECT_TRUE(blast->Particles().empty());
}

// Runs the burst with and without a core part, because the shockwave needs a starting point in
// both cases.
TEST_F(TrailMissileTest, TheBlastBurstsIntoAShockwaveWhereItsCoreWas) {
    SetGame(3, 0);
    const std::int32_t coreless = BuildModel({{txt::TrailMissileTail, {0, -3.5f, 0}},
                                              {txt::TrailMissileNose, {0, 6, 0}},
                                              {txt::TrailMissileNozzle, {0, -4.4f, 0}}});
    for (const std::int32_t shape : {model, coreless}) {
        SCOPED_TRACE(shape == model ? "with a core" : "without a core");
        // The tokens are written out here because Command is tied to the fixture's model and this
        // loop also needs the other one.
        std::vector<std::string> tokens = {Txt(txt::KindTrailMissile), "m", "300", "450"};
        auto blast = Take<EnemyTrailMissileBlast>(EnemyTrailMissile::Create(Params(shape, tokens)));
        ASSERT_NE(blast, nullptr);
        // Sixty frames stop the blast in the middle of its rise, so the burst is tested away from
        // both the start and the resting place.
        for (int i = 0; i < 60; ++i)
            Step(*blast);
        // The craft's own position is the expected centre when there is no core; where the part
        // exists, GetPartXY replaces both values. They are read before the death.
        float x = blast->GetX();
        float y = blast->GetY();
        blast->GetPartXY(Txt(txt::TrailMissileCore), &x, &y);
        blast->Die();
        EXPECT_TRUE(blast->IsDead());
        ASSERT_EQ(blast->Children().size(), 1u);
        // The child list holds raw pointers, so the test takes the wave over and then empties the
        // list, leaving one owner.
        std::unique_ptr<Shockwave> wave(dynamic_cast<Shockwave*>(blast->Children()[0]));
        blast->Children().clear();
        ASSERT_NE(wave, nullptr);
        // It starts at the core, is there at its first frame and swells to 200.
        EXPECT_NEAR(wave->GetX(), x, 0.5f);
        EXPECT_NEAR(wave->GetY(), y, 0.5f);
        // The track gives the place in x and y and the size in z, so one function serves both for
        // the arrival and for the growth.
        const plat::Vec3 arrived = wave->TrackAt(1.0f);
        EXPECT_NEAR(arrived.x, x, 0.5f);
        EXPECT_NEAR(arrived.y, y, 0.5f);
        EXPECT_NEAR(wave->TrackAt(50.0f).z, 200.0f, 0.01f);
    }
}

} // namespace
