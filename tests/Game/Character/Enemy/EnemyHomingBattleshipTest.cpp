// The homing battleship: the commands its creator takes, its volleys per difficulty walking the two
// hull chains (the last one staying on the chains' last part), its homing pair, and its wreck.
#include "Game/Character/Enemy/EnemyHomingBattleship.h"

#include "Game/Character/Enemy/EnemyBattleshipRig.h"

#include "Data/TextIds.h"
#include "Game/Character/HomingTrailShot.h"

#include <cmath>
#include <set>

namespace {

// Tests build a ship with Make, step it with Frame and read back what has piled up in `fired`.
// Stepping removes nothing from that list, so counts taken from it are totals of what was
// launched, dead shots included.
class HomingBattleshipTest : public BattleshipTest {
protected:
    std::unique_ptr<EnemyHomingBattleship> Make(std::int32_t difficulty) {
        SetGame(1, difficulty);
        // Make may run several times in one test: the course is built once and then put back at
        // (500, 80) each time, so a case that moved it does not affect the next ship.
        if (courseCamera == nullptr)
            MakeCourse(500.0f, 80.0f);
        MoveCourse(500.0f, 80.0f);
        return Take<EnemyHomingBattleship>(
            EnemyHomingBattleship::Create(Params(model, Command(txt::KindHomingBattleship, {"course"}))));
    }
    std::size_t HomingShots() const {
        std::size_t n = 0;
        for (const auto& object : fired)
            if (dynamic_cast<HomingTrailShot*>(object.get()) != nullptr)
                ++n;
        return n;
    }
    // The ship goes first, so a shot it launches in this frame also gets its first step in it.
    void Frame(Enemy& enemy) {
        Step(enemy);
        StepFired();
    }
};

TEST_F(HomingBattleshipTest, CreatorDecisions) {
    struct Case {
        const char* what;
        std::vector<std::string> more;
        bool made;
    } const cases[] = {
        {"course", {"course"}, true},
        {"no such node", {"elsewhere"}, false},
        {"no course", {}, false},
    };
    for (const Case& c : cases) {
        // Make is called for its game and course set-up alone; its ship is destroyed before the
        // creator under test runs.
        auto ship = Make(1);
        ship.reset();
        auto made = Take<EnemyHomingBattleship>(
            EnemyHomingBattleship::Create(Params(model, Command(txt::KindHomingBattleship, c.more))));
        EXPECT_EQ(made != nullptr, c.made) << c.what;
    }
}

TEST_F(HomingBattleshipTest, ItFiresItsVolleysInAttacksOfNWithPausesThenStays) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t volleys, attacks, period;
        float speed;
    } const cases[] = {{0, 5, 1, 20, 2.5f}, {1, 9, 1, 12, 3.2f}, {2, 13, 2, 8, 2.8f}, {3, 8, 3, 6, 3.0f}};
    for (const Case& c : cases) {
        // Bullets left from the previous difficulty would fail the speed check below: 2.5 against
        // 3.2 in the second case.
        ClearFired();
        auto ship = Make(c.difficulty);
        std::vector<std::int32_t> volleyFrames;
        for (int f = 0; f < 900; ++f) {
            const std::size_t before = Bullets().size();
            Frame(*ship);
            if (Bullets().size() > before) {
                EXPECT_EQ(Bullets().size() - before, 2u);
                // The attack's last volley hands over to the pause within its frame.
                if (ship->GetState() != 2 || ship->GetStateFrames() != 0) {
                    EXPECT_EQ(ship->GetState(), 1);
                    // Volleys fall one state frame past a multiple of the period: 1, 21, 41 and so
                    // on for a period of 20.
                    EXPECT_EQ(ship->GetStateFrames() % c.period, 1);
                }
                volleyFrames.push_back(f);
            }
        }
        // Difficulty 2 must give 13 x 2 = 26 volleys and difficulty 3 must give 8 x 3 = 24.
        EXPECT_EQ(volleyFrames.size(), static_cast<std::size_t>(c.volleys * c.attacks)) << c.difficulty;
        EXPECT_EQ(ship->GetState(), 3);
        EXPECT_EQ(ship->GetAttacks(), c.attacks);
        for (EnemyBullet* bullet : Bullets()) {
            EXPECT_EQ(bullet->GetType(), 356);
            EXPECT_FLOAT_EQ(bullet->GetSpeed(), c.speed);
        }
    }
}

// With m = n div 3 steps between neighbouring parts, the last volley of difficulties 0 and 3 would
// need a fifth part; it starts on the fourth.
TEST_F(HomingBattleshipTest, TheVolleyPointsWalkTheChainsAndEndOnTheirLastPart) {
    // `s` counts volleys from 0, and s / m is the place along the chain. Difficulty 2 has n = 13
    // and m = 4, so s = 12 lands on index 3, the fourth part. Difficulty 3 has n = 8 and m = 2: s
    // = 6 reaches the fourth part, and s = 7, half a step beyond it, is held there.
    struct Case {
        std::int32_t difficulty;
        std::int32_t s;
        TextId part;
    } const cases[] = {
        {1, 0, txt::BattleshipHullPart1}, {1, 3, txt::BattleshipTurretPart2}, {2, 12, txt::BattleshipHullPart3},
        {0, 3, txt::BattleshipHullPart3}, {0, 4, txt::BattleshipHullPart3},   {3, 6, txt::BattleshipHullPart3},
        {3, 7, txt::BattleshipHullPart3},
    };
    for (const Case& c : cases) {
        auto ship = Make(c.difficulty);
        Frame(*ship);
        plat::Vec3 at, part;
        ASSERT_TRUE(ship->VolleyPoint(0, c.s, &at));
        ASSERT_TRUE(ship->GetPartPositionVec(Txt(c.part), &part));
        EXPECT_NEAR(at.x, part.x, 1e-3f) << c.difficulty << " " << c.s;
        EXPECT_NEAR(at.y, part.y, 1e-3f) << c.difficulty << " " << c.s;
    }
    // Between parts: two thirds of the way from the third to the fourth part on difficulty 1.
    auto ship = Make(1);
    Frame(*ship);
    plat::Vec3 at, a, b;
    // Nine volleys give m = 3, so s = 8 is index 2, the third part, with 2 of 3 steps done towards
    // the next. This reads chain 1, while the table above reads chain 0.
    ASSERT_TRUE(ship->VolleyPoint(1, 8, &at));
    ASSERT_TRUE(ship->GetPartPositionVec(Txt(txt::BattleshipHullPart7), &a));
    ASSERT_TRUE(ship->GetPartPositionVec(Txt(txt::BattleshipHullPart6), &b));
    EXPECT_NEAR(at.x, a.x + (b.x - a.x) * 2.0f / 3.0f, 1e-3f);
}

TEST_F(HomingBattleshipTest, OnlyTheHardDifficultiesLaunchTheHomingPairOnce) {
    struct Case {
        std::int32_t difficulty;
        std::size_t shots;
    } const cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 2}};
    for (const Case& c : cases) {
        ClearFired();
        auto ship = Make(c.difficulty);
        for (int f = 0; f < 30; ++f)
            Frame(*ship);
        EXPECT_EQ(HomingShots(), 0u) << "not before the launcher passes x 430";
        MoveCourse(300.0f, 80.0f);
        // A second launch within these 300 frames would push the total above 2, since spent shots
        // stay counted.
        for (int f = 0; f < 300; ++f)
            Frame(*ship);
        EXPECT_EQ(HomingShots(), c.shots) << c.difficulty;
        EXPECT_EQ(ship->HomingFired(), c.shots > 0);
    }
}

TEST_F(HomingBattleshipTest, ItsWreckSinksFor180FramesWithEightScheduledBlasts) {
    auto ship = Make(3);
    Frame(*ship);
    ship->Die();
    // The hit shapes must be gone as soon as Die returns, before the wreck takes a step.
    EXPECT_TRUE(ship->GetHitArea().Shapes().empty());
    std::set<std::int32_t> nodes;
    const auto& blasts = ship->GetBlasts();
    for (std::size_t n = 0; n < EnemyHomingBattleship::kScheduledBlasts; ++n) {
        // Blast n falls between 25n + 10 and 25n + 20: 10 to 20 for the first, 35 to 45 for the
        // second. The windows do not overlap, so the blasts are in index order.
        EXPECT_GE(blasts[n].frame, 25 * static_cast<std::int32_t>(n) + 10);
        EXPECT_LE(blasts[n].frame, 25 * static_cast<std::int32_t>(n) + 20);
        nodes.insert(blasts[n].node);
    }
    // The set drops duplicates, so a full count means that no two blasts share a node.
    EXPECT_EQ(nodes.size(), EnemyHomingBattleship::kScheduledBlasts);
    // The eighth falls after the end and never goes off.
    EXPECT_GT(blasts[7].frame, EnemyHomingBattleship::kSinkFrames);
    const std::size_t bullets = Bullets().size();
    // The limit of 1000 only bounds the loop; the returned count is the frame in which the dead
    // flag came up.
    EXPECT_EQ(StepFor(*ship, 1000), EnemyHomingBattleship::kSinkFrames);
    EXPECT_EQ(Bullets().size(), bullets);
}

} // namespace
