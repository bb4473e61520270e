// The fighter's aimer and tracker: the aimer's steering, open right edge and dying line; the
// tracker's arrival side, attack rhythm by difficulty and the replacement it calls.
#include "Game/Character/Enemy/EnemyFighterHoming.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/Player.h"

#include <cmath>

namespace {

// Fixture that drives an aimer or a tracker frame by frame against a player placed by the test.
// Both come out of EnemyFighter::Create from a text command, so parsing and class choice run
// before the behaviour does. Shots are read from the rig, which is why the tests clear them before
// the stretch they count.
class FighterHomingTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::FighterTipA, {0, -1.2f, 0}},
                            {txt::FighterTipB, {0, 1.2f, 0}},
                            {txt::FighterTipC, {0, 0, 1.2f}},
                            {txt::FighterTipD, {0, 0, -1.2f}},
                            {txt::FighterCore, {0, 0, 0}}});
    }
    std::unique_ptr<EnemyFighterAimer> Aimer(float x, float y, float vx, float vy) {
        return Take<EnemyFighterAimer>(EnemyFighter::Create(
            Params(model, {Txt(txt::KindFighter), "a", std::to_string(x), std::to_string(y), std::to_string(vx),
                           std::to_string(vy), Txt(txt::FighterAimerTag)})));
    }
    // An untagged command yields a tracker on stage 5, so the stage is forced here while the
    // difficulty set by the test is kept.
    std::unique_ptr<EnemyFighterTracker> Tracker() {
        SetGame(5, rig->session.difficulty);
        return Take<EnemyFighterTracker>(EnemyFighter::Create(Params(model, {Txt(txt::KindFighter), "t", "0"})));
    }
    std::int32_t model = -1;
};

TEST_F(FighterHomingTest, AnAimerLeftOfThePlayerOnlyTurnsAwayToTheLeft) {
    SetGame(3, 1);
    rig->player->SetXY(400.0f, 240.0f);
    auto aimer = Aimer(300.0f, 100.0f, 2.0f, 1.0f);
    ASSERT_NE(aimer, nullptr);
    for (int f = 1; f <= 10; ++f) {
        Step(*aimer);
        // The sideways speed loses 0.1 a frame although the player is to the right: 2.0 becomes
        // 1.9 after one frame and 1.0 after ten. The vertical speed stays at 1 even though the
        // player is 140 lower.
        EXPECT_NEAR(aimer->GetVelocity().x, 2.0f - 0.1f * static_cast<float>(f), 1e-5f);
        EXPECT_FLOAT_EQ(aimer->GetVelocity().y, 1.0f);
    }
}

TEST_F(FighterHomingTest, AnAimerRightOfThePlayerClosesOnItWithoutASpeedLimitAndNoRightBound) {
    SetGame(3, 1);
    rig->player->SetXY(100.0f, 240.0f);
    auto aimer = Aimer(800.0f, 240.0f, 10.0f, 0.0f);
    for (int f = 1; f <= 20; ++f)
        Step(*aimer);
    // Twenty frames at 0.1 take 10 down to 8, so the turn towards the player is slow. Meanwhile x
    // gains 9.9 + 9.8 + ... + 8.0 = 179 from 800, far past the 750 where a straight fighter is
    // removed.
    EXPECT_NEAR(aimer->GetVelocity().x, 8.0f, 1e-4f);
    EXPECT_GT(aimer->GetX(), 900.0f);
    EXPECT_FALSE(aimer->IsDead());
    // It leaves at the left edge.
    auto leaving = Aimer(-40.0f, 240.0f, -20.0f, 0.0f);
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
        // The velocity is read after Die, since the heading of the dying line is compared with the
        // flight direction at that point.
        const plat::Vec3 v = aimer->GetVelocity();
        EXPECT_EQ(StepFor(*aimer, 20), 5);
        const auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.bullets) << c.difficulty;
        for (std::size_t i = 0; i < bullets.size(); ++i) {
            const float f = static_cast<float>(i);
            EXPECT_EQ(bullets[i]->GetType(), 212);
            EXPECT_FLOAT_EQ(bullets[i]->GetHeading(), DirectionTo(0.0f, 0.0f, v.x, v.y));
            // Limit and acceleration rise evenly over the twelve bullets: the first has 4 and 0.2,
            // the last 8 and 0.8. With one shared heading, that difference is what spreads them
            // into a line.
            EXPECT_NEAR(bullets[i]->GetLimit(), 4.0f + 4.0f * f / 11.0f, 1e-5f);
            EXPECT_NEAR(bullets[i]->GetAcceleration(), 0.2f + 0.6f * f / 11.0f, 1e-5f);
        }
    }
}

TEST_F(FighterHomingTest, ATrackerComesInFromTheSideAwayFromThePlayer) {
    struct Case {
        float playerY, startY;
    };
    // The first two cases pin the boundary: a player at exactly 240 counts as the upper half and
    // brings the tracker in from below at 530, while 241 brings it in from above at -50.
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
        // Dot product of the tracker's and the player's offsets from (240, 240); the 80 is the
        // player's x, 320 - 240. Zero or less puts the tracker in the far half: with the player at
        // y 100, a tracker at (200, 300) gives -40 * 80 + 60 * -140 = -11600.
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
        // Arrival takes the 150 frames stepped above. Clearing here keeps the count to the 90
        // frames of one attack.
        ClearFired();
        // Taken before the attack starts, because on difficulties 2 and 3 the whole attack is
        // fired along this one facing.
        const float facing = tracker->GetFacing();
        for (int f = 0; f < 90; ++f)
            Step(*tracker);
        EXPECT_EQ(tracker->GetState(), 2);
        const auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.bullets) << c.difficulty;
        for (const EnemyBullet* b : bullets) {
            EXPECT_EQ(b->GetType(), c.type);
            if (c.difficulty >= 2)
                EXPECT_FLOAT_EQ(b->GetHeading(), facing);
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
    // The stop counter must be set after the tracker exists, because the creator returns null once
    // it is set.
    SetCounter(Txt(txt::FighterTrackerStop), 1);
    tracker->Die();
    EXPECT_TRUE(tracker->IsDead());
    const auto events = rig->session.script.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].time, rig->session.script.LastQueriedTime() + 30);
    EXPECT_EQ(events[0].arguments, (std::vector<std::string>{Txt(txt::KindFighter), "t", "0"}));
    // The scheduled command is fed back to the creator: dying still schedules it, but the stop
    // counter makes the creator refuse it, so the chain of replacements ends there.
    EXPECT_EQ(EnemyFighter::Create(Params(model, events[0].arguments)), nullptr);
}

} // namespace
