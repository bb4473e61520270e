// The twin-unit boss: how it joins the timeline, the whole fight through its phases with the units
// it spawns, the shapes it holds, the hit points it shows and the script clock it hands back, the
// time-out kill, the turn towards live mounts, the orb phase's lines (and their guard below zero),
// the first volleys, snipers by difficulty, the charge-shot beam, the last stand's storm and lines,
// and the leave, at once on the stage the extra route carries it to.
#include "Game/Character/Enemy/TwinUnits/TwinRig.h"

#include "Game/Character/EnemyBullet.h"
#include "Game/Character/EnergyOrb.h"
#include "Game/Character/SparkBeam.h"

#include <cmath>
#include <numbers>

namespace {

using Tokens = std::vector<std::string>;

class TwinBossTest : public TwinTest {
protected:
    void SetUp() override {
        TwinTest::SetUp();
        for (TextId kind : {txt::KindBossTwinUnitA, txt::KindBossTwinUnitB, txt::KindFighter, txt::KindSniper,
                            txt::KindSpriteShot})
            RecordSpawns(kind);
    }

    static std::size_t ShapesOf(const Enemy& enemy, std::int32_t id) {
        std::size_t n = 0;
        for (const HitShape& shape : enemy.GetHitArea().Shapes())
            n += shape.id == id ? 1u : 0u;
        return n;
    }
};

TEST_F(TwinBossTest, JoinsTheTimelinesStateOrLeavesWithoutIt) {
    struct Case {
        bool timeline;
        std::int32_t state;
        std::int32_t phase;
        std::int32_t scriptTime;
    };
    for (const Case c : {Case{true, 2, 2, 0}, Case{true, 1, 1, 0}, Case{true, 0, 0, 0}, Case{false, 0, -1, 50000}}) {
        SCOPED_TRACE(c.state);
        rig->session.scriptTime = 0;
        FakeTimelineRig* timeline = c.timeline ? AddTimeline() : nullptr;
        if (timeline != nullptr)
            timeline->state = c.state;
        auto boss = Boss();
        ASSERT_NE(boss, nullptr);
        EXPECT_TRUE(boss->KeepsOnStage());
        EXPECT_EQ(boss->GetLives(), 4);
        EXPECT_EQ(boss->GetMaxHitPoints(), 10500);
        EXPECT_FALSE(gGraphicsDevice.GetNode(boss->GetNodeId())->IsVisible());
        if (timeline != nullptr) {
            EXPECT_EQ(timeline->boundNode, boss->GetNodeId());
        }
        Step(*boss);
        Step(*boss);
        EXPECT_EQ(boss->GetState(), c.phase);
        EXPECT_EQ(rig->session.scriptTime, c.scriptTime);
        boss.reset();
        if (timeline != nullptr) {
            EXPECT_EQ(timeline->boundNode, -1);
            gVisualManager.Remove(Txt(txt::StageTimelineVisualName));
        }
    }
}

TEST_F(TwinBossTest, FightsThroughEveryPhaseAndHandsTheClockBack) {
    SetGame(5, 2);
    FakeTimelineRig* timeline = AddTimeline();
    auto boss = Boss();
    const std::int32_t bossNode = boss->GetNodeId();
    timeline->state = 3;
    Step(*boss);
    ASSERT_EQ(boss->GetState(), 3);
    // Life 1: the first group on its mounts, struts of row 1 as armour, the units' sum as the gauge.
    Tokens expectedA;
    const auto a = SpawnsOf(txt::KindBossTwinUnitA);
    const auto b = SpawnsOf(txt::KindBossTwinUnitB);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 6u);
    const std::int32_t mountA2 = TimelineSceneNode(FindTimelineRig(), Mount(txt::UnitGroupAFormat, 1, 2));
    ASSERT_NE(mountA2, -1);
    EXPECT_EQ(a[1], (Tokens{Txt(txt::KindBossTwinUnitA), Txt(txt::TwinUnitA), Txt(txt::TwinUnitTag), "twinboss",
                            std::to_string(mountA2), "1", "2"}));
    EXPECT_EQ(b[5][1], Txt(txt::TwinUnitB));
    EXPECT_EQ(b[5][6], "6");
    EXPECT_EQ(ShapesOf(*boss, kShapeArmour), 27u);
    EXPECT_EQ(boss->GetHitArea().Shapes().size(), 27u);
    EXPECT_EQ(boss->GetCountdown(), 3600);
    Set(txt::TwinGroup1Health, 99999);
    Step(*boss);
    EXPECT_EQ(boss->GetHitPoints(), 10500) << "never above the maximum";
    EXPECT_EQ(Counter(txt::TwinGroup1Health), 0) << "read and erased";
    Set(txt::TwinGroup1Health, 4000);
    Step(*boss);
    EXPECT_EQ(boss->GetHitPoints(), 4000);
    StepTo(*boss, 100);
    EXPECT_EQ(SpawnsOf(txt::KindFighter).size(), 1u);
    Set(txt::TwinUnitA, 3);
    Set(txt::TwinUnitB, 6);
    Step(*boss);
    EXPECT_EQ(boss->GetKillCount(), 1);
    EXPECT_EQ(boss->GetState(), 4);
    EXPECT_EQ(Counter(txt::TwinFirstFormDown), 1);
    EXPECT_EQ(timeline->spinTargets.back(), (std::pair<float, float>{timeline->spinHome, 120.0f}));
    // Life 2: the clock at 10000, the second group at 1090, released 15 frames into phase 6.
    EXPECT_EQ(StepsUntil(*boss, 5), 150);
    EXPECT_EQ(rig->session.scriptTime, EnemyBossTwinUnits::kReinforceTime);
    EXPECT_EQ(timeline->statesFor.back(), (std::pair<std::int32_t, std::int32_t>{5, 1500}));
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    StepTo(*boss, 1090);
    EXPECT_EQ(timeline->unitParts, (std::vector<std::pair<bool, bool>>{{false, false}}));
    ASSERT_EQ(SpawnsOf(txt::KindBossTwinUnitA).size(), 6u);
    EXPECT_EQ(SpawnsOf(txt::KindBossTwinUnitA)[3][5], "2");
    EXPECT_EQ(StepsUntil(*boss, 6), 1500 - 1090);
    EXPECT_EQ(Counter(txt::TwinGroup2Go), 0);
    StepTo(*boss, 15);
    EXPECT_EQ(Counter(txt::TwinGroup2Go), 1);
    EXPECT_EQ(boss->GetMaxHitPoints(), 12000);
    EXPECT_EQ(boss->GetCountdown(), 3600);
    EXPECT_FALSE(boss->IsKilled()) << "the countdown's assignment clears the killed flag";
    EXPECT_EQ(ShapesOf(*boss, kShapeArmour), 1u);
    Set(txt::TwinUnitA, 6);
    Set(txt::TwinUnitB, 12);
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 7);
    EXPECT_EQ(Counter(txt::SniperStop), 1);
    // Life 3: the clock at 30000, the boss's own 20000 hit points from phase 9.
    EXPECT_EQ(StepsUntil(*boss, 8), 150);
    EXPECT_EQ(rig->session.scriptTime, EnemyBossTwinUnits::kOwnLifeTime);
    ASSERT_EQ(StepsUntil(*boss, 9), 1500);
    EXPECT_EQ(boss->GetHitPoints(), 20000);
    EXPECT_EQ(boss->GetCountdown(), 4800);
    // The core's circle and two rows: 9 damageable struts and 18 armoured ones each.
    EXPECT_EQ(ShapesOf(*boss, 0), 19u);
    EXPECT_EQ(ShapesOf(*boss, kShapeArmour), 36u);
    boss->Damage(10001);
    Step(*boss);
    EXPECT_EQ(boss->GetState(), 10);
    StepTo(*boss, 45);
    EXPECT_FLOAT_EQ(timeline->roll, 0.002f * 45.0f / 90.0f);
    EXPECT_EQ(StepsUntil(*boss, 11), 90 - 45);
    EXPECT_EQ(boss->GetHitArea().Shapes().size(), 55u) << "the same shapes, not held twice";
    // Life 4.
    boss->Kill();
    EXPECT_EQ(boss->GetState(), 12);
    EXPECT_EQ(timeline->state, 12);
    EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
    EXPECT_EQ(StepsUntil(*boss, 13), 50);
    EXPECT_EQ(timeline->statesFor.back(), (std::pair<std::int32_t, std::int32_t>{13, 100}));
    ASSERT_EQ(StepsUntil(*boss, 14), 100);
    EXPECT_EQ(boss->GetMaxHitPoints(), 8000);
    EXPECT_EQ(boss->GetScoreValue(), 25000 * 100) << "the score property in hundredths";
    EXPECT_EQ(boss->GetCountdown(), 3600);
    // On difficulty 2 the ring struts and the side lines are armour; the blast segment takes damage.
    EXPECT_EQ(ShapesOf(*boss, 0), 1u);
    EXPECT_EQ(ShapesOf(*boss, kShapeArmour), 56u);
    boss->Kill();
    EXPECT_EQ(boss->GetState(), -1);
    EXPECT_EQ(boss->GetNodeId(), -1);
    EXPECT_EQ(rig->session.scriptTime, EnemyBossTwinUnits::kEndTime);
    EXPECT_EQ(timeline->statesFor.back(), (std::pair<std::int32_t, std::int32_t>{-1, 600}));
    timeline->Activate();
    EXPECT_EQ(StepFor(*boss, 1000), 600);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_FALSE(timeline->active);
    // The model, kept for the rig's break-up, goes with the boss.
    boss.reset();
    EXPECT_EQ(gGraphicsDevice.GetNode(bossNode), nullptr);
}

TEST_F(TwinBossTest, TimesOutOnlyWhileThePlayerLives) {
    AddTimeline();
    for (const std::int32_t phase : {9, 11, 14}) {
        SCOPED_TRACE(phase);
        auto boss = Boss();
        boss->SetPhase(phase);
        boss->SetProperty(Txt(txt::EnemyPropertyCountdown), "3");
        rig->player->SetHitPoints(-1);
        StepFor(*boss, 10);
        EXPECT_EQ(boss->GetKillCount(), 0);
        rig->player->SetHitPoints(1);
        Step(*boss);
        EXPECT_EQ(boss->GetKillCount(), 1);
    }
}

TEST_F(TwinBossTest, TurnsTowardsTheFirstPositionThatHoldsALiveUnit) {
    constexpr float kThird = std::numbers::pi_v<float> / 3.0f;
    const auto lose = [&](TextId format, std::initializer_list<int> mounts) {
        for (int n : mounts)
            SetCounter(TwinCounter(format, n), 1);
    };
    EXPECT_EQ(EnemyBossTwinUnits::PositionWorthTurning(0.0f), 1);
    lose(txt::TwinUnitALostFormat, {1});
    EXPECT_EQ(EnemyBossTwinUnits::PositionWorthTurning(0.0f), 1) << "slot 0 still has its pod";
    lose(txt::TwinUnitBLostFormat, {1});
    EXPECT_EQ(EnemyBossTwinUnits::PositionWorthTurning(0.0f), 2);
    lose(txt::TwinUnitBLostFormat, {2, 3});
    EXPECT_EQ(EnemyBossTwinUnits::PositionWorthTurning(0.0f), 3) << "slot 2 still has its gun";
    lose(txt::TwinUnitALostFormat, {2, 3});
    lose(txt::TwinUnitBLostFormat, {4, 5, 6});
    EXPECT_EQ(EnemyBossTwinUnits::PositionWorthTurning(0.0f), 0);
    // Two positions on, the slot numbers turn negative and name counters that are never written.
    EXPECT_EQ(EnemyBossTwinUnits::PositionWorthTurning(2.0f * kThird), 1);

    // With no position worth it no key is added: the rig holds still.
    SetGame(5, 0);
    FakeTimelineRig* timeline = AddTimeline();
    timeline->state = 3;
    auto boss = Boss();
    Step(*boss);
    StepTo(*boss, 1);
    // The key of the phase's entry and the one where the turn starts, none where it would end.
    EXPECT_EQ(boss->GetTurnTrack().PositionKeys().size(), 2u);
    EXPECT_FLOAT_EQ(timeline->spinTargets.back().first, 0.0f);
}

TEST_F(TwinBossTest, OrbPhaseLinesBySharesAndDifficulty) {
    struct Case {
        std::int32_t difficulty;
        float v;
        std::int32_t counter;
        float spacing;
        std::int32_t delay, low, high, count, offset;
    };
    for (const Case c : {Case{0, 1.0f, 0, 40.0f, 80, 1, 1, 6, 0}, Case{2, 1.0f, 13, 25.0f, 60, 2, 2, 9, 13},
                         Case{3, 0.5f, 30, 17.5f, 40, 4, 4, 13, 13}, Case{1, 0.7f, 3, 34.0f, 65, 1, 2, 7, 3},
                         // Below zero the line keeps the spacing of zero: no division by zero.
                         Case{0, -1.0f, 5, 20.0f, 30, 2, 2, 12, 5}, Case{2, -1.0f, 27, 10.0f, 20, 4, 4, 24, 7}}) {
        SCOPED_TRACE(c.difficulty);
        SetGame(5, c.difficulty);
        const auto line = EnemyBossTwinUnits::OrbPhaseLine(c.v, c.counter);
        EXPECT_FLOAT_EQ(line.spacing, c.spacing);
        EXPECT_EQ(line.nextDelay, c.delay);
        EXPECT_EQ(line.lowLevel, c.low);
        EXPECT_EQ(line.highLevel, c.high);
        EXPECT_EQ(line.count, c.count);
        EXPECT_EQ(line.offset, c.offset);
    }
}

TEST_F(TwinBossTest, OrbPhaseFiresItsFirstLinesAtStateFrameOne) {
    SetGame(5, 0);
    AddTimeline();
    auto boss = Boss();
    boss->SetPhase(9);
    Step(*boss);
    const auto shots = SpawnsOf(txt::KindSpriteShot);
    ASSERT_EQ(shots.size(), 12u);
    plat::Vec3 side1;
    ASSERT_TRUE(boss->GetPartPositionVec(FormatString(Txt(txt::SideNodeBFormat), 1), &side1));
    // Kind key and instance name alike; x, y, 0, direction 0, speed 2.5, 0, 0, level 1.
    EXPECT_EQ(shots[0], (Tokens{Txt(txt::KindSpriteShot), Txt(txt::KindSpriteShot),
                                std::to_string(static_cast<int>(side1.x)), std::to_string(static_cast<int>(side1.y)),
                                "0", "0", "2.5", "0", "0", "1"}));
    // The core faces left: side 1 runs left of its node by the spacing, side 2 right.
    EXPECT_EQ(std::stoi(shots[1][2]), static_cast<int>(side1.x - 40.0f));
    EXPECT_GT(std::stoi(shots[7][2]), std::stoi(shots[6][2]));
    EXPECT_EQ(boss->GetVolleyCounter(), 1);
    EXPECT_EQ(boss->GetVolleyCountdown(), 80);
}

TEST_F(TwinBossTest, SnipersBySchedulesAndLimitsNeverOnDifficultyZero) {
    for (const auto& [difficulty, expected] : {std::pair{0, 0u}, std::pair{1, 2u}, std::pair{2, 2u}, std::pair{3, 3u}}) {
        SCOPED_TRACE(difficulty);
        SetGame(5, difficulty);
        RecordedSpawns().clear();
        Set(txt::TwinSnipersSent, 0);
        Set(txt::TwinUnitA, 3);
        AddTimeline();
        auto boss = Boss();
        boss->SetPhase(6);
        StepFor(*boss, 700);
        EXPECT_EQ(SpawnsOf(txt::KindSniper).size(), expected);
        EXPECT_EQ(Counter(txt::TwinSnipersSent), static_cast<std::int32_t>(expected));
        gVisualManager.Remove(Txt(txt::StageTimelineVisualName));
    }
}

TEST_F(TwinBossTest, TheBeamPhaseAnswersTheChargeShotFromDifficultyTwo) {
    for (const std::int32_t difficulty : {1, 2}) {
        SetGame(5, difficulty);
        AddTimeline();
        auto boss = Boss();
        boss->SetPhase(11);
        rig->weapon.level = 0.0f;
        StepFor(*boss, 20);
        EXPECT_EQ(boss->GetBeam(), nullptr) << "not while the player does not charge";
        rig->weapon.level = 0.5f;
        Step(*boss);
        EXPECT_EQ(boss->GetBeam() != nullptr, difficulty == 2);
        if (SparkBeam* beam = boss->GetBeam()) {
            // It appears over 30 frames, not the beam's usual 120.
            int frames = 0;
            while (beam->GetState() == SparkBeam::kAppearing && frames < 200) {
                beam->Update();
                ++frames;
            }
            EXPECT_EQ(frames, 30);
        }
        boss.reset();
        gVisualManager.Remove(Txt(txt::StageTimelineVisualName));
    }
}

// Only on the hardest difficulty do the orbs fly at the player; the direction is their travel
// angle, the rest of the orb as on the other difficulties.
TEST_F(TwinBossTest, TheOrbsOfTheHardestTravelTowardsThePlayer) {
    for (const std::int32_t difficulty : {2, 3}) {
        SCOPED_TRACE(difficulty);
        SetGame(5, difficulty);
        AddTimeline();
        rig->PlacePlayer(100.0f, 420.0f);
        auto boss = Boss();
        boss->SetPhase(9);
        // Below full hit points, so that the orb's threshold is passed.
        boss->Damage(boss->GetHitPoints() / 4);
        ClearFired();
        Step(*boss);
        std::vector<EnergyOrb*> orbs;
        for (const auto& object : fired)
            if (auto* orb = dynamic_cast<EnergyOrb*>(object.get()))
                orbs.push_back(orb);
        ASSERT_EQ(orbs.size(), 1u);
        const float toPlayer = DirectionTo(boss->GetX(), boss->GetY(), 100.0f, 420.0f);
        EXPECT_NEAR(orbs[0]->GetAngle(), difficulty == 3 ? toPlayer : 0.0f, 1e-3f);
        EXPECT_NE(toPlayer, 0.0f);
        boss.reset();
        gVisualManager.Remove(Txt(txt::StageTimelineVisualName));
    }
}

TEST_F(TwinBossTest, LastStandLinesStartAtFrameTenAndTheStormAfterItsDelay) {
    SetGame(5, 3);
    AddTimeline();
    auto boss = Boss();
    boss->SetPhase(14);
    StepTo(*boss, 10);
    auto bullets = Bullets();
    ASSERT_EQ(bullets.size(), 32u);
    EXPECT_EQ(bullets[0]->GetType(), 228);
    EXPECT_FLOAT_EQ(bullets[0]->GetLimit(), 1.5f);
    const auto storm = [&] {
        std::vector<EnemyBullet*> out;
        for (EnemyBullet* bullet : Bullets())
            if (bullet->GetType() == 353)
                out.push_back(bullet);
        return out;
    };
    StepTo(*boss, 60);
    EXPECT_EQ(Bullets().size(), 64u) << "lines at 10 and 40, no storm before frame 61";
    ClearFired();
    StepTo(*boss, 63);
    bullets = storm();
    // At full hit points and countdown the storm has no intensity: the fixed factors (-3, 3, 0.2).
    ASSERT_EQ(bullets.size(), 10u);
    for (std::size_t i = 0; i < bullets.size(); ++i) {
        const float s = 1.0f + 0.3f * static_cast<float>(i / 2);
        const float m = 1.0f - 0.08f * static_cast<float>(i / 2);
        EXPECT_EQ(bullets[i]->GetType(), 353);
        EXPECT_FLOAT_EQ(bullets[i]->GetAcceleration(), 0.2f * s);
        EXPECT_FLOAT_EQ(bullets[i]->GetLimit(), 3.0f * m);
    }
    EXPECT_FLOAT_EQ(EnemyBossTwinUnits::StormIntensity(3600, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(EnemyBossTwinUnits::StormIntensity(0, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(EnemyBossTwinUnits::StormIntensity(3600, 0.3f), 0.4f / 0.7f);
}

TEST_F(TwinBossTest, ALeavingBossStaysForItsFramesButGoesAtOnceOnTheExtraStage) {
    for (const std::int32_t stage : {5, 6}) {
        SCOPED_TRACE(stage);
        SetGame(5, 1);
        FakeTimelineRig* timeline = AddTimeline();
        timeline->Activate();
        auto boss = Boss();
        for (int i = 0; i < 4; ++i)
            boss->Kill();
        ASSERT_EQ(boss->GetState(), -1);
        EXPECT_TRUE(boss->KeepsOnStage()) << "a leaving boss survives the move to the next stage";
        SetGame(stage, 1);
        EXPECT_EQ(StepFor(*boss, 1000), stage == 6 ? 1 : 600);
        EXPECT_FALSE(timeline->active);
        boss.reset();
        gVisualManager.Remove(Txt(txt::StageTimelineVisualName));
    }
}

} // namespace
