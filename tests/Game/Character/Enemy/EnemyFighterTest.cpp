// The fighter kind: the creator's choice by tags, stage, counters and type number, and the state
// machines, shots and deaths of the numbered types 0-4; the aimer's steering, open right edge and
// dying line, and the tracker's arrival side, attack rhythm and the replacement it calls.
#include "Game/Character/Enemy/EnemyFighter.h"
#include "Game/Character/Enemy/EnemyFighterHoming.h"
#include "Game/Character/Enemy/EnemyFighterLeader.h"
#include "Game/Character/Enemy/EnemyFighterSwooping.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/Player.h"
#include "Game/Character/Enemy/EnemyKind.h"
#include "Game/Character/PlayerTestSupport.h"
#include "Visual/VisualNodeMarkers.h"

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Fixture for the whole fighter kind: a test writes the arguments of a spawn command, the creator
// turns them into one of the fighter classes, and the rig steps it and records bullets and
// scheduled commands. Stage, difficulty and counters influence the creator, so they have to be set
// before a fighter is made.
class FighterTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildFighterModel();
    }

    // Puts the kind and the name in front, so the lists in the tests start at token 2, where the
    // creator begins reading a fighter's own values.
    SpawnParameters Command(std::vector<std::string> arguments, const std::string& name = "f") {
        std::vector<std::string> tokens = {Txt(txt::KindFighter), name};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Params(model, tokens);
    }

    // Steps until the state is `state` (at most 1000 frames); false when it never comes.
    bool StepUntilState(Enemy& e, std::int32_t state) {
        // The state is tested before stepping, so a state already reached costs no frame. The
        // check after the loop covers a state entered on the very last step, or on the step that
        // ended the fighter's life.
        for (int i = 0; i < 1000 && !e.IsDead(); ++i) {
            if (e.GetState() == state)
                return true;
            Step(e);
        }
        return e.GetState() == state;
    }
    // Bullets fired while the enemy stays in its current state.
    size_t BulletsWhileInState(Enemy& e) {
        // Earlier shots are dropped first. The step that leaves the state is still taken inside
        // the loop, so bullets fired on that step are counted as well.
        ClearFired();
        const std::int32_t state = e.GetState();
        for (int i = 0; i < 1000 && !e.IsDead() && e.GetState() == state; ++i)
            Step(e);
        return Bullets().size();
    }

    std::int32_t model = -1;
};

enum class Made { None, Straight, Wanderer, Gunner, Splitter, Sweeper, Aimer, Tracker, Swooper, Leader, Cruiser };

// Names the concrete class behind the creator's result. Null and a class without a branch here
// both read as None, so a new fighter class needs an enumerator and a branch before the table
// below can expect it.
Made KindOf(Character* c) {
    if (c == nullptr)
        return Made::None;
    if (dynamic_cast<EnemyFighterStraight*>(c))
        return Made::Straight;
    if (dynamic_cast<EnemyFighterWanderer*>(c))
        return Made::Wanderer;
    if (dynamic_cast<EnemyFighterGunner*>(c))
        return Made::Gunner;
    if (dynamic_cast<EnemyFighterSplitter*>(c))
        return Made::Splitter;
    if (dynamic_cast<EnemyFighterSweeper*>(c))
        return Made::Sweeper;
    if (dynamic_cast<EnemyFighterAimer*>(c))
        return Made::Aimer;
    if (dynamic_cast<EnemyFighterTracker*>(c))
        return Made::Tracker;
    if (dynamic_cast<EnemyFighterSwooper*>(c))
        return Made::Swooper;
    if (dynamic_cast<EnemyFighterLeader*>(c))
        return Made::Leader;
    if (dynamic_cast<EnemyFighterCruiser*>(c))
        return Made::Cruiser;
    return Made::None;
}

TEST_F(FighterTest, TheCreatorDecidesByTagStageCounterAndType) {
    const std::string swooper = Txt(txt::FighterSwooperTag);
    const std::string leader = Txt(txt::FighterLeaderTag);
    const std::string aimer = Txt(txt::FighterAimerTag);
    const std::string cruiser = Txt(txt::FighterCruiserTag);
    struct Case {
        std::int32_t stage;
        std::int32_t difficulty;
        std::vector<std::string> arguments;
        const char* counter;
        Made made;
    };
    // A null counter means none is set. The type number is cut to a whole number, so "2.7" makes a
    // gunner, while "-1" and "5" make nothing. Tags win over both stage and type: a swooper
    // command on stage 5 does not become a tracker. The swooper is refused on difficulty 0, and a
    // leader with nine numbers instead of ten is refused.
    const Case cases[] = {
        {0, 0, {"0", "700", "0", "200", "-3", "2"}, nullptr, Made::Straight},
        {0, 0, {"1", "700", "0", "200", "-3", "2"}, nullptr, Made::Wanderer},
        {0, 0, {"2.7", "700", "0", "300", "200", "-3", "2"}, nullptr, Made::Gunner},
        {0, 0, {"3"}, nullptr, Made::Splitter},
        {0, 0, {"3"}, "heavylauncherpresent", Made::None},
        {0, 0, {"4", "700", "0", "1", "200", "-3", "2"}, nullptr, Made::Sweeper},
        {0, 0, {"5", "700", "0", "200", "-3", "2"}, nullptr, Made::None},
        {0, 0, {"-1", "700", "0", "200", "-3", "2"}, nullptr, Made::None},
        // A numbered type without all its values is malformed.
        {0, 0, {"0", "700", "0", "200", "-3"}, nullptr, Made::None},
        {0, 0, {"2", "700", "0", "300", "200", "-3"}, nullptr, Made::None},
        {0, 0, {}, nullptr, Made::None},
        // Stage 5 places only trackers, whatever the type, until the counter stops them.
        {5, 3, {"2", "700", "0", "300", "200", "-3", "2"}, nullptr, Made::Tracker},
        {5, 0, {"0"}, nullptr, Made::Tracker},
        {5, 0, {"0"}, "fightertrackerstop", Made::None},
        // The aimer reads x, y and its velocity from token 2 on, on every stage.
        {5, 1, {"600", "100", "-2", "1", aimer}, nullptr, Made::Aimer},
        {0, 0, {"600", "100", "-2", "1", aimer}, nullptr, Made::Aimer},
        {0, 0, {"600", "100", aimer}, nullptr, Made::None},
        // Tagged classes are decided before the stage and the type.
        {5, 3, {"0", "300", "200", swooper}, nullptr, Made::Swooper},
        {0, 1, {"2", "300", "239", swooper}, nullptr, Made::Swooper},
        {0, 0, {"0", "300", "200", swooper}, nullptr, Made::None},
        {0, 3, {"0", "300", swooper}, nullptr, Made::None},
        {5, 0, {"320", "240", "700", "120", "0", "3", "180", "30", "90", "5", leader}, nullptr, Made::Leader},
        {0, 2, {"320", "240", "700", "120", "0", "3", "180", "30", "90", "5", leader}, "fighterleaderstop",
         Made::None},
        {0, 2, {"320", "240", "700", "120", "0", "3", "180", "30", "90", leader}, nullptr, Made::None},
        {5, 0, {"240", cruiser}, nullptr, Made::Cruiser},
        {0, 0, {cruiser}, nullptr, Made::None},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, c.difficulty);
        // A stop counter left from the previous case would make the creator refuse this one.
        rig->session.counters.Clear();
        if (c.counter != nullptr)
            SetCounter(c.counter, 1);
        // The creator hands back a raw pointer that the test owns. It may be null, which delete
        // accepts, so refused commands need no special path.
        Character* made = EnemyFighter::Create(Command(c.arguments));
        EXPECT_EQ(KindOf(made), c.made) << c.stage << " " << c.arguments.size();
        delete made;
    }
}

TEST_F(FighterTest, TheSplitterEntersAtTheRightEdgeOnARandomRow) {
    // The row is random, so one fighter would prove little; twenty draws are held against the
    // range from 60 up to, but not including, 420.
    for (int i = 0; i < 20; ++i) {
        auto splitter = Take<EnemyFighterSplitter>(EnemyFighter::Create(Command({"3"})));
        ASSERT_NE(splitter, nullptr);
        EXPECT_FLOAT_EQ(splitter->GetX(), 700.0f);
        EXPECT_GE(splitter->GetY(), 60.0f);
        EXPECT_LT(splitter->GetY(), 420.0f);
        Step(*splitter);
        Step(*splitter);
        // The speed is random as well, so only the distance covered in two steps can be bounded: 3
        // to 6 pixels to the left.
        const float dx = 700.0f - splitter->GetX();
        EXPECT_GE(dx, 3.0f);
        EXPECT_LE(dx, 6.0f);
    }
}

TEST_F(FighterTest, TheStraightFighterDropsToItsLevelThenCrossesAndFiresOnTheInterval) {
    struct Case {
        std::int32_t difficulty;
        size_t shotsBy150;
    };
    // Horizontal from frame 102; shots at multiples of 15, 7 or 3 from then on.
    const Case cases[] = {{0, 0}, {1, 4}, {2, 7}, {3, 17}};
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        ClearFired();
        // After the type come x 600, y 0, the level 200, the sideways speed -1 and the vertical
        // speed 2.
        auto f = Take<EnemyFighterStraight>(EnemyFighter::Create(Command({"0", "600", "0", "200", "-1", "2"})));
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 101; ++i)
            Step(*f);
        // The level has to be passed, not just reached: frame 100 puts it at exactly 200 and it
        // still drops, frame 101 puts it at 202. Until then x does not move.
        EXPECT_FLOAT_EQ(f->GetY(), 202.0f);
        EXPECT_FLOAT_EQ(f->GetX(), 600.0f);
        Step(*f);
        EXPECT_FLOAT_EQ(f->GetY(), 202.0f);
        EXPECT_FLOAT_EQ(f->GetX(), 599.0f);
        for (int i = 102; i < 150; ++i)
            Step(*f);
        // Frames 102 to 150 hold four multiples of 15 (105, 120, 135, 150), seven of 7 (105 to
        // 147) and seventeen of 3 (102 to 150).
        ASSERT_EQ(Bullets().size(), c.shotsBy150) << c.difficulty;
        for (const EnemyBullet* b : Bullets()) {
            EXPECT_EQ(b->GetType(), 35);
            // Moving down, it fires down from the lower tip.
            EXPECT_GT(b->GetY(), f->GetY() - 1.0f);
        }
    }
}

TEST_F(FighterTest, AFighterOnTheFieldsEdgeStaysAndGoesHalfAPixelBeyond) {
    // The level 1000 with an upward speed counts as already passed, so it flies sideways from the
    // first step: 749.5 becomes 750.0, which is still inside, and then 750.5, which is not.
    auto f = Take<EnemyFighterStraight>(EnemyFighter::Create(Command({"0", "749.5", "100", "1000", "0.5", "-1"})));
    ASSERT_NE(f, nullptr);
    Step(*f);
    EXPECT_FLOAT_EQ(f->GetX(), 750.0f);
    EXPECT_FALSE(f->IsDead());
    Step(*f);
    EXPECT_TRUE(f->IsDead());
    // Leaving the field must not be credited as a kill.
    EXPECT_EQ(f->GetKillCount(), 0);
}

TEST_F(FighterTest, TheWandererFiresItsVolleysByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        size_t bullets;
    };
    // One visit to state 3: difficulty 1 one volley at frame 10, 2 three (3, 6, 9), 3 one (6).
    const Case cases[] = {{0, 0}, {1, 4}, {2, 12}, {3, 4}};
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        auto f = Take<EnemyFighterWanderer>(EnemyFighter::Create(Command({"1", "630", "240", "100", "-1", "2"})));
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(StepUntilState(*f, 3));
        EXPECT_EQ(BulletsWhileInState(*f), c.bullets) << c.difficulty;
        // After its volleys the wanderer goes back to state 1 and does not carry on to a new
        // state.
        EXPECT_EQ(f->GetState(), 1);
    }
}

TEST_F(FighterTest, TheWandererDiesANextFrameAndRingsOnTheTopDifficulty) {
    for (std::int32_t difficulty : {2, 3}) {
        SetGame(0, difficulty);
        ClearFired();
        auto f = Take<EnemyFighterWanderer>(EnemyFighter::Create(Command({"1", "500", "240", "100", "-1", "2"})));
        f->Die();
        // Die only marks the wanderer: its hit shapes go at once, so nothing can hit it in
        // between, but it stays alive for one more step. That step fires the ring of eight on
        // difficulty 3 and then removes it.
        EXPECT_FALSE(f->IsDead());
        EXPECT_TRUE(f->GetHitArea().Shapes().empty());
        EXPECT_EQ(Bullets().size(), 0u) << "shots are taken from the children on the next step";
        Step(*f);
        EXPECT_TRUE(f->IsDead());
        EXPECT_EQ(Bullets().size(), difficulty == 3 ? 8u : 0u);
    }
}

TEST_F(FighterTest, TheGunnerStopsHoldsWithVolleysAndGoesOn) {
    SetGame(0, 2);
    // The values are x 700, y 0, the stopping x 400, the level 100 and the speeds -5 and 4. It
    // reaches state 2 once below the level and state 3 once it has come to the stopping x.
    auto f = Take<EnemyFighterGunner>(EnemyFighter::Create(Command({"2", "700", "0", "400", "100", "-5", "4"})));
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(StepUntilState(*f, 2));
    EXPECT_GT(f->GetY(), 100.0f);
    ASSERT_TRUE(StepUntilState(*f, 3));
    EXPECT_LE(f->GetX(), 400.0f);
    const float x = f->GetX();
    ClearFired();
    int frames = 0;
    // The cap of 100 keeps a gunner that never resumes from hanging the test; the frame count
    // below would then fail instead.
    while (f->GetState() == 3 && frames < 100) {
        Step(*f);
        ++frames;
    }
    // The hold covers state frames 1 to 60 and ends on the 61st step, so the volley at frame 60 is
    // still fired. Six volleys of three make the 18 bullets.
    EXPECT_EQ(frames, 61);
    EXPECT_FLOAT_EQ(f->GetX(), x);
    // Volleys of three at state frames 10, 20, ..., 60.
    ASSERT_EQ(Bullets().size(), 18u);
    for (const EnemyBullet* b : Bullets())
        EXPECT_EQ(b->GetType(), 226);
    Step(*f);
    EXPECT_LT(f->GetX(), x);
    // Unlike the wanderer and the splitter, the gunner is dead as soon as Die returns.
    f->Die();
    EXPECT_TRUE(f->IsDead());
}

TEST_F(FighterTest, TheSplittersDeathSpinsVolleysAndSendsTwoMoreWhileTheStageIsYoung) {
    struct Case {
        std::int32_t difficulty;
        float x;
        std::int32_t scriptTime;
        size_t bullets;
        size_t spawns;
    };
    // The columns are difficulty, x, script time, bullets and spawns. Times 7599 and 7600 pin the
    // limit for sending two more. Shots and spawns are independent: at x 100 nothing is fired even
    // on difficulty 3, yet two are sent, and at time 9000 the sixteen bullets come without any
    // spawn.
    const Case cases[] = {
        {3, 400, 0, 16, 2}, {2, 400, 7599, 12, 2}, {3, 100, 0, 0, 2}, {1, 400, 7600, 0, 0}, {3, 400, 9000, 16, 0},
    };
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        rig->session.scriptTime = c.scriptTime;
        // Commands scheduled by the previous case would otherwise be counted as this one's spawns.
        rig->session.script.RemoveInserted();
        ClearFired();
        auto f = Take<EnemyFighterSplitter>(EnemyFighter::Create(Command({"3"})));
        ASSERT_NE(f, nullptr);
        // The creator places it at x 700 on a random row, so the position the case needs is set
        // afterwards.
        f->SetXY(c.x, 240.0f);
        f->Die();
        EXPECT_FALSE(f->IsDead());
        // The death takes 31 steps, during which the volleys are fired and the hit shapes stay
        // gone.
        EXPECT_EQ(StepFor(*f, 100), 31);
        EXPECT_TRUE(f->GetHitArea().Shapes().empty());
        EXPECT_EQ(Bullets().size(), c.bullets) << c.difficulty << " " << c.x;
        const auto spawns = ScheduledSpawns();
        ASSERT_EQ(spawns.size(), c.spawns) << c.scriptTime;
        // The two that follow are plain type 3 commands, so they enter like any other splitter,
        // under the default kill counter name.
        for (const auto& s : spawns)
            EXPECT_EQ(s, (std::vector<std::string>{Txt(txt::KindFighter), Txt(txt::EnemyKillCounterDefault), "3"}));
    }
}

TEST_F(FighterTest, TheSweeperFiresAlongItsVerticalLineByTheSignsOfItsSpeeds) {
    struct Case {
        float drift;
        float approach;
        float level;
        float angle;
    };
    // In these four rows a drift above zero turns the shot to -0.5, and zero or below to 0.5, with
    // the approach pointing either way. The levels lie behind the start at y 240 (50 when moving
    // down, 400 when moving up), so they count as passed from the beginning.
    const Case cases[] = {{0.0f, 2.0f, 50.0f, 0.5f},
                          {1.0f, 2.0f, 50.0f, -0.5f},
                          {-1.0f, -2.0f, 400.0f, 0.5f},
                          {1.0f, -2.0f, 400.0f, -0.5f}};
    SetGame(0, 1);
    for (const Case& c : cases) {
        ClearFired();
        auto f = Take<EnemyFighterSweeper>(EnemyFighter::Create(
            Command({"4", "500", "240", std::to_string(c.drift), std::to_string(c.level), "-1",
                     std::to_string(c.approach)})));
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(StepUntilState(*f, 2));
        // The first step in state 2 fires at once. The next 34 are silent and the one after them
        // fires again, so shots are 35 frames apart.
        Step(*f);
        ASSERT_EQ(Bullets().size(), 1u);
        EXPECT_NEAR(Bullets()[0]->GetHeading(), c.angle, 1e-5f) << c.drift << " " << c.approach;
        EXPECT_EQ(Bullets()[0]->GetMode(), 1);
        for (int i = 0; i < 34; ++i)
            Step(*f);
        EXPECT_EQ(Bullets().size(), 1u);
        Step(*f);
        EXPECT_EQ(Bullets().size(), 2u);
    }
}

TEST_F(FighterTest, HitShapesLeaveTheTipsHarmlessExceptOnTheWanderer) {
    auto straight = Take<EnemyFighterStraight>(EnemyFighter::Create(Command({"0", "500", "0", "200", "-1", "2"})));
    ASSERT_EQ(straight->GetHitArea().Shapes().size(), 3u);
    // The order of the shapes matters: on the straight fighter the first two carry the harmless id
    // and the third the ordinary id 0. The wanderer has two shapes, and its first is already an
    // ordinary one.
    EXPECT_EQ(straight->GetHitArea().Shapes()[0].id, kShapeHarmless);
    EXPECT_EQ(straight->GetHitArea().Shapes()[1].id, kShapeHarmless);
    EXPECT_EQ(straight->GetHitArea().Shapes()[2].id, 0);
    auto wanderer = Take<EnemyFighterWanderer>(EnemyFighter::Create(Command({"1", "500", "0", "200", "-1", "2"})));
    ASSERT_EQ(wanderer->GetHitArea().Shapes().size(), 2u);
    EXPECT_EQ(wanderer->GetHitArea().Shapes()[0].id, 0);
}

// Keeps the nodes that carry a marker.
class MarkerLog : public VisualNodeMarkers {
public:
    // A set holds a node once however often it is marked, and removing a node that is not in it
    // does nothing. The matrix and the number are ignored, since the test asks only which nodes
    // are marked.
    void AddMarker(std::int32_t node, const plat::Matrix*, float) override { nodes.insert(node); }
    void RemoveMarker(std::int32_t node) override { nodes.erase(node); }
    std::set<std::int32_t> nodes;
};

TEST_F(FighterTest, MarkedTypesCarryAMarkerOnTheirNodeUntilTheyAreGone) {
    struct Case {
        const char* label;
        std::int32_t stage;
        std::vector<std::string> arguments;
        bool marked;
    };
    // Shared by two cases that differ only in the stage, which shows that the stage decides
    // whether a gunner is marked.
    const std::vector<std::string> gunner = {"2", "700", "0", "400", "100", "-5", "4"};
    const Case cases[] = {
        {"straight", 0, {"0", "600", "0", "200", "-1", "2"}, true},
        {"sweeper", 0, {"4", "700", "0", "1", "200", "-3", "2"}, true},
        {"gunner on its marked stage", 3, gunner, true},
        {"gunner elsewhere", 0, gunner, false},
        {"wanderer", 0, {"1", "700", "0", "200", "-3", "2"}, false},
        {"splitter", 0, {"3"}, false},
    };
    // The visual has to exist before the first fighter is made: the marker is expected right after
    // creation, without a step in between.
    auto* markers = rig->AddVisual<MarkerLog>(Txt(txt::MarkerVisualName));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetGame(c.stage, 1);
        std::unique_ptr<Character> fighter(EnemyFighter::Create(Command(c.arguments)));
        ASSERT_NE(fighter, nullptr);
        const std::set<std::int32_t> expected =
            c.marked ? std::set<std::int32_t>{fighter->GetNodeId()} : std::set<std::int32_t>{};
        EXPECT_EQ(markers->nodes, expected);
        // Destroying the fighter takes its marker away, with no death or step needed. An unmarked
        // fighter must leave the set empty too.
        fighter.reset();
        EXPECT_TRUE(markers->nodes.empty());
    }
}


// The aimer and the tracker, made through the creator.
class FighterHomingTest : public FighterTest {
protected:
    // The four numbers go through text, and the tag comes last. The tag picks the aimer on
    // whatever stage the test has set.
    std::unique_ptr<EnemyFighterAimer> Aimer(float x, float y, float vx, float vy) {
        return Take<EnemyFighterAimer>(EnemyFighter::Create(Command(
            {std::to_string(x), std::to_string(y), std::to_string(vx), std::to_string(vy), Txt(txt::FighterAimerTag)},
            "a")));
    }
    // Without a tag, stage 5 turns even type "0" into a tracker, so the stage is set here and the
    // test's difficulty is passed on.
    std::unique_ptr<EnemyFighterTracker> Tracker() {
        SetGame(5, rig->session.difficulty);
        return Take<EnemyFighterTracker>(EnemyFighter::Create(Command({"0"}, "t")));
    }
};

TEST_F(FighterHomingTest, AnAimerLeftOfThePlayerOnlyTurnsAwayToTheLeft) {
    SetGame(3, 1);
    rig->player->SetXY(400.0f, 240.0f);
    auto aimer = Aimer(300.0f, 100.0f, 2.0f, 1.0f);
    ASSERT_NE(aimer, nullptr);
    for (int f = 1; f <= 10; ++f) {
        // The player at x 400 is never reached in these ten frames: the aimer gains about 15
        // pixels from 300, so it stays on the player's left throughout.
        Step(*aimer);
        EXPECT_NEAR(aimer->GetVelocity().x, 2.0f - 0.1f * static_cast<float>(f), 1e-5f);
        EXPECT_FLOAT_EQ(aimer->GetVelocity().y, 1.0f);
    }
}

TEST_F(FighterHomingTest, AnAimerRightOfThePlayerClosesOnItWithoutASpeedLimitAndNoRightBound) {
    SetGame(3, 1);
    rig->player->SetXY(100.0f, 240.0f);
    // It starts beyond the 750 edge and flies further right, so a right bound would remove it on
    // the first step.
    auto aimer = Aimer(800.0f, 240.0f, 10.0f, 0.0f);
    for (int f = 1; f <= 20; ++f)
        Step(*aimer);
    EXPECT_NEAR(aimer->GetVelocity().x, 8.0f, 1e-4f);
    EXPECT_GT(aimer->GetX(), 900.0f);
    EXPECT_FALSE(aimer->IsDead());
    // It leaves at the left edge.
    auto leaving = Aimer(-40.0f, 240.0f, -20.0f, 0.0f);
    // One step at about -20 takes it from -40 to about -60, past the left edge; it is gone but not
    // counted as killed.
    Step(*leaving);
    EXPECT_TRUE(leaving->IsDead());
    EXPECT_FALSE(leaving->IsKilled());
}

TEST_F(FighterHomingTest, AKilledAimerStringsBulletsAlongItsFlightOnDifficultyTwoOnly) {
    struct Case {
        std::int32_t difficulty;
        std::size_t bullets;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 12}, Case{3, 0}}) {
        SetGame(3, c.difficulty);
        ClearFired();
        rig->player->SetXY(100.0f, 400.0f);
        auto aimer = Aimer(300.0f, 100.0f, 0.0f, -3.0f);
        aimer->Die();
        const plat::Vec3 v = aimer->GetVelocity();
        // Of the 20 steps allowed it takes five, on every difficulty, so the dying time does not
        // depend on whether bullets are fired.
        EXPECT_EQ(StepFor(*aimer, 20), 5);
        const auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.bullets) << c.difficulty;
        for (std::size_t i = 0; i < bullets.size(); ++i) {
            const float f = static_cast<float>(i);
            EXPECT_EQ(bullets[i]->GetType(), 212);
            EXPECT_FLOAT_EQ(bullets[i]->GetHeading(), DirectionTo(0.0f, 0.0f, v.x, v.y));
            // The index runs from 0 to 11, so dividing by 11 makes the last bullet reach the full
            // 8 and 0.8.
            EXPECT_NEAR(bullets[i]->GetLimit(), 4.0f + 4.0f * f / 11.0f, 1e-5f);
            EXPECT_NEAR(bullets[i]->GetAcceleration(), 0.2f + 0.6f * f / 11.0f, 1e-5f);
        }
    }
}

TEST_F(FighterHomingTest, ATrackerComesInFromTheSideAwayFromThePlayer) {
    struct Case {
        float playerY, startY;
    };
    for (const Case& c : {Case{240.0f, 530.0f}, Case{241.0f, -50.0f}, Case{100.0f, 530.0f}}) {
        rig->player->SetXY(320.0f, c.playerY);
        auto tracker = Tracker();
        ASSERT_NE(tracker, nullptr);
        EXPECT_FLOAT_EQ(tracker->GetX(), 200.0f);
        EXPECT_FLOAT_EQ(tracker->GetY(), c.startY);
        for (int f = 0; f < 150; ++f)
            Step(*tracker);
        // Its far point lies 75 to 150 from (240, 240), away from the player.
        const float d = std::hypot(tracker->GetX() - 240.0f, tracker->GetY() - 240.0f);
        EXPECT_GE(d, 75.0f - 0.01f);
        EXPECT_LE(d, 150.0f + 0.01f);
        // Both offsets are measured from (240, 240), and the player's x offset is 320 - 240 = 80.
        // A result of zero or less means the tracker's spot is not on the player's side; the small
        // allowance absorbs rounding.
        const float dot = (tracker->GetX() - 240.0f) * 80.0f + (tracker->GetY() - 240.0f) * (c.playerY - 240.0f);
        EXPECT_LE(dot, 1e-2f);
        EXPECT_EQ(tracker->GetState(), 1);
    }
}

TEST_F(FighterHomingTest, ATrackersAttackByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        std::size_t bullets;
        std::int32_t type;
    };
    rig->player->SetXY(320.0f, 400.0f);
    for (const Case& c : {Case{0, 24, 233}, Case{1, 30, 233}, Case{2, 15, 47}, Case{3, 35, 47}}) {
        SetGame(5, c.difficulty);
        auto tracker = Tracker();
        for (int f = 0; f < 150; ++f)
            Step(*tracker);
        ClearFired();
        // On difficulties 2 and 3 the shots keep the facing held at the start of the attack, so it
        // must be read before the 90 frames run.
        const float facing = tracker->GetFacing();
        for (int f = 0; f < 90; ++f)
            Step(*tracker);
        EXPECT_EQ(tracker->GetState(), 2);
        const auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.bullets) << c.difficulty;
        for (const EnemyBullet* b : bullets) {
            EXPECT_EQ(b->GetType(), c.type);
            if (c.difficulty >= 2) {
                EXPECT_FLOAT_EQ(b->GetHeading(), facing);
            }
        }
        // It hops for 60 frames, then attacks again.
        for (int f = 0; f < 60; ++f)
            Step(*tracker);
        EXPECT_EQ(tracker->GetState(), 1);
    }
}

TEST_F(FighterHomingTest, AKilledTrackerCallsItsReplacementEvenWhenStopped) {
    SetGame(5, 1);
    auto tracker = Tracker();
    Step(*tracker);
    // Set only now, because a tracker could not have been created with the counter already
    // standing.
    SetCounter(Txt(txt::FighterTrackerStop), 1);
    tracker->Die();
    EXPECT_TRUE(tracker->IsDead());
    const auto events = rig->session.script.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].time, rig->session.script.LastQueriedTime() + 30);
    EXPECT_EQ(events[0].arguments, (std::vector<std::string>{Txt(txt::KindFighter), "t", "0"}));
    // Running the scheduled command with the counter still set gives null: the replacement is
    // called regardless, and the stop takes effect when it is due to be created.
    EXPECT_EQ(EnemyFighter::Create(Params(model, events[0].arguments)), nullptr);
}

} // namespace

namespace {

// Fighters and the player find the stage's one marker visual by the same name.
TEST_F(FighterTest, FightersAndThePlayerMarkThemselvesOnTheOneMarkerVisual) {
    // Here the real marker visual is used, so fighter and player have to share one table keyed by
    // node.
    auto* markers = rig->AddVisual<VisualNodeMarkers>(Txt(txt::MarkerVisualName));
    auto* ship = rig->AddVisual<RecordingPlayerModel>(Txt(txt::VisualNamePlayerModel));
    ship->node = LaunchNode(100.0f, 240.0f);
    SetGame(3, 1);
    std::unique_ptr<Character> fighter(EnemyFighter::Create(Command({"0", "600", "0", "200", "-1", "2"})));
    ASSERT_NE(fighter, nullptr);
    // The fighter is marked on creation, but the player marks its ship when it updates, so this
    // call must come before the count.
    rig->player->Update();
    EXPECT_EQ(markers->markers.size(), 2u);
    EXPECT_EQ(markers->markers.count(fighter->GetNodeId()), 1u);
    EXPECT_EQ(markers->markers.count(ship->node), 1u);
    fighter.reset();
    // Only the fighter's entry goes with it; the player's marker on the same visual has to
    // survive.
    EXPECT_EQ(markers->markers.size(), 1u);
}

} // namespace
