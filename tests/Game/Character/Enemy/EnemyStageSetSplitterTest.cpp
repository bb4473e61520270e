// The stage-set splitter unit: its height under the respawn counter, its entry and the rhythm of
// attacks and retreats, the shot frames per difficulty, the top difficulty's laser, how it leaves
// or backs off by the counter, and the successor a shot-down unit leaves.
#include "Game/Character/Enemy/EnemyStageSetSplitter.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/NumberText.h"
#include "Data/TextIds.h"
#include "Game/Character/BendingLaser.h"
#include "Game/Character/Enemy/EnemyStageSet.h"

#include <cmath>

namespace {

// Runs splitter units on stage 5 through entry (state 0 until the attack), attack (state 1) and
// retreat, and checks how the respawn counter steers them. Make sets stage, difficulty and counter
// before it calls the creator, since the counter can already change the height at creation.
// AttackShots plays one attack and notes when bullets left. The counter matters again after the
// attack and at death, so the last test changes it between creation and the kill.
class SplitterTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildStageSetModel();
    }
    // The height `y` is token 3, the last one the creator needs. The result is null when the
    // command is refused.
    std::unique_ptr<EnemyStageSetSplitter> Make(std::int32_t difficulty, std::int32_t respawn, const char* y) {
        SetGame(5, difficulty);
        SetCounter(Txt(txt::ReplicatorSplitterRespawn), respawn);
        return Take<EnemyStageSetSplitter>(
            EnemyStageSet::Create(Params(model, {Txt(txt::KindStageSet), "splitters", "1", y})));
    }
    // The state frames of the attack at which bullets left, over one attack.
    std::vector<std::int32_t> AttackShots(EnemyStageSetSplitter& unit) {
        std::vector<std::int32_t> frames;
        // Neither loop has a frame cap, so the unit must still have an attack ahead of it, or be
        // in one, when this is called.
        while (unit.GetState() != 1)
            Step(unit);
        while (unit.GetState() == 1) {
            const std::size_t before = Bullets().size();
            Step(unit);
            // A frame is noted once however many bullets it adds. The step that ends the attack is
            // left out, because its state frame already belongs to the next state.
            if (Bullets().size() != before && unit.GetState() == 1)
                frames.push_back(unit.GetStateFrames());
        }
        return frames;
    }
    std::int32_t model = -1;
};

TEST_F(SplitterTest, TheCreatorMakesASplitterOnStage5FromACommandWithItsHeight) {
    EXPECT_NE(Make(0, 0, "200"), nullptr);
    SetGame(5, 0);
    // Three tokens, so the height at token 3 is absent and the command is refused.
    EXPECT_EQ(Take<EnemyStageSetSplitter>(EnemyStageSet::Create(Params(model, {Txt(txt::KindStageSet), "s", "1"}))),
              nullptr);
}

TEST_F(SplitterTest, RespawnCounterTwoForcesTheMiddleRowAndItEntersToX620) {
    struct Case {
        std::int32_t respawn;
        float height;
    };
    // The command asks for 130 in each row; counter 2 alone overrides it with 240.
    const Case cases[] = {{0, 130.0f}, {1, 130.0f}, {2, 240.0f}, {3, 130.0f}};
    for (const Case& c : cases) {
        auto unit = Make(1, c.respawn, "130");
        ASSERT_NE(unit, nullptr);
        EXPECT_FLOAT_EQ(unit->GetHeight(), c.height);
        EXPECT_FLOAT_EQ(unit->GetX(), 700.0f);
        for (int f = 0; f < EnemyStageSetSplitter::kEntryFrames; ++f)
            Step(*unit);
        EXPECT_EQ(unit->GetState(), 1);
        EXPECT_NEAR(unit->GetX(), 620.0f, 0.01f);
        EXPECT_NEAR(unit->GetY(), c.height, 0.01f);
        EXPECT_EQ(unit->GetHitPoints(), 50);
    }
}

TEST_F(SplitterTest, ShotsComeInTheFirstHalfOfEverySixtyFramesByDifficulty) {
    struct Case {
        std::int32_t difficulty;
        std::vector<std::int32_t> frames;
        float speed;
    };
    // A shot falls where the state frame is a multiple of the interval (10, 4 or 3) and its
    // remainder by 60 is below 30. On difficulty 0 that gives 10 and 20 but not 30, then 60, 70
    // and 80 but not 90. Difficulty 3 has no bullets, so its speed is not compared.
    const Case cases[] = {
        {0, {10, 20, 60, 70, 80}, 2.0f},
        {1, {4, 8, 12, 16, 20, 24, 28, 60, 64, 68, 72, 76, 80, 84, 88}, 3.0f},
        {2, {3, 6, 9, 12, 15, 18, 21, 24, 27, 60, 63, 66, 69, 72, 75, 78, 81, 84, 87}, 4.0f},
        {3, {}, 0.0f},
    };
    for (const Case& c : cases) {
        ClearFired();
        auto unit = Make(c.difficulty, 0, "200");
        ASSERT_NE(unit, nullptr);
        const std::vector<std::int32_t> frames = AttackShots(*unit);
        EXPECT_EQ(frames, c.frames) << c.difficulty;
        for (EnemyBullet* bullet : Bullets()) {
            EXPECT_EQ(bullet->GetType(), 339);
            EXPECT_FLOAT_EQ(bullet->GetSpeed(), c.speed);
        }
    }
}

TEST_F(SplitterTest, NoShotsLeaveAUnitAtOrLeftOfX100) {
    // Backing off 200 pixels after each attack: 620, 420, 220, then 20.
    auto unit = Make(1, 3, "200");
    ASSERT_NE(unit, nullptr);
    std::vector<std::size_t> shots;
    // Each pass covers one attack and the back-off before it. Clearing first makes the count that
    // attack's own: 15 bullets on difficulty 1, one for each of its 15 shot frames.
    for (int attack = 0; attack < 4; ++attack) {
        ClearFired();
        AttackShots(*unit);
        shots.push_back(Bullets().size());
    }
    EXPECT_NEAR(unit->GetX(), 20.0f, 0.5f);
    EXPECT_EQ(shots, (std::vector<std::size_t>{15, 15, 15, 0}));
    EXPECT_FALSE(unit->IsDead());
}

TEST_F(SplitterTest, WithoutTheCounterAUnitLeavesAfterItsAttack) {
    auto unit = Make(2, 0, "200");
    ASSERT_NE(unit, nullptr);
    AttackShots(*unit);
    EXPECT_EQ(unit->GetState(), 2);
    const int frames = StepFor(*unit, 1000);
    EXPECT_TRUE(unit->IsDead());
    // Dead but not killed is how a unit that left by itself differs from one shot down.
    EXPECT_FALSE(unit->IsKilled());
    // It reaches -100 (x + 100) x 0.2 = 144 frames after the attack and is gone the frame after.
    EXPECT_LE(frames, 146);
    EXPECT_LT(unit->GetX(), -100.0f);
}

TEST_F(SplitterTest, TheTopDifficultyChargesALaserFiresItAt20AndStopsItAt40) {
    auto unit = Make(3, 1, "200");
    ASSERT_NE(unit, nullptr);
    while (unit->GetState() != 1)
        Step(*unit);
    // The laser appears with the first step after the attack state is entered, not with the entry
    // itself.
    Step(*unit);
    BendingLaser* laser = unit->GetLaser();
    ASSERT_NE(laser, nullptr);
    EXPECT_EQ(laser->GetState(), BendingLaser::kCharging);
    // The laser advances through StepFired, so both must be stepped together for its state to
    // follow the unit's frames.
    while (unit->GetStateFrames() < 20) {
        Step(*unit);
        StepFired();
    }
    EXPECT_EQ(laser->GetState(), BendingLaser::kFiring);
    while (unit->GetStateFrames() < 40) {
        Step(*unit);
        StepFired();
    }
    // Relies on the states after firing having higher values than kFiring.
    EXPECT_GT(laser->GetState(), BendingLaser::kFiring);
    EXPECT_TRUE(Bullets().empty());
    // Killed while it holds the laser: the laser goes with it.
    unit->Die();
    EXPECT_EQ(unit->GetLaser(), nullptr);
}

TEST_F(SplitterTest, AShotDownUnitLeavesASuccessorByTheCounter) {
    struct Case {
        std::int32_t respawn;
        const char* height;
    };
    const Case cases[] = {{0, nullptr}, {1, "130"}, {2, "240"}, {3, nullptr}, {-1, nullptr}};
    for (const Case& c : cases) {
        // Drops the events of the row before, so that the count of spawns is this row's.
        rig->session.script.Reset();
        // Counter 2 at creation would force the height to 240 at once. Creating with 1 keeps 130,
        // so a successor at 240 proves that the counter is read at death.
        auto unit = Make(0, c.respawn == 2 ? 1 : c.respawn, "130");
        ASSERT_NE(unit, nullptr);
        SetCounter(Txt(txt::ReplicatorSplitterRespawn), c.respawn);
        for (int f = 0; f < 50; ++f)
            Step(*unit);
        unit->Die();
        EXPECT_TRUE(unit->IsDead());
        const auto spawns = ScheduledSpawns();
        if (c.height == nullptr) {
            EXPECT_TRUE(spawns.empty()) << c.respawn;
            continue;
        }
        ASSERT_EQ(spawns.size(), 1u) << c.respawn;
        ASSERT_EQ(spawns[0].size(), 4u);
        EXPECT_EQ(spawns[0][0], Txt(txt::KindStageSet));
        EXPECT_EQ(spawns[0][1], "splitters");
        EXPECT_EQ(spawns[0][2], "1");
        // Comparing the leading integers leaves the way the height is written out of the test.
        EXPECT_EQ(ReadLeadingInt(spawns[0][3]), ReadLeadingInt(c.height));
        // The successor is scheduled, not made on the spot: its event waits in the script for the
        // delay.
        EXPECT_EQ(rig->session.script.Events()[0].time, EnemyStageSetSplitter::kRespawnDelay);
    }
}

} // namespace
