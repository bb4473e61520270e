// The Knight's escorts: the command (a random height for -1, heading and speed), the drift on the
// easiest difficulty, the burst at frame 150 per difficulty (none off the screen), the self-kill
// after it, and the death ring that depends on the Knight's deaths.
#include "Game/Character/Enemy/Knight/EnemyKnightEscort.h"

#include "Game/Character/Enemy/Knight/KnightMinionRig.h"

#include "Data/RandomGenerator.h"

#include <cmath>
#include <string>

namespace {

// Checks an enemy that is made from a text command, drifts, bursts into bullets at a fixed frame
// and then destroys itself. The fixture registers its model and places the player, and its helpers
// turn arguments into an escort. The tests set the difficulty first, step the escort frame by
// frame and read its velocity, life flags and the bullets gathered by type. Those bullets pile up
// in the fixture, so a test with several bursts clears them between cases.
class KnightEscortTest : public KnightMinionTest {
protected:
    void SetUp() override {
        KnightMinionTest::SetUp();
        RegisterMinionModel(txt::KindKnightEscort);
        PlacePlayer(100.0f, 240.0f);
    }
    // As the Knight sends it: an unused 0, x and y as decimals, heading x 100 as a decimal, speed.
    std::unique_ptr<EnemyKnightEscort> Make(const std::string& x, const std::string& y, const std::string& heading,
                                            const std::string& speed) {
        return Send<EnemyKnightEscort>(txt::KindKnightEscort, {"escort", "0", x, y, heading, speed});
    }
    // Speed 0 keeps it in place, so the burst happens at a known spot. The default spot is level
    // with the player, who is then straight to the left.
    std::unique_ptr<EnemyKnightEscort> Still(float x = 320.0f, float y = 240.0f) {
        return Make(std::to_string(x), std::to_string(y), "0", "0");
    }
};

TEST_F(KnightEscortTest, TheCommandGivesPlaceHeadingAndSpeedAndARandomHeightForMinusOne) {
    // The speed is missing here, and a command that is one argument short gives null.
    EXPECT_EQ(Send<EnemyKnightEscort>(txt::KindKnightEscort, {"escort", "0", "300", "200", "0"}), nullptr);
    struct Case {
        const char* heading;
        float vx;
        float vy;
    };
    // Hundredths of a half-turn from straight down the screen.
    for (const Case& c : {Case{"0", 0.0f, 8.0f}, Case{"50.7", -8.0f, 0.0f}, Case{"-50", 8.0f, 0.0f},
                          Case{"100", 0.0f, -8.0f}}) {
        SCOPED_TRACE(c.heading);
        // Decimals are dropped, not rounded: 300.9 places it at 300. The heading loses its
        // fraction too: 50.7 acts as 50, straight left, while a kept .7 would give a vertical
        // speed of about -0.18 and miss the tolerance.
        auto escort = Make("300.9", "200.2", c.heading, "8");
        ASSERT_NE(escort, nullptr);
        EXPECT_FLOAT_EQ(escort->GetX(), 300.0f);
        EXPECT_FLOAT_EQ(escort->GetY(), 200.0f);
        EXPECT_NEAR(escort->GetVelocityX(), c.vx, 1e-4f);
        EXPECT_NEAR(escort->GetVelocityY(), c.vy, 1e-4f);
        EXPECT_EQ(escort->GetHitPoints(), 100);
        EXPECT_EQ(ShapesWithId(*escort, kShapeHarmless), 1u);
    }
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        gGameRandom.Seed(seed);
        // The copy draws what the escort will draw, which holds only while the height is the first
        // draw after seeding. A draw of 0 gives 40, one of 400 gives 440.
        RandomGenerator expected = gGameRandom;
        auto escort = Make("300", "-1", "0", "0");
        EXPECT_FLOAT_EQ(escort->GetY(), static_cast<float>(40 + expected.NextUpTo(400)));
        EXPECT_GE(escort->GetY(), 40.0f);
        EXPECT_LE(escort->GetY(), 440.0f);
    }
}

TEST_F(KnightEscortTest, OnTheEasiestItSlowsToSpeedTwoAndLeavesPastTheMarginWithoutAKill) {
    SetGame(2, 0);
    auto escort = Make("600", "240", "50", "10");
    EXPECT_EQ(StepFor(*escort, 150), 150);
    EXPECT_NEAR(std::hypot(escort->GetVelocityX(), escort->GetVelocityY()), 2.0f, 0.11f);
    EXPECT_GT(std::hypot(escort->GetVelocityX(), escort->GetVelocityY()), 1.89f);
    EXPECT_TRUE(Bullets().empty());
    StepFor(*escort, 1000);
    EXPECT_TRUE(escort->IsDead());
    EXPECT_FALSE(escort->IsKilled());
    // Moving left at about 2 a frame, it ends on the first step past -30, so it overshoots by less
    // than one step.
    EXPECT_LT(escort->GetX(), -30.0f);
    EXPECT_GE(escort->GetX(), -32.0f);
    EXPECT_TRUE(Bullets().empty());
}

TEST_F(KnightEscortTest, OnTheHarderDifficultiesItBurstsAtFrameOneHundredFiftyAndDestroysItself) {
    struct Case {
        std::int32_t difficulty;
        std::size_t plain;
        float speed;
        std::size_t accelerating;
    };
    const Case cases[] = {{1, 9, 1.5f, 0}, {2, 9, 1.8f, 3}, {3, 15, 2.0f, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        SetGame(2, c.difficulty);
        // With no deaths counted, an escort shot down on the hardest difficulty leaves a ring, so
        // finding none below shows that the self-kill is treated differently.
        SetCounter(Txt(txt::KnightDeaths), 0);
        auto escort = Still();
        for (int f = 1; f < EnemyKnightEscort::kBurstFrame; ++f)
            Frame(*escort);
        EXPECT_TRUE(Bullets().empty());
        EXPECT_FALSE(escort->GetHitArea().Shapes().empty());
        Frame(*escort);
        EXPECT_EQ(BulletsOf(0), c.plain);
        EXPECT_EQ(BulletsOf(20), c.accelerating);
        for (const EnemyBullet* bullet : Bullets()) {
            if (bullet->GetType() == 0) {
                EXPECT_FLOAT_EQ(bullet->GetSpeed(), c.speed);
            }
        }
        EXPECT_TRUE(escort->HasBurst());
        // The hit shape goes in the burst frame itself, while the kill follows one frame later.
        EXPECT_TRUE(escort->GetHitArea().Shapes().empty());
        EXPECT_FALSE(escort->IsKilled());
        Frame(*escort);
        EXPECT_TRUE(escort->IsKilled());
        EXPECT_TRUE(escort->IsDead());
        // Its own end brings no death ring.
        EXPECT_EQ(BulletsOf(3), 0u);
        ClearFired();
    }
}

TEST_F(KnightEscortTest, TheFirstRingOnTheMiddleDifficultiesLeansAwayFromThePlayer) {
    SetGame(2, 1);
    auto escort = Still(320.0f, 240.0f);
    StepFor(*escort, EnemyKnightEscort::kBurstFrame);
    const float aim = DirectionTo(320.0f, 240.0f, 100.0f, 240.0f);
    float low = 10.0f, high = -10.0f;
    for (const EnemyBullet* bullet : Bullets()) {
        const float offset = bullet->GetHeading() - aim;
        low = std::min(low, offset);
        high = std::max(high, offset);
    }
    // The span's middle is -0.1 instead of 0. Nine bullets 0.1 apart fit it exactly: -0.5 + 8 x
    // 0.1 = 0.3.
    EXPECT_NEAR(low, -0.5f, 1e-3f);
    EXPECT_NEAR(high, 0.3f, 1e-3f);
}

TEST_F(KnightEscortTest, OffTheScreenAtFrameOneHundredFiftyItFiresNothingYetStillEnds) {
    SetGame(2, 3);
    // Both places are 10 past a side of the 640 wide screen, near enough that the escort is not
    // removed for leaving before its self-kill.
    for (const float x : {-10.0f, 650.0f}) {
        SCOPED_TRACE(x);
        auto escort = Still(x, 240.0f);
        StepFor(*escort, 200);
        EXPECT_TRUE(escort->IsKilled());
        EXPECT_EQ(escort->GetStateFrames(), 0);
        EXPECT_TRUE(Bullets().empty());
    }
    // The screen's own edges count as on it.
    auto edge = Still(640.0f, 480.0f);
    StepFor(*edge, EnemyKnightEscort::kBurstFrame);
    EXPECT_EQ(BulletsOf(0), 15u);
}

TEST_F(KnightEscortTest, ShotDownOnTheHardestItAnswersWithARingUntilTheKnightsSecondDeath) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t deaths;
        std::size_t ring;
    };
    // The ring needs difficulty 3 and fewer than two deaths; the rows with 1 and 2 deaths hold
    // that limit from both sides.
    const Case cases[] = {{3, 0, 15}, {3, 1, 15}, {3, 2, 0}, {3, 3, 0}, {2, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.difficulty << " " << c.deaths);
        SetGame(2, c.difficulty);
        SetCounter(Txt(txt::KnightDeaths), c.deaths);
        auto escort = Still();
        Frame(*escort);
        escort->Die();
        EXPECT_TRUE(escort->IsDead());
        EXPECT_TRUE(escort->GetHitArea().Shapes().empty());
        // Die makes the ring outside a Frame, so its bullets are handed to the fixture by hand for
        // BulletsOf to count them.
        for (auto& child : escort->Children())
            fired.emplace_back(child);
        escort->Children().clear();
        EXPECT_EQ(BulletsOf(3), c.ring);
        ClearFired();
    }
}

} // namespace
