// The sniper: the stop counter that makes its creator decline, the side of the field it settles
// on and its orbit per difficulty, its rise, wait and warning, the volley per difficulty, and the
// sniper counter that goes down exactly once however it leaves.
#include "Game/Character/Enemy/EnemySniper.h"

#include "Game/Character/Enemy/EnemyKindRig.h"
#include "Game/Character/PlayerTestSupport.h"

#include "Data/TextIds.h"

#include <cmath>

namespace {

// Follows a sniper from creation through its rise, the wait in state 1 and the warning in state 2
// to the volley or a kill. Make sets stage and difficulty before calling Create, and Waiting
// carries on from there until the rise is over. The player has to be placed before creation
// because his x decides the sniper's side, and his distance later decides whether the wait ends.
// Each way out is checked against the shared sniper counter, which SetUp starts at 3.
class SniperTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::SniperGunPart, {0, 0, 0}}});
        // Starting at 3 makes a double decrement visible: one exit leaves 2, two would leave 1.
        SetCounter(Txt(txt::SniperCount), 3);
    }
    std::unique_ptr<EnemySniper> Make(std::int32_t difficulty) {
        SetGame(5, difficulty);
        return Take<EnemySniper>(EnemySniper::Create(Params(model, {Txt(txt::KindSniper), "sniper"})));
    }
    // Risen and waiting, the player far away.
    std::unique_ptr<EnemySniper> Waiting(std::int32_t difficulty) {
        // The corner is far enough from the orbit to hold the sniper in state 1. Being left of
        // 320, it also sends the sniper to the right half.
        rig->PlacePlayer(20.0f, 20.0f);
        auto sniper = Make(difficulty);
        EXPECT_NE(sniper, nullptr);
        for (int f = 0; f < EnemySniper::kRiseFrames; ++f)
            Step(*sniper);
        EXPECT_EQ(sniper->GetState(), 1);
        return sniper;
    }
    std::int32_t Count() const { return rig->session.counters.Get(Txt(txt::SniperCount)); }
    std::int32_t CountType(std::int32_t type) const {
        std::int32_t n = 0;
        for (EnemyBullet* bullet : Bullets())
            n += bullet->GetType() == type ? 1 : 0;
        return n;
    }
    std::int32_t model = -1;
};

TEST_F(SniperTest, TheCreatorDeclinesWhileTheStopCounterIsSet) {
    // Only zero lets a sniper be made. The -1 shows that the test is for non-zero, not for a
    // positive value.
    const std::int32_t stops[] = {0, 1, -1, 2};
    for (const std::int32_t stop : stops) {
        SetCounter(Txt(txt::SniperStop), stop);
        EXPECT_EQ(Make(1) != nullptr, stop == 0) << stop;
    }
}

TEST_F(SniperTest, ItSettlesOnTheHalfAwayFromThePlayerAndCirclesByDifficulty) {
    struct Case {
        float playerX;
        std::int32_t difficulty;
        float turn;
        bool left;
    };
    // The middle belongs to the right half: a player at 320 sends the sniper left, one at 319
    // sends it right. The turn does not grow with difficulty; it is 0 on 0 and 3, 0.003 on 1 and
    // 0.001 on 2.
    const Case cases[] = {
        {320.0f, 0, 0.0f, true}, {319.0f, 0, 0.0f, false}, {500.0f, 1, 0.003f, true},
        {100.0f, 2, 0.001f, false}, {320.0f, 3, 0.0f, true},
    };
    for (const Case& c : cases) {
        rig->PlacePlayer(c.playerX, 20.0f);
        auto sniper = Make(c.difficulty);
        ASSERT_NE(sniper, nullptr);
        const float start = sniper->GetOrbitAngle();
        // The orbit angle counts in half turns, 1 being the left side and 0 the right, and the
        // start may lie up to 0.2 to either side of that.
        EXPECT_NEAR(start, c.left ? 1.0f : 0.0f, 0.2001f);
        for (int f = 0; f < EnemySniper::kRiseFrames; ++f)
            Step(*sniper);
        // The sniper already circles while rising, its angle falling by the turn once per frame.
        EXPECT_NEAR(sniper->GetOrbitAngle(), start - c.turn * EnemySniper::kRiseFrames, 1e-4f) << c.playerX;
        EXPECT_EQ(sniper->GetX() < 320.0f, c.left) << c.playerX;
        // At depth -400 the orbit's radius of 145 shows as about 221 pixels.
        EXPECT_NEAR(std::hypot(sniper->GetX() - 320.0f, sniper->GetY() - 240.0f), 221.0f, 2.0f) << c.playerX;
    }
}

TEST_F(SniperTest, ItTakesShotsFromFrame60AndWaitsWithoutEndForAFarPlayer) {
    rig->PlacePlayer(20.0f, 20.0f);
    auto sniper = Make(2);
    ASSERT_NE(sniper, nullptr);
    // Counting from 1 stops one step short of kHitFrame, so the single Step after the empty check
    // is the one that brings the shape.
    for (int f = 1; f < EnemySniper::kHitFrame; ++f)
        Step(*sniper);
    EXPECT_TRUE(sniper->GetHitArea().Shapes().empty());
    Step(*sniper);
    ASSERT_EQ(sniper->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(sniper->GetHitArea().Shapes()[0].id, kShapeHarmless);
    for (int f = 0; f < 2000; ++f)
        Step(*sniper);
    EXPECT_EQ(sniper->GetState(), 1);
    EXPECT_FALSE(sniper->IsDead());
    EXPECT_TRUE(Bullets().empty());
}

TEST_F(SniperTest, AClosePlayerDrawsFifteenWarningsThenTheVolleyAndTheCountFallsOnce) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t ring, spray;
        float speed, acceleration, limit;
    };
    const Case cases[] = {
        {0, 10, 0, 1.0f, -0.05f, -2.0f},
        {1, 10, 0, 1.0f, -0.05f, -2.0f},
        {2, 20, 8, 1.5f, -0.03f, -4.0f},
        {3, 20, 8, 1.5f, -0.03f, -4.0f},
    };
    for (const Case& c : cases) {
        // Bullets and the lowered count outlast a case, so both are reset before the next sniper
        // is made.
        ClearFired();
        SetCounter(Txt(txt::SniperCount), 3);
        auto sniper = Waiting(c.difficulty);
        CueLog cues({txt::CueSniperWarning, txt::CueSniperFire, txt::CueSniperDeath});
        // A player 100 pixels to the side is close enough for the very next step to end the wait.
        rig->PlacePlayer(sniper->GetX() + 100.0f, sniper->GetY());
        Step(*sniper);
        ASSERT_EQ(sniper->GetState(), 2);
        std::vector<int> warnings;
        // The loop ends one frame before the volley, which leaves the firing frame to the separate
        // Step below.
        for (int s = 1; s < EnemySniper::kVolleyFrame; ++s) {
            Step(*sniper);
            // Take empties the log, so reading it after every step ties each warning to the state
            // frame on which it sounded.
            for (const std::string& cue : cues.Take())
                if (cue == Txt(txt::CueSniperWarning))
                    warnings.push_back(sniper->GetStateFrames());
        }
        // Fifteen warnings from frame 6 to frame 90 fit one every 6 frames, as 15 * 6 = 90.
        ASSERT_EQ(warnings.size(), 15u) << c.difficulty;
        EXPECT_EQ(warnings.front(), 6);
        EXPECT_EQ(warnings.back(), 90);
        EXPECT_TRUE(Bullets().empty());
        EXPECT_EQ(Count(), 3);
        Step(*sniper);
        // The firing frame sounds the fire cue alone. The sniper is then dead without being
        // killed, so no death cue joins it.
        EXPECT_EQ(cues.Take(), std::vector<std::string>{Txt(txt::CueSniperFire)});
        EXPECT_TRUE(sniper->IsDead());
        EXPECT_FALSE(sniper->IsKilled());
        EXPECT_EQ(Count(), 2);
        EXPECT_EQ(CountType(40), c.ring) << c.difficulty;
        EXPECT_EQ(CountType(42), c.spray) << c.difficulty;
        for (EnemyBullet* bullet : Bullets()) {
            // Speed, acceleration and limit are compared for type 40 only; the spray of type 42 is
            // just counted.
            if (bullet->GetType() != 40)
                continue;
            EXPECT_FLOAT_EQ(bullet->GetSpeed(), c.speed);
            EXPECT_FLOAT_EQ(bullet->GetAcceleration(), c.acceleration);
            EXPECT_FLOAT_EQ(bullet->GetLimit(), c.limit);
        }
    }
}

TEST_F(SniperTest, AShotDownSniperFiresNothingAndLowersTheCountOnce) {
    auto sniper = Waiting(3);
    rig->PlacePlayer(sniper->GetX(), sniper->GetY() + 50.0f);
    // Forty steps go well into the warning but end before the volley, so the kill lands in state
    // 2.
    for (int f = 0; f < 40; ++f)
        Step(*sniper);
    ASSERT_EQ(sniper->GetState(), 2);
    // The log starts after those steps, so warnings that have already sounded do not mix with the
    // death cue.
    CueLog cues({txt::CueSniperWarning, txt::CueSniperFire, txt::CueSniperDeath});
    sniper->Die();
    EXPECT_TRUE(sniper->IsDead());
    EXPECT_EQ(cues.Take(), std::vector<std::string>{Txt(txt::CueSniperDeath)});
    EXPECT_EQ(Count(), 2);
    // A further kill or step of the wreck counts nothing more.
    sniper->Die();
    // Stepping the wreck could run its exit a second time; the count must stay at 2 and no late
    // volley may appear.
    Step(*sniper);
    EXPECT_EQ(Count(), 2);
    EXPECT_TRUE(Bullets().empty());
}

} // namespace
