// The stage-set kind: the creator's choice by stage, tags and counters, the basic unit's approach,
// stream and break-up, the gunner's timed states, bursts and animation, and the heavy unit's
// weapons by difficulty, fan speeds and withdrawal.
#include "Game/Character/Enemy/EnemyStageSet.h"
#include "Game/Character/Enemy/EnemyStageSetSplitter.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/BendingLaser.h"
#include "Game/Character/TimedBeam.h"

#include <cmath>

namespace {

// Checks which class the stage-set creator picks from stage, difficulty, tags and counters, then
// steps the basic, gunner, laser and heavy units through their timetables. Command puts a kind and
// a name before the arguments, and the derived fixtures for the laser and heavy units build on it.
// SetGame comes before creation, because the creator decides by stage and difficulty. Step
// advances a unit, while lasers, beams and bullets it fired advance through StepFired, so tests
// that follow a laser's course call both for each frame.
class StageSetTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildStageSetModel();
    }
    // The first argument becomes token 2. The name "unit" is the same for each class made here, so
    // it has no part in the creator's choice.
    SpawnParameters Command(std::vector<std::string> arguments) {
        std::vector<std::string> tokens = {Txt(txt::KindStageSet), "unit"};
        tokens.insert(tokens.end(), arguments.begin(), arguments.end());
        return Params(model, tokens);
    }
    std::int32_t model = -1;
};

// None stands for a null result and also for a character of a class not listed, such as the heavy
// unit.
enum class Made { None, Basic, Gunner, Laser, Splitter };

TEST_F(StageSetTest, TheCreatorDecidesByStageTagAndCounter) {
    const std::string hard = Txt(txt::EnemyTagDifficulty2);
    const std::string normal = Txt(txt::EnemyTagDifficulty1);
    const std::string top = Txt(txt::EnemyTagDifficultyTop);
    struct Case {
        std::int32_t stage;
        std::int32_t difficulty;
        std::vector<std::string> arguments;
        Made made;
    };
    // On stage 0 the tags act as a lower limit of difficulty: `hard` is refused on 1 and accepted
    // on 2, `normal` is refused on 0 and accepted on 1. A word that is no such tag sets no limit.
    const Case cases[] = {
        {0, 1, {"0", "400", "200", hard}, Made::None},
        {0, 2, {"0", "400", "200", hard}, Made::Gunner},
        {0, 1, {"0", "400", "200", normal}, Made::Gunner},
        {0, 0, {"0", "400", "200", normal}, Made::None},
        {0, 0, {"0", "400", "200", "x"}, Made::Gunner},
        // The top tag is no tag of this kind.
        {0, 0, {"0", "400", "200", top}, Made::Gunner},
        {2, 0, {"600", "200"}, Made::Basic},
        {4, 3, {"600", "200"}, Made::Basic},
        {6, 1, {"600", "200"}, Made::Basic},
        {7, 2, {"600", "200"}, Made::Basic},
        // Stage 1 on the easiest difficulty: only units that stop at x 320 or beyond; a command too
        // short to say its number 4 is refused rather than read past its end.
        {1, 0, {"1", "2", "3", "319"}, Made::None},
        {1, 0, {"1", "2", "3", "320"}, Made::Laser},
        {1, 0, {"1"}, Made::None},
        {1, 1, {"1", "2", "3", "100"}, Made::Laser},
        {1, 3, {"1", "2", "3", "100", Txt(txt::StageSetChainTag)}, Made::Laser},
        // The heavy unit is no class of this table.
        {3, 0, {"1", "2", "3", Txt(txt::VariantTagA)}, Made::None},
        // Stage 5: the splitter, from a command that gives its height.
        {5, 0, {"1", "2"}, Made::Splitter},
        {5, 3, {"1"}, Made::None},
    };
    for (const Case& c : cases) {
        SetGame(c.stage, c.difficulty);
        // The creator hands over a bare pointer. It is deleted at the end of the pass, which is
        // harmless when the command was refused and it is null.
        Character* made = EnemyStageSet::Create(Command(c.arguments));
        Made kind = Made::None;
        if (dynamic_cast<EnemyStageSetBasic*>(made))
            kind = Made::Basic;
        else if (dynamic_cast<EnemyStageSetGunner*>(made))
            kind = Made::Gunner;
        else if (dynamic_cast<EnemyStageSetLaser*>(made))
            kind = Made::Laser;
        else if (dynamic_cast<EnemyStageSetSplitter*>(made))
            kind = Made::Splitter;
        EXPECT_EQ(kind, c.made) << c.stage << "/" << c.difficulty << " " << c.arguments.back();
        delete made;
    }
}

TEST_F(StageSetTest, TheBasicUnitWakesAfterItsApproachAndStreamsFasterShots) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t approach;
        size_t shots;
        float first;
        float step;
    };
    // The 60 waking frames divided by the shots give the interval: 20 shots are one in three
    // frames, 30 one in two, 60 one a frame. The speed climbs with the shot's index, so on
    // difficulty 1 the last shot leaves at 2.5 + 19 x 0.5 = 12.
    const Case cases[] = {{1, 40, 20, 2.5f, 0.5f}, {2, 30, 30, 2.0f, 0.3f}, {3, 30, 60, 1.5f, 0.2f}};
    for (const Case& c : cases) {
        SetGame(2, c.difficulty);
        ClearFired();
        auto unit = Take<EnemyStageSetBasic>(EnemyStageSet::Create(Command({"600", "200"})));
        ASSERT_NE(unit, nullptr);
        EXPECT_FLOAT_EQ(unit->GetX(), 600.0f);
        // Starts at 1 to stop one step short of waking. The unit has no hit shapes yet; the single
        // step after the checks brings state 1 and its five shapes together.
        for (int i = 1; i < c.approach; ++i)
            Step(*unit);
        EXPECT_EQ(unit->GetState(), 0);
        EXPECT_TRUE(unit->GetHitArea().Shapes().empty());
        Step(*unit);
        EXPECT_EQ(unit->GetState(), 1);
        EXPECT_EQ(unit->GetHitArea().Shapes().size(), 5u);
        for (int i = 0; i < 60; ++i)
            Step(*unit);
        EXPECT_EQ(unit->GetState(), 2);
        const auto bullets = Bullets();
        ASSERT_EQ(bullets.size(), c.shots) << c.difficulty;
        for (size_t i = 0; i < bullets.size(); ++i) {
            EXPECT_EQ(bullets[i]->GetType(), 225);
            EXPECT_NEAR(bullets[i]->GetSpeed(), c.first + c.step * static_cast<float>(i), 1e-3f);
        }
    }
}

TEST_F(StageSetTest, TheBasicUnitHoldsFireWhileThePlayerIsHitAndStaysAsleepOnTheEasiest) {
    SetGame(2, 3);
    auto unit = Take<EnemyStageSetBasic>(EnemyStageSet::Create(Command({"600", "200"})));
    // 30 steps are the whole approach on difficulty 3. The unit is now awake but has not fired, so
    // the flag is set before the first shot is due.
    for (int i = 0; i < 30; ++i)
        Step(*unit);
    rig->player->hitFlag = 1;
    for (int i = 0; i < 10; ++i)
        Step(*unit);
    EXPECT_TRUE(Bullets().empty());
    // The speed stays at its first value while fire is held: a skipped shot does not move the ramp
    // on.
    EXPECT_FLOAT_EQ(unit->GetShotSpeed(), 1.5f);
    rig->player->hitFlag = 0;
    // On difficulty 3 a shot is due in each waking frame, so one step is enough to see fire
    // resume, at 1.5.
    Step(*unit);
    ASSERT_EQ(Bullets().size(), 1u);
    EXPECT_FLOAT_EQ(Bullets()[0]->GetSpeed(), 1.5f);

    SetGame(2, 0);
    ClearFired();
    auto asleep = Take<EnemyStageSetBasic>(EnemyStageSet::Create(Command({"600", "200"})));
    // Far beyond the 30 or 40 frames after which the other difficulties wake. The unit still moves
    // left, but cannot be hit and does not shoot.
    for (int i = 0; i < 150; ++i)
        Step(*asleep);
    EXPECT_EQ(asleep->GetState(), 0);
    EXPECT_TRUE(asleep->GetHitArea().Shapes().empty());
    EXPECT_TRUE(Bullets().empty());
    EXPECT_LT(asleep->GetX(), 600.0f);
}

TEST_F(StageSetTest, AKilledBasicUnitBreaksApartForFortyFrames) {
    SetGame(2, 1);
    auto unit = Take<EnemyStageSetBasic>(EnemyStageSet::Create(Command({"600", "200"})));
    // 40 frames of approach and 5 awake, so the unit has hit shapes to lose when it is killed.
    for (int i = 0; i < 45; ++i)
        Step(*unit);
    unit->Die();
    // Die begins the break-up and does not end the unit: the hit shapes go at once, while the unit
    // lives on for 40 frames and fades.
    EXPECT_FALSE(unit->IsDead());
    EXPECT_TRUE(unit->GetHitArea().Shapes().empty());
    EXPECT_EQ(StepFor(*unit, 100), 40);
    EXPECT_LT(unit->GetOpacity(), 0.1f);
}

TEST_F(StageSetTest, TheGunnerOpensFiresClosesAndLeavesOnItsTimetable) {
    struct Case {
        std::int32_t difficulty;
        // Gun shots plus fin shots. The first of the 50 frames counts too, so shots at 0, 12, 24,
        // 36 and 48 make 5 on difficulty 0. On difficulty 3 the gun adds 9 (0 to 48 by 6) and the
        // fins 13 volleys of three, 39 in all.
        size_t bullets;
    };
    // Gun bursts every 12, 10, 8, 6 state frames of the 50; fin volleys of three every 15, 10, 4.
    const Case cases[] = {{0, 5}, {1, 5 + 12}, {2, 7 + 15}, {3, 9 + 39}};
    for (const Case& c : cases) {
        SetGame(0, c.difficulty);
        ClearFired();
        auto unit = Take<EnemyStageSetGunner>(EnemyStageSet::Create(Command({"0", "400", "200"})));
        ASSERT_NE(unit, nullptr);
        // Entry i is the state after step i + 1, so index 59 is frame 60.
        std::vector<std::int32_t> states;
        for (int i = 0; i < 150; ++i) {
            Step(*unit);
            states.push_back(unit->GetState());
            // Index 79 is frame 80, where state 2 begins. The tolerance of 0.001 is tight enough
            // to tell 129.99 from 130.
            if (i == 79) {
                EXPECT_NEAR(unit->GetAnimationTime(), 129.99f, 1e-3f);
            }
            if (i == 149) {
                EXPECT_NEAR(unit->GetAnimationTime(), 110.0f, 1e-3f);
            }
        }
        // Entered at frames 60, 80, 130 and 150.
        EXPECT_EQ(states[59], 1);
        EXPECT_EQ(states[79], 2);
        EXPECT_EQ(states[129], 3);
        EXPECT_EQ(states[149], 4);
        EXPECT_NEAR(unit->GetX(), 400.0f, 1e-2f);
        EXPECT_EQ(Bullets().size(), c.bullets) << c.difficulty;
        // From x 400 the unit must be past -90 and gone in fewer than 110 further frames.
        const int more = StepFor(*unit, 200);
        EXPECT_TRUE(unit->IsDead());
        EXPECT_LT(unit->GetX(), -90.0f);
        EXPECT_LT(150 + more, 260);
    }
    SetGame(0, 0);
    auto unit = Take<EnemyStageSetGunner>(EnemyStageSet::Create(Command({"0", "400", "200"})));
    EXPECT_TRUE(unit->ShowsHitGauge());
    unit->Die();
    // Unlike the basic unit, the gunner has no break-up: it is dead as soon as Die returns.
    EXPECT_TRUE(unit->IsDead());
}

class StageSetLaserTest : public StageSetTest {
protected:
    void SetUp() override {
        StageSetTest::SetUp();
        // A successor is made by the dying unit and not through Command, which hands the model
        // over itself, so the model is also registered under the kind.
        RegisterModel(txt::KindStageSet, model);
    }
    // The stop x is the fourth number and the chain tag, if wanted, follows it as a fifth
    // argument. 240 is the height at which the unit comes to rest.
    std::unique_ptr<EnemyStageSetLaser> Unit(std::int32_t stopX, bool chained = false) {
        std::vector<std::string> arguments = {"200", "420", "240", std::to_string(stopX)};
        if (chained)
            arguments.push_back(Txt(txt::StageSetChainTag));
        return Take<EnemyStageSetLaser>(EnemyStageSet::Create(Command(arguments)));
    }
    // One frame of the unit and of the objects it fired.
    void Frame(EnemyStageSetLaser& unit) {
        Step(unit);
        StepFired();
    }
    // Dead lasers stay in the list until ClearFired, so its size counts the lasers fired so far
    // and not those still burning.
    std::vector<BendingLaser*> Lasers() const {
        std::vector<BendingLaser*> lasers;
        for (const auto& object : fired)
            if (auto* laser = dynamic_cast<BendingLaser*>(object.get()))
                lasers.push_back(laser);
        return lasers;
    }
};

TEST_F(StageSetLaserTest, TheUnitTurnsAboutOnlyWhenItStopsPastFourHundred) {
    SetGame(1, 1);
    // The two values sit on either side of the limit: 400 does not turn the unit, 401 does.
    for (const std::int32_t stop : {400, 401}) {
        auto unit = Unit(stop);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->IsTurnedAbout(), stop > 400);
        EXPECT_FLOAT_EQ(unit->GetAim(), stop > 400 ? 0.0f : 1.0f);
        // Stops after frame 199. The hit shapes are still missing there and arrive with frame 200,
        // while the unit is given until frame 300 to reach its stop.
        for (int f = 1; f < 200; ++f)
            Frame(*unit);
        EXPECT_TRUE(unit->GetHitArea().Shapes().empty());
        Frame(*unit);
        EXPECT_EQ(unit->GetHitArea().Shapes().size(), 5u);
        for (int f = 201; f <= 300; ++f)
            Frame(*unit);
        EXPECT_NEAR(unit->GetX(), static_cast<float>(stop), 0.01f);
        EXPECT_NEAR(unit->GetY(), 240.0f, 0.01f);
        // No laser has been fired by frame 300, since the first one comes at 305.
        ClearFired();
    }
}

TEST_F(StageSetLaserTest, LasersComeAtFrames305And710OnlyWhenTheFirstIsDone) {
    struct Case {
        std::int32_t difficulty;
        std::size_t lasers;
    };
    // The first laser fires for 250 frames on the easier difficulties and is gone by frame 710;
    // on the harder ones it fires for 480 and no second one comes.
    const Case cases[] = {{0, 2}, {1, 2}, {2, 1}, {3, 1}};
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        ClearFired();
        auto unit = Unit(320);
        // Ends after frame 304, so the next single frame is 305 and shows that the laser comes
        // neither earlier nor later.
        for (int f = 1; f < 305; ++f)
            Frame(*unit);
        EXPECT_TRUE(Lasers().empty());
        Frame(*unit);
        ASSERT_EQ(Lasers().size(), 1u);
        EXPECT_EQ(unit->GetLaser(), Lasers()[0]);
        // Runs ten frames past 710, enough to see whether a second laser was fired.
        for (int f = 306; f <= 720; ++f) {
            Frame(*unit);
            // Without turning on the easiest difficulty the laser keeps its start direction.
            if (c.difficulty == 0 && unit->GetLaser() != nullptr) {
                EXPECT_FLOAT_EQ(unit->GetLaser()->GetAngle(), -1.0f);
            }
        }
        EXPECT_EQ(Lasers().size(), c.lasers) << c.difficulty;
        // The first laser is dead exactly in the rows where a second one came.
        EXPECT_EQ(Lasers()[0]->IsDead(), c.lasers == 2) << c.difficulty;
    }
}

TEST_F(StageSetLaserTest, OnTheHardestTheFinsSparkWhileTheLaserFires) {
    SetGame(1, 3);
    auto unit = Unit(320);
    // Frame 500 is 195 frames after the laser was fired, and it is still firing.
    for (int f = 1; f <= 500; ++f)
        Frame(*unit);
    ASSERT_NE(unit->GetLaser(), nullptr);
    EXPECT_EQ(unit->GetLaser()->GetState(), BendingLaser::kFiring);
    const auto bullets = Bullets();
    ASSERT_GT(bullets.size(), 3u);
    // The fins' own counter matches the bullets in flight, so nothing else on this unit fired a
    // bullet.
    EXPECT_EQ(static_cast<std::size_t>(unit->GetFinShots()), bullets.size());
    for (const EnemyBullet* bullet : bullets) {
        EXPECT_EQ(bullet->GetType(), 226);
        EXPECT_FLOAT_EQ(bullet->GetAcceleration(), 0.08f);
        // The limit is checked as a range, 3 up to but not including 7, where type and
        // acceleration are single values.
        EXPECT_GE(bullet->GetLimit(), 3.0f);
        EXPECT_LT(bullet->GetLimit(), 7.0f);
    }
    // The pattern names are the fins' parts.
    for (std::int32_t n = 1; n <= 3; ++n) {
        // Parts are numbered from 1 and the arrays from 0, hence n - 1.
        const TextId roots[3] = {txt::StageSetFinRoot1, txt::StageSetFinRoot2, txt::StageSetFinRoot3};
        const TextId tips[3] = {txt::StageSetFinTip1, txt::StageSetFinTip2, txt::StageSetFinTip3};
        EXPECT_EQ(EnemyStageSetLaser::FinRootPart(n), Txt(roots[n - 1]));
        EXPECT_EQ(EnemyStageSetLaser::FinTipPart(n), Txt(tips[n - 1]));
    }
}

TEST_F(StageSetLaserTest, AChainedUnitShotDownLeavesASuccessorTaggedOnlyOnTheHardest) {
    struct Case {
        std::int32_t difficulty;
        bool chained;
        std::int32_t stop;
        bool successor;
        bool successorChained;
    };
    // A successor needs the tag, a stop counter of 0 and difficulty 2 or 3. On 2 it comes without
    // the tag, so the chain ends with it; on 3 it carries the tag on and can leave one of its own.
    const Case cases[] = {
        {3, true, 0, true, true},    {2, true, 0, true, false},  {1, true, 0, false, false},
        {3, false, 0, false, false}, {3, true, 1, false, false},
    };
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        SetCounter(Txt(txt::StageSetChainStop), c.stop);
        auto unit = Unit(320, c.chained);
        // By frame 250 the unit can be hit, and its first laser is still 55 frames away.
        for (int f = 1; f <= 250; ++f)
            Frame(*unit);
        unit->Die();
        EXPECT_TRUE(unit->IsDead());
        const EnemyStageSetLaser* next = nullptr;
        // The unit under test is held by `unit` and is not in the session's list; otherwise the
        // rows without a successor would find it here.
        for (Enemy* e : rig->session.enemies)
            if (auto* laser = dynamic_cast<EnemyStageSetLaser*>(e))
                next = laser;
        ASSERT_EQ(next != nullptr, c.successor) << c.difficulty << " " << c.chained << " " << c.stop;
        if (next != nullptr) {
            EXPECT_EQ(next->IsChained(), c.successorChained);
            const std::vector<std::int32_t>& numbers = next->GetArguments();
            ASSERT_GE(numbers.size(), 4u);
            // The dead unit had 200, 420, 240 and 320. The successor gets 0 and 370 as its first
            // two numbers and keeps the height and the stop x.
            EXPECT_EQ(std::vector<std::int32_t>(numbers.begin(), numbers.begin() + 4),
                      (std::vector<std::int32_t>{0, 370, 240, 320}));
        }
        // The list holds bare pointers, so the test deletes the successors itself. It must then be
        // cleared, or the next row would search through deleted enemies.
        for (Enemy* e : rig->session.enemies)
            delete e;
        rig->session.enemies.clear();
        ClearFired();
    }
}

TEST_F(StageSetLaserTest, AUnitKilledWhileItsLaserFiresTakesTheLaserWithIt) {
    SetGame(1, 2);
    auto unit = Unit(320);
    for (int f = 1; f <= 450; ++f)
        Frame(*unit);
    // The pointer is taken while the unit lives. The laser is held by the list of fired objects,
    // which is why it can still be read after the unit has been destroyed.
    BendingLaser* laser = unit->GetLaser();
    ASSERT_NE(laser, nullptr);
    ASSERT_EQ(laser->GetState(), BendingLaser::kFiring);
    unit->Die();
    unit.reset();
    EXPECT_TRUE(laser->IsDead());
    EXPECT_EQ(laser->GetState(), BendingLaser::kFading);
}


// Repeats the heavy unit's checks on the shared stage-set model and adds how its weapons end.
// SetUp chooses stage 3, the one these heavy units are made on, and difficulty 3, where they have
// both lasers and the beam; a test that needs another difficulty calls SetGame before Unit.
class StageSetHeavyTest : public StageSetTest {
protected:
    void SetUp() override {
        StageSetTest::SetUp();
        SetGame(3, 3);
    }
    Character* Make(std::vector<std::string> arguments) { return EnemyStageSet::Create(Command(arguments)); }
    // The numbers after the first are the goal: the unit glides to x 450, and 240 is its y. The
    // tag has to follow, or the creator refuses the command.
    std::unique_ptr<EnemyStageSetHeavy> Unit() {
        return Take<EnemyStageSetHeavy>(Make({"200", "450", "240", Txt(txt::VariantTagA)}));
    }
    // Steps to attack frame `f` (the entry takes 181 frames).
    void ToAttackFrame(Enemy& unit, int f) {
        // Returns at once if the unit is already on that frame. A frame that has gone by is not
        // found again, so the cap of 2000 ends the loop.
        while (!(unit.GetState() == 2 && unit.GetStateFrames() == f) && unit.GetFrame() < 2000)
            Step(unit);
    }
};

TEST_F(StageSetHeavyTest, TheCreatorNeedsTheTagNoCarrierAndAllThreeNumbers) {
    const std::string tag = Txt(txt::VariantTagA);
    struct Case {
        std::vector<std::string> arguments;
        std::int32_t carrier;
        bool made;
    };
    const Case cases[] = {
        {{"200", "450", "240", tag}, 0, true},
        {{"200", "450", "240", tag}, 1, false},
        {{"200", "450", "240", "x"}, 0, false},
        // Tokens 2 to 4 are there, though the tag stands where the goal's y would.
        {{"200", "450", tag}, 0, true},
        // Shorter commands are refused, never thrown out of the frame.
        {{"200", tag}, 0, false},
        {{tag}, 0, false},
    };
    for (const Case& c : cases) {
        // The counter is written for each row, so a refusal with 0 is due to the arguments alone.
        SetCounter(Txt(txt::StageSetCarrierPresent), c.carrier);
        std::unique_ptr<Character> made(Make(c.arguments));
        EXPECT_EQ(dynamic_cast<EnemyStageSetHeavy*>(made.get()) != nullptr, c.made) << c.arguments.size();
    }
}

TEST_F(StageSetHeavyTest, ItGlidesToItsGoalAndAttacksWithTheWeaponsOfItsDifficulty) {
    struct Case {
        std::int32_t difficulty;
        bool lasers, beam;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{3, true, true}}) {
        SetGame(3, c.difficulty);
        ClearFired();
        auto unit = Unit();
        ASSERT_NE(unit, nullptr);
        EXPECT_NEAR(unit->GetPlanarPosition().x, 750.0f, 1e-3f);
        // The four hit shapes are there from creation, before the first step, unlike those of the
        // basic and laser units.
        EXPECT_EQ(unit->GetHitArea().Shapes().size(), 4u);
        ToAttackFrame(*unit, 1);
        EXPECT_EQ(unit->GetFrame(), 182);
        EXPECT_NEAR(unit->GetPlanarPosition().x, 450.0f, 0.5f);
        EXPECT_EQ(unit->GetLaser(0) != nullptr, c.lasers);
        EXPECT_EQ(unit->GetLaser(1) != nullptr, c.lasers);
        EXPECT_EQ(unit->GetBeam() != nullptr, c.beam);
        // One step separates the last charging frame, 44, from the first firing frame, 45.
        if (c.beam) {
            ToAttackFrame(*unit, 44);
            EXPECT_EQ(unit->GetBeam()->GetState(), TimedBeam::kCharging);
            Step(*unit);
            EXPECT_EQ(unit->GetBeam()->GetState(), TimedBeam::kFiring);
        }
    }
}

TEST_F(StageSetHeavyTest, FinFansByDifficultyAndNoneOnDifficultyOne) {
    struct Case {
        std::int32_t difficulty;
        std::vector<float> speeds;
    };
    for (const Case& c : {Case{0, {4.0f}}, Case{1, {}}, Case{2, {4.3f, 3.87f}}, Case{3, {3.8f, 3.344f, 2.888f}}}) {
        SetGame(3, c.difficulty);
        auto unit = Unit();
        ToAttackFrame(*unit, 1);
        std::vector<EnemyBullet*> fan;
        // On difficulty 1 no fan comes, so the loop runs to state frame 239 and leaves `fan`
        // empty, as that row expects.
        while (unit->GetStateFrames() < 239) {
            ClearFired();
            Step(*unit);
            for (EnemyBullet* b : Bullets())
                if (b->GetType() == 13)
                    fan.push_back(b);
            if (!fan.empty())
                break;
        }
        ASSERT_EQ(fan.size(), 2 * c.speeds.size()) << c.difficulty;
        // Read after the step that fired, with no step in between, so the fins still point the way
        // they did for the shots.
        const float root2 = unit->DirectionBetweenParts(Txt(txt::StageSetFinRoot2), Txt(txt::StageSetFinTip2));
        const float root3 = unit->DirectionBetweenParts(Txt(txt::StageSetFinRoot3), Txt(txt::StageSetFinTip3));
        const float step = c.difficulty >= 2 ? 0.03f : 0.0f;
        for (std::size_t i = 0; i < c.speeds.size(); ++i) {
            EXPECT_NEAR(fan[2 * i]->GetSpeed(), c.speeds[i], 1e-4f);
            EXPECT_NEAR(fan[2 * i]->GetHeading(), root2 + static_cast<float>(i) * step, 1e-4f);
            EXPECT_NEAR(fan[2 * i + 1]->GetHeading(), root3 - static_cast<float>(i) * step, 1e-4f);
        }
    }
}

TEST_F(StageSetHeavyTest, ItWithdrawsIntoTheDepthAndLeavesWithoutAKill) {
    SetGame(3, 2);
    auto unit = Unit();
    int frames = 0;
    while (!unit->IsDead() && frames < 2000) {
        Step(*unit);
        StepFired();
        ++frames;
    }
    EXPECT_LT(frames, 2000);
    // More than 562 frames: the 181 of the entry and 381 beyond them.
    EXPECT_GT(frames, 181 + 381);
    EXPECT_FALSE(unit->IsKilled());
    EXPECT_TRUE(unit->GetHitArea().Shapes().empty());
    EXPECT_EQ(unit->GetLaser(0), nullptr);
    EXPECT_EQ(unit->GetLaser(1), nullptr);
}

// Killed, its lasers and beam fade out while it bursts and are removed with it.
TEST_F(StageSetHeavyTest, KilledItsWeaponsFadeWhileItBurstsForThirtyFrames) {
    SetGame(3, 3);
    auto unit = Unit();
    ToAttackFrame(*unit, 100);
    // Kept from before the kill, so that the same objects can be compared while the unit bursts
    // and looked at once more after it has been destroyed.
    BendingLaser* lasers[2] = {unit->GetLaser(0), unit->GetLaser(1)};
    TimedBeam* beam = unit->GetBeam();
    ASSERT_NE(lasers[0], nullptr);
    ASSERT_NE(lasers[1], nullptr);
    ASSERT_NE(beam, nullptr);
    ASSERT_EQ(beam->GetState(), TimedBeam::kFiring);
    unit->Die();
    EXPECT_TRUE(unit->GetHitArea().Shapes().empty());
    for (BendingLaser* laser : lasers) {
        EXPECT_FALSE(laser->IsDead());
        EXPECT_EQ(laser->GetState(), BendingLaser::kFading);
    }
    EXPECT_FALSE(beam->IsDead());
    EXPECT_NE(beam->GetState(), TimedBeam::kFiring);
    // The unit keeps hold of its fading weapons through the burst, which lets it remove them when
    // it goes.
    EXPECT_EQ(unit->GetLaser(0), lasers[0]);
    EXPECT_EQ(unit->GetBeam(), beam);
    int frames = 0;
    while (!unit->IsDead() && frames < 100) {
        Step(*unit);
        // The fired objects are stepped along with the unit, so the weapons fade during the burst.
        StepFired();
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    // Destroying the unit is what the last three checks depend on: by then both lasers and the
    // beam must be dead, however far their fading had come.
    unit.reset();
    EXPECT_TRUE(lasers[0]->IsDead());
    EXPECT_TRUE(lasers[1]->IsDead());
    EXPECT_TRUE(beam->IsDead());
}

} // namespace
