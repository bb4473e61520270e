// The small craft: the spline out of its start node, the spin, and both forms' death patterns with
// the draws they take.
#include "Game/Character/Enemy/EnemySmallCraft.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/Player.h"

#include <cmath>
#include <string>

namespace {

// Drives both forms that EnemySmallCraft::Create can make from a token list. Craft builds the
// enemy, Step moves it frame by frame, and Die fires its pattern into the enemy's own child list.
// Collect must then move those children into the fixture's fired list before a test looks at
// Bullets. Headings count in half turns, so a full turn is 2 and heading checks fold differences
// modulo 2.
class SmallCraftTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::SmallCraftCentrePart, {0, 0, 0}}});
        // The heading checks below repeat this point as literals, so moving the player here means
        // changing them too.
        rig->player->SetXY(320.0f, 400.0f);
    }
    std::unique_ptr<Enemy> Craft(std::vector<std::string> arguments) {
        // The kind and a name come first, then the test's arguments: a node index alone for the
        // basic form, or "0", x and y for the ring form.
        std::vector<std::string> tokens = {Txt(txt::KindSmallCraft), "c"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Take<Enemy>(EnemySmallCraft::Create(Params(model, tokens)));
    }
    // What a death fired: the session's to keep.
    void Collect(Enemy& enemy) {
        for (Character* child : enemy.Children())
            fired.emplace_back(child);
        // Clearing after the hand-over leaves each bullet in one list only; a second Collect on
        // the same enemy would otherwise add it again.
        enemy.Children().clear();
    }
    std::int32_t model = -1;
};

TEST_F(SmallCraftTest, CraftsFromOneNodeComeToRestApartAndStayThere) {
    SetGame(0, 1);
    const std::int32_t node = LaunchNode(300.0f, 200.0f);
    auto a = Craft({std::to_string(node)});
    auto b = Craft({std::to_string(node)});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int f = 0; f < 400; ++f) {
        Step(*a);
        Step(*b);
    }
    EXPECT_FALSE(a->IsDead());
    for (const Enemy* craft : {a.get(), b.get()}) {
        // Rest points lie in a band 40 to 120 pixels from the node at (300, 200), measured in any
        // direction.
        const float r = std::hypot(craft->GetX() - 300.0f, craft->GetY() - 200.0f);
        EXPECT_GE(r, 40.0f - 0.01f);
        EXPECT_LE(r, 120.0f + 0.01f);
        EXPECT_EQ(dynamic_cast<const EnemySmallCraft*>(craft)->GetSpin(), 0);
    }
    // Both crafts left the same node, so different x values show that each one got its own resting
    // point.
    EXPECT_NE(a->GetX(), b->GetX());
    // No node: nothing to pop out of, and nothing made.
    EXPECT_EQ(Craft({"-1"}), nullptr);
    // A missing node argument is declined just as a negative index is.
    EXPECT_EQ(Craft({}), nullptr);
}

TEST_F(SmallCraftTest, TheBasicDeathBurstByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t count;
        bool ring;
        float speedLow, speedHigh, limitLow, limitHigh;
    };
    // Equal low and high values pin a limit exactly, while a range covers a random draw: 2.5 on
    // difficulty 0, but 2.2 to 2.7 on difficulty 1.
    const Case cases[] = {{0, 10, true, 4.0f, 4.0f, 2.5f, 2.5f},
                          {1, 16, true, 5.0f, 5.0f, 2.2f, 2.7f},
                          {2, 20, false, 6.0f, 6.0f, 1.2f, 1.8f},
                          {3, 30, false, 4.0f, 6.0f, 1.2f, 3.0f}};
    const std::int32_t node = LaunchNode(300.0f, 200.0f);
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        ClearFired();
        auto craft = Craft({std::to_string(node)});
        Step(*craft);
        craft->Die();
        Collect(*craft);
        EXPECT_TRUE(craft->IsDead());
        const auto bullets = Bullets();
        // This has to stop the test on a mismatch, because bullets.back() below needs a bullet to
        // exist.
        ASSERT_EQ(bullets.size(), static_cast<std::size_t>(c.count));
        for (const EnemyBullet* bullet : bullets) {
            EXPECT_EQ(bullet->GetType(), 450);
            EXPECT_EQ(bullet->GetMode(), 1);
            EXPECT_GE(bullet->GetLimit(), c.limitLow - 1e-5f);
            EXPECT_LE(bullet->GetLimit(), c.limitHigh + 1e-5f);
        }
        // The last of a ring flies at the player.
        if (c.ring) {
            const float toPlayer = DirectionTo(craft->GetX(), craft->GetY(), 320.0f, 400.0f);
            // Adding 5 keeps fmod's input positive and puts a perfect match at 1, away from the
            // wrap at 0 and 2. A difference of 0 gives 5 mod 2 = 1, and one of -2 gives 3 mod 2 =
            // 1.
            EXPECT_NEAR(std::fmod(bullets.back()->GetHeading() - toPlayer + 5.0f, 2.0f), 1.0f, 1e-3f);
        }
    }
}

// The escort writes its position with a fraction; the ring form starts at the whole pixels.
TEST_F(SmallCraftTest, TheRingFormStartsAtTheWholePixelsOfItsPosition) {
    SetGame(2, 1);
    struct Case {
        std::string x, y;
        float startX, startY;
    };
    // The fraction is cut towards zero, not rounded down: -12.9 starts at -12, where a floor would
    // give -13, and 7.99 starts at 7.
    const Case cases[] = {{"300.75", "200.5", 300.0f, 200.0f},
                          {"-12.9", "7.99", -12.0f, 7.0f},
                          {"45", "460", 45.0f, 460.0f}};
    for (const Case& c : cases) {
        auto craft = Craft({"0", c.x, c.y});
        ASSERT_NE(dynamic_cast<EnemySmallCraftRing*>(craft.get()), nullptr);
        // The position is read before any Step, since the drift would move it off the whole pixel.
        EXPECT_FLOAT_EQ(craft->GetX(), c.startX) << c.x;
        EXPECT_FLOAT_EQ(craft->GetY(), c.startY) << c.y;
    }
}

TEST_F(SmallCraftTest, TheRingFormDriftsOffAndAnswersWithRingsByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        std::size_t bullets;
    };
    // Difficulty 0 answers with nothing. Difficulty 1 has 16 slots less a gap of three, which
    // leaves 13.
    const Case cases[] = {{0, 0}, {1, 13}, {2, 20}, {3, 36}};
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        ClearFired();
        auto craft = Craft({"0", "300", "200"});
        ASSERT_NE(dynamic_cast<EnemySmallCraftRing*>(craft.get()), nullptr);
        Step(*craft);
        EXPECT_NEAR(craft->GetX(), 300.0f, 2.0f);
        craft->Die();
        Collect(*craft);
        const auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.bullets) << c.difficulty;
        for (const EnemyBullet* bullet : bullets)
            EXPECT_EQ(bullet->GetType(), 233);
        if (c.difficulty == 3) {
            // The first three bullets share a heading check with none of the others; their limits
            // step down as 3.5, 2.8 and 2.1.
            const float v = 3.5f;
            EXPECT_FLOAT_EQ(bullets[0]->GetLimit(), v);
            EXPECT_FLOAT_EQ(bullets[1]->GetLimit(), 0.8f * v);
            EXPECT_FLOAT_EQ(bullets[2]->GetLimit(), 0.6f * v);
        }
    }
    // On difficulty 1 the gap of three slots is centred on the player.
    SetGame(2, 1);
    ClearFired();
    auto craft = Craft({"0", "300", "200"});
    Step(*craft);
    craft->Die();
    Collect(*craft);
    const float toPlayer = DirectionTo(craft->GetX(), craft->GetY(), 320.0f, 400.0f);
    for (const EnemyBullet* bullet : Bullets()) {
        // The odd 9 puts a bullet aimed at the player at 1, so taking 1 away leaves the distance
        // either way round: differences of 0.25 and 1.75 both give 0.25.
        const float off = std::fabs(std::fmod(bullet->GetHeading() - toPlayer + 9.0f, 2.0f) - 1.0f);
        // One slot is 2/16 = 0.125 half turns, so no bullet may fly within one slot of the
        // player's direction.
        EXPECT_GT(off, 2.0f / 16.0f - 1e-4f);
    }
    // Left alone it drifts off the left edge.
    ClearFired();
    auto drifter = Craft({"0", "40", "200"});
    // A result below the 2000 frames allowed means the craft ended by itself, and the next check
    // shows that this does not count as a kill.
    EXPECT_LT(StepFor(*drifter, 2000), 2000);
    EXPECT_FALSE(drifter->IsKilled());
}

} // namespace
