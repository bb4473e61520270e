// The middle escort: the riders it places, the stage-index-2 class's release conditions by mode,
// dive, attack, leaving or self-destruction and the swarms its death sends; the stage-index-5
// class's attack while the player is ahead, its cycles and announcements; the wreck of both; and the
// shipped model's riders, which stay on their mounts as either class enters.
#include "Game/Character/Enemy/EnemyMiddleEscort.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/Enemy/EnemyAttacker.h"
#include "Game/Character/Player.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/ShippedData.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Drives middle escorts frame by frame on the enemy test rig and checks what they leave behind:
// state numbers, counters, bullets, recorded rider spawns and scheduled script events. A test
// picks stage and difficulty with SetGame first, because the creator's answer depends on both,
// then builds an escort from script-style tokens, steps it and reads the results. The escorts
// share one session and the name "esc", so their counters have the same keys, and the tests that
// read counters call Reset between escorts. The last test swaps the small built model for the
// shipped one and steps real riders along with the escort.
class MiddleEscortTest : public EnemyKindTest {
protected:
    // The built model carries just the five named parts, a unit or two from the origin, so no
    // shipped file is needed. Spawns of the attacker kind are recorded, which lets tests read the
    // riders' tokens. The player starts on the left, ahead of an escort that enters from the
    // right.
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::MiddleEscortMountA, {0, 1, 0}},
                            {txt::MiddleEscortMountB, {0, -1, 0}},
                            {txt::MiddleEscortMountC, {0, 0, 1}},
                            {txt::MiddleEscortGun, {0, 0, -2}},
                            {txt::MiddleEscortTail, {0, 0, 2}}});
        RecordSpawns(txt::KindAttacker);
        rig->player->SetXY(100.0f, 240.0f);
    }
    // Puts the kind and the name "esc" before the arguments, the token order the creator reads.
    // The result is null when the creator refuses the stage, difficulty or tags.
    std::unique_ptr<EnemyMiddleEscort> Escort(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindMiddleEscort), "esc"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Take<EnemyMiddleEscort>(CreateEnemyMiddleEscort(Params(model, tokens)));
    }
    // Reads a counter the escort publishes under its own name plus a suffix. The "esc" here must
    // match the name given in Escort, or each lookup would miss.
    std::int32_t Phase(TextId suffix) { return rig->session.counters.Get(std::string("esc") + Txt(suffix)); }
    // Counts tokens equal to the kind over the scheduled spawns, not the spawns themselves. The
    // two agree as long as a spawn names its kind once.
    std::size_t Scheduled(TextId kind) {
        std::size_t n = 0;
        for (const auto& spawn : ScheduledSpawns())
            n += static_cast<std::size_t>(std::count(spawn.begin(), spawn.end(), Txt(kind)));
        return n;
    }
    // Clears what outlives an escort: counters, script events, recorded spawns and fired objects.
    // The player's position and the game setting stay as they were, so a test changes those
    // itself.
    void Reset() {
        rig->session.counters.Clear();
        rig->session.script.Reset();
        RecordedSpawns().clear();
        ClearFired();
    }
    std::int32_t model = -1;
};

TEST_F(MiddleEscortTest, TheCreatorAndTheRidersItPlaces) {
    const std::string tags[4] = {Txt(txt::EnemyTagDifficulty0), Txt(txt::EnemyTagDifficulty1),
                                 Txt(txt::EnemyTagDifficulty2), Txt(txt::EnemyTagDifficulty3)};
    // At stage index 5 the tag must match the running difficulty: the third tag gives an escort at
    // d = 2 and null at 0, 1 and 3, and leaving the tag out gives null too. Stage index 2 accepts
    // the first tag at each difficulty, and stage index 3 yields nothing even with the matching
    // one.
    for (std::int32_t d = 0; d < 4; ++d) {
        SetGame(5, d);
        EXPECT_EQ(Escort({"200", tags[2]}) != nullptr, d == 2) << d;
        EXPECT_EQ(Escort({"200"}), nullptr);
        SetGame(2, d);
        EXPECT_NE(dynamic_cast<EnemyMiddleEscortStage2*>(Escort({"3", "200", tags[0]}).get()), nullptr);
        SetGame(3, d);
        EXPECT_EQ(Escort({"3", "200", tags[d]}), nullptr);
    }
    SetGame(2, 1);
    // The escorts created in the loop recorded riders too; without this clear the count of three
    // below would fail.
    RecordedSpawns().clear();
    auto escort = Escort({"4", "200"});
    ASSERT_EQ(RecordedSpawns().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& spawn = RecordedSpawns()[i];
        ASSERT_EQ(spawn.size(), 8u);
        EXPECT_EQ(spawn[1], std::string("esc") + Txt(txt::EscortGuardSuffix));
        EXPECT_EQ(spawn[2], Txt(txt::EnemyChildMarker));
        EXPECT_EQ(spawn[3], "esc");
        // The mount is passed as a part index of this escort's model, in the order A, B, C, and
        // field 6 repeats that order as 0, 1, 2. A rider's tokens therefore fit only the model its
        // escort was built on.
        EXPECT_EQ(spawn[4], std::to_string(escort->FindPart(Txt(i == 0   ? txt::MiddleEscortMountA
                                                                 : i == 1 ? txt::MiddleEscortMountB
                                                                          : txt::MiddleEscortMountC))));
        EXPECT_EQ(spawn[5], "4");
        EXPECT_EQ(spawn[6], std::to_string(i));
        EXPECT_EQ(spawn[7], Txt(txt::LaserAttackerTag));
    }
}

TEST_F(MiddleEscortTest, AWaitingEscortIsReleasedByItsModesCounters) {
    using Counters = std::vector<std::pair<TextId, std::int32_t>>;
    struct Case {
        std::string mode;
        Counters counters;
        std::int32_t state;
    };
    // Rows come in pairs around a threshold. On mode 0, signal A at 2 is enough, while at 1 it
    // also needs B at 5, and 4 is too few. On mode 1 a count of 15 releases but 16 does not, so
    // passing the number is no release. State 1 is still waiting, 2 is the dive and 6 is leaving;
    // mode 9 answers to neither signal it is given.
    const Case cases[] = {
        {"0", {{txt::EscortSignalA, 2}}, 2},
        {"0", {{txt::EscortSignalA, 1}, {txt::EscortSignalB, 5}}, 2},
        {"0", {{txt::EscortSignalA, 1}, {txt::EscortSignalB, 4}}, 1},
        {"1", {{txt::EscortWaveKills, 15}}, 2},
        {"1", {{txt::EscortWaveKills, 16}}, 1},
        // Released and called back in one frame: it leaves and never attacks.
        {"1", {{txt::EscortWaveKills, 15}, {txt::EscortSignalC, 1}}, 6},
        {"1", {{txt::EscortSignalC, 1}}, 6},
        {"2", {{txt::SwarmWaveDestroyed, 1}}, 2},
        {"2", {{txt::SwarmWaveDestroyed, 1}, {txt::SwarmSpawnStop, 1}}, 6},
        {"3", {{txt::EscortEngageFlag3, 1}}, 2},
        {"3", {{txt::EscortEngageFlag4, 1}}, 1},
        {"4", {{txt::EscortEngageFlag4, 1}}, 2},
        {"9", {{txt::EscortSignalA, 2}, {txt::SwarmSpawnStop, 1}}, 1},
    };
    SetGame(2, 2);
    for (const Case& c : cases) {
        Reset();
        auto escort = Escort({c.mode, "200"});
        // The counters are set only after the escort has settled into state 1, so the single step
        // that follows shows the release check alone and not the entry.
        for (int f = 0; f < 152; ++f)
            Step(*escort);
        EXPECT_EQ(escort->GetState(), 1);
        // Nothing to shoot while it waits far back.
        EXPECT_TRUE(escort->GetHitArea().Shapes().empty());
        for (const auto& [name, value] : c.counters)
            SetCounter(Txt(name), value);
        Step(*escort);
        EXPECT_EQ(escort->GetState(), c.state) << "mode " << c.mode;
    }
}

TEST_F(MiddleEscortTest, AReleasedEscortDivesAttacksAndLeavesOrDestroysItself) {
    struct Case {
        std::int32_t difficulty;
        std::size_t bullets;
        bool killsItself;
    };
    // 450 attack frames: pairs every 15 or 4 frames on 1 and 2; on 3 a shot every 3 frames.
    const Case cases[] = {{0, 0, false}, {1, 62, false}, {2, 226, false}, {3, 0, true}};
    // A pair leaves on the first attack frame as well, which gives the odd-looking totals: 450 /
    // 15 = 30 intervals make 31 pairs or 62 bullets, and 450 / 4 = 112 whole intervals make 113
    // pairs or 226.
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        Reset();
        auto escort = Escort({"3", "200"});
        for (int f = 0; f < 152; ++f)
            Step(*escort);
        SetCounter(Txt(txt::EscortEngageFlag3), 1);
        Step(*escort);
        ASSERT_EQ(escort->GetState(), 2);
        // The dive ends near x 500 within these 91 frames. Only then does the escort have a shape
        // to hit and raise its engaged counter.
        for (int f = 0; f < 91; ++f)
            Step(*escort);
        EXPECT_EQ(escort->GetState(), 3);
        EXPECT_EQ(escort->GetHitArea().Shapes().size(), 1u);
        EXPECT_EQ(Phase(txt::EscortEngagedSuffix), 1);
        EXPECT_NEAR(escort->GetX(), 500.0f, 1.0f);
        for (int f = 0; f < 451; ++f)
            Step(*escort);
        // A zero in the table means the count is not compared, not that no bullet was fired;
        // difficulty 3 does shoot.
        if (c.bullets > 0) {
            EXPECT_EQ(Bullets().size(), c.bullets) << c.difficulty;
        }
        EXPECT_EQ(escort->IsKilled(), c.killsItself) << c.difficulty;
        // A kill sets the state to -1, while an escort that leaves goes to 6 and is not counted as
        // killed.
        EXPECT_EQ(escort->GetState(), c.killsItself ? -1 : 6);
        // A self-destroyed mode-3 escort sends its twenty swarm craft and lets its riders go.
        EXPECT_EQ(Scheduled(txt::KindSwarmSecond), c.killsItself ? 20u : 0u);
        EXPECT_EQ(Phase(txt::EscortReleaseSuffix), c.killsItself ? 1 : 0);
        // Both endings must finish within 400 frames, the flight off the screen as well as the
        // wreck.
        StepFor(*escort, 400);
        EXPECT_TRUE(escort->IsDead());
    }
}

TEST_F(MiddleEscortTest, TheDeathSwarmsByModeAndHoldAndTheWreck) {
    struct Case {
        std::string mode;
        std::int32_t hold;
        std::size_t swarms;
        std::int32_t firstDelay;
    };
    // The hold counter matters to mode 0 only: at 1 it cancels the ten craft, while mode 3 sends
    // its twenty even with a hold of 5. Mode 2 sends none. The delay column has no meaning in rows
    // without craft, since no event is there to compare.
    const Case cases[] = {{"3", 0, 20, 40}, {"3", 5, 20, 40}, {"0", 0, 10, 60}, {"0", 1, 0, 0}, {"2", 0, 0, 0}};
    SetGame(2, 1);
    for (const Case& c : cases) {
        Reset();
        SetCounter(Txt(txt::EscortSwarmHold), c.hold);
        auto escort = Escort({c.mode, "200"});
        Step(*escort);
        // Taken before Die, because the events are stored at absolute script times and the
        // expected delays of 40 and 60 count from the moment of the kill.
        const std::int32_t now = rig->session.scriptTime;
        escort->Die();
        EXPECT_EQ(Phase(txt::EscortReleaseSuffix), 1);
        EXPECT_EQ(Scheduled(txt::KindSwarmSecond), c.swarms) << c.mode << " " << c.hold;
        const auto events = rig->session.script.Events();
        if (!events.empty()) {
            EXPECT_EQ(events.front().time - now, c.firstDelay);
        }
        // Named after the wave its kills count on mode 0.
        if (c.mode == "0" && c.swarms > 0) {
            EXPECT_EQ(std::count(events.front().arguments.begin(), events.front().arguments.end(),
                                 Txt(txt::EscortWaveKills)),
                      1);
        }
        // The wreck tumbles 30 frames, then goes; the remove-all signal does not take it early.
        SetCounter(Txt(txt::EscortRemoveAll), 1);
        // StepFor gives back the frames stepped until the enemy was gone, so 30 is the wreck's
        // whole life even though 100 were allowed.
        EXPECT_EQ(StepFor(*escort, 100), 30);
    }
    // Remove-all takes a living escort without a kill.
    Reset();
    auto escort = Escort({"0", "200"});
    Step(*escort);
    SetCounter(Txt(txt::EscortRemoveAll), 1);
    Step(*escort);
    EXPECT_TRUE(escort->IsDead());
    EXPECT_FALSE(escort->IsKilled());
}

TEST_F(MiddleEscortTest, TheStage5EscortAttacksOnlyWithThePlayerAheadAndReleasesPastIt) {
    const std::string tags[4] = {Txt(txt::EnemyTagDifficulty0), Txt(txt::EnemyTagDifficulty1),
                                 Txt(txt::EnemyTagDifficulty2), Txt(txt::EnemyTagDifficulty3)};
    // Behind it when the approach ends: it withdraws at once, silent.
    SetGame(5, 1);
    Reset();
    rig->player->SetXY(600.0f, 100.0f);
    auto shy = Escort({"240", tags[1]});
    // The 46 steps cover the approach and the frame on which the escort chooses between attack
    // (state 1) and withdrawal (state 2). The player's place at that frame decides, so it is set
    // before the first step.
    for (int f = 0; f < 46; ++f)
        Step(*shy);
    EXPECT_EQ(shy->GetState(), 2);
    EXPECT_EQ(Phase(txt::EscortEngagedSuffix), 0);
    EXPECT_TRUE(Bullets().empty());

    // On difficulty 0 the spread runs 0.21, 0.42, then 0.63 wraps to 0.13.
    SetGame(5, 0);
    Reset();
    rig->player->SetXY(100.0f, 240.0f);
    auto easy = Escort({"240", tags[0]});
    for (int f = 0; f < 46; ++f)
        Step(*easy);
    ASSERT_EQ(easy->GetState(), 1);
    EXPECT_EQ(Phase(txt::EscortEngagedSuffix), 1);
    // The first step of the spread is taken as the attack begins, so it already reads 0.21 here.
    // Later steps come 15 frames apart; 0.42 + 0.21 = 0.63 is brought down by 0.5 to 0.13.
    EXPECT_NEAR(easy->GetSpread(), 0.21f, 1e-5f);
    const float spreads[] = {0.42f, 0.13f};
    for (const float expected : spreads) {
        for (int f = 0; f < 15; ++f)
            Step(*easy);
        EXPECT_NEAR(easy->GetSpread(), expected, 1e-5f);
    }

    // On difficulty 3 four aimed singles, then twelve widening pairs, the last after the reset.
    SetGame(5, 3);
    // Reset leaves the player at x 100 from the previous part, which is what lets this escort
    // choose the attack.
    Reset();
    auto hard = Escort({"240", tags[3]});
    for (int f = 0; f < 46; ++f)
        Step(*hard);
    ASSERT_EQ(hard->GetState(), 1);
    for (int f = 0; f < 31; ++f)
        Step(*hard);
    const auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 4u + 24u);
    // Bullets are listed in firing order: indices 0 to 3 are the aimed singles and 4 to 27 the
    // twelve pairs. The last pair is 26 and 27, and its two headings are equal because the reset
    // has just closed the spread.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(bullets[i]->GetType(), 21);
    EXPECT_EQ(bullets[4]->GetType(), 311);
    EXPECT_FLOAT_EQ(bullets[26]->GetHeading(), bullets[27]->GetHeading());
    EXPECT_FLOAT_EQ(hard->GetBurstSpeed(), 2.5f);
    EXPECT_EQ(hard->GetBurstCount(), 0);
    // It breaks off at 120 and announces the release while passing the player.
    rig->player->SetXY(300.0f, 240.0f);
    StepFor(*hard, 200);
    EXPECT_EQ(Phase(txt::EscortWithdrawSuffix), 1);
    EXPECT_EQ(Phase(txt::EscortReleaseSuffix), 1);
}

// The shipped model's mounts: both classes enter from the right, and a rider whose mount stood
// past its removal line at x 800 was dropped on its first frame, so the escort flew bare.
TEST_F(MiddleEscortTest, TheShippedEscortsRidersStayOnTheirMountsThroughTheEntry) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
    // This model is loaded outside BuildModel, so the test destroys its nodes itself at the end.
    const std::int32_t shipped = gGraphicsDevice.LoadModel("data\\model\\middleescort.lws", "");
    ASSERT_NE(gGraphicsDevice.GetNode(shipped), nullptr);
    const std::int32_t rider = BuildModel({{txt::AttackerNose, {0, 0, -1}},
                                           {txt::AttackerTail, {0, 0, 1}},
                                           {txt::AttackerChargePort, {0, 0, -0.8f}}});
    struct Case {
        std::int32_t stage;
        std::vector<std::string> arguments;
    } const cases[] = {
        {5, {"240", Txt(txt::EnemyTagDifficulty3)}},
        {5, {"60", Txt(txt::EnemyTagDifficulty3)}},
        {2, {"4", "200"}},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, 3);
        Reset();
        std::vector<std::string> tokens = {Txt(txt::KindMiddleEscort), "esc"};
        tokens.insert(tokens.end(), c.arguments.begin(), c.arguments.end());
        // Calls the creator directly because the fixture's Escort would use the small built model,
        // whose mounts lie elsewhere.
        auto escort = Take<EnemyMiddleEscort>(CreateEnemyMiddleEscort(Params(shipped, tokens)));
        ASSERT_NE(escort, nullptr) << c.stage;
        ASSERT_EQ(RecordedSpawns().size(), 3u) << c.stage;
        std::vector<std::unique_ptr<Enemy>> riders;
        for (const auto& spawn : RecordedSpawns()) {
            // Each rider is built from the very tokens its escort recorded, so the parent name and
            // the part index are tested as passed on, not retyped here.
            riders.push_back(Take<Enemy>(EnemyAttacker::Create(Params(rider, spawn))));
            ASSERT_NE(riders.back(), nullptr) << c.stage;
        }
        for (int f = 0; f < 45; ++f) {
            // The escort moves first, so that each rider follows its mount's position of the same
            // frame. The 45 frames stay inside the stage-index-5 approach and the stage-index-2
            // wait.
            Step(*escort);
            for (std::size_t i = 0; i < riders.size(); ++i) {
                Step(*riders[i]);
                ASSERT_FALSE(riders[i]->IsDead()) << c.stage << " " << c.arguments[0] << " rider " << i << " frame " << f;
            }
        }
        // Each still rides its own mount.
        const TextId mounts[3] = {txt::MiddleEscortMountA, txt::MiddleEscortMountB, txt::MiddleEscortMountC};
        // Being alive is not enough: a rider that lost its mount could still be flying. Spawn
        // order equals mount order, so rider i is compared with mount i.
        for (std::size_t i = 0; i < riders.size(); ++i) {
            float x = 0, y = 0;
            ASSERT_TRUE(escort->GetPartXY(Txt(mounts[i]), &x, &y));
            EXPECT_NEAR(riders[i]->GetX(), x, 1.0f) << c.stage << " rider " << i;
            EXPECT_NEAR(riders[i]->GetY(), y, 1.0f) << c.stage << " rider " << i;
        }
    }
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(shipped));
}

} // namespace
