// The fighter leader: its fade, approach, circle and warp, shootable only while it circles; its
// volleys per difficulty and the bulge of the harder ones; the rings a dying leader calls by the
// group counters, each once, with their exact commands; its right bound; and the guard against
// zero fade or approach frames.
#include "Game/Character/Enemy/EnemyFighterLeader.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Game/Character/HitShape.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Fixture that builds leaders from ten numbers and steps them through state 0 (fade), 1
// (approach), 2 (circle) and the warp. Group counters are set by hand to stand for earlier kills,
// and the commands a dying leader schedules are counted by name.
class FighterLeaderTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildFighterModel();
    }
    std::unique_ptr<EnemyFighterLeader> Make(std::vector<std::string> numbers, const std::string& name = "lead") {
        std::vector<std::string> tokens = {Txt(txt::KindFighter), name};
        tokens.insert(tokens.end(), numbers.begin(), numbers.end());
        tokens.push_back(Txt(txt::FighterLeaderTag));
        return Take<EnemyFighterLeader>(EnemyFighterLeader::Create(Params(model, tokens)));
    }
    // Centre (320, 240), depth 700, radius 120 growing to 180, 30 fade frames and 90 approach
    // frames. The last number is the outward drift in hundredths of a pixel a frame, so 5 means
    // 0.05.
    std::unique_ptr<EnemyFighterLeader> Standard() {
        return Make({"320", "240", "700", "120", "0", "3", "180", "30", "90", "5"});
    }
    void Group(std::int32_t i, std::int32_t kills) { SetCounter(FormatString(Txt(txt::LeaderGroupFormat), i), kills); }
    // Scheduled commands by their instance name.
    std::map<std::string, int> CalledRings() const {
        // Token 1 is the instance name, which the twelve commands of a ring share, so a complete
        // ring shows up as one entry with the value 12.
        std::map<std::string, int> rings;
        for (const auto& spawn : ScheduledSpawns())
            ++rings[spawn.at(1)];
        return rings;
    }
    std::int32_t model = -1;
};

TEST_F(FighterLeaderTest, ItFadesInApproachesCirclesShootableAndWarpsOut) {
    SetGame(7, 1);
    auto leader = Standard();
    ASSERT_NE(leader, nullptr);
    int f = 0;
    while (leader->GetState() == 0) {
        Step(*leader);
        ++f;
        EXPECT_FLOAT_EQ(leader->GetZ(), 700.0f);
    }
    EXPECT_EQ(f, 30);
    EXPECT_FLOAT_EQ(leader->GetOpacity(), 1.0f);
    EXPECT_NEAR(std::hypot(leader->GetX() - 320.0f, leader->GetY() - 240.0f), 120.0f, 1e-3f);
    EXPECT_TRUE(leader->GetHitArea().Shapes().empty());
    for (f = 0; leader->GetState() == 1; ++f) {
        // Checked before the step, so the step that switches to circling is left out; the hit
        // shapes are there as soon as state 2 begins.
        EXPECT_TRUE(leader->GetHitArea().Shapes().empty());
        Step(*leader);
    }
    EXPECT_EQ(f, 90);
    EXPECT_FLOAT_EQ(leader->GetZ(), 0.0f);
    EXPECT_EQ(leader->GetHitArea().Shapes().size(), 2u);
    EXPECT_NEAR(leader->GetRadius(), 180.0f, 1e-3f);
    for (f = 0; leader->GetState() == 2; ++f)
        Step(*leader);
    EXPECT_EQ(f, EnemyFighterLeader::kCircleFrames + 1);
    EXPECT_TRUE(leader->GetHitArea().Shapes().empty());
    // The drift also applies on the step that leaves the circle, hence 901 steps: 180 + 0.05 * 901
    // = 225.05.
    EXPECT_NEAR(leader->GetRadius(), 180.0f + 0.05f * 901.0f, 0.01f);
    EXPECT_EQ(StepFor(*leader, 100), 30);
    EXPECT_FALSE(leader->IsKilled());
}

// Zero frames would divide by zero: the leader still moves through its states on finite places.
TEST_F(FighterLeaderTest, ZeroFadeOrApproachFramesCountAsOne) {
    SetGame(7, 0);
    auto leader = Make({"320", "240", "700", "120", "0", "3", "180", "0", "0", "5"});
    ASSERT_NE(leader, nullptr);
    // With both counts taken as one, a frame of fade and a frame of approach leave the leader
    // circling by the third step.
    for (int f = 0; f < 3; ++f) {
        Step(*leader);
        EXPECT_TRUE(std::isfinite(leader->GetX()) && std::isfinite(leader->GetY()) && std::isfinite(leader->GetZ()));
    }
    EXPECT_EQ(leader->GetState(), 2);
}

TEST_F(FighterLeaderTest, ItsVolleysFollowTheDifficultyAndTheHarderOnesBulgeTheRing) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t interval;
        std::vector<std::int32_t> volley;
    };
    const Case cases[] = {{0, 80, {311}}, {1, 65, {21, 21, 311}}, {2, 65, {21, 21, 311}}, {3, 35, {21, 311}}};
    for (const Case& c : cases) {
        SetGame(7, c.difficulty);
        auto leader = Standard();
        while (leader->GetState() != 2)
            Step(*leader);
        ClearFired();
        const float speed = leader->GetAngularSpeed();
        std::vector<std::int32_t> first;
        int bulges = 0;
        // Stepping exactly one interval catches a single volley, whose bullet types are then
        // compared in firing order.
        for (int s = 1; s <= c.interval; ++s) {
            Step(*leader);
            // Counts the frames divisible by 240 that fall in this window, so the expectations
            // below hold whether it contains one or none. The longest window is 80 steps, too
            // short for two.
            if (leader->GetFrame() % 240 == 0)
                ++bulges;
        }
        // Type 22 belongs to the bulge and not to the volley, so it is left out here and counted
        // separately below.
        for (EnemyBullet* bullet : Bullets())
            if (bullet->GetType() != 22)
                first.push_back(bullet->GetType());
        EXPECT_EQ(first, c.volley) << c.difficulty;
        std::size_t slow = 0;
        for (EnemyBullet* bullet : Bullets())
            slow += bullet->GetType() == 22 ? 1 : 0;
        EXPECT_EQ(slow, c.difficulty >= 2 ? static_cast<std::size_t>(bulges) : 0u) << c.difficulty;
        if (c.difficulty >= 2 && bulges > 0)
            EXPECT_NEAR(leader->GetAngularSpeed(), speed * 1.1f, 1e-7f);
        else
            EXPECT_FLOAT_EQ(leader->GetAngularSpeed(), speed);
    }
}

TEST_F(FighterLeaderTest, ADyingLeaderCallsTheRingsItsGroupCountersEarn) {
    const std::string ring1 = Txt(txt::LeaderRingName1);
    const std::string ring2 = Txt(txt::LeaderRingName2);
    const std::string ring3 = Txt(txt::LeaderRingName3);
    struct Case {
        std::int32_t difficulty;
        std::int32_t group, kills;
        std::map<std::string, int> rings;
    };
    // Difficulty 0 earns nothing. On 1, six kills are too few and twelve earn ring 1. On 2, six
    // earn ring 1 and twelve add ring 2. On 3, five earn nothing, seven earn ring 2 and twelve add
    // ring 3. Any of the four groups can earn them.
    const Case cases[] = {
        {0, 1, 12, {}},
        {1, 1, 6, {}},
        {1, 2, 12, {{ring1, 12}}},
        {2, 3, 6, {{ring1, 12}}},
        {2, 4, 13, {{ring1, 12}}},
        {2, 1, 12, {{ring1, 12}, {ring2, 12}}},
        {3, 2, 7, {{ring2, 12}}},
        {3, 1, 12, {{ring2, 12}, {ring3, 12}}},
        {3, 1, 5, {}},
    };
    for (const Case& c : cases) {
        SetGame(7, c.difficulty);
        // Both resets are needed: left-over counters would earn rings for the next case, and
        // left-over commands would be counted as its rings.
        rig->session.counters.Clear();
        rig->session.script.RemoveInserted();
        Group(c.group, c.kills);
        // The rings are scheduled inside Die itself; the temporary leader is destroyed at the end
        // of this statement without being stepped.
        Standard()->Die();
        EXPECT_EQ(CalledRings(), c.rings) << c.difficulty << " " << c.group << " " << c.kills;
        // A ring is called once while its counter stays set.
        Standard()->Die();
        EXPECT_EQ(CalledRings(), c.rings) << c.difficulty << " " << c.group << " " << c.kills;
    }
}

TEST_F(FighterLeaderTest, EachRingIsTwelveCommandsWithItsDelayAndNumbers) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t kills;
        TextId name;
        std::int32_t delay;
        std::vector<std::string> numbers;
    };
    // The empty string marks the one number that differs between the twelve commands; the loop
    // below fills it in.
    const Case cases[] = {
        {1, 12, txt::LeaderRingName1, 1, {"320", "240", "700", "120", "", "3", "180", "30", "90", "5"}},
        {3, 6, txt::LeaderRingName2, 60, {"320", "240", "700", "150", "", "-6", "180", "30", "90", "-20"}},
    };
    for (const Case& c : cases) {
        SetGame(7, c.difficulty);
        rig->session.counters.Clear();
        rig->session.script.RemoveInserted();
        Group(1, c.kills);
        Standard()->Die();
        const auto& events = rig->session.script.Events();
        ASSERT_EQ(events.size(), 12u);
        for (std::size_t k = 0; k < events.size(); ++k) {
            std::vector<std::string> expected = {Txt(txt::KindFighter), Txt(c.name)};
            // The blank becomes 300 times the command's index, from "0" for the first to "3300"
            // for the twelfth. The comparison is on text, so the number format matters too.
            for (const std::string& n : c.numbers)
                expected.push_back(n.empty() ? std::to_string(300 * k) : n);
            expected.push_back(Txt(txt::FighterLeaderTag));
            EXPECT_EQ(events[k].arguments, expected) << k;
            EXPECT_EQ(events[k].time - rig->session.script.LastQueriedTime(), c.delay);
        }
    }
}

// Its ring drifts out a pixel a frame: it goes once past 690, not at the others' 750.
TEST_F(FighterLeaderTest, ItLeavesWithoutAKillPastX690) {
    SetGame(7, 1);
    // Radius 85 around x 600 starts it at 685, and the last number, 100, drifts it out one pixel a
    // frame. Single fade and approach frames bring it to the circle at once.
    auto leader = Make({"600", "240", "0", "85", "0", "0", "85", "1", "1", "100"});
    float last = 0.0f;
    for (int f = 0; f < 100 && !leader->IsDead(); ++f) {
        last = leader->GetX();
        Step(*leader);
    }
    EXPECT_TRUE(leader->IsDead());
    EXPECT_FALSE(leader->IsKilled());
    EXPECT_EQ(leader->GetState(), 2);
    // The position before the fatal step must still be within 690 and the one after it beyond. The
    // 691.5 cap shows it went on the first step across, not some frames later.
    EXPECT_LE(last, 690.0f);
    EXPECT_GT(leader->GetX(), 690.0f);
    EXPECT_LT(leader->GetX(), 691.5f);
}

} // namespace
