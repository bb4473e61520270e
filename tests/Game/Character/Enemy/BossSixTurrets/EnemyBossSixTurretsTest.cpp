// The six-turret boss and its turrets: the appearance and the first life's cycle (with the burst
// doubled in the third), the hand-backs of both deaths, the second life's turret activation, spin
// intervals, core spiral gated by lost turrets and orb intervals; the turrets' phases, acting
// slots, spin shots past a dropping interval, lasers and wrecks.
#include "Game/Character/Enemy/BossSixTurrets/EnemyBossSixTurrets.h"
#include "Game/Character/Enemy/BossSixTurrets/EnemyBossTurret.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/TextIds.h"
#include "Game/Character/BendingLaser.h"
#include "Game/Character/EnergyOrb.h"
#include "Graphics/SceneNode.h"

#include <algorithm>
#include <cmath>

namespace {

using Boss = EnemyBossSixTurrets;

// Builds the models of the boss and of a turret from bare named nodes, so the tests need no model
// files. The helpers bring a boss to a given state and count its bullets and counters; both lives
// are then checked from those states on.
class SixTurretsTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::SixTurretsCore, {0, 0, 0}},
                            {txt::SixTurretsAxisA, {-3, 0, 0}},
                            {txt::SixTurretsAxisB, {3, 0, 0}},
                            {txt::SixTurretsHull1, {1, 1, 0}},
                            {txt::SixTurretsHull2, {-1, 1, 0}},
                            {txt::SixTurretsHull3, {-1, -1, 0}},
                            {txt::SixTurretsHull4, {1, -1, 0}}});
        for (std::int32_t i = 1; i <= 12; ++i) {
            // 0.5236 is about 30 degrees in radians, so the twelve directions go once around the
            // circle: i = 3 points along +y. Mounts exist for the first six alone, at radius 4.
            const float a = static_cast<float>(i) * 0.5236f;
            const plat::Vec3 out{std::cos(a), std::sin(a), 0.0f};
            if (i <= 6)
                Part(Boss::MountPart(i), out * 4.0f);
            Part(Boss::ArmTipPart(i), out * 9.0f);
            Part(Boss::LauncherPart(i), out * 2.0f);
            for (std::int32_t j = 1; j <= 8; ++j)
                Part(Boss::ArmPointPart(i, j), out * static_cast<float>(j));
        }
        RegisterModel(txt::KindBossSixTurrets, model);
        turretModel = BuildModel({{txt::TurretMuzzle, {0, 0, 0.5f}}});
        RegisterModel(txt::KindBossTurret, turretModel);
    }
    void Part(const std::string& name, const plat::Vec3& at) {
        const std::int32_t id = gGraphicsDevice.CreateNode();
        SceneNode* node = gGraphicsDevice.GetNode(id);
        node->SetName(name.c_str());
        node->SetPosition(at);
        node->SetParent(gGraphicsDevice.GetNode(model), false);
    }
    std::unique_ptr<Boss> MakeBoss() {
        return Take<Boss>(CreateEnemyBossSixTurrets(Params(model, {Txt(txt::KindBossSixTurrets), "boss"})));
    }
    // Stops at the wanted state, at the boss's death or at the limit, whichever comes first, so a
    // broken cycle cannot hang the test. The ASSERT leaves this helper only; the calling test goes
    // on after a failure.
    void StepUntilState(Boss& boss, std::int32_t wanted, int limit = 5000) {
        for (int i = 0; i < limit && boss.GetState() != wanted && !boss.IsDead(); ++i)
            Step(boss);
        ASSERT_EQ(boss.GetState(), wanted);
    }
    std::int32_t Counter(TextId name) const { return rig->session.counters.Get(Txt(name)); }
    // A negative mode counts the bullets of the type in whatever mode.
    std::size_t BulletsOf(std::int32_t type, std::int32_t mode = -1) const {
        const auto bullets = Bullets();
        return static_cast<std::size_t>(
            std::count_if(bullets.begin(), bullets.end(), [&](const EnemyBullet* b) {
                return b->GetType() == type && (mode < 0 || b->GetMode() == mode);
            }));
    }
    // From the first death on: the second life's states are reached without waiting for the first.
    std::unique_ptr<Boss> SecondLife() {
        auto boss = MakeBoss();
        // The appearance, state 0, has to be over first. Die in the first life then leads to state
        // 9 and leaves the boss alive.
        StepUntilState(*boss, 1);
        boss->Die();
        return boss;
    }
    std::int32_t model = -1;
    std::int32_t turretModel = -1;
};

TEST_F(SixTurretsTest, TheBossAppearsOverFiveHundredFramesWithItsTurretsOnItsMounts) {
    SetGame(1, 2);
    // Recording has to be on before the boss is made, because its creation already spawns the six
    // turrets.
    RecordSpawns(txt::KindBossTurret);
    auto boss = MakeBoss();
    ASSERT_EQ(RecordedSpawns().size(), 6u);
    for (std::int32_t i = 1; i <= 6; ++i) {
        const auto& spawn = RecordedSpawns()[static_cast<std::size_t>(i - 1)];
        // The five parameters are kind, instance, name, mount node and slot. Instances and names
        // count from 1 but the slot from 0, so turret 1 gets slot 0.
        ASSERT_EQ(spawn.size(), 5u);
        EXPECT_EQ(spawn[1], Boss::TurretInstance(i));
        EXPECT_EQ(spawn[2], Boss::TurretName(i));
        EXPECT_EQ(spawn[4], std::to_string(i - 1));
        EXPECT_NE(std::atoi(spawn[3].c_str()), -1);
    }
    EXPECT_FALSE(gGraphicsDevice.GetNode(boss->GetNodeId())->IsVisible());
    // Runs 499 frames, so that the single step further down is the 500th, the one that turns state
    // 0 into state 1 and brings the hit shapes.
    for (int f = 1; f < 500; ++f)
        Step(*boss);
    EXPECT_EQ(boss->GetState(), 0);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 1);
    // The animation time wrapped at 75 on this very frame, in single precision.
    EXPECT_LT(boss->GetAnimationTime(), 0.5f);
    EXPECT_NEAR(boss->GetBossScale(), 3.0f, 1e-4f);
    EXPECT_NEAR(boss->GetFade(), 0.8f, 1e-4f);
    EXPECT_EQ(boss->GetHitArea().Shapes().size(), 1u + 6u + 42u);
    EXPECT_EQ(boss->GetCountdown(), 4800);
}

// The state that fires the burst is caught on its first frame, and the third burst falls in the
// third round, when two cycles are complete; hence GetCycles gives 2 at the end.
TEST_F(SixTurretsTest, TheFirstLifeCyclesAndDoublesTheBurstOnlyInItsThirdCycle) {
    SetGame(1, 0);
    auto boss = MakeBoss();
    StepUntilState(*boss, 1);
    // Long enough for three cycles.
    boss->SetProperty(Txt(txt::EnemyPropertyCountdown), "99999");
    std::vector<std::size_t> bursts;
    std::vector<std::int32_t> visited;
    std::size_t before = 0;
    for (int f = 0; f < 8000 && bursts.size() < 3; ++f) {
        Step(*boss);
        if (visited.empty() || visited.back() != boss->GetState())
            visited.push_back(boss->GetState());
        if (boss->GetState() == 3 && boss->GetStateFrames() == 1) {
            EXPECT_EQ(Counter(txt::TurretPhase), 2);
            // The total of the frame before is subtracted, which leaves the bullets of this frame
            // alone; for that, the total must be updated after this check.
            bursts.push_back(BulletsOf(17, 1) - before);
        }
        before = BulletsOf(17, 1);
    }
    EXPECT_EQ(bursts, (std::vector<std::size_t>{60, 60, 120}));
    // Nine entries cover one full round of eight states and the return to state 1.
    EXPECT_EQ(std::vector<std::int32_t>(visited.begin(), visited.begin() + 9),
              (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 1}));
    EXPECT_EQ(boss->GetCycles(), 2);
}

// Follows the hand-over between the lives: state 9 has no hit shapes, state 10 is reached with the
// boss back at (320, 240), and 90 frames later the hit points, one hit shape, the active turrets
// and a new countdown arrive in the same step.
TEST_F(SixTurretsTest, TheFirstDeathRecentresAndActivatesTheTurrets) {
    SetGame(1, 1);
    auto boss = SecondLife();
    EXPECT_EQ(boss->GetState(), 9);
    EXPECT_FALSE(boss->IsDead());
    EXPECT_EQ(rig->session.scriptTime, Boss::kFirstDeathTime);
    EXPECT_EQ(Counter(txt::TurretPhase), 6);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    StepUntilState(*boss, 10, 200);
    EXPECT_FLOAT_EQ(boss->GetX(), 320.0f);
    EXPECT_FLOAT_EQ(boss->GetY(), 240.0f);
    // Stops one frame short, so that the next single step is the 90th and shows the change on its
    // exact frame.
    for (int f = 0; f < 89; ++f)
        Step(*boss);
    EXPECT_EQ(boss->GetHitPoints(), 0);
    EXPECT_EQ(Counter(txt::TurretsActive), 0);
    Step(*boss);
    EXPECT_EQ(boss->GetHitPoints(), 18000);
    EXPECT_EQ(boss->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(Counter(txt::TurretsActive), 1);
    EXPECT_EQ(boss->GetCountdown(), 4800);
    StepUntilState(*boss, 11, 200);
    EXPECT_EQ(Counter(txt::TurretSpinInterval), 25);
}

// The interval starts at 25, and two drops in 150 frames take 6 off. Difficulty 1 is then at
// max(19, 18) = 19 and reaches its floor of 18 by state 12, while difficulty 0 has a floor equal
// to the start and stays at 25.
TEST_F(SixTurretsTest, TheSpinIntervalDropsEvery75FramesToItsDifficultysFloor) {
    const std::int32_t floors[] = {25, 18, 12, 8};
    for (std::int32_t d = 0; d < 4; ++d) {
        SetGame(1, d);
        ClearFired();
        auto boss = SecondLife();
        StepUntilState(*boss, 11);
        for (int f = 0; f < 150; ++f)
            Step(*boss);
        EXPECT_EQ(Counter(txt::TurretSpinInterval), std::max(25 - 6, floors[d])) << d;
        EXPECT_EQ(Counter(txt::TurretPhase), 7);
        StepUntilState(*boss, 12);
        EXPECT_EQ(Counter(txt::TurretSpinInterval), floors[d]) << d;
    }
}

// One more slot fires than turrets are lost: with none lost, one slot of 30 ticks at 4 bullets
// gives 120; with three lost, four slots give 480.
TEST_F(SixTurretsTest, TheCoreSpiralFiresOnTheTicksOfLostTurretsAndTheSpinFlipsAfterIt) {
    struct Case {
        std::int32_t lost;
        std::size_t bullets;
    };
    // Hardest: a tick every 2 frames below 420, seven slots of 30 ticks each, 4 bullets a volley.
    const Case cases[] = {{0, 30 * 4}, {3, 4 * 30 * 4}};
    for (const Case& c : cases) {
        SetGame(1, 3);
        ClearFired();
        // Removes the lost-turret marks of the previous case, which sit in the session's counters
        // and not in the boss.
        rig->session.counters.Clear();
        for (std::int32_t k = 1; k <= c.lost; ++k)
            SetCounter(Boss::TurretInstance(k), 1);
        auto boss = SecondLife();
        StepUntilState(*boss, 14);
        // Read while still in state 14, because the direction has turned by the time state 15 is
        // reached.
        const bool direction = boss->GetSpinDirection();
        const std::size_t before = BulletsOf(30);
        StepUntilState(*boss, 15);
        EXPECT_EQ(BulletsOf(30) - before, c.bullets) << c.lost;
        EXPECT_EQ(boss->GetDestroyedTurrets(), c.lost);
        EXPECT_NE(boss->GetSpinDirection(), direction);
        EXPECT_EQ(Counter(txt::TurretPhase), 6);
    }
}

TEST_F(SixTurretsTest, OrbsComeFasterTheMoreTurretsAreLost) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t lost;
        std::int32_t interval;
    };
    // The wait between orbs shrinks from 90 to 12 frames on the hardest difficulty and from 180 to
    // 25 on the easiest as the lost turrets go from none to six.
    const Case cases[] = {{3, 0, 90}, {3, 6, 12}, {0, 0, 180}, {0, 6, 25}};
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        ClearFired();
        rig->session.counters.Clear();
        auto boss = SecondLife();
        StepUntilState(*boss, 11);
        // The turrets are marked lost only once state 11 has begun, so that the step below shows
        // the marks or the damage ending it.
        for (std::int32_t k = 1; k <= c.lost; ++k)
            SetCounter(Boss::TurretInstance(k), 1);
        // Losing every turret ends the spin at once; otherwise the hit points do.
        if (c.lost < 6)
            boss->Damage(boss->GetHitPoints() - 5000);
        Step(*boss);
        EXPECT_EQ(boss->GetState(), 17);
        StepUntilState(*boss, 18, 300);
        EXPECT_EQ(boss->GetInterval(), c.interval) << c.difficulty << "/" << c.lost;
        // One step into state 18 already fires an orb, so the first does not wait for the
        // interval.
        Step(*boss);
        std::size_t orbs = 0;
        for (const auto& object : fired)
            orbs += dynamic_cast<EnergyOrb*>(object.get()) != nullptr ? 1 : 0;
        EXPECT_EQ(orbs, 1u);
    }
}

// In the second life Die starts the wreck, state -1, and not another life. The boss counts as dead
// only after kDefeatFrames further steps; the limit of 1000 merely stops the loop for a boss that
// never dies.
TEST_F(SixTurretsTest, TheSecondDeathSinksTheWreckAndHandsTheScriptOnAt40000) {
    SetGame(1, 2);
    auto boss = SecondLife();
    StepUntilState(*boss, 11);
    boss->Die();
    EXPECT_EQ(boss->GetState(), -1);
    EXPECT_EQ(rig->session.scriptTime, Boss::kSecondDeathTime);
    EXPECT_EQ(StepFor(*boss, 1000), Boss::kDefeatFrames);
    EXPECT_TRUE(boss->IsDead());
}

TEST_F(SixTurretsTest, RunningOutOfTimeInTheFirstLifeIsAFirstDeath) {
    SetGame(1, 1);
    auto boss = MakeBoss();
    StepUntilState(*boss, 1);
    // A countdown of 1 is used up by a single step, and the result must match a call of Die in the
    // first life: state 9 and the same script time.
    boss->SetProperty(Txt(txt::EnemyPropertyCountdown), "1");
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 9);
    EXPECT_EQ(rig->session.scriptTime, Boss::kFirstDeathTime);
}

// Runs turrets without a boss: a bare node at (400, 200) serves as the mount, and the tests
// themselves write the phase, activation and spin interval counters that the boss tests read.
class TurretTest : public SixTurretsTest {
protected:
    // The slot counts from 0 and the names from 1, so Turret(2) carries the instance and name of
    // turret 3.
    std::unique_ptr<EnemyBossTurret> Turret(std::int32_t slot) {
        return Take<EnemyBossTurret>(CreateEnemyBossTurret(Params(
            turretModel, {Txt(txt::KindBossTurret), Boss::TurretInstance(slot + 1),
                          Boss::TurretName(slot + 1), std::to_string(turretMount), std::to_string(slot)})));
    }
    void SetUp() override {
        SixTurretsTest::SetUp();
        turretMount = LaunchNode(400, 200);
    }
    // The turret goes first and what it has fired second, so a new bullet or laser gets its first
    // step in the frame of its creation.
    void Frame(EnemyBossTurret& turret) {
        Step(turret);
        StepFired();
    }
    std::int32_t turretMount = -1;
};

TEST_F(TurretTest, ATurretNeedsItsMountAndRidesIt) {
    SetGame(1, 0);
    // An unknown mount node, and a list that ends before mount and slot, both give no turret at
    // all, so callers must expect null.
    EXPECT_EQ(CreateEnemyBossTurret(Params(turretModel, {Txt(txt::KindBossTurret), "t", "n", "99999", "0"})),
              nullptr);
    EXPECT_EQ(CreateEnemyBossTurret(Params(turretModel, {Txt(txt::KindBossTurret), "t", "n"})), nullptr);
    auto turret = Turret(0);
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->GetName(), Boss::TurretName(1));
    Frame(*turret);
    EXPECT_NEAR(turret->GetX(), 400.0f, 0.01f);
    EXPECT_NEAR(turret->GetY(), 200.0f, 0.01f);
    EXPECT_TRUE(turret->GetHitArea().Shapes().empty());
    EXPECT_FALSE(gGraphicsDevice.GetNode(turret->GetNodeId())->IsVisible());
    // Until this counter is set the turret follows its mount hidden and without hit shapes. The
    // next frame makes it active, visible and hittable, with a shape marked harmless.
    SetCounter(Txt(txt::TurretsActive), 1);
    Frame(*turret);
    EXPECT_TRUE(turret->IsActive());
    ASSERT_EQ(turret->GetHitArea().Shapes().size(), 1u);
    EXPECT_EQ(turret->GetHitArea().Shapes()[0].id, kShapeHarmless);
    EXPECT_TRUE(gGraphicsDevice.GetNode(turret->GetNodeId())->IsVisible());
}

// The counts of aimed shots round up: 20 frames at one shot every 8 give 3, and at one every 6
// give 4. Slot 3 stays silent on difficulty 1, while slot 1 fires on difficulty 2; the burst of
// phase 2 comes from the silent slots as well.
TEST_F(TurretTest, OnlyActingTurretsFireTheAimedPhasesAndAllFireTheBurst) {
    struct Case {
        std::int32_t difficulty;
        std::int32_t slot;
        std::size_t aimed;
    };
    // Phase 1 for 20 frames: every 10, 8, 6, 4 frames, even slots only below hard.
    const Case cases[] = {{0, 0, 2}, {0, 1, 0}, {1, 3, 0}, {1, 2, 3}, {2, 1, 4}, {3, 5, 5}};
    for (const Case& c : cases) {
        SetGame(1, c.difficulty);
        ClearFired();
        // Set anew on each pass, since the pass before left phase 2 behind.
        SetCounter(Txt(txt::TurretPhase), 1);
        auto turret = Turret(c.slot);
        for (int f = 0; f < 20; ++f)
            Frame(*turret);
        EXPECT_EQ(BulletsOf(211), c.aimed) << c.difficulty << "/" << c.slot;
        SetCounter(Txt(txt::TurretPhase), 2);
        Frame(*turret);
        const std::size_t burst[] = {15, 20, 30, 50};
        EXPECT_EQ(BulletsOf(7), burst[c.difficulty]);
    }
}

// After 24 frames the count is one short of 25. With the interval lowered to 22 the next count is
// already past it, so the turret has to fire at or above the interval; a test for equality would
// miss the value and the shots would stop.
TEST_F(TurretTest, SpinShotsGoOnWhenTheIntervalDropsBelowTheCount) {
    SetGame(1, 1);
    SetCounter(Txt(txt::TurretPhase), 7);
    SetCounter(Txt(txt::TurretSpinInterval), 25);
    auto turret = Turret(2);
    for (int f = 0; f < 24; ++f)
        Frame(*turret);
    EXPECT_EQ(BulletsOf(224), 0u);
    // The boss lowers the interval past the count in the frame the count would have reached it.
    SetCounter(Txt(txt::TurretSpinInterval), 22);
    Frame(*turret);
    EXPECT_EQ(BulletsOf(224), 2u);
    for (int f = 0; f < 22; ++f)
        Frame(*turret);
    EXPECT_EQ(BulletsOf(224), 4u);
    // On the easiest each turret fires one of the pair: the one whose slot plus index is odd.
    SetGame(1, 0);
    ClearFired();
    // A new turret starts its own count, so 22 frames at the interval of 22 bring exactly one
    // volley. For slot 2 the shot with the odd index is the one that remains.
    auto calm = Turret(2);
    for (int f = 0; f < 22; ++f)
        Frame(*calm);
    EXPECT_EQ(BulletsOf(224), 1u);
}

TEST_F(TurretTest, TheLaserFollowsTheSpinAngleOnlyWhileSweepingAndStopsWithThePhase) {
    SetGame(1, 2);
    SetCounter(Txt(txt::TurretPhase), 4);
    auto turret = Turret(3);
    Frame(*turret);
    BendingLaser* fixed = turret->GetLaser();
    ASSERT_NE(fixed, nullptr);
    // The angle counter is in ten-thousandths, so 5000 stands for 0.5; the laser of phase 4 has to
    // stay at 0 all the same.
    SetCounter(Txt(txt::TurretSpinAngle), 5000);
    for (int f = 0; f < 100; ++f)
        Frame(*turret);
    EXPECT_EQ(fixed->GetState(), BendingLaser::kFiring);
    EXPECT_FLOAT_EQ(fixed->GetAngle(), 0.0f);
    // Phase 1 lets go of the laser at once.
    SetCounter(Txt(txt::TurretPhase), 1);
    Frame(*turret);
    EXPECT_EQ(turret->GetLaser(), nullptr);
    EXPECT_TRUE(fixed->IsDead());

    SetCounter(Txt(txt::TurretPhase), 7);
    Frame(*turret);
    BendingLaser* sweep = turret->GetLaser();
    ASSERT_NE(sweep, nullptr);
    // The sweeping laser starts 1.0 behind the spin angle.
    EXPECT_NEAR(sweep->GetAngle(), 0.5f - 1.0f, 1e-5f);
    for (int f = 0; f < 80; ++f)
        Frame(*turret);
    ASSERT_EQ(sweep->GetState(), BendingLaser::kFiring);
    const std::int32_t lag = turret->GetLaserFrames();
    EXPECT_GT(lag, 0);
    // While firing, the laser falls another 0.0002 behind with each frame after the first: at 11
    // laser frames, 0.5 - 1.0 - 10 * 0.0002 = -0.502. The test holds the spin counter still, so
    // the change comes from this lag alone.
    EXPECT_NEAR(sweep->GetAngle(), 0.5f - 1.0f - static_cast<float>(lag - 1) * 0.0002f, 1e-5f);
    // Phase 0 lets the laser fade out, where phase 1 above ended the other one at once.
    SetCounter(Txt(txt::TurretPhase), 0);
    Frame(*turret);
    EXPECT_EQ(sweep->GetState(), BendingLaser::kFading);
}

TEST_F(TurretTest, ADestroyedTurretDriftsAwayForNinetyFramesAndTakesItsLaser) {
    SetGame(1, 3);
    SetCounter(Txt(txt::TurretPhase), 4);
    auto turret = Turret(0);
    Frame(*turret);
    BendingLaser* laser = turret->GetLaser();
    ASSERT_NE(laser, nullptr);
    turret->Die();
    // This counter is how the boss learns of a lost turret; the boss tests above set the same one
    // by hand.
    EXPECT_EQ(rig->session.counters.Get(Boss::TurretInstance(1)), 1);
    EXPECT_EQ(laser->GetState(), BendingLaser::kFading);
    const float x = turret->GetX();
    // StepFor returns the steps taken until death, which pins the length of the wreck's drift; the
    // laser has finished fading within that time.
    EXPECT_EQ(StepFor(*turret, 200), EnemyBossTurret::kWreckFrames);
    EXPECT_TRUE(turret->IsDead());
    EXPECT_TRUE(laser->IsDead());
    // The mount lies right of the centre: the wreck drifts further right.
    EXPECT_GT(turret->GetX(), x);
}

} // namespace
