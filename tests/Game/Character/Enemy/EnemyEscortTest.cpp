// The escort craft: the creator's choice by stage and tag, the leader's squadron numbers, patterns,
// leaving and successors, the hatch's releases, the gunner's twin shots and missile commands, and
// the decoy that nothing touches.
#include "Game/Character/Enemy/EnemyEscort.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"

#include <cmath>
#include <cstdlib>

namespace {

// Fixture for the escort tests. SetUp builds one model carrying the parts of every escort craft,
// and Command puts that model into each spawn command, so a test can create any of them without
// further preparation.
class EscortTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::EscortMuzzlePart, {0, 0, 2}},
                            {txt::EscortHullEndPart, {0, 0, -2}},
                            {txt::GunnerGunPart, {0, -0.5f, 2}},
                            {txt::GunnerLauncherPart, {0, 0.5f, 0}}});
    }
    // Puts the kind text and the instance name before the arguments, the same token order in which
    // recorded spawns are read back: index 1 is the name and index 2 the first argument.
    SpawnParameters Command(const std::string& name, std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindEscort), name};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Params(model, tokens);
    }
    // The three numbers are fixed because Successors expects a successor to carry exactly the same
    // ones. The first is the height of the leader's station and the third its planar x.
    std::unique_ptr<EnemyEscortLeader> Leader(const std::string& name) {
        return Take<EnemyEscortLeader>(EnemyEscort::Create(Command(name, {"200", "-300", "450"})));
    }
    // The successors summoned so far: their instance names.
    static std::vector<std::string> Successors() {
        std::vector<std::string> names;
        for (const auto& spawn : RecordedSpawns()) {
            // EXPECT is used here because gtest allows the ASSERT macros only in functions that
            // return void.
            EXPECT_EQ(spawn.size(), 5u);
            EXPECT_EQ(std::vector<std::string>(spawn.begin() + 2, spawn.end()),
                      (std::vector<std::string>{"200", "-300", "450"}));
            names.push_back(spawn[1]);
        }
        return names;
    }
    // Stays -1 until SetUp has built the model, so Command is only useful after that.
    std::int32_t model = -1;
};

// None stands for a creator that returned null.
enum class Made { None, Leader, Hatch, Gunner, Decoy };

TEST_F(EscortTest, TheCreatorDecidesByStageAndTag) {
    const std::string hard = Txt(txt::EnemyTagDifficulty2);
    const std::string normal = Txt(txt::EnemyTagDifficulty1);
    const std::string top = Txt(txt::EnemyTagDifficultyTop);
    const std::string decoy = Txt(txt::EscortDecoyTag);
    struct Case {
        std::int32_t stage;
        std::int32_t difficulty;
        std::string last;
        Made made;
    };
    // Stage 1 makes a gunner unless the last argument is the decoy tag. In stage 2 a difficulty
    // tag acts as a minimum: the hard tag refuses difficulty 1 and accepts 2, the normal tag
    // refuses 0 and accepts 1, while the top and decoy tags refuse nothing even at 0. The other
    // stages listed make a leader whatever the tag.
    const Case cases[] = {
        {1, 0, "x", Made::Gunner},   {1, 3, decoy, Made::Decoy}, {1, 0, hard, Made::Gunner},
        {2, 1, hard, Made::None},    {2, 2, hard, Made::Hatch},  {2, 0, normal, Made::None},
        {2, 1, normal, Made::Hatch}, {2, 0, top, Made::Hatch},   {2, 0, decoy, Made::Hatch},
        {0, 0, decoy, Made::Leader}, {3, 1, hard, Made::Leader}, {7, 2, "x", Made::Leader},
    };
    for (const Case& c : cases) {
        // Stage and difficulty must be set before Create, which chooses the class from them.
        SetGame(c.stage, c.difficulty);
        Character* made = EnemyEscort::Create(Command("10", {"200", "300", "400", c.last}));
        Made kind = Made::None;
        // A dynamic_cast of null gives null, so a refused command falls through the whole chain
        // and stays None.
        if (dynamic_cast<EnemyEscortLeader*>(made))
            kind = Made::Leader;
        else if (dynamic_cast<EnemyEscortHatch*>(made))
            kind = Made::Hatch;
        else if (dynamic_cast<EnemyEscortGunner*>(made))
            kind = Made::Gunner;
        else if (dynamic_cast<EnemyEscortDecoy*>(made))
            kind = Made::Decoy;
        EXPECT_EQ(kind, c.made) << c.stage << "/" << c.difficulty << " " << c.last;
        // Create hands over a raw pointer that the caller owns; deleting null is harmless in the
        // refused cases.
        delete made;
    }
}

TEST_F(EscortTest, ALeaderReadsItsSquadronFromItsNameAndItsSuccessorStrengthens) {
    RecordSpawns(txt::KindEscort);
    struct Case {
        std::string name;
        std::int32_t difficulty;
        std::int32_t pattern;
        std::string successor;
    };
    // The pattern is the tens digit of the number, and a killed leader's successor has that digit
    // raised by one, up to 4: 135 gives pattern 3 and successor 145, while 145 repeats itself. At
    // difficulty 3, 205 is first lifted to 215, hence pattern 1 and successor 225.
    const Case cases[] = {
        {"135", 1, 3, "145"},
        {"145", 1, 4, "145"},
        {"45", 0, 4, "45"},
        // Without digits the number is 0; the harder difficulties lift a tens digit of 0.
        {"wing", 0, 0, "10"},
        {"wing", 2, 1, "20"},
        {"205", 3, 1, "225"},
    };
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        RecordedSpawns().clear();
        auto leader = Leader(c.name);
        ASSERT_NE(leader, nullptr);
        EXPECT_EQ(EnemyEscortLeader::Pattern(leader->GetSquadron()), c.pattern) << c.name;
        // Killing the leader before it has made a single step still summons the successor.
        leader->Die();
        EXPECT_TRUE(leader->IsDead());
        EXPECT_EQ(Successors(), std::vector<std::string>{c.successor}) << c.name << "/" << c.difficulty;
    }
    // Suppressed: nobody comes.
    SetCounter(Txt(txt::EscortsSuppressed), 1);
    // The last case left its own successor in the list, which would hide whether the suppressed
    // leader summoned one.
    RecordedSpawns().clear();
    Leader("10")->Die();
    EXPECT_TRUE(RecordedSpawns().empty());
}

TEST_F(EscortTest, ALeaderArrivesAttacksAndLeavesWithASuccessorOfItsDifficulty) {
    RecordSpawns(txt::KindEscort);
    struct Case {
        std::int32_t difficulty;
        // State frame of state 0 at which the hit segment comes.
        std::int32_t segmentAt;
        std::string successor;
    };
    // The hit segment comes at frame 200 plus 10 per difficulty. A leader that leaves alive is
    // followed by 10 on the two lower difficulties and 20 on the two higher, not by the raised
    // tens digit that a kill gives.
    const Case cases[] = {{0, 200, "10"}, {1, 210, "10"}, {2, 220, "20"}, {3, 230, "20"}};
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        RecordedSpawns().clear();
        ClearFired();
        auto leader = Leader("10");
        // Stops one step short, so that the next step is exactly the frame on which the segment
        // must appear.
        for (int f = 1; f < c.segmentAt; ++f)
            Step(*leader);
        EXPECT_TRUE(leader->GetHitArea().Shapes().empty());
        Step(*leader);
        EXPECT_EQ(leader->GetHitArea().Shapes().size(), 1u) << c.difficulty;
        // Fills up the 230 frames of state 0. At difficulty 3 the segment comes on the last of
        // them and this loop does not run.
        for (int f = c.segmentAt + 1; f <= 230; ++f)
            Step(*leader);
        EXPECT_EQ(leader->GetState(), 1);
        // At its station: planar (450, 200) on the player's plane, bobbing by up to 10.
        EXPECT_NEAR(leader->GetX(), 450.0f, 0.5f);
        EXPECT_NEAR(leader->GetY(), 200.0f, 10.5f);
        for (int f = 0; f < 450; ++f)
            Step(*leader);
        EXPECT_EQ(leader->GetState(), 2);
        // Entering state 2 summons nobody yet; the successor is called only by the time the leader
        // is gone.
        EXPECT_TRUE(RecordedSpawns().empty());
        const int more = StepFor(*leader, 400);
        EXPECT_TRUE(leader->IsDead());
        EXPECT_LT(more, 200);
        EXPECT_EQ(Successors(), std::vector<std::string>{c.successor}) << c.difficulty;
        // Pattern 1: single aimed shots, every 20, 18, 12, 10 state frames of the 450.
        const std::size_t shots[] = {23, 25, 38, 45};
        EXPECT_EQ(Bullets().size(), shots[c.difficulty]) << c.difficulty;
    }
}

TEST_F(EscortTest, ARetreatOrderedBeforeArrivalLeavesAfterOneVolley) {
    SetGame(0, 2);
    SetCounter(Txt(txt::EscortRetreatCounter), 1);
    auto leader = Leader("30");
    // The retreat order does not shorten the arrival: all 230 frames of state 0 still pass.
    for (int f = 0; f < 230; ++f)
        Step(*leader);
    EXPECT_EQ(leader->GetState(), 1);
    // This first step of state 1 both fires the volley and moves on to state 2.
    Step(*leader);
    EXPECT_EQ(leader->GetState(), 2);
    EXPECT_EQ(Bullets().size(), 1u);
}

TEST_F(EscortTest, TheRingAcceleratesOnlyTheBulletsTowardsThePlayer) {
    for (std::int32_t d = 0; d < 4; ++d) {
        SetGame(0, d);
        ClearFired();
        auto leader = Leader("40");
        // 230 frames of arrival and one of attack, so exactly one ring has been fired.
        for (int f = 0; f < 231; ++f)
            Step(*leader);
        const auto bullets = Bullets();
        const std::size_t count[] = {8, 12, 16, 24};
        // Must stop the test on a wrong count, since front() and the middle index below need a
        // filled list.
        ASSERT_EQ(bullets.size(), count[d]) << d;
        const float s[] = {2.5f, 2.0f, 1.8f, 1.5f};
        const float h[] = {2.5f, 2.5f, 3.0f, 3.5f};
        EXPECT_FLOAT_EQ(bullets.front()->GetSpeed(), s[d]);
        EXPECT_FLOAT_EQ(bullets.front()->GetLimit(), h[d]);
        // Half the ring further on is the bullet flying directly away from the player. Its limit
        // equals the starting speed, so it never accelerates: at difficulty 3 the front bullet
        // goes from 1.5 to 3.5 while this one stays at 1.5.
        EXPECT_NEAR(bullets[bullets.size() / 2]->GetLimit(), s[d], 1e-5f);
        for (const EnemyBullet* bullet : bullets)
            EXPECT_EQ(bullet->GetType(), 44);
    }
}

TEST_F(EscortTest, AHatchReleasesSmallCraftOnItsPhaseOnly) {
    RecordSpawns(txt::KindSmallCraft);
    SetGame(2, 0);
    for (std::uint32_t seed = 1; seed < 400; ++seed) {
        // The phase is drawn during creation, so seeding just before it makes each pass repeatable
        // and varies the phase between passes.
        gGameRandom.Seed(seed);
        RecordedSpawns().clear();
        auto hatch = Take<EnemyEscortHatch>(EnemyEscort::Create(Command("h", {"200"})));
        ASSERT_NE(hatch, nullptr);
        EXPECT_FLOAT_EQ(hatch->GetY(), 200.0f);
        const std::int32_t phase = hatch->GetPhase();
        ASSERT_GE(phase, 17);
        ASSERT_LE(phase, 25);
        StepFor(*hatch, 200);
        EXPECT_TRUE(hatch->IsDead());
        std::vector<std::int32_t> expected;
        // Releases fall on frames 21 to 79 whose remainder by 25 equals the phase. Phase 17 misses
        // frame 17 as too early and 92 as too late, leaving 42 and 67. Phase 25 can never be a
        // remainder, so such a hatch releases nothing.
        for (std::int32_t f = 21; f < 80; ++f)
            if (f % 25 == phase)
                expected.push_back(f);
        ASSERT_EQ(RecordedSpawns().size(), expected.size()) << "phase " << phase;
        if (phase == 17) {
            EXPECT_EQ(expected, (std::vector<std::int32_t>{42, 67}));
        }
        if (phase == 25) {
            EXPECT_TRUE(RecordedSpawns().empty());
        }
        for (const auto& spawn : RecordedSpawns()) {
            ASSERT_EQ(spawn.size(), 5u);
            EXPECT_EQ(spawn[2], "0");
            // The released craft gets the hatch's own height; it is compared as a number, so the
            // way the text is formatted does not matter.
            EXPECT_FLOAT_EQ(static_cast<float>(std::atof(spawn[4].c_str())), 200.0f);
        }
    }
    // A random row is drawn whatever the first number says.
    auto random =
        Take<EnemyEscortHatch>(EnemyEscort::Create(Command("h", {"1000", Txt(txt::EscortRandomRowTag)})));
    // The 1000 in the command lies outside this range, so the height can only pass if it was
    // drawn.
    EXPECT_GE(random->GetY(), 40.0f);
    EXPECT_LE(random->GetY(), 400.0f);
}

TEST_F(EscortTest, TheGunnerLaunchesMirroredAimedMissilePairs) {
    RecordSpawns(txt::KindTrailMissile);
    struct Case {
        std::int32_t difficulty;
        std::size_t missiles;
        std::size_t shots;
    };
    // Twin shots every 30 (hard) or 20 (lunatic) frames while frame <= 100.
    const Case cases[] = {{0, 0, 0}, {1, 2, 0}, {2, 4, 8}, {3, 8, 12}};
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        RecordedSpawns().clear();
        ClearFired();
        auto gunner = Take<EnemyEscortGunner>(EnemyEscort::Create(Command("g", {"100", "400", "240"})));
        ASSERT_NE(gunner, nullptr);
        for (int f = 0; f < 300; ++f)
            Step(*gunner);
        EXPECT_NEAR(gunner->GetX(), 400.0f, 0.01f);
        EXPECT_EQ(RecordedSpawns().size(), c.missiles) << c.difficulty;
        EXPECT_EQ(Bullets().size(), c.shots) << c.difficulty;
        // Difficulty 0 launches nothing, so there is no first entry to read.
        if (c.missiles == 0)
            continue;
        // The first launch: (400, -400) from the launcher, then its mirror.
        const auto& first = RecordedSpawns()[0];
        // Kind, name and thirteen numbers; the indexes below rely on this layout, with the launch
        // position starting at index 2.
        ASSERT_EQ(first.size(), 15u);
        const float x = std::strtof(first[2].c_str(), nullptr);
        const float y = std::strtof(first[3].c_str(), nullptr);
        EXPECT_EQ(std::vector<std::string>(first.begin() + 4, first.begin() + 8),
                  (std::vector<std::string>{"0", "400", "-400", "0"}));
        EXPECT_NEAR(std::strtof(first[8].c_str(), nullptr), x + 40.0f, 0.01f);
        EXPECT_NEAR(std::strtof(first[9].c_str(), nullptr), y + 40.0f, 0.01f);
        EXPECT_EQ(std::vector<std::string>(first.begin() + 10, first.end()),
                  (std::vector<std::string>{"0", "30", "120", "-170", "0"}));
        // The second missile of the pair flips only the vertical values: -400 becomes 400, the
        // offset of +40 from the launch height becomes -40, and -170 becomes 170.
        const auto& mirror = RecordedSpawns()[1];
        EXPECT_EQ(mirror[6], "400");
        EXPECT_NEAR(std::strtof(mirror[9].c_str(), nullptr), y - 40.0f, 0.01f);
        EXPECT_EQ(mirror[13], "170");
    }
}

TEST_F(EscortTest, ADecoyIsNeverTouchedAndLeavesSilently) {
    SetGame(1, 3);
    auto decoy = Take<EnemyEscortDecoy>(EnemyEscort::Create(Command("d", {"600", Txt(txt::EscortDecoyTag)})));
    ASSERT_NE(decoy, nullptr);
    // Without any hit shape nothing can strike the decoy, and its score value of 0 fits that.
    EXPECT_TRUE(decoy->GetHitArea().Shapes().empty());
    EXPECT_EQ(decoy->GetScoreValue(), 0);
    // In front of the player's plane, by a node view depth of 1.5.
    EXPECT_NEAR(decoy->GetZ(), -231.76097f, 0.01f);
    // The 1000 is only a ceiling for the stepping; the decoy has to be gone within 500 frames,
    // past x 900 and without having fired.
    const int frames = StepFor(*decoy, 1000);
    EXPECT_TRUE(decoy->IsDead());
    EXPECT_GT(decoy->GetX(), 900.0f);
    EXPECT_LT(frames, 500);
    EXPECT_TRUE(fired.empty());
}

} // namespace
