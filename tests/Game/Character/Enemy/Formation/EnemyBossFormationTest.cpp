// The formation boss: the units each wave seats and the seats it hides, the wave pulses, the lives
// with their interludes, turns and reseats, the summed hit points it shows, the final death with
// its bursts from the effect generator and the script clock, and a stage without the turntable.
#include "Game/Character/Enemy/Formation/EnemyBossFormation.h"

#include "Game/Character/Enemy/Formation/FormationRig.h"

#include "Data/RandomGenerator.h"
#include "Data/StringFormat.h"

#include <string>
#include <vector>

namespace {

using Tokens = std::vector<std::string>;

class FormationBossTest : public FormationTest {
protected:
    void SetUp() override {
        FormationTest::SetUp();
        // The five kinds that the waves seat are recorded, so the tests can compare the commands
        // themselves, token by token, through RecordedSpawns().
        for (TextId kind : {txt::KindFormationFighter, txt::KindFormationLauncher, txt::KindFormationGuard,
                            txt::KindFormationBeamer, txt::KindFormationLeader})
            RecordSpawns(kind);
    }

    // The command has no tokens beyond kind and name, and the model is empty. Tests that need a
    // difficulty or a turntable set them up before this call, because the lives and the table's
    // preparation are already checked right after it.
    std::unique_ptr<EnemyBossFormation> Boss() {
        return Take<EnemyBossFormation>(
            CreateEnemyBossFormation(Params(BuildModel({}), {Txt(txt::KindBossFormation), "boss"})));
    }

    std::int32_t Counter(TextId id) const { return rig->session.counters.Get(Txt(id)); }
    void Set(TextId id, std::int32_t value) { SetCounter(Txt(id), value); }
    // Steps until the state's own frame count is reached, or until the boss is dead. That count
    // starts again when a wave is lost, so 89 after a long wave means 89 frames into the
    // interlude. When the count is already there, no step is made.
    void StepTo(EnemyBossFormation& boss, std::int32_t stateFrame) {
        while (boss.GetStateFrames() < stateFrame && !boss.IsDead())
            Step(boss);
    }
    // 49 is the character code of '1', so index 0 gives a name ending in '1' and index 4 one
    // ending in '5'.
    static std::string Name(TextId format, int i) { return FormatString(Txt(format), 49 + i); }
};

TEST_F(FormationBossTest, EachWaveSeatsItsUnitsWithTheirTokensAndHidesTheirSeats) {
    FakeTurntable* table = AddTurntable();
    auto boss = Boss();
    ASSERT_NE(boss, nullptr);
    // Gives the seat's node id as text, in the form in which it travels in a spawn command.
    const auto seat = [&](int s) { return std::to_string(table->seats[static_cast<std::size_t>(s)]); };
    const std::string fighter = Txt(txt::KindFormationFighter);
    // The list follows the exact order of spawning, wave by wave: 5, 3, 5 and 6 units, which
    // together fill the 19 seats 0 to 18.
    std::vector<Tokens> expected;
    for (int i = 0; i < 5; ++i)
        expected.push_back({fighter, Txt(txt::Wave0Fighters), Name(txt::Wave0NameFormat, i), seat(i), Txt(txt::TagFighterA)});
    // In wave 1 the launcher on seat 7 comes before the fighters on 5 and 6, which is why 7 stands
    // before 5 in the hidden list below as well.
    expected.push_back({Txt(txt::KindFormationLauncher), Txt(txt::Wave1Launcher), Txt(txt::LauncherName), seat(7)});
    // These fighters carry one token more than those of the other waves: their index, between the
    // seat and the tag.
    for (int i = 0; i < 2; ++i)
        expected.push_back({fighter, Txt(txt::Wave1Fighters), Name(txt::Wave1NameFormat, i), seat(5 + i),
                            std::to_string(i), Txt(txt::TagFighterB)});
    for (int i = 0; i < 2; ++i)
        expected.push_back({fighter, Txt(txt::Wave2Fighters), Name(txt::Wave2FighterNameFormat, i), seat(8 + i),
                            Txt(txt::TagFighterC)});
    expected.push_back({Txt(txt::KindFormationGuard), Txt(txt::Wave2Guard), Txt(txt::GuardName), seat(10)});
    for (int i = 0; i < 2; ++i)
        expected.push_back({Txt(txt::KindFormationBeamer), Txt(txt::Wave2Beamers), Name(txt::Wave2BeamerNameFormat, i),
                            seat(11 + i)});
    // The four fighters split into two wings: 0 and 1 carry the name of wing A, 2 and 3 that of
    // wing B. The leaders below name the same wings, seat 17 for A and seat 18 for B.
    for (int i = 0; i < 4; ++i)
        expected.push_back({fighter, Txt(i < 2 ? txt::Wave3WingA : txt::Wave3WingB),
                            Name(txt::Wave3FighterNameFormat, i), seat(13 + i), Txt(txt::TagFighterD)});
    for (int j = 0; j < 2; ++j)
        expected.push_back({Txt(txt::KindFormationLeader), Txt(txt::Wave3Leaders), Name(txt::Wave3LeaderNameFormat, j),
                            seat(17 + j), Txt(j == 0 ? txt::Wave3WingA : txt::Wave3WingB)});
    // The waves are called directly, without a step in between, so only the seating is tested and
    // no timer plays a part.
    for (int wave = 0; wave < 4; ++wave)
        boss->SpawnWave(wave);
    EXPECT_EQ(RecordedSpawns(), expected);
    EXPECT_EQ(table->hidden, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 7, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(Name(txt::Wave0NameFormat, 0).back(), '1');
}

TEST_F(FormationBossTest, FourWavesWithPulsesInterludesAndReseatsEndInTheFinalDeath) {
    SetGame(4, 1);
    FakeTurntable* table = AddTurntable();
    auto boss = Boss();
    // The table is prepared once, with false here; on difficulty 0 the same call gets true.
    EXPECT_EQ(table->prepared, std::vector<bool>{false});
    // Four shield segments that stop shots without damage, one per seat model.
    ASSERT_EQ(boss->GetHitArea().Shapes().size(), 4u);
    for (const HitShape& shape : boss->GetHitArea().Shapes())
        EXPECT_EQ(shape.id, kShapeArmour);
    EXPECT_EQ(boss->GetLives(), 4);

    // Nothing may be seated at 179, while the gauge already shows the full 10000; the next step
    // starts the first wave.
    StepTo(*boss, 179);
    EXPECT_TRUE(RecordedSpawns().empty());
    EXPECT_EQ(boss->GetHitPoints(), 10000);
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 1);
    EXPECT_EQ(RecordedSpawns().size(), 5u);
    EXPECT_EQ(boss->GetCountdown(), 3600);

    // The shown hit points are what the units reported this frame; the counter is read once.
    Set(txt::Wave0Hp, 7000);
    Step(*boss);
    EXPECT_EQ(boss->GetHitPoints(), 7000);
    EXPECT_EQ(Counter(txt::Wave0Hp), 0);

    // The first pulse at state frame 2400: 1 for one frame, 2 for the next, then gone.
    StepTo(*boss, 2399);
    EXPECT_EQ(Counter(txt::Wave0Signal), 0);
    Step(*boss);
    EXPECT_EQ(Counter(txt::Wave0Signal), 1);
    EXPECT_EQ(Counter(txt::Wave0Cycles), 1);
    Step(*boss);
    EXPECT_EQ(Counter(txt::Wave0Signal), 2);
    Step(*boss);
    EXPECT_EQ(Counter(txt::Wave0Signal), 0);

    // Waves end by their kill counters; each interlude turns the table at frame 90 and seats the
    // next wave at 125 with its countdown and hit points.
    struct Wave {
        std::vector<TextId> killCounters;
        std::int32_t units;
        std::int32_t countdown;
        std::int32_t hitPoints;
    };
    const Wave next[3] = {{{txt::Wave1Launcher, txt::Wave1Fighters}, 3, 3000, 10000},
                          {{txt::Wave2Fighters, txt::Wave2Beamers, txt::Wave2Guard}, 5, 3600, 13000},
                          {{txt::Wave3WingA, txt::Wave3WingB, txt::Wave3Leaders}, 6, 4800, 14000}};
    Set(txt::Wave0Fighters, 5);
    // Each pass loses one wave and brings in the next, and the state climbs by three. For w = 0 it
    // goes 2, 3, 4: waiting for the turn, turned, new wave running. For w = 2 it goes 8, 9, 10.
    for (int w = 0; w < 3; ++w) {
        Step(*boss);
        EXPECT_EQ(boss->GetKillCount(), w + 1);
        EXPECT_EQ(boss->GetState(), 2 + 3 * w);
        EXPECT_EQ(boss->GetHitPoints(), 0) << "between waves the gauge reads no unit";
        StepTo(*boss, 89);
        EXPECT_EQ(table->turns, w);
        Step(*boss);
        EXPECT_EQ(table->turns, w + 1);
        EXPECT_EQ(boss->GetState(), 3 + 3 * w);
        // Emptied before the seating, so that the size checked below counts the units of the new
        // wave alone.
        RecordedSpawns().clear();
        StepTo(*boss, 124);
        EXPECT_TRUE(RecordedSpawns().empty());
        Step(*boss);
        EXPECT_EQ(boss->GetState(), 4 + 3 * w);
        EXPECT_EQ(static_cast<std::int32_t>(RecordedSpawns().size()), next[w].units);
        EXPECT_EQ(boss->GetCountdown(), next[w].countdown);
        EXPECT_EQ(boss->GetMaxHitPoints(), next[w].hitPoints);
        EXPECT_FALSE(boss->IsKilled());
        // The first counter takes the remainder and the others 1 each, so the sum equals the
        // number of units. Wave 1 has 3 units and two counters: 3 - 2 + 1 = 2, plus 1, gives 3.
        // The launcher's counter gets 2 although only one was seated, so it is the sum that ends a
        // wave. The next step, at the top of the loop or after it, reads them.
        for (std::size_t k = 0; k < next[w].killCounters.size(); ++k)
            Set(next[w].killCounters[k], k == 0 ? next[w].units - static_cast<std::int32_t>(next[w].killCounters.size()) + 1 : 1);
    }
    // A value well away from the end time, so that the jump of the script clock at the last kill
    // can be seen.
    rig->session.scriptTime = 100;
    Step(*boss);
    EXPECT_EQ(boss->GetKillCount(), 4);
    EXPECT_EQ(boss->GetState(), -1);
    EXPECT_EQ(rig->session.scriptTime, EnemyBossFormation::kEndTime);

    // The death bursts draw from the effect generator only; the table breaks at frame 300.
    const std::uint32_t gameDraws = gGameRandom.GetDrawCount();
    StepTo(*boss, 299);
    EXPECT_FALSE(boss->IsDead());
    // Frames 0 to 299 make 300 / 12 = 25 windows, the last of them running from 288 to 299.
    EXPECT_EQ(boss->GetBurstStep(), 25) << "one small burst in each 12-frame window";
    Step(*boss);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_EQ(table->breaks, 1);
    EXPECT_EQ(gGameRandom.GetDrawCount(), gameDraws);
}

TEST_F(FormationBossTest, OnDifficultyZeroTheThirdLostWaveIsTheLast) {
    SetGame(4, 0);
    FakeTurntable* table = AddTurntable();
    auto boss = Boss();
    EXPECT_EQ(table->prepared, std::vector<bool>{true});
    // One life fewer than on difficulty 1, so the loss of wave 2 already ends the fight.
    EXPECT_EQ(boss->GetLives(), 3);
    StepTo(*boss, 180);
    Set(txt::Wave0Fighters, 5);
    Step(*boss);
    // Runs through the turn at 90 and the seating at 125 in one go; the second such run ends in
    // state 7, with wave 2 in play.
    StepTo(*boss, 125);
    Set(txt::Wave1Launcher, 1);
    Set(txt::Wave1Fighters, 2);
    Step(*boss);
    StepTo(*boss, 125);
    EXPECT_EQ(boss->GetState(), 7);
    // Here the counters get the true split of the wave: two fighters, two beamers and one guard,
    // five in all.
    Set(txt::Wave2Fighters, 2);
    Set(txt::Wave2Beamers, 2);
    Set(txt::Wave2Guard, 1);
    // Cleared before the last kill, so that the list still being empty after 400 more frames
    // proves no further wave was seated.
    RecordedSpawns().clear();
    Step(*boss);
    EXPECT_EQ(boss->GetState(), -1);
    EXPECT_EQ(rig->session.scriptTime, EnemyBossFormation::kEndTime);
    // 400 is more than the 300 frames that the death takes, and stepping ends with the boss.
    StepFor(*boss, 400);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_TRUE(RecordedSpawns().empty()) << "wave 3 never comes";
}

TEST_F(FormationBossTest, WithoutTheTurntableItStillSeatsItsWavesAndDies) {
    SetGame(4, 2);
    auto boss = Boss();
    ASSERT_NE(boss, nullptr);
    // The shield segments belong to the table's seats, so without a table there are none.
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    StepTo(*boss, 180);
    // ASSERT rather than EXPECT, because the next line indexes the first record and must not run
    // on an empty list.
    ASSERT_EQ(RecordedSpawns().size(), 5u);
    // Index 3 follows the kind, the counter's name and the unit's name, so it is the seat; "-1"
    // stands for no node.
    EXPECT_EQ(RecordedSpawns()[0][3], "-1");
    Set(txt::Wave0Fighters, 5);
    Step(*boss);
    // The interlude moves on at frame 90 even though there is no table to turn.
    StepTo(*boss, 90);
    EXPECT_EQ(boss->GetState(), 3);
}

} // namespace
