// The swarm craft: the creator's choice by stage, tags and counters, and the flights, shots and
// deaths of the shooter, the spray, the aimer and the path craft.
#include "Game/Character/Enemy/EnemySwarm.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"

#include <cmath>

namespace {

// Creates swarm craft from script commands and steps them to check which class the creator picks
// and how that class flies, fires and dies. Command puts the kind and a name before the arguments,
// EnemySwarm::Create chooses by stage, tags and session counters, and the rig collects the
// bullets. Stage, difficulty and counters therefore have to be set before the creator is called.
// Counters, fired bullets and the game's random generator are shared state, which the tests clear,
// reset or copy where a result depends on them.
class SwarmTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::SwarmHullFront, {0, 0, -0.75f}},
                            {txt::SwarmHullBack, {0, 0, 0.75f}},
                            {txt::SwarmGun, {0, 0, -0.85f}}});
    }
    // Builds the parameters without creating anything, so a test can still arrange the game state
    // around it. The name can be replaced because the escorted spray is recognised by it.
    SpawnParameters Command(std::vector<std::string> arguments, const std::string& name = "w") {
        std::vector<std::string> tokens = {Txt(txt::KindSwarm), name};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Params(model, tokens);
    }
    std::int32_t model = -1;
};

enum class Made { None, Shooter, Spray, Aimer, Path };

TEST_F(SwarmTest, TheCreatorDecidesByStageTagAndCounters) {
    const std::string hard = Txt(txt::EnemyTagDifficulty2);
    const std::string byEnemy = Txt(txt::SwarmSpawnedByEnemyTag);
    // The launcher is handed over as a node number written out as text, the form in which a
    // command carries its arguments.
    const std::string launch = std::to_string(LaunchNode(600.0f, 240.0f));
    struct Case {
        std::int32_t stage;
        std::int32_t difficulty;
        std::vector<std::string> arguments;
        // Set to 1 before the creator runs; null leaves the counters empty.
        const char* counter;
        Made made;
    };
    // The hard tag turns away difficulties 0 and 1 on stage 0, yet stage 1 makes a shooter with it
    // at difficulty 0. On stage 2 it takes both the stop counter and the spawned-by-enemy tag to
    // refuse a spray, as either alone lets it through. Stage 3 works the other way round: without
    // its counter there is no aimer.
    const Case cases[] = {
        {0, 0, {"0", "200", hard}, nullptr, Made::None},
        {0, 1, {"0", "200", hard}, nullptr, Made::None},
        {0, 2, {"0", "200", hard}, nullptr, Made::Shooter},
        {0, 0, {"0", "200"}, nullptr, Made::Shooter},
        {1, 0, {"0", "200", hard}, nullptr, Made::Shooter},
        {7, 0, {"0", "200"}, nullptr, Made::Shooter},
        {2, 0, {"0", "200", byEnemy}, "swarmspawnstop", Made::None},
        {2, 0, {"0", "200"}, "swarmspawnstop", Made::Spray},
        {2, 0, {"0", "200", byEnemy}, nullptr, Made::Spray},
        {3, 0, {"0", "200"}, nullptr, Made::None},
        {3, 0, {"0", "200"}, "carrierswarmsignal", Made::Aimer},
        {4, 0, {launch}, nullptr, Made::Path},
        // The path craft has nowhere to start without its launcher's node.
        {4, 0, {"99999"}, nullptr, Made::None},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, c.difficulty);
        // A counter left from the previous row would change the creator's choice for this one.
        rig->session.counters.Clear();
        if (c.counter != nullptr)
            SetCounter(c.counter, 1);
        Character* made = EnemySwarm::Create(Command(c.arguments));
        Made kind = Made::None;
        if (dynamic_cast<EnemySwarmShooter*>(made))
            kind = Made::Shooter;
        else if (dynamic_cast<EnemySwarmSpray*>(made))
            kind = Made::Spray;
        else if (dynamic_cast<EnemySwarmAimer*>(made))
            kind = Made::Aimer;
        else if (dynamic_cast<EnemySwarmPath*>(made))
            kind = Made::Path;
        EXPECT_EQ(kind, c.made) << c.stage << "/" << c.difficulty << " " << c.arguments.back();
        // The creator hands over ownership, and deleting null is harmless for the rows that expect
        // no craft.
        delete made;
    }
}

// A script may write any number as the row: the shooter and the spray add their random spread to
// it, which overflowed at the ends of 32 bits. The reading holds it to its range.
TEST_F(SwarmTest, ARowAtTheEndsOfThe32BitRangeIsHeldAndOverflowsNothing) {
    // Stage 0 gives the shooter and stage 2 the spray, so the loops cover both classes, two
    // variants and both ends of the range: eight craft.
    for (const std::int32_t stage : {0, 2}) {
        for (const char* variant : {"0", "1"}) {
            for (const char* row : {"2147483647", "-2147483648"}) {
                SetGame(stage, 0);
                rig->session.counters.Clear();
                auto craft = Take<Enemy>(EnemySwarm::Create(Command({variant, row})));
                ASSERT_NE(craft, nullptr) << stage << " " << variant << " " << row;
                // A million is the bound on the row itself, and the extra 20 leaves room for the
                // random spread added to it. The absolute value covers both ends.
                EXPECT_LE(std::fabs(craft->GetY()), 1000000.0f + 20.0f) << row;
                // The flight is run as well, since later sums start from the same extreme row.
                StepFor(*craft, 30);
            }
        }
    }
}

// Checks the first step's length and then the total number of shots over the whole flight. At
// difficulty 0 variant 1 flies twice as fast as the others, 5.6 against 2.8 pixels, and is the one
// that fires.
TEST_F(SwarmTest, TheShootersShotsFollowVariantAndDifficulty) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t variant;
        size_t shots;
        float step;
    };
    // Difficulty 2 fires pairs at state frames 3 (frame < 70), difficulty 3 threes at 3, 33, 63.
    const Case cases[] = {{0, 0, 0, -2.8f}, {0, 1, 1, -5.6f}, {0, 2, 0, -2.8f}, {2, 0, 2, -3.5f}, {3, 1, 9, -3.8f}};
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        ClearFired();
        auto craft = Take<EnemySwarmShooter>(EnemySwarm::Create(Command({std::to_string(c.variant), "240"})));
        ASSERT_NE(craft, nullptr);
        EXPECT_FLOAT_EQ(craft->GetX(), 700.0f);
        // The row is loose by 5 pixels because of the random spread, while the start column is
        // exact.
        EXPECT_NEAR(craft->GetY(), 240.0f, 5.0f);
        Step(*craft);
        // For the first case 700 - 2.8 = 697.2. The step is measured before the long run, while
        // the start position is still known.
        EXPECT_NEAR(craft->GetX(), 700.0f + c.step, 1e-3f);
        StepFor(*craft, 500);
        EXPECT_TRUE(craft->IsDead());
        EXPECT_EQ(Bullets().size(), c.shots) << c.difficulty << "/" << c.variant;
    }
}

// The shot at this difficulty depends on random draws, so the first part repeats the flight five
// times and asserts just an upper bound. The second part checks the number of draws, which matters
// because a missing or extra draw would shift the random sequence for everything that follows.
TEST_F(SwarmTest, ADifficultyOneShooterFiresAtMostOnceButDrawsEveryFrame) {
    SetGame(0, 1);
    for (int i = 0; i < 5; ++i) {
        ClearFired();
        auto craft = Take<EnemySwarmShooter>(EnemySwarm::Create(Command({"0", "240"})));
        StepFor(*craft, 500);
        EXPECT_LE(Bullets().size(), 1u);
        EXPECT_EQ(static_cast<size_t>(craft->GetShotsFired()), Bullets().size());
    }
    // Above the field it never fires, yet it draws once a frame all the way across.
    ClearFired();
    auto high = Take<EnemySwarmShooter>(EnemySwarm::Create(Command({"0", "-50"})));
    // Copied after the craft is made, so that the draws used in creating it are not counted.
    RandomGenerator expected = gGameRandom;
    // StepFor returns the number of frames actually stepped, which is fewer than 500 if the craft
    // dies first.
    const int frames = StepFor(*high, 500);
    for (int i = 0; i < frames; ++i)
        expected.NextU32();
    // The next numbers agree when both generators have advanced equally far; one draw too many or
    // too few would put them out of step.
    EXPECT_EQ(gGameRandom.NextU32(), expected.NextU32());
    EXPECT_TRUE(Bullets().empty());
}

TEST_F(SwarmTest, TheSprayLoopsBackAndStopsFiringOnceTheLoopBegins) {
    SetGame(2, 3);
    rig->PlacePlayer(320.0f, 400.0f);
    auto spray = Take<EnemySwarmSpray>(EnemySwarm::Create(Command({"0", "100"})));
    ASSERT_NE(spray, nullptr);
    int frames = 0;
    // State 0 is the run in before the loop. The cap of 500 keeps a craft that never leaves it
    // from hanging the test.
    while (spray->GetState() == 0 && frames < 500) {
        Step(*spray);
        ++frames;
    }
    // The loop starts just after the craft passes x 200, within one step's length.
    EXPECT_LT(spray->GetX(), 200.0f);
    EXPECT_GT(spray->GetX(), 190.0f);
    // Shots from the run in are dropped, so the empty list below speaks for the 120 frames of the
    // loop alone.
    ClearFired();
    for (int i = 0; i < 120; ++i)
        Step(*spray);
    EXPECT_TRUE(Bullets().empty());
    EXPECT_NEAR(spray->GetX(), 400.0f, 0.5f);
    EXPECT_NEAR(spray->GetY(), 400.0f, 0.5f);

    // A variant of its own spins where it was put and stays.
    auto idle = Take<EnemySwarmSpray>(EnemySwarm::Create(Command({"2", "100"})));
    for (int i = 0; i < 300; ++i)
        Step(*idle);
    EXPECT_FLOAT_EQ(idle->GetX(), 700.0f);
    EXPECT_FALSE(idle->IsDead());
}

// A period of 75 frames gives shots at 1, 76 and 151. The fourth would fall on 226, but by then
// the craft is too far left.
TEST_F(SwarmTest, TheCruisingSprayFiresOnItsPeriodWhileRightOfAHundred) {
    SetGame(2, 1);
    auto spray = Take<EnemySwarmSpray>(EnemySwarm::Create(Command({"1", "240"})));
    StepFor(*spray, 500);
    EXPECT_TRUE(spray->IsDead());
    // Frames 1, 76 and 151; at frame 226 it is left of x 100.
    EXPECT_EQ(Bullets().size(), 3u);
}

// Kills thirteen escorted sprays without flying them. The counters are not cleared between deaths,
// so the tally can run on from craft to craft.
TEST_F(SwarmTest, TheTwelfthEscortedSprayDeathRaisesTheWaveSignal) {
    SetGame(2, 0);
    const std::string escorted = Txt(txt::SwarmEscortedName);
    const std::string signal = Txt(txt::SwarmWaveDestroyed);
    for (int i = 1; i <= 13; ++i) {
        auto spray = Take<EnemySwarmSpray>(EnemySwarm::Create(Command({"0", "240"}, escorted)));
        spray->Die();
        EXPECT_TRUE(spray->IsDead());
        // The thirteenth is included to show that the signal is raised by the twelfth death and
        // not by each one after it.
        EXPECT_EQ(rig->session.counters.Get(signal), i == 12 ? 1 : 0) << i;
        // Lowered again each time, since otherwise the signal from the twelfth would still be
        // standing at the thirteenth.
        rig->session.counters.Set(signal, 0);
    }
}

// Flies the craft out to its death and counts the bullets. Difficulties 1 and 2 share a total of
// 6, and difficulty 0 fires nothing.
TEST_F(SwarmTest, ThePathCraftFiresItsVolleysOnceOnTheField) {
    struct Case {
        std::int32_t difficulty;
        size_t bullets;
    };
    const Case cases[] = {{0, 0}, {1, 6}, {2, 6}, {3, 15}};
    const std::int32_t launch = LaunchNode(660.0f, 100.0f);
    for (const Case& c : cases) {
        SetGame(4, c.difficulty);
        ClearFired();
        auto craft = Take<EnemySwarmPath>(EnemySwarm::Create(Command({std::to_string(launch)})));
        ASSERT_NE(craft, nullptr);
        // The start lies 30 pixels to the right of the launch node at 660.
        EXPECT_NEAR(craft->GetX(), 690.0f, 0.5f);
        StepFor(*craft, 1000);
        EXPECT_TRUE(craft->IsDead());
        EXPECT_EQ(Bullets().size(), c.bullets) << c.difficulty;
    }
}

TEST_F(SwarmTest, TheAimerWaitsThenHomesWithVolleys) {
    struct Case {
        std::int32_t difficulty;
        size_t bullets;
    };
    // The totals do not rise steadily with difficulty: 0 fires more than 1, so the order must not
    // be taken for a mistake.
    const Case cases[] = {{0, 8}, {1, 6}, {2, 9}, {3, 30}};
    for (const Case& c : cases) {
        SetGame(3, c.difficulty);
        // Without this signal the creator returns null on stage 3.
        SetCounter(Txt(txt::SwarmCarrierSignal), 1);
        ClearFired();
        rig->PlacePlayer(100.0f, 240.0f);
        auto craft = Take<EnemySwarmAimer>(EnemySwarm::Create(Command({"0", "240"})));
        ASSERT_NE(craft, nullptr);
        // The craft holds its place for 31 frames. At the end of the last one the velocity is
        // already set but x has not moved yet.
        for (int i = 0; i < 31; ++i)
            Step(*craft);
        EXPECT_FLOAT_EQ(craft->GetX(), 700.0f);
        EXPECT_EQ(craft->GetState(), 1);
        // The player is on the craft's row to the left, so the whole speed of 3 falls on x.
        EXPECT_NEAR(craft->GetVelocityX(), -3.0f, 1e-4f);
        StepFor(*craft, 500);
        EXPECT_EQ(Bullets().size(), c.bullets) << c.difficulty;
    }
    // On the player's very spot it neither moves nor breaks.
    SetGame(3, 0);
    rig->PlacePlayer(700.0f, 240.0f);
    auto still = Take<EnemySwarmAimer>(EnemySwarm::Create(Command({"0", "240"})));
    // Forty frames reach past the wait of 31 into the homing. The distance to the player is zero
    // there, and dividing by it would give a position that is not finite.
    for (int i = 0; i < 40; ++i)
        Step(*still);
    EXPECT_TRUE(std::isfinite(still->GetX()));
    EXPECT_TRUE(std::isfinite(still->GetY()));
}

} // namespace
