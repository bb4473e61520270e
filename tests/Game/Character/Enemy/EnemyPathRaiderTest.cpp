// The path raiders: the creator's tags and counter, the hover point from the command or the game
// generator, the lean's limit, the light raider's dive and pairs, the heavy raider's fire by its
// age, and the wreck's bullets and tumble.
#include "Game/Character/Enemy/EnemyPathRaider.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Game/Character/Enemy/EnemyAttacker.h"
#include "Game/Character/Player.h"
#include "Visual/VisualNodeMarkers.h"

#include <cmath>
#include <map>
#include <numbers>

namespace {

// Fixture for both raiders. Its model lies along z, with the nose at -1.5 and the tail at 1.5,
// which gives the wreck test an axis to measure. The enabling counter is set and the player stands
// at (320, 400), low enough for the raiders to hover above.
class PathRaiderTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::AttackerNose, {0, 0, -1.5f}},
                            {txt::AttackerTail, {0, 0, 1.5f}},
                            {txt::AttackerBody, {0, 0, 0}},
                            {txt::AttackerFinA, {1, 0, 0.5f}},
                            {txt::AttackerFinB, {-1, 0, 0.5f}},
                            {txt::AttackerFinC, {0, 1, 0.5f}},
                            {txt::AttackerChargePort, {0, 0, -1.2f}}});
        SetCounter(Txt(txt::PathRaiderEnable), 1);
        rig->player->SetXY(320.0f, 400.0f);
    }
    // Raiders come out of the plain attacker's creator, which picks them by tag, so the kind key
    // here is the attacker's. The caller owns the raw pointer, and null means a refusal.
    Character* Make(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindAttacker), "raider"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return EnemyAttacker::Create(Params(model, tokens));
    }
    std::int32_t model = -1;
};

// Covers three sources in turn: x from the command, x from the generator and a refusal when the
// counter is 0. The generator is seeded again before each creation so that the creator repeats the
// draws the test has just made.
TEST_F(PathRaiderTest, TheTagAndTheCounterChooseAndTheHoverPointComesFromTheCommandOrTheGenerator) {
    const std::string light = Txt(txt::PathRaiderTag);
    const std::string heavy = Txt(txt::PathRaiderHeavyTag);
    SetGame(3, 1);
    // A number before the tag is x, read as an integer.
    auto placed = Take<EnemyPathRaider>(Make({"250.8", light}));
    ASSERT_NE(placed, nullptr);
    Step(*placed);
    // The tolerance of 0.5 is what proves the integer reading: an x kept at 250.8 would be 0.8
    // away and fail.
    EXPECT_NEAR(placed->GetPlanarPosition().x, 250.0f, 0.5f);
    auto placedHeavy = Take<EnemyPathRaiderHeavy>(Make({"400", heavy}));
    ASSERT_NE(placedHeavy, nullptr);
    // Without a number x is drawn (the heavy one draws its height first).
    gGameRandom.Seed(9);
    const float x = gGameRandom.NextFloat(60.0f, 580.0f);
    gGameRandom.Seed(9);
    auto drawn = Take<EnemyPathRaider>(Make({light}));
    Step(*drawn);
    EXPECT_NEAR(drawn->GetPlanarPosition().x, x, 0.5f);
    gGameRandom.Seed(9);
    // The result is thrown away on purpose. This draw stands for the height, and without it the
    // next line would predict x from the wrong place in the sequence.
    gGameRandom.NextFloat(60.0f, 120.0f);
    const float heavyX = gGameRandom.NextFloat(60.0f, 580.0f);
    gGameRandom.Seed(9);
    auto drawnHeavy = Take<EnemyPathRaiderHeavy>(Make({heavy}));
    Step(*drawnHeavy);
    EXPECT_NEAR(drawnHeavy->GetPlanarPosition().x, heavyX, 0.5f);
    // Without the counter the tag makes nothing, and does not fall through to a plain attacker.
    SetCounter(Txt(txt::PathRaiderEnable), 0);
    EXPECT_EQ(Make({light}), nullptr);
    EXPECT_EQ(Make({"300", heavy}), nullptr);
}

TEST_F(PathRaiderTest, TheLeanNeverPassesTwoTenthsOfARadian) {
    struct Case {
        float px, py, lean;
    };
    // The raider stands at (300, 60). For a player at (310, 400) the offset is (10, 340), so the
    // lean is -0.2 times about 0.029, or -0.006. At (0, 60) the angle is a quarter turn, which
    // would give 0.314 and is cut to 0.2.
    const Case cases[] = {{300.0f, 400.0f, 0.0f}, {0.0f, 60.0f, 0.2f}, {640.0f, 60.0f, -0.2f},
                          {300.0f, 0.0f, -0.2f},   {310.0f, 400.0f, -0.2f * std::atan2(10.0f, 340.0f)}};
    for (const Case& c : cases) {
        rig->player->SetXY(c.px, c.py);
        EXPECT_NEAR(EnemyPathRaiderBase::Lean({300.0f, 60.0f, 0.0f}), c.lean, 1e-5f) << c.px << " " << c.py;
    }
}

// Follows one raider per difficulty through its whole life: 150 steps of descent and hovering, 120
// steps to climb above the player, then the dive until it is gone. An interval of 0 in the table
// means that no bullets are expected.
TEST_F(PathRaiderTest, TheLightRaiderDescendsLeansAndDivesFiringPairsFromDifficultyOne) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t interval;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 12}, Case{3, 6}}) {
        SetGame(3, c.difficulty);
        ClearFired();
        auto raider = Take<EnemyPathRaider>(Make({"300", Txt(txt::PathRaiderTag)}));
        for (int f = 1; f <= 150; ++f) {
            Step(*raider);
            // Checks both directions at once: no hit area on steps 1 to 29, and one on every step
            // from 30 to 150.
            EXPECT_EQ(raider->GetHitArea().Shapes().empty(), f < 30) << f;
        }
        EXPECT_EQ(raider->GetState(), 1);
        for (int f = 0; f < 120; ++f)
            Step(*raider);
        // The player is within 300 pixels: it climbed to y -20 above the player first.
        EXPECT_NEAR(raider->GetPlanarPosition().y, -20.0f, 1.5f);
        EXPECT_EQ(raider->GetState(), 2);
        // Nothing may be fired before the dive, so the bullets counted afterwards all belong to
        // it.
        EXPECT_TRUE(Bullets().empty());
        // The 400 is a cap. Staying below it shows that the raider left by itself, and the next
        // check that leaving is not counted as a kill.
        int frames = StepFor(*raider, 400);
        EXPECT_LT(frames, 400);
        EXPECT_FALSE(raider->IsKilled());
        const auto bullets = Bullets();
        if (c.interval == 0) {
            EXPECT_TRUE(bullets.empty());
            continue;
        }
        ASSERT_FALSE(bullets.empty());
        // An even total is what firing in pairs must leave, however many volleys fit into the
        // dive.
        EXPECT_EQ(bullets.size() % 2, 0u);
        EXPECT_EQ(bullets[0]->GetType(), 10);
    }
}

TEST_F(PathRaiderTest, TheHeavyRaiderFiresByItsAge) {
    SetGame(3, 1);
    auto raider = Take<EnemyPathRaiderHeavy>(Make({"300", Txt(txt::PathRaiderHeavyTag)}));
    std::vector<std::pair<int, std::int32_t>> shots;
    for (int f = 1; f <= 200; ++f) {
        // Emptying the list before every step means that whatever Bullets returns was fired on
        // step f, which gives each shot its frame.
        ClearFired();
        Step(*raider);
        if (f == 90) {
            EXPECT_EQ(raider->GetState(), 1);
        }
        for (const EnemyBullet* b : Bullets())
            shots.emplace_back(f, b->GetType());
    }
    // One shot of type 214 on step 120 and four of type 4 on step 180 make five. The size is
    // asserted first because the lines below index the list.
    ASSERT_EQ(shots.size(), 5u);
    EXPECT_EQ(shots[0], (std::pair<int, std::int32_t>{120, 214}));
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(shots[static_cast<std::size_t>(i)], (std::pair<int, std::int32_t>{180, 4}));
}

TEST_F(PathRaiderTest, TheWreckFiresAlongItsAxisOnTheHardDifficultiesAndTumblesAway) {
    struct Case {
        std::int32_t difficulty;
        bool heavy;
        std::size_t bullets;
        float turn;
    };
    // The turn is in half turns: 0 sends the bullets along the axis from nose to tail and 1 sends
    // them the opposite way, as on difficulty 3.
    const Case cases[] = {{1, false, 0, 0.0f}, {2, false, 24, 0.0f}, {3, false, 24, 1.0f}, {3, true, 24, 1.0f}};
    for (const Case& c : cases) {
        SetGame(3, c.difficulty);
        ClearFired();
        // Held as the common base, since the two raiders are different types and the same steps
        // serve both.
        std::unique_ptr<Enemy> raider(dynamic_cast<Enemy*>(
            Make({"300", Txt(c.heavy ? txt::PathRaiderHeavyTag : txt::PathRaiderTag)})));
        for (int f = 0; f < 150; ++f)
            Step(*raider);
        // Taken while the raider still flies steadily; after Die the wreck tumbles and its parts
        // no longer show the axis the bullets are compared with.
        const float axis = raider->DirectionBetweenParts(Txt(txt::AttackerNose), Txt(txt::AttackerTail));
        // The living raider may have fired already, as the heavy one does on step 120, and those
        // shots must not be counted with the wreck's 24.
        ClearFired();
        raider->Die();
        EXPECT_TRUE(raider->GetHitArea().Shapes().empty());
        Step(*raider);
        const auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.bullets) << c.difficulty;
        for (const EnemyBullet* b : bullets) {
            EXPECT_EQ(b->GetType(), c.heavy ? 212 : 213);
            // A full turn is 2, so the remainder folds the difference into -1 to 1. With heading
            // 0.01, axis 1.0 and turn 1, the raw difference is -1.99 and the result 0.01, inside
            // the spread of 0.05.
            const float off = std::remainder(b->GetHeading() - axis - c.turn, 2.0f);
            EXPECT_LE(std::fabs(off), 0.05f + 1e-4f);
            EXPECT_GE(b->GetLimit(), 1.0f - 1e-4f);
            EXPECT_LE(b->GetLimit(), 5.0f + 1e-4f);
        }
        EXPECT_LE(StepFor(*raider, 400), 200);
        EXPECT_TRUE(raider->IsDead());
    }
}

// Keeps each marked node's last size.
class MarkerSizes : public VisualNodeMarkers {
public:
    // A repeated call for the same node overwrites its size, so the map has one entry per marked
    // node however often the marker is updated.
    void AddMarker(std::int32_t node, const plat::Matrix*, float size) override { sizes[node] = size; }
    void RemoveMarker(std::int32_t node) override { sizes.erase(node); }
    std::map<std::int32_t, float> sizes;
};

// The raiders mark themselves on the one marker visual the player uses too.
TEST_F(PathRaiderTest, ARaiderCarriesAMarkerThatSwellsAsItsWreckTumbles) {
    // The visual has to exist before the raider is made, because the marker is expected right
    // after creation, before the first step.
    auto* markers = rig->AddVisual<MarkerSizes>(Txt(txt::MarkerVisualName));
    ASSERT_NE(markers, nullptr);
    SetGame(3, 0);
    auto raider = Take<EnemyPathRaider>(Make({"300", Txt(txt::PathRaiderTag)}));
    const std::int32_t node = raider->GetNodeId();
    EXPECT_EQ(markers->sizes, (std::map<std::int32_t, float>{{node, 0.7f}}));
    for (int f = 0; f < 150; ++f)
        Step(*raider);
    raider->Die();
    for (int f = 0; f < 70; ++f)
        Step(*raider);
    // The marker grows from 0.7 to 0.8 by step 70 of the wreck and to 0.9 by step 100. A missing
    // node would read as 0 here and fail.
    EXPECT_NEAR(markers->sizes[node], 0.8f, 1e-5f);
    for (int f = 0; f < 30; ++f)
        Step(*raider);
    EXPECT_NEAR(markers->sizes[node], 0.9f, 1e-5f);
    // Destroying the raider must take its marker away, even though the wreck was still being
    // stepped.
    raider.reset();
    EXPECT_TRUE(markers->sizes.empty());
}

} // namespace
