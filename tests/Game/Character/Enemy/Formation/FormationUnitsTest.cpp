// The formation boss's units: which class a command makes, the frame they share (hit points to the
// wave, riding the seat, the self-destruct), and each family's fire: the fighters' levels and the
// draws they take, the launcher's phases and what it sends out, the guards' beam and shockwave
// line, the beamers' lasers, and the leader's armour and fan.
#include "Game/Character/Enemy/Formation/EnemyFormationBeamer.h"
#include "Game/Character/Enemy/Formation/EnemyFormationFighter.h"
#include "Game/Character/Enemy/Formation/EnemyFormationGuard.h"
#include "Game/Character/Enemy/Formation/EnemyFormationLauncher.h"
#include "Game/Character/Enemy/Formation/EnemyFormationLeader.h"

#include "Game/Character/Enemy/Formation/FormationRig.h"

#include "Data/RandomGenerator.h"
#include "Game/Character/Shockwave.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Adds short access to the session's counters, through which the units and their waves talk, and a
// typed view of what the units fired.
class FormationUnitsTest : public FormationTest {
protected:
    std::int32_t Counter(TextId id) const { return rig->session.counters.Get(Txt(id)); }
    void Set(TextId id, std::int32_t value) { SetCounter(Txt(id), value); }
    // Makes a seat node at a screen position and gives its id as text, since a spawn command is a
    // list of strings.
    std::string SeatAt(float x, float y) { return std::to_string(LaunchNode(x, y)); }
    // Picks the fired objects of one class by their dynamic type, in firing order. The pointers
    // are borrowed from the entries of fired, so they are good just as long as those entries live.
    template <class T> std::vector<T*> Fired() const {
        std::vector<T*> out;
        for (const auto& object : fired)
            if (auto* typed = dynamic_cast<T*>(object.get()))
                out.push_back(typed);
        return out;
    }
};

TEST_F(FormationUnitsTest, TheCreatorsChooseTheClassByTagAndDifficulty) {
    struct Case {
        TextId kind;
        std::int32_t difficulty;
        std::vector<std::string> args;
        const char* made;
    };
    // The number stands in the seat's place without a node being made for it. That is enough here,
    // because the units are created and compared by class but never stepped.
    const std::string seat = "5";
    // The kind and the instance name go in front of these arguments, so the tag is token 4, except
    // for fighter B, which has one more argument before it and its tag at token 5. An empty last
    // column means that the command must make none of the classes tested below: an unknown tag, or
    // a seat that is missing.
    const std::vector<Case> cases = {
        {txt::KindFormationFighter, 1, {"n", seat, Txt(txt::TagFighterA)}, "A"},
        {txt::KindFormationFighter, 1, {"n", seat, "0", Txt(txt::TagFighterB)}, "B"},
        {txt::KindFormationFighter, 1, {"n", seat, Txt(txt::TagFighterC)}, "C"},
        {txt::KindFormationFighter, 1, {"n", seat, Txt(txt::TagFighterD)}, "D"},
        {txt::KindFormationFighter, 1, {"n", seat, "other"}, ""},
        {txt::KindFormationFighter, 1, {Txt(txt::TagFighterA)}, ""},
        {txt::KindFormationGuard, 0, {"n", seat}, "GA"},
        {txt::KindFormationGuard, 1, {"n", seat}, "GA"},
        {txt::KindFormationGuard, 2, {"n", seat}, "GB"},
        {txt::KindFormationGuard, 3, {"n", seat}, "GB"},
        {txt::KindFormationGuard, 3, {"n"}, ""},
        {txt::KindFormationBeamer, 0, {"n", seat}, "BA"},
        {txt::KindFormationBeamer, 1, {"n", seat}, "BB"},
        {txt::KindFormationBeamer, 2, {"n", seat}, "BB"},
        {txt::KindFormationBeamer, 3, {"n", seat}, "BA"},
        {txt::KindFormationLauncher, 2, {"n", seat}, "L"},
        {txt::KindFormationLauncher, 2, {}, ""},
        {txt::KindFormationLeader, 2, {"n", seat, Txt(txt::Wave3WingA)}, "Le"},
    };
    // The difficulty is set before the command runs, since the guards and beamers take their class
    // from it. Guards change from A to B at difficulty 2, while beamers are A on 0 and 3 and B on
    // 1 and 2.
    for (const Case& c : cases) {
        SetGame(4, c.difficulty);
        std::vector<std::string> tokens = {Txt(c.kind), "unit"};
        tokens.insert(tokens.end(), c.args.begin(), c.args.end());
        std::unique_ptr<Character> made(CharacterFactory::Create(tokens, *rig->session.models));
        // Stays empty when creation gives null, because a dynamic_cast of null is null and each
        // branch is passed over.
        std::string got;
        if (dynamic_cast<EnemyFormationFighterA*>(made.get()))
            got = "A";
        else if (dynamic_cast<EnemyFormationFighterB*>(made.get()))
            got = "B";
        else if (dynamic_cast<EnemyFormationFighterC*>(made.get()))
            got = "C";
        else if (dynamic_cast<EnemyFormationFighterD*>(made.get()))
            got = "D";
        else if (dynamic_cast<EnemyFormationGuardA*>(made.get()))
            got = "GA";
        else if (dynamic_cast<EnemyFormationGuardB*>(made.get()))
            got = "GB";
        else if (dynamic_cast<EnemyFormationBeamerA*>(made.get()))
            got = "BA";
        else if (dynamic_cast<EnemyFormationBeamerB*>(made.get()))
            got = "BB";
        else if (dynamic_cast<EnemyFormationLauncher*>(made.get()))
            got = "L";
        else if (dynamic_cast<EnemyFormationLeader*>(made.get()))
            got = "Le";
        EXPECT_EQ(got, c.made) << tokens.back() << " on difficulty " << c.difficulty;
    }
}

TEST_F(FormationUnitsTest, AUnitReportsItsHitPointsRidesItsSeatAndDestroysItselfWhenItsTimeIsUp) {
    SetGame(4, 0);
    const std::int32_t seat = LaunchNode(500.0f, 120.0f);
    auto unit = Unit<EnemyFormationFighterD>(txt::KindFormationFighter, Txt(txt::Wave3WingA),
                                             {"Wing 1", std::to_string(seat), Txt(txt::TagFighterD)});
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->GetName(), "Wing 1");
    Step(*unit);
    // The unit adds its 2000 hit points to the counter on each step. Nothing takes the sum back
    // between the two steps here, so the second check reads 4000.
    EXPECT_EQ(Counter(txt::Wave3Hp), 2000);
    EXPECT_NEAR(unit->GetX(), 500.0f, 0.5f);
    EXPECT_NEAR(unit->GetY(), 120.0f, 0.5f);
    // The seat turns with the table: the unit follows.
    gGraphicsDevice.GetNode(seat)->SetScreenXY(450.0f, 300.0f);
    Step(*unit);
    EXPECT_NEAR(unit->GetX(), 450.0f, 0.5f);
    EXPECT_EQ(Counter(txt::Wave3Hp), 4000);
    // The 5000 is just a limit; StepFor gives back the frames it really ran. Two steps were made
    // above, so 4798 more bring the unit to frame 4800, where it destroys itself.
    const int frames = StepFor(*unit, 5000);
    EXPECT_TRUE(unit->IsDead());
    EXPECT_EQ(unit->GetFrame(), 4800);
    EXPECT_EQ(frames, 4798);
    EXPECT_EQ(Counter(txt::Wave3WingA), 1) << "a self-destruct counts as a kill";
    EXPECT_TRUE(Bullets().empty()) << "a wing on difficulty 0 never fires";
}

TEST_F(FormationUnitsTest, FighterADrawsItsRowsOffsetsEveryFrameAndFiresAtTheLevelsIntervals) {
    SetGame(4, 3);
    const std::string seat = SeatAt(500.0f, 240.0f);
    // Draws per frame by level: the volley offset from level 1, the shot angle up to level 3.
    const std::int32_t draws[5] = {1, 2, 2, 2, 1};
    // Each level gets a new fighter, because both timers fire on a fighter's first frame, and that
    // frame is what the volley sizes are read from.
    for (std::int32_t level = 0; level <= 4; ++level) {
        Set(txt::Wave0Cycles, level);
        auto fighter = Unit<EnemyFormationFighterA>(txt::KindFormationFighter, Txt(txt::Wave0Fighters),
                                                   {"f", seat, Txt(txt::TagFighterA)});
        ASSERT_NE(fighter, nullptr);
        // Drops the bullets of the level before, so that the count below belongs to this fighter
        // alone: 16 at level 0, which is a volley of 15 and the single shot.
        ClearFired();
        // Both timers fire on the first frame: the volley (15, 8, 8, 6, 6 on difficulty 3) and one shot.
        Step(*fighter);
        const std::size_t volley[5] = {15, 8, 8, 6, 6};
        EXPECT_EQ(Bullets().size(), volley[level] + 1) << level;
        // A frame in which no timer fires still takes the row's draws.
        const std::uint32_t before = gGameRandom.GetDrawCount();
        // The bullet count must stay as it was, which proves that no timer fired and that the
        // draws counted next are the row's own. Level 0 takes one for the shot angle, levels 1 to
        // 3 take two, and level 4 takes one for the volley offset. A changed number of draws would
        // shift every later result of the shared game generator.
        Step(*fighter);
        EXPECT_EQ(Bullets().size(), volley[level] + 1);
        EXPECT_EQ(gGameRandom.GetDrawCount() - before, static_cast<std::uint32_t>(draws[level])) << level;
    }
    // Levels above 4 count as 4.
    Set(txt::Wave0Cycles, 3);
    // Level() is static and reads the counters when called, so no fighter is needed for this
    // check.
    Set(txt::Wave0Fighters, 4);
    EXPECT_EQ(EnemyFormationFighterA::Level(), 4);
}

TEST_F(FormationUnitsTest, FighterAHoldsItsFireWhileThePulseLasts) {
    SetGame(4, 1);
    auto fighter = Unit<EnemyFormationFighterA>(txt::KindFormationFighter, Txt(txt::Wave0Fighters),
                                               {"f", SeatAt(500, 240), Txt(txt::TagFighterA)});
    // Raised before the first step, since a fighter's timers would otherwise fire at once and the
    // empty bullet list below would prove nothing.
    Set(txt::Wave0Signal, 1);
    Step(*fighter);
    EXPECT_EQ(fighter->GetState(), 1);
    // Any value but 0 holds the fire: at 2 the fighter is as silent as at 1. Once the counter is
    // back at 0, the same step returns it to state 0 and fires.
    Set(txt::Wave0Signal, 2);
    Step(*fighter);
    EXPECT_TRUE(Bullets().empty());
    Set(txt::Wave0Signal, 0);
    Step(*fighter);
    EXPECT_EQ(fighter->GetState(), 0);
    EXPECT_FALSE(Bullets().empty());
    // Its death raises the pulse for the wave.
    fighter->Kill();
    EXPECT_EQ(Counter(txt::Wave0Signal), 1);
    EXPECT_TRUE(fighter->IsDead());
}

TEST_F(FormationUnitsTest, FighterBFollowsTheLauncherAndAfterItsDeathPicksAModeOtherThanItsLast) {
    SetGame(4, 2);
    // Both counters are set before the fighter is made, because it takes its mode from the
    // launcher's counter at creation; GetMode is checked before any step.
    Set(txt::LauncherMode, 3);
    Set(txt::Wave1Attack, 1);
    auto fighter = Unit<EnemyFormationFighterB>(txt::KindFormationFighter, Txt(txt::Wave1Fighters),
                                               {"f", SeatAt(500, 200), "1", Txt(txt::TagFighterB)});
    ASSERT_NE(fighter, nullptr);
    EXPECT_EQ(fighter->GetMode(), 3);
    StepFor(*fighter, 45);
    // The ring at frame 45: two bullets for each of 75 directions.
    EXPECT_EQ(Bullets().size(), 150u);
    // The launcher opens: the fighters hold.
    Set(txt::Wave1Attack, 0);
    Step(*fighter);
    EXPECT_EQ(fighter->GetState(), 1);
    ClearFired();
    // Fifty frames are longer than the 45 after which the ring came above, so an empty list means
    // that the fire is held and not merely that the next ring isn't due.
    StepFor(*fighter, 50);
    EXPECT_TRUE(Bullets().empty());
    // The launcher is down: every new mode differs from its last one.
    Set(txt::Wave1Launcher, 1);
    // The new mode is drawn at random, so one cycle could pass by luck; twenty make that unlikely.
    // With 3 shut out, modes 1, 2 and 4 are left.
    for (int cycle = 0; cycle < 20; ++cycle) {
        while (fighter->GetState() != 0)
            Step(*fighter);
        EXPECT_NE(fighter->GetMode(), 3);
        EXPECT_GE(fighter->GetMode(), 1);
        EXPECT_LE(fighter->GetMode(), 4);
        // Runs the attack to its end. The frame that leaves state 0 also starts the new state's
        // frame count at 0.
        while (fighter->GetState() == 0)
            Step(*fighter);
        EXPECT_EQ(fighter->GetStateFrames(), 0);
    }
}

TEST_F(FormationUnitsTest, TheLauncherOpensSendsItsModesKindsClosesAndPicksANewMode) {
    SetGame(4, 3);
    // Recording starts before the launcher is made, so nothing it sends can be missed, and the
    // total over all four kinds can be compared with the count of the one expected.
    for (TextId kind : {txt::KindTrailMissile, txt::KindSwarm, txt::KindBeamFrigate, txt::KindHeavyGunship})
        RecordSpawns(kind);
    auto launcher = Unit<EnemyFormationLauncher>(txt::KindFormationLauncher, Txt(txt::Wave1Launcher),
                                                 {"l", SeatAt(520, 240)});
    ASSERT_NE(launcher, nullptr);
    // Creation alone raises the attack counter, which lets the wave's fighters fire while the
    // launcher is closed. It falls to 0 once the launcher is open and is raised again when it
    // closes.
    EXPECT_EQ(Counter(txt::Wave1Attack), 1);
    ASSERT_EQ(launcher->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(launcher->GetHitArea().Shapes()[0].id, kShapeArmour);
    struct Phase {
        std::int32_t mode;
        TextId kind;
        std::size_t count;
    };
    // Difficulty 3: one missile, 18 swarms, 6 frigates, 3 gunships per open phase.
    for (const Phase& phase : {Phase{1, txt::KindTrailMissile, 1}, Phase{2, txt::KindSwarm, 18},
                               Phase{3, txt::KindBeamFrigate, 6}, Phase{4, txt::KindHeavyGunship, 3}}) {
        // Overwrites the mode that the launcher drew for itself, while it is still closed, so that
        // the coming open phase sends the kind under test.
        Set(txt::LauncherMode, phase.mode);
        RecordedSpawns().clear();
        while (launcher->GetState() != 1)
            Step(*launcher);
        // State 1 is the opening. Its first full step changes the one hit shape from armour to id
        // 0; the launcher sends its units later, during state 2.
        Step(*launcher);
        EXPECT_EQ(launcher->GetHitArea().Shapes()[0].id, 0) << "open, it can be hurt";
        while (launcher->GetState() != 2)
            Step(*launcher);
        EXPECT_EQ(Counter(txt::Wave1Attack), 0);
        while (launcher->GetState() == 2)
            Step(*launcher);
        EXPECT_EQ(SpawnsOf(phase.kind).size(), phase.count) << phase.mode;
        // The full list is as long as the list of the expected kind, so no other recorded kind was
        // sent in this phase.
        EXPECT_EQ(RecordedSpawns().size(), phase.count);
        while (launcher->GetState() != 0)
            Step(*launcher);
        EXPECT_NE(Counter(txt::LauncherMode), phase.mode);
        EXPECT_EQ(Counter(txt::Wave1Attack), 1);
        EXPECT_EQ(launcher->GetHitArea().Shapes()[0].id, kShapeArmour);
        if (phase.mode == 3) {
            // Six frigates 60 apart, centred on 240, the first lowest on the screen.
            std::vector<std::string> heights;
            for (const auto& tokens : SpawnsOf(txt::KindBeamFrigate)) {
                // Fatal, because the checks below read up to token 7.
                ASSERT_EQ(tokens.size(), 8u);
                EXPECT_EQ(tokens[2], "4");
                EXPECT_EQ(tokens[7], Txt(txt::FrigateAngleTag));
                heights.push_back(tokens[4]);
            }
            EXPECT_EQ(heights, (std::vector<std::string>{"390", "330", "270", "210", "150", "90"}));
        }
        if (phase.mode == 4) {
            // Three gunships stand 150 apart around 240: 240 + 150 = 390, then 240, then 240 - 150
            // = 90.
            std::vector<std::string> heights;
            for (const auto& tokens : SpawnsOf(txt::KindHeavyGunship))
                heights.push_back(tokens.back());
            EXPECT_EQ(heights, (std::vector<std::string>{"390", "240", "90"}));
        }
    }
    // The frigate heights of the other difficulties.
    EXPECT_EQ(EnemyFormationLauncher::LaunchY(0, 1, 80), 240);
    EXPECT_EQ(EnemyFormationLauncher::LaunchY(0, 2, 120), 300);
    EXPECT_EQ(EnemyFormationLauncher::LaunchY(1, 2, 120), 180);
    EXPECT_EQ(EnemyFormationLauncher::LaunchY(3, 4, 80), 120);
    EXPECT_EQ(EnemyFormationLauncher::LaunchY(1, 2, 200), 140);
}

TEST_F(FormationUnitsTest, TheLauncherOpensAtOnceWhenBothFightersAreDownAndItsWreckStaysUntilWaveTwoLosesAUnit) {
    SetGame(4, 0);
    auto launcher = Unit<EnemyFormationLauncher>(txt::KindFormationLauncher, Txt(txt::Wave1Launcher),
                                                 {"l", SeatAt(520, 240)});
    // The launcher draws its first mode at creation. The upper bound is 3 on this difficulty,
    // though the test above also runs a mode 4 on difficulty 3.
    EXPECT_GE(Counter(txt::LauncherMode), 1);
    EXPECT_LE(Counter(txt::LauncherMode), 3);
    Step(*launcher);
    // Stands for both fighters being down. The launcher then opens on the next step instead of
    // waiting out its closed time.
    Set(txt::Wave1Fighters, 2);
    Step(*launcher);
    EXPECT_EQ(launcher->GetState(), 1);
    launcher->Kill();
    EXPECT_EQ(Counter(txt::Wave1Launcher), 1);
    EXPECT_TRUE(launcher->GetHitArea().Shapes().empty());
    StepFor(*launcher, 4000);
    EXPECT_FALSE(launcher->IsDead()) << "the wreck waits on its seat, no self-destruct";
    // The first loss in the next wave frees the seat: the wreck dies on the following step, after
    // outlasting 4000 frames without it.
    Set(txt::Wave2Guard, 1);
    Step(*launcher);
    EXPECT_TRUE(launcher->IsDead());
}

TEST_F(FormationUnitsTest, GuardABeamsAgainTheFrameAfterItsBeamIsDone) {
    SetGame(4, 1);
    auto guard = Unit<EnemyFormationGuardA>(txt::KindFormationGuard, Txt(txt::Wave2Guard), {"g", SeatAt(500, 240)});
    ASSERT_NE(guard, nullptr);
    Step(*guard);
    TimedBeam* beam = guard->GetBeam();
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetParams().width, 100.0f);
    EXPECT_EQ(beam->GetParams().chargeFrames, 200);
    int frames = 0;
    // Ends when the guard lets go of the beam, with a cap of 3000 frames so that a beam that never
    // ends fails the test instead of hanging it.
    while (guard->GetBeam() == beam && frames < 3000) {
        Step(*guard);
        // The beam is stepped apart from its guard. Without this call it would not age, and the
        // loop would run to its cap.
        StepFired();
        ++frames;
    }
    EXPECT_TRUE(beam->IsDead());
    EXPECT_EQ(guard->GetBeam(), nullptr);
    EXPECT_GT(frames, 200);
    // The guard is without a beam for exactly one frame: the pointer is null on the frame the old
    // beam ends, and this step makes the next one.
    Step(*guard);
    EXPECT_NE(guard->GetBeam(), nullptr);
}

TEST_F(FormationUnitsTest, GuardBLaysALineTowardThePlayerThatEndsAtTheWidenedField) {
    SetGame(4, 3);
    // A player far below: the aim is held to 0.4 half-turns off straight left.
    rig->PlacePlayer(500.0f, 470.0f);
    auto guard = Unit<EnemyFormationGuardB>(txt::KindFormationGuard, Txt(txt::Wave2Guard), {"g", SeatAt(560, 240)});
    StepFor(*guard, 10);
    const std::vector<Shockwave*> waves = Fired<Shockwave>();
    ASSERT_GE(waves.size(), 2u);
    EXPECT_EQ(guard->GetState(), 1);
    float lastY = 240.0f;
    for (std::size_t i = 0; i < waves.size(); ++i) {
        const ShockwaveParams& p = waves[i]->GetParams();
        // Each wave follows the one before it by 15 frames: the first arrives at frame 1,
        // collapses at 131 and ends at 185, the second has 16, 146 and 200. Every wave thus lasts
        // 184 frames from arrival to end, wherever it stands in the line.
        EXPECT_EQ(p.arriveFrame, 15 * static_cast<std::int32_t>(i) + 1);
        EXPECT_EQ(p.collapseFrame, p.arriveFrame + 10 + 120);
        EXPECT_EQ(p.endFrame, 170 + 15 * static_cast<std::int32_t>(i + 1));
        // The line may leave the 640 by 480 screen by 45, so its last wave lands out of sight and
        // not short of the edge.
        EXPECT_GE(p.targetX, -45.0f);
        EXPECT_LE(p.targetY, 480.0f + 45.0f);
        // Screen y grows downward. Each target may lie up to 40 above the one before it, so
        // scatter along the line is allowed but a line that climbs is not. The first is compared
        // with the guard's own height of 240.
        EXPECT_GT(p.targetY, lastY - 40.0f) << "the line heads down toward the player";
        lastY = p.targetY;
    }
    // The next line 310 frames later.
    ClearFired();
    // The line stays silent for 309 frames and the 310th lays the next one, so an interval one
    // frame too short or too long fails.
    StepFor(*guard, 309);
    EXPECT_TRUE(Fired<Shockwave>().empty());
    Step(*guard);
    EXPECT_FALSE(Fired<Shockwave>().empty());
}

TEST_F(FormationUnitsTest, BeamerAOnDifficultyThreeBendsTwoLasersTowardThePlayer) {
    SetGame(4, 3);
    auto beamer =
        Unit<EnemyFormationBeamerA>(txt::KindFormationBeamer, Txt(txt::Wave2Beamers), {"b", SeatAt(520, 240)});
    Step(*beamer);
    ASSERT_NE(beamer->GetLaser(0), nullptr);
    ASSERT_NE(beamer->GetLaser(1), nullptr);
    // The player straight ahead: the second bends reach the nearer edge.
    const float dy = std::fabs(PolarToVec3(0.35f, 1.0f).y);
    EXPECT_NEAR(EnemyFormationBeamerA::SecondBend(true, 240.0f, 240.0f), 240.0f / dy + 35.0f, 0.01f);
    // The height covered is 300 - 100 = 200 for the one side and 480 - 300 = 180 for the other,
    // down to the screen's bottom. With the fixed 35 added, the lengths are about 259.5 and 237.
    EXPECT_NEAR(EnemyFormationBeamerA::SecondBend(true, 300.0f, 100.0f), 200.0f / dy + 35.0f, 0.01f);
    EXPECT_NEAR(EnemyFormationBeamerA::SecondBend(false, 300.0f, 100.0f), 180.0f / dy + 35.0f, 0.01f);
    beamer->Kill();
    EXPECT_TRUE(beamer->GetHitArea().Shapes().empty());
    const float x = beamer->GetX();
    // The wreck is still there after 75 frames, has moved left, and goes on the 76th. Its hit
    // shapes went at once with Kill, so it can't be hit on the way.
    StepFor(*beamer, 75);
    EXPECT_FALSE(beamer->IsDead());
    EXPECT_LT(beamer->GetX(), x) << "the wreck is thrown back";
    Step(*beamer);
    EXPECT_TRUE(beamer->IsDead());
}

TEST_F(FormationUnitsTest, TheLeaderOpensWhenItsWingIsDownAndItsFanTurnsIntoBulletsWithTime) {
    SetGame(4, 3);
    RecordSpawns(txt::KindSpriteShot);
    auto leader = Unit<EnemyFormationLeader>(txt::KindFormationLeader, Txt(txt::Wave3Leaders),
                                             {"l", SeatAt(520, 240), Txt(txt::Wave3WingB)});
    ASSERT_NE(leader, nullptr);
    EXPECT_EQ(leader->GetWingCounter(), Txt(txt::Wave3WingB));
    for (const HitShape& shape : leader->GetHitArea().Shapes())
        EXPECT_EQ(shape.id, kShapeArmour);
    // Both counters belong to the same wave, but each leader listens to the one named in its spawn
    // command. A full count in the other must leave it closed.
    Set(txt::Wave3WingA, 2);
    StepFor(*leader, 20);
    EXPECT_EQ(leader->GetState(), 0) << "the other leader's wing does not open it";
    Set(txt::Wave3WingB, 2);
    Step(*leader);
    EXPECT_EQ(leader->GetState(), 1);
    // The leader has made 20 steps and then one more, so its frame is 21 and the chance is 100 *
    // 21 / 3840, about 0.55 percent. It grows with time and reaches 100 at frame 3840.
    EXPECT_FLOAT_EQ(leader->FanChance(), 100.0f * 21.0f / 3840.0f);
    // Undamaged and early: almost the whole fan is sprite shots; past 3840 frames all bullets.
    ClearFired();
    // Emptied so that the loop below stops at the next fan and the count after it is that of one
    // fan's frame.
    RecordedSpawns().clear();
    while (RecordedSpawns().empty())
        Step(*leader);
    EXPECT_GE(RecordedSpawns().size(), 12u);
    while (leader->GetFrame() <= 3840)
        Step(*leader);
    RecordedSpawns().clear();
    StepFor(*leader, 200);
    EXPECT_TRUE(RecordedSpawns().empty());
}

TEST_F(FormationUnitsTest, ALeaderOnDifficultyZeroNeverFires) {
    SetGame(4, 0);
    RecordSpawns(txt::KindSpriteShot);
    auto leader = Unit<EnemyFormationLeader>(txt::KindFormationLeader, Txt(txt::Wave3Leaders),
                                             {"l", SeatAt(520, 240), Txt(txt::Wave3WingA)});
    // The run is longer than a unit's life on this difficulty, so the checks for no bullets and no
    // sprite shots cover the whole of it.
    StepFor(*leader, 5000);
    EXPECT_TRUE(leader->IsDead() || leader->GetState() == -1);
    EXPECT_TRUE(Bullets().empty());
    EXPECT_TRUE(RecordedSpawns().empty());
}

TEST_F(FormationUnitsTest, FighterCHoldsFortyFramesOnAPulseAndShortensItsIntervalTowardTheLevelsTarget) {
    SetGame(4, 2);
    auto fighter = Unit<EnemyFormationFighterC>(txt::KindFormationFighter, Txt(txt::Wave2Fighters),
                                               {"c", SeatAt(500, 240), Txt(txt::TagFighterC)});
    ASSERT_NE(fighter, nullptr);
    Step(*fighter);
    EXPECT_EQ(Bullets().size(), 9u) << "level 0 on difficulty 2: nine bullets on the first frame";
    EXPECT_EQ(fighter->GetInterval(), 35);
    // Two units of the wave down: level 2, whose target is 25, reached 3 frames a shot at most.
    Set(txt::Wave2Beamers, 2);
    std::vector<std::int32_t> intervals;
    for (int shot = 0; shot < 4; ++shot) {
        ClearFired();
        while (Bullets().empty())
            Step(*fighter);
        intervals.push_back(fighter->GetInterval());
        EXPECT_EQ(Bullets().size(), 7u);
    }
    EXPECT_EQ(intervals, (std::vector<std::int32_t>{32, 29, 26, 25}));
    // The pulse is up for a single step. The fighter must then hold for its own 40 frames although
    // the counter is already back at 0: 39 silent ones, and the next step returns it to state 0.
    Set(txt::Wave2Signal, 1);
    Step(*fighter);
    Set(txt::Wave2Signal, 0);
    EXPECT_EQ(fighter->GetState(), 1);
    ClearFired();
    StepFor(*fighter, 39);
    EXPECT_TRUE(Bullets().empty());
    EXPECT_EQ(fighter->GetState(), 1);
    Step(*fighter);
    EXPECT_EQ(fighter->GetState(), 0);
    // Its death raises the pulse for the wave.
    fighter->Kill();
    EXPECT_EQ(Counter(txt::Wave2Signal), 1);
}

TEST_F(FormationUnitsTest, BeamerBsChainTurnsTowardThePlayerOnlyOnceTheWaveHasALevel) {
    SetGame(4, 2);
    rig->PlacePlayer(100.0f, 60.0f);
    auto beamer =
        Unit<EnemyFormationBeamerB>(txt::KindFormationBeamer, Txt(txt::Wave2Beamers), {"b", SeatAt(520, 240)});
    ASSERT_NE(beamer, nullptr);
    Step(*beamer);
    ASSERT_NE(beamer->GetChain(), nullptr);
    EXPECT_EQ(beamer->GetChainParams().spacing, 30.0f);
    StepFor(*beamer, 30);
    EXPECT_EQ(beamer->GetChainAngle(), 0.0f) << "level 0: the chain runs straight";
    // Gives the wave a level. One step then turns the chain by 0.0003, a small turn per frame and
    // not a jump to the player's direction; fabs leaves the sign of the turn open.
    Set(txt::Wave2Cycles, 2);
    Step(*beamer);
    EXPECT_NEAR(std::fabs(beamer->GetChainAngle()), 0.0003f, 1e-6f);
    EXPECT_FLOAT_EQ(beamer->GetChainParams().headSpeed, 1.1f);
    beamer->Kill();
    StepFor(*beamer, 80);
    EXPECT_TRUE(beamer->IsDead());
}

TEST_F(FormationUnitsTest, AGuardsWreckBurstsInItsFourWindowsAndGoesAfterNinetyFrames) {
    SetGame(4, 2);
    auto guard = Unit<EnemyFormationGuardB>(txt::KindFormationGuard, Txt(txt::Wave2Guard), {"g", SeatAt(500, 240)});
    // The draw count is taken just before Kill, since the burst frames are chosen there. Taking
    // them from the game generator would make the look of a wreck change the course of the game.
    const std::uint32_t gameDraws = gGameRandom.GetDrawCount();
    guard->Kill();
    EXPECT_EQ(gGameRandom.GetDrawCount(), gameDraws) << "the burst frames come from the effect generator";
    const auto& frames = guard->GetBurstFrames();
    // First and last frame allowed for each burst. The windows are eight frames wide and start 15
    // apart, so the bursts stay in order and never share a frame.
    const std::int32_t windows[4][2] = {{5, 12}, {20, 27}, {35, 42}, {50, 57}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(frames[static_cast<std::size_t>(i)], windows[i][0]);
        EXPECT_LE(frames[static_cast<std::size_t>(i)], windows[i][1]);
    }
    // StepFor counts the frames until the unit is dead: the wreck lasts through frame 90 and is
    // removed on the 91st.
    EXPECT_EQ(StepFor(*guard, 200), 91);
    EXPECT_TRUE(guard->IsDead());
}

} // namespace
