// The escorted middle boss: its entry and hit shapes, the volleys per difficulty, the dive of its
// phase change (only during the volleys), the order of its attack states per difficulty and the
// player's side, the beam, the salvos' spin, the time limit, and the escorts its wreck calls in
// (only when killed, and not while the swarm stop is set).
#include "Game/Character/Enemy/EnemyMiddleBossEscorted.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/Player.h"
#include "Game/Character/TrackLaser.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The tests drive one boss through its numbered attack states and check what each state fires, how
// long it lasts and which state follows. Since a state is reached by stepping from the entry on,
// most tests first run forward to the state they need, clearing the fired objects on the way.
// Difficulty and the player's x choose the path, so both are set before the run. State 0 is the
// entry, 12 the first volleys, 7 the dive of the phase change and 9 the wreck. Escorts are read
// from two places: spawns made at once and spawns scheduled in the session's script.
class MiddleBossEscortedTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        // The hull along z, the upper arm up and back, the lower arm down and back.
        model = BuildModel({{txt::CarrierPortPart, {0, 0, 3}},
                            {txt::CarrierBeamPart, {0, 0, -4}},
                            {txt::CarrierBeamSecondPart, {0, 0, -3.5f}},
                            {txt::CarrierBeamRootPart, {0, 0, -2}},
                            {txt::CarrierHullPart1, {0, 1, -3}},
                            {txt::CarrierHullPart2, {0, 1, 3}},
                            {txt::CarrierHullPart3, {0, -1, -3}},
                            {txt::CarrierHullPart4, {0, -1, 3}},
                            {txt::FanBasePart, {0, 0.5f, -2}},
                            {txt::FanMuzzlePart, {0, 0.5f, -3.5f}},
                            {txt::CarrierGunPart4, {0, 1, 0}},
                            {txt::CarrierGunPart3, {0, 2, 0.5f}},
                            {txt::CarrierGunPart2, {0, 3, 1}},
                            {txt::CarrierGunPart1, {0, 4, 1.5f}},
                            {txt::CarrierArmTipPartA, {0, 5, 2.5f}},
                            {txt::CarrierGunPart5, {0, -1, 0}},
                            {txt::CarrierGunPart6, {0, -2, 0.5f}},
                            {txt::CarrierGunPart7, {0, -3, 1}},
                            {txt::CarrierGunPart8, {0, -4, 1.5f}},
                            {txt::CarrierGunPart9, {0, -5, 2}},
                            {txt::CarrierArmTipPartB, {0, -6, 3}}});
        RegisterModel(txt::KindMiddleBossEscorted, model);
    }
    // SetGame has to come first, because the tests depend on the boss being created under the
    // difficulty it sets.
    std::unique_ptr<EnemyMiddleBossEscorted> Boss() {
        return Take<EnemyMiddleBossEscorted>(
            CreateEnemyMiddleBossEscorted(Params(model, {Txt(txt::KindMiddleBossEscorted), "mid"})));
    }
    // Stops early once the boss is dead. Fired objects are not cleared here, so shots from all the
    // steps add up until the test clears them.
    void StepFrames(Enemy& boss, int frames) {
        for (int n = 0; n < frames && !boss.IsDead(); ++n)
            Step(boss);
    }
    // Counts the tokens equal to the kind's text anywhere in a scheduled row, which equals the
    // number of spawns as long as the text appears once in each row.
    std::size_t Scheduled(TextId kind) {
        std::size_t n = 0;
        for (const auto& spawn : ScheduledSpawns())
            n += static_cast<std::size_t>(std::count(spawn.begin(), spawn.end(), Txt(kind)));
        return n;
    }
    std::int32_t model = -1;
};

TEST_F(MiddleBossEscortedTest, TheEntryEndsAtFrame360WithItsHitShapesAndCountdown) {
    SetGame(2, 1);
    auto boss = Boss();
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->GetMaxHitPoints(), 20000);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    // The entry takes exactly 360 steps: after 359 the boss is still in state 0 and cannot be hit,
    // and the next step switches the state and adds the shapes together.
    StepFrames(*boss, 359);
    EXPECT_EQ(boss->GetState(), 0);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 12);
    // The hull's quad and the eleven arm and hull segments.
    EXPECT_EQ(boss->GetHitArea().Shapes().size(), 12u);
    EXPECT_EQ(boss->GetCountdown(), 3340);
}

TEST_F(MiddleBossEscortedTest, VolleysFireMoreAndFasterBulletsOnHarderDifficulties) {
    struct Case {
        std::int32_t difficulty;
        std::vector<float> speedsAtSlot0;
        std::size_t slot1Bullets;
    } const cases[] = {
        {0, {1.3f}, 0},
        {1, {1.3f}, 0},
        {2, {1.3f, 1.75f}, 0},
        {3, {1.3f, 1.75f, 2.2f}, 3},
    };
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        auto boss = Boss();
        StepFrames(*boss, 360);
        ASSERT_EQ(boss->GetState(), 12);
        // State frames 1 to 35: the first volley window opens at 30; 30 is slot 0, 31 slot 1.
        StepFrames(*boss, 29);
        // The step that switches to state 12 leaves the state frame at 0, so 29 more steps reach
        // frame 29 and the next is frame 30. Clearing here leaves only the bullets of slot 0 to be
        // compared.
        ClearFired();
        Step(*boss);
        std::vector<float> speeds;
        for (EnemyBullet* bullet : Bullets()) {
            EXPECT_EQ(bullet->GetType(), 17) << c.difficulty;
            speeds.push_back(bullet->GetSpeed());
        }
        // The count is asserted before the loop, which uses the same index for both lists. Each
        // harder step adds one bullet that is 0.45 faster: 1.3, 1.75, 2.2.
        ASSERT_EQ(speeds.size(), c.speedsAtSlot0.size()) << c.difficulty;
        for (std::size_t k = 0; k < speeds.size(); ++k)
            EXPECT_NEAR(speeds[k], c.speedsAtSlot0[k], 1e-5f) << c.difficulty;
        ClearFired();
        Step(*boss);
        EXPECT_EQ(Bullets().size(), c.slot1Bullets) << c.difficulty;
        for (EnemyBullet* bullet : Bullets())
            EXPECT_EQ(bullet->GetType(), 7);
    }
}

TEST_F(MiddleBossEscortedTest, HurtBelowHalfDuringTheVolleysItClearsTheFieldAndDivesOutOfReach) {
    SetGame(2, 2);
    auto boss = Boss();
    StepFrames(*boss, 400);
    ASSERT_EQ(boss->GetState(), 12);
    // A bullet placed straight in the session's enemy objects gives the phase change something to
    // clear. It is made by hand so that the check does not depend on what the boss has fired.
    auto* stray = new EnemyBullet(boss.get(), 0.0f, 0.0f, 17, 0, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    rig->session.enemyObjects.push_back(stray);
    // Exactly half is not below it.
    boss->Damage(10000);
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 12);
    EXPECT_FALSE(boss->IsPhaseTwo());
    // Of 20000 hit points 10000 are left after the first hit, which is not below half. This one
    // point brings it to 9999 and starts the dive on the next step.
    boss->Damage(1);
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 7);
    EXPECT_TRUE(boss->IsPhaseTwo());
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    EXPECT_GE(stray->GetVanishCounter(), 0);
    // The dive lasts 240 frames without any hit shape. On the last one the boss enters state 2 and
    // all twelve shapes return together.
    StepFrames(*boss, 239);
    EXPECT_EQ(boss->GetState(), 7);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 2);
    EXPECT_EQ(boss->GetHitArea().Shapes().size(), 12u);
}

TEST_F(MiddleBossEscortedTest, AfterTheVolleysNoDamageMakesItDive) {
    SetGame(2, 0);
    auto boss = Boss();
    // Entry 360, one volley state of 510 on difficulty 0.
    StepFrames(*boss, 360 + 510);
    ASSERT_EQ(boss->GetState(), 1);
    // The end of the volleys sets phase two as well, without any damage. The 15000 points that
    // follow leave 5000, well below half, yet the dive is no longer available.
    EXPECT_TRUE(boss->IsPhaseTwo());
    boss->Damage(15000);
    StepFrames(*boss, 2);
    EXPECT_EQ(boss->GetState(), 1);
}

TEST_F(MiddleBossEscortedTest, ItsAttackStatesFollowTheDifficultyAndThePlayersSide) {
    struct Case {
        std::int32_t difficulty;
        float playerX;
        std::vector<std::int32_t> states;
    } const cases[] = {
        // Never a ram, dive, beam or finale: two fan states, then two of salvos. A third entry
        // into the fans turns into the salvos at once (so it is not listed).
        {0, 100.0f, {12, 1, 2, 2, 11, 11, 1}},
        {1, 100.0f, {12, 13, 1, 2, 3, 2, 3, 11, 11}},
        {2, 500.0f, {12, 13, 1, 2, 4, 5, 2, 4, 5, 11}},
        // Exactly 400 is the right side: the dive.
        {3, 400.0f, {12, 13, 1, 2, 4, 5, 6, 1, 2, 4, 5, 6, 1, 11}},
        {3, 399.0f, {12, 13, 1, 2, 3, 6, 1, 2, 3, 6, 1, 11}},
    };
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        rig->player->SetXY(c.playerX, 240.0f);
        auto boss = Boss();
        // Stopping one step before the entry ends makes sure that the first recorded state is the
        // volleys.
        StepFrames(*boss, 359);
        std::vector<std::int32_t> states;
        // Until the time limit: enough for every row.
        while (states.size() < c.states.size() && boss->GetFrame() < EnemyMiddleBossEscorted::kTimeLimit) {
            Step(*boss);
            ClearFired();
            // A state frame of 1 marks the first full step of a state, so entering the same state
            // again is listed again, as in 11, 11. A state that is left at once never shows this
            // value and stays out of the list.
            if (boss->GetStateFrames() == 1)
                states.push_back(boss->GetState());
        }
        EXPECT_EQ(states, c.states) << c.difficulty << " " << c.playerX;
    }
}

TEST_F(MiddleBossEscortedTest, TheBeamChargesFiresOnChargeAndIsLetGoAtItsEnd) {
    SetGame(2, 2);
    // On difficulty 2 a player on the right half leads the boss through states 4 and 5, and state
    // 5 is the one that makes the beam.
    rig->player->SetXY(500.0f, 240.0f);
    auto boss = Boss();
    while (boss->GetState() != 5 && boss->GetFrame() < 3000) {
        Step(*boss);
        ClearFired();
    }
    ASSERT_EQ(boss->GetState(), 5);
    // The beam appears on state frame 30, so it must still be missing after 29 steps.
    StepFrames(*boss, 29);
    EXPECT_EQ(boss->GetBeam(), nullptr);
    Step(*boss);
    TimedBeam* beam = boss->GetBeam();
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetParams().fadeFrames, 10);
    EXPECT_EQ(beam->GetParams().sourceNode, boss->FindPart(Txt(txt::CarrierBeamPart)));
    EXPECT_EQ(beam->GetParams().gatherNode, boss->FindPart(Txt(txt::CarrierBeamSecondPart)));
    // This flag hides the rig's list of the same name inside the test; StepFired still works on
    // the list. It keeps its value once true, because the beam is no longer firing when the loop
    // ends.
    bool fired = false;
    while (boss->GetStateFrames() < 170) {
        Step(*boss);
        // Stepping the boss alone is not enough: the beam is one of the fired objects and goes
        // from charging to firing through its own steps.
        StepFired();
        fired = fired || beam->GetState() == TimedBeam::kFiring;
    }
    EXPECT_TRUE(fired);
    // Stopped at 170, faded and forgotten before the state ends.
    while (boss->GetState() == 5) {
        Step(*boss);
        StepFired();
    }
    EXPECT_EQ(boss->GetBeam(), nullptr);
    // The boss has already let go of the beam, but the object is still held among the fired ones,
    // so its state can be read here.
    EXPECT_TRUE(beam->IsDead());
}

TEST_F(MiddleBossEscortedTest, SalvosFlyStraightUntilTheSpinGrowsAndFlipSidesOnAlternateSalvos) {
    SetGame(2, 2);
    auto boss = Boss();
    while (boss->GetState() != 11 && boss->GetFrame() < 3600) {
        Step(*boss);
        ClearFired();
    }
    ASSERT_EQ(boss->GetState(), 11);
    // Salvos at state frames 61, 73, 85 on difficulty 2: w = 0, +0.001, -0.002.
    const float expected[3] = {0.0f, 0.001f, -0.002f};
    for (const float w : expected) {
        // Runs on until a step produces bullets. The clear after each checked salvo empties the
        // list again, which sends the next round on to the following salvo.
        while (Bullets().empty()) {
            ClearFired();
            Step(*boss);
        }
        const std::vector<EnemyBullet*> bullets = Bullets();
        // One bullet for each of the model's nine gun parts. The count is asserted because the
        // fifth bullet is read below.
        ASSERT_EQ(bullets.size(), 9u);
        // The first gun turns by +w, the fifth by -w.
        EXPECT_NEAR(bullets[0]->GetAngle(), w, 1e-5f);
        EXPECT_NEAR(bullets[4]->GetAngle(), -w, 1e-5f);
        EXPECT_EQ(bullets[0]->GetType(), 226);
        ClearFired();
    }
}

TEST_F(MiddleBossEscortedTest, OnTheHardestTheFinaleLaysThreeTrackLasers) {
    SetGame(2, 3);
    rig->player->SetXY(100.0f, 240.0f);
    auto boss = Boss();
    while (boss->GetState() != 6 && boss->GetFrame() < 3600) {
        Step(*boss);
        ClearFired();
    }
    ASSERT_EQ(boss->GetState(), 6);
    // Nothing is cleared during these 15 frames, so the lasers they lay add up in the fired list,
    // while those of earlier states were already removed by the loop above.
    StepFrames(*boss, 15);
    std::size_t lasers = 0;
    for (const auto& object : fired)
        lasers += dynamic_cast<TrackLaser*>(object.get()) != nullptr ? 1 : 0;
    EXPECT_EQ(lasers, 3u);
}

TEST_F(MiddleBossEscortedTest, TheWreckCallsTheEscortsOnceAndOnlyWhenKilledWithTheSwarmsAllowed) {
    struct Case {
        const char* what;
        bool kill;
        std::int32_t swarmStop;
        std::size_t escorts;
        std::size_t swarm;
    } const cases[] = {
        {"killed", true, 0, 3, 24},
        {"killed with the swarm stop set", true, 1, 0, 0},
        {"left on the time limit", false, 0, 0, 0},
    };
    RecordSpawns(txt::KindMiddleEscort);
    for (const Case& c : cases) {
        SetGame(2, 1);
        // Events scheduled by an earlier case would otherwise still be in the script and be
        // counted again, making the case with the swarm stop fail.
        rig->session.script.Reset();
        SetCounter(Txt(txt::SwarmSpawnStop), c.swarmStop);
        auto boss = Boss();
        StepFrames(*boss, 400);
        if (c.kill) {
            // Killing the boss does not remove it: it goes to the wreck state and has to be
            // stepped on until it is dead.
            ASSERT_TRUE(boss->Kill());
            EXPECT_EQ(boss->GetState(), 9) << c.what;
        }
        int frames = 0;
        while (!boss->IsDead() && frames < 5000) {
            Step(*boss);
            ClearFired();
            ++frames;
        }
        EXPECT_TRUE(boss->IsDead()) << c.what;
        // Both ways out end beyond the left edge, so the position does not tell a kill from the
        // time limit; the escorts do.
        EXPECT_LT(boss->GetX(), -200.0f) << c.what;
        EXPECT_EQ(boss->EscortsSent(), c.escorts > 0) << c.what;
        std::size_t escorts = 0;
        // The three escorts arrive by two routes: two are spawned at once and recorded, the third
        // is scheduled in the script. The sum must be compared, as either count alone would be
        // short.
        for (const auto& spawn : RecordedSpawns())
            escorts += spawn[0] == Txt(txt::KindMiddleEscort) ? 1 : 0;
        escorts += Scheduled(txt::KindMiddleEscort);
        EXPECT_EQ(escorts, c.escorts) << c.what;
        EXPECT_EQ(Scheduled(txt::KindSwarm), c.swarm) << c.what;
        // The recording is set up once for all cases, so its entries are dropped here before the
        // next boss adds its own.
        RecordedSpawns().clear();
    }
}

TEST_F(MiddleBossEscortedTest, TheEscortCallsOrderDelaysAndArguments) {
    SetGame(2, 1);
    rig->session.script.Reset();
    RecordSpawns(txt::KindMiddleEscort);
    auto boss = Boss();
    // Called directly instead of through a kill, so that the order, the arguments and the delays
    // can be checked without stepping the wreck.
    boss->ScheduleEscorts();
    // The first two at once, the third 40 frames later; then the swarm rows from 50 to 325.
    EXPECT_EQ(RecordedSpawns(), (std::vector<std::vector<std::string>>{
                                    {Txt(txt::KindMiddleEscort), Txt(txt::BossEscortName1), "2", "150"},
                                    {Txt(txt::KindMiddleEscort), Txt(txt::BossEscortName2), "3", "330"}}));
    const std::vector<std::vector<std::string>> spawns = ScheduledSpawns();
    // The first scheduled spawn is the third escort and the other 24 are the swarm. The size is
    // asserted before the entries are read by index.
    ASSERT_EQ(spawns.size(), 1u + 24u);
    EXPECT_EQ(spawns[0], (std::vector<std::string>{Txt(txt::KindMiddleEscort), Txt(txt::BossEscortName3), "4", "240"}));
    for (std::size_t i = 1; i < spawns.size(); ++i) {
        // The swarm alternates between the two rows, starting with 60 at index 1 and 420 at index
        // 2.
        const std::string row = i % 2 == 1 ? "60" : "420";
        EXPECT_EQ(spawns[i], (std::vector<std::string>{Txt(txt::KindSwarm), Txt(txt::EscortedSwarmName), "1", row,
                                                       Txt(txt::SwarmSpawnedByEnemyTag)}))
            << i;
    }
    std::vector<std::int32_t> times;
    for (const ScriptEvent& event : rig->session.script.Events())
        times.push_back(event.time);
    // Only differences are compared, so the script's time at the moment of the call does not
    // matter. The third escort at 40 and the first swarm spawn at 50 are 10 apart; the swarm runs
    // from 50 to 325, which gives 275.
    EXPECT_EQ(times.front() + 10, times[1]);
    EXPECT_EQ(times.back() - times[1], 275);
}

} // namespace
