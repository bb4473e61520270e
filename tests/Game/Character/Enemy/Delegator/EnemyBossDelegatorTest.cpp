// The Delegator: its attack table per difficulty and kill count, the level that opens its hit
// shapes (accumulated in floats as the boss does), the hub's hand-over at its tuning value, its
// lives with the pause between them, the last-life command, the final death and the time-outs with
// their hand-back of the script clock.
#include "Game/Character/Enemy/Delegator/EnemyBossDelegator.h"

#include "Game/Character/Enemy/EnemyKindRig.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TweakTable.h"
#include "Data/TweakTables.h"
#include "Visual/Stage/VisualTargetSphere.h"
#include "Visual/VisualManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Delegator = EnemyBossDelegator;

// Counts the commands sent to the name the last-life command addresses.
class CommandLog : public Visual {
public:
    bool Command(const VisualCommand& command) override {
        lines.push_back(command);
        return true;
    }
    std::vector<VisualCommand> lines;
};

class DelegatorTest : public EnemyKindTest {
protected:
    void SetUp() override {
        EnemyKindTest::SetUp();
        model = BuildModel({{txt::DelegatorSpan1, {-1, 0, 0}},
                            {txt::DelegatorSpan2, {0, 1, 0}},
                            {txt::DelegatorSpan3, {1, 0, 0}},
                            {txt::DelegatorSpan4, {0, -1, 0}},
                            {txt::DelegatorArm1, {0, 0.5f, 0}},
                            {txt::DelegatorArm2, {0.5f, 0, 0}},
                            {txt::DelegatorArm3, {0, -0.5f, 0}},
                            {txt::DelegatorArmTip1, {0, 2, 0}},
                            {txt::DelegatorArmTip2, {2, 0, 0}},
                            {txt::DelegatorArmTip3, {0, -2, 0}}});
        RegisterModel(txt::KindBossDelegator, model);
        auto sphere = std::make_unique<VisualTargetSphere>(VisualScriptLine{"s", "s"});
        sphere->name = Txt(txt::DelegatorSphereName);
        this->sphere = sphere.get();
        ASSERT_TRUE(gVisualManager.Add(std::move(sphere)));
        const std::string target = Txt(txt::DelegatorLastLifeCommand);
        auto log = std::make_unique<CommandLog>();
        log->name = target.substr(0, target.find(' '));
        commands = log.get();
        ASSERT_TRUE(gVisualManager.Add(std::move(log)));
    }
    void TearDown() override {
        gVisualManager.Remove(Txt(txt::DelegatorSphereName));
        gVisualManager.Remove(commands->name);
        gTweakTables.ForSourceFile(Txt(txt::DelegatorTweakSource))->Clear();
        EnemyKindTest::TearDown();
    }
    // Every life's hub hands over after `hubFrames`; lives after the first get the hit points and
    // countdown.
    void Tune(std::int32_t hubFrames, std::int32_t hitPoints, std::int32_t countdown) {
        std::string section;
        gTweakTables.ParseLine("[EnemyBossDelegator]", section);
        for (int c = 0; c < 6; ++c)
            for (int d = 0; d < 4; ++d) {
                const auto key = [&](TextId format) {
                    return FormatString(Txt(format), c) + FormatString("_%d", d);
                };
                gTweakTables.ParseLine(FormatString("i %s %d", key(txt::DelegatorHubFramesKey).c_str(), hubFrames).c_str(),
                                       section);
                gTweakTables.ParseLine(
                    FormatString("i %s %d", key(txt::DelegatorLifeHitPointsKey).c_str(), hitPoints).c_str(), section);
                gTweakTables.ParseLine(
                    FormatString("i %s %d", key(txt::DelegatorLifeCountdownKey).c_str(), countdown).c_str(), section);
            }
    }
    std::unique_ptr<Delegator> MakeBoss() {
        return Take<Delegator>(CreateEnemyBossDelegator(Params(model, {Txt(txt::KindBossDelegator), "boss"})));
    }
    bool StepUntilState(Delegator& boss, std::int32_t wanted, int limit = 3000) {
        for (int i = 0; i < limit && boss.GetState() != wanted && !boss.IsDead(); ++i)
            Step(boss);
        return boss.GetState() == wanted;
    }
    // Takes lives until the life whose attack has the code, and steps into its attack state.
    bool ReachAttack(Delegator& boss, std::int32_t difficulty, std::int32_t code) {
        for (std::int32_t life = 0; Delegator::AttackCode(life, difficulty) != code; ++life) {
            if (!StepUntilState(boss, 1, 400))
                return false;
            boss.Die();
        }
        return StepUntilState(boss, Delegator::AttackState(code), 800);
    }
    std::int32_t model = -1;
    VisualTargetSphere* sphere = nullptr;
    CommandLog* commands = nullptr;
};

TEST_F(DelegatorTest, EachLifesAttackComesFromTheTableByDifficultyAndKillCount) {
    const std::vector<std::vector<std::int32_t>> codes = {{0, 2, 4}, {0, 1, 2, 4}, {0, 1, 2, 3, 4}, {0, 1, 5, 2, 3, 4}};
    for (std::int32_t d = 0; d < 4; ++d) {
        ASSERT_EQ(codes[static_cast<std::size_t>(d)].size(), static_cast<std::size_t>(d + 3));
        for (std::int32_t k = 0; k < d + 3; ++k)
            EXPECT_EQ(Delegator::AttackCode(k, d), codes[static_cast<std::size_t>(d)][static_cast<std::size_t>(k)])
                << d << " " << k;
        // Past the lives (the final death) nothing beyond the row is read.
        EXPECT_EQ(Delegator::AttackCode(d + 3, d), 0);
    }
    const std::int32_t states[6] = {2, 3, 4, 6, 7, 5};
    for (std::int32_t c = 0; c < 6; ++c)
        EXPECT_EQ(Delegator::AttackState(c), states[c]);
}

TEST_F(DelegatorTest, ItEntersInvisibleBehindItsSphereWithDifficultyPlusThreeLives) {
    for (std::int32_t d = 0; d < 4; ++d) {
        SetGame(3, d);
        auto boss = MakeBoss();
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(boss->GetLives(), d + 3);
        EXPECT_EQ(boss->GetHitPoints(), 8000 + 2000 * d);
        EXPECT_EQ(sphere->target, boss.get());
        EXPECT_EQ(sphere->shapeA, d + 3);
        EXPECT_EQ(sphere->shapeB, d + 3);
        EXPECT_NE(boss->FindPart(Txt(txt::DelegatorCore)), -1);
        EXPECT_NE(boss->FindPart(FormatString(Txt(txt::DelegatorRingNodeFormat), 5)), -1);
        EXPECT_NE(boss->FindPart(FormatString(Txt(txt::DelegatorCrossNodeFormat), 3)), -1);
        ASSERT_TRUE(StepUntilState(*boss, 1, 400));
        const std::int32_t countdowns[4] = {3660, 3120, 3660, 3000};
        EXPECT_EQ(boss->GetCountdown(), countdowns[d]);
        EXPECT_NEAR(boss->GetX(), 520.0f, 0.5f);
        EXPECT_TRUE(boss->GetHitArea().Shapes().empty());
        boss.reset();
        // The boss leaves the sphere without a target.
        EXPECT_EQ(sphere->target, nullptr);
    }
}

TEST_F(DelegatorTest, HitShapesOpenInTheUpdateWhereTheLevelReachesSevenTenths) {
    SetGame(3, 1);
    Tune(40, 5000, 3000);
    auto boss = MakeBoss();
    ASSERT_TRUE(StepUntilState(*boss, 2));
    // The hub has brought the level back to 0; the attack raises it by 0.01 an update.
    float level = 0.0f;
    int expected = 0;
    while (!(level >= 0.7f)) {
        level = std::clamp(level + 0.01f, 0.0f, 1.0f);
        ++expected;
    }
    EXPECT_TRUE(expected == 70 || expected == 71);
    int opened = 0;
    for (int f = 1; f <= 100 && opened == 0; ++f) {
        Step(*boss);
        if (!boss->GetHitArea().Shapes().empty())
            opened = f;
    }
    EXPECT_EQ(opened, expected);
    EXPECT_EQ(boss->GetLevel(), level);
    EXPECT_EQ(boss->GetHitArea().Shapes().size(), 3u);
    EXPECT_EQ(sphere->shapeB, 0);
}

TEST_F(DelegatorTest, TheHubHandsOverAtItsTuningValueAndNeverWithoutIt) {
    for (bool tuned : {false, true}) {
        SetGame(3, 0);
        if (tuned)
            Tune(150, 5000, 3000);
        auto boss = MakeBoss();
        ASSERT_TRUE(StepUntilState(*boss, 1, 400));
        StepFor(*boss, 149);
        EXPECT_EQ(boss->GetState(), 1);
        Step(*boss);
        EXPECT_EQ(boss->GetState(), tuned ? 2 : 1);
        EXPECT_EQ(boss->GetHubVisits(), tuned ? 1 : 0);
        boss.reset();
        gTweakTables.ForSourceFile(Txt(txt::DelegatorTweakSource))->Clear();
    }
}

TEST_F(DelegatorTest, LivesPassThroughThePauseAndTheLastDeathHandsTheClockBack) {
    SetGame(3, 0);
    Tune(40, 4321, 2500);
    auto boss = MakeBoss();
    for (std::int32_t life = 0; life < 2; ++life) {
        ASSERT_TRUE(StepUntilState(*boss, Delegator::AttackState(Delegator::AttackCode(life, 0))));
        boss->Die();
        EXPECT_EQ(boss->GetState(), 8);
        EXPECT_EQ(boss->GetKillCount(), life + 1);
        EXPECT_FALSE(boss->IsDead());
        StepFor(*boss, 90);
        EXPECT_EQ(boss->GetState(), 9);
        StepFor(*boss, 45);
        EXPECT_EQ(boss->GetHitPoints(), 4321);
        StepFor(*boss, 45);
        EXPECT_EQ(boss->GetState(), 1);
        EXPECT_EQ(boss->GetCountdown(), 2500);
        EXPECT_EQ(boss->GetHubVisits(), 0);
        // The last life's command goes out once, when that life begins.
        EXPECT_EQ(commands->lines.size(), life == 1 ? 1u : 0u);
    }
    EXPECT_NE(rig->session.scriptTime, Delegator::kScriptTimeAtEnd);
    ASSERT_TRUE(StepUntilState(*boss, 7));
    boss->Die();
    EXPECT_EQ(boss->GetState(), -1);
    EXPECT_EQ(rig->session.scriptTime, Delegator::kScriptTimeAtEnd);
    EXPECT_EQ(commands->lines.size(), 1u);
    EXPECT_GE(boss->GetNextConvulsion(), 12);
    EXPECT_LE(boss->GetNextConvulsion(), 25);
    std::vector<std::int32_t> jolts;
    for (int f = 1; f <= 300 && !boss->IsDead(); ++f) {
        const std::int32_t due = boss->GetNextConvulsion();
        Step(*boss);
        if (boss->GetStateFrames() == due)
            jolts.push_back(due);
    }
    EXPECT_TRUE(boss->IsDead());
    EXPECT_EQ(boss->GetStateFrames(), 300);
    ASSERT_FALSE(jolts.empty());
    for (std::size_t i = 1; i < jolts.size(); ++i) {
        EXPECT_GE(jolts[i] - jolts[i - 1], 12);
        EXPECT_LE(jolts[i] - jolts[i - 1], 25);
    }
    // The last jolt starts at 255 or later and is stretched to frame 301: none is due after it.
    EXPECT_GE(jolts.back(), 255);
    EXPECT_EQ(boss->GetNextConvulsion(), 0);
}

TEST_F(DelegatorTest, TimeOutsCostAnEarlierLifeAndSendTheLastOneAway) {
    SetGame(3, 0);
    Tune(40, 4000, 100);
    auto boss = MakeBoss();
    ASSERT_TRUE(StepUntilState(*boss, 1, 400));
    // The first life's countdown runs out: the life is lost as if shot, without the sparkles' cue.
    ASSERT_TRUE(StepUntilState(*boss, 8, 4000));
    EXPECT_EQ(boss->GetKillCount(), 1);
    EXPECT_EQ(boss->GetCountdown(), 0);
    ASSERT_TRUE(StepUntilState(*boss, 1, 400));
    ASSERT_TRUE(StepUntilState(*boss, 8, 400));
    EXPECT_EQ(boss->GetKillCount(), 2);
    EXPECT_EQ(commands->lines.size(), 1u);
    ASSERT_TRUE(StepUntilState(*boss, 1, 400));
    ASSERT_TRUE(StepUntilState(*boss, 10, 400));
    EXPECT_EQ(boss->GetKillCount(), 2);
    EXPECT_EQ(rig->session.scriptTime, Delegator::kScriptTimeAtEnd);
    EXPECT_EQ(StepFor(*boss, 400), 300);
    EXPECT_TRUE(boss->IsDead());
    EXPECT_EQ(commands->lines.size(), 1u);
}

TEST_F(DelegatorTest, HubDoubleLinesQueueFasterLaterShotsAndTheFirstFiresAtOnce) {
    SetGame(3, 0);
    Tune(400, 4000, 3000);
    auto boss = MakeBoss();
    for (std::int32_t life = 0; life < 2; ++life) {
        ASSERT_TRUE(StepUntilState(*boss, 1, 400));
        boss->Die();
    }
    // The last life at difficulty 0 is attack code 4: its hub queues pairs of delayed shots.
    ASSERT_TRUE(StepUntilState(*boss, 1, 400));
    ClearFired();
    StepFor(*boss, 12);
    ASSERT_EQ(boss->GetStateFrames(), 12);
    // Pair 0 fired in the frame it was queued; pairs 1 and 2, queued with 8 and 16, count down from
    // that frame on.
    EXPECT_EQ(Bullets().size(), 2u);
    const auto& queued = boss->DelayedShots();
    ASSERT_EQ(queued.size(), 4u);
    EXPECT_EQ(queued[0].delay, 7);
    EXPECT_EQ(queued[2].delay, 15);
    EXPECT_FLOAT_EQ(queued[0].speed, 4.0f * 100.0f / 92.0f);
    EXPECT_FLOAT_EQ(queued[2].speed, 4.0f * 100.0f / 84.0f);
    EXPECT_FLOAT_EQ(queued[2].acceleration, -0.05f * 100.0f / 84.0f);
    EXPECT_FLOAT_EQ(queued[3].angle, queued[2].angle + 1.0f);
}

TEST_F(DelegatorTest, TheLaserSweepMakesExactly267PairsAndGoesBackToTheHub) {
    SetGame(3, 3);
    Tune(60, 4000, 6000);
    auto boss = MakeBoss();
    // The third life on the hardest is attack code 5, the sweep.
    for (std::int32_t life = 0; life < 2; ++life) {
        ASSERT_TRUE(StepUntilState(*boss, 1, 400));
        boss->Die();
    }
    ASSERT_TRUE(StepUntilState(*boss, 5, 800));
    ClearFired();
    int frames = 0;
    while (boss->GetState() == 5 && frames < 2000) {
        Step(*boss);
        ++frames;
    }
    EXPECT_EQ(boss->GetState(), 1);
    EXPECT_EQ(frames, 930);
    const auto lasers = std::count_if(fired.begin(), fired.end(), [](const auto& object) {
        return dynamic_cast<TrackLaser*>(object.get()) != nullptr;
    });
    EXPECT_EQ(lasers, 2 * 267);
}

TEST_F(DelegatorTest, TheSeedClockRunsOnSoTheSecondVisitOfTheSeedsNeverEnds) {
    SetGame(3, 2);
    Tune(60, 4000, 6000);
    auto boss = MakeBoss();
    // The fourth life on hard is attack code 3, the seeds.
    for (std::int32_t life = 0; life < 3; ++life) {
        ASSERT_TRUE(StepUntilState(*boss, 1, 400));
        boss->Die();
    }
    ASSERT_TRUE(StepUntilState(*boss, 6, 800));
    // The first visit launches seeds of the first kind and ends, seeds cleared, at clock 1020.
    bool firstKind = false;
    while (boss->GetState() == 6) {
        Step(*boss);
        for (const DelegatorSeed& seed : boss->Seeds())
            firstKind = firstKind || seed.kind == 1;
    }
    EXPECT_TRUE(firstKind);
    EXPECT_EQ(boss->GetState(), 1);
    EXPECT_EQ(boss->GetSeedClock(), 1020);
    EXPECT_TRUE(boss->Seeds().empty());
    // The second visit starts where the clock stopped: straight to the endless pairs of the second
    // kind, once its clock is past 1120.
    ASSERT_TRUE(StepUntilState(*boss, 6, 400));
    std::int32_t secondKind = 0;
    for (int i = 0; i < 1500 && boss->GetState() == 6; ++i) {
        Step(*boss);
        for (const DelegatorSeed& seed : boss->Seeds()) {
            EXPECT_NE(seed.kind, 1);
            secondKind += seed.kind == 2 && seed.age == 1 && seed.generation == 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(boss->GetState(), 6);
    EXPECT_GT(boss->GetSeedClock(), 1020 + 1400);
    EXPECT_GT(secondKind, 0);
    EXPECT_EQ(secondKind % 2, 0);
}

// The second visit's pairs fan out by w = (sin(v k) + 1) / 4 with k by difficulty, the first of a
// pair to one side and the second to the other.
TEST_F(DelegatorTest, TheSecondKindsFanBreathesFasterOnTheHardest) {
    for (const auto& [difficulty, k] : {std::pair{2, 0.1f}, std::pair{3, 0.2f}}) {
        SCOPED_TRACE(difficulty);
        SetGame(3, difficulty);
        Tune(60, 4000, 6000);
        auto boss = MakeBoss();
        ASSERT_TRUE(ReachAttack(*boss, difficulty, 3));
        while (boss->GetState() == 6)
            Step(*boss);
        ASSERT_TRUE(StepUntilState(*boss, 6, 400));
        int pairs = 0;
        for (int i = 0; i < 600 && pairs < 8; ++i) {
            Step(*boss);
            std::vector<const DelegatorSeed*> launched;
            for (const DelegatorSeed& seed : boss->Seeds())
                if (seed.kind == 2 && seed.generation == 0 && seed.age == 0)
                    launched.push_back(&seed);
            if (launched.empty())
                continue;
            ASSERT_EQ(launched.size(), 2u);
            const float v = static_cast<float>(boss->GetSeedClock() - 60);
            const float w = (std::sin(v * k) + 1.0f) * 0.25f;
            EXPECT_FLOAT_EQ(launched[0]->spread, -w) << v;
            EXPECT_FLOAT_EQ(launched[1]->spread, w) << v;
            EXPECT_FLOAT_EQ(launched[0]->branch, launched[0]->direction - w) << v;
            ++pairs;
        }
        EXPECT_EQ(pairs, 8);
        boss.reset();
        gTweakTables.ForSourceFile(Txt(txt::DelegatorTweakSource))->Clear();
    }
}

// The counter-beam follows a charge that is held and stops after so many frames of firing; by then
// its texture has wrapped far fewer times than that, so a count of wraps would have kept it on.
TEST_F(DelegatorTest, TheCounterBeamStopsAfterItsFiringFramesThoughTheChargeIsHeld) {
    for (const auto& [difficulty, frames] : {std::pair{1, 180}, std::pair{2, 120}, std::pair{3, 90}}) {
        SCOPED_TRACE(difficulty);
        SetGame(3, difficulty);
        Tune(60, 4000, 6000);
        auto boss = MakeBoss();
        ASSERT_TRUE(ReachAttack(*boss, difficulty, 4));
        rig->weapon.level = 0.5f;
        SparkBeam* beam = nullptr;
        std::int32_t longest = 0;
        for (int i = 0; i < 900 && boss->GetState() == 7; ++i) {
            Step(*boss);
            StepFired();
            if (beam == nullptr)
                beam = boss->Beam();
            if (beam == nullptr)
                continue;
            if (beam->GetState() == SparkBeam::kEnding)
                break;
            longest = std::max(longest, beam->GetFiringFrames());
        }
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->GetState(), SparkBeam::kEnding);
        EXPECT_EQ(longest, frames + 1);
        EXPECT_LT(beam->GetWrapCount(), frames);
        rig->weapon.level = 0.0f;
        boss.reset();
        gTweakTables.ForSourceFile(Txt(txt::DelegatorTweakSource))->Clear();
    }
}

TEST_F(DelegatorTest, TheArmsFireFromTheirSixPartsOnTheDifficultysIntervalAndNoBeamOnEasy) {
    SetGame(3, 0);
    Tune(60, 4000, 6000);
    auto boss = MakeBoss();
    // The last life on easy is attack code 4, the arms.
    for (std::int32_t life = 0; life < 2; ++life) {
        ASSERT_TRUE(StepUntilState(*boss, 1, 400));
        boss->Die();
    }
    ASSERT_TRUE(StepUntilState(*boss, 7, 800));
    std::vector<std::int32_t> volleyFrames;
    std::size_t perVolley = 0;
    while (boss->GetState() == 7) {
        ClearFired();
        Step(*boss);
        // The hub's delayed shots may still be coming; the arms fire type 202.
        const std::vector<EnemyBullet*> bullets = Bullets();
        const auto arms = static_cast<std::size_t>(std::count_if(
            bullets.begin(), bullets.end(), [](const EnemyBullet* b) { return b->GetType() == 202; }));
        if (arms > 0) {
            volleyFrames.push_back(boss->GetStateFrames());
            perVolley = arms;
        }
        EXPECT_EQ(boss->Beam(), nullptr);
    }
    EXPECT_EQ(boss->GetState(), 1);
    // Undamaged on its first visit: two bullets from each of the six arm parts, every 30 frames
    // after the first 100.
    EXPECT_EQ(perVolley, 12u);
    ASSERT_FALSE(volleyFrames.empty());
    EXPECT_EQ(volleyFrames.front(), 120);
    for (std::size_t i = 1; i < volleyFrames.size(); ++i)
        EXPECT_EQ(volleyFrames[i] - volleyFrames[i - 1], 30);
    EXPECT_LT(volleyFrames.back(), 900);
}

} // namespace
