// Stage 6, the last of a normal run, played headless by the autopilot that cannot be hurt, from a
// new game begun there: every family of the boss's guards comes, the replicator chain passes in the
// middle, the twin-unit boss fights its four lives and hands the clock back between them, and the
// run ends with the first ending. Then the two ways a run leaves the stage: a first clear records
// the ending that opens the extra route, and on that route the leaving boss is carried over into
// the next stage and gone on its first frame.
#include "Support/StageOneRun.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy/EnemyCraftHatch.h"
#include "Game/Character/Enemy/EnemyFighterHoming.h"
#include "Game/Character/Enemy/EnemyMiddleEscort.h"
#include "Game/Character/Enemy/EnemyMissileLauncher.h"
#include "Game/Character/Enemy/EnemyReplicator.h"
#include "Game/Character/Enemy/EnemySmallCraft.h"
#include "Game/Character/Enemy/EnemySniper.h"
#include "Game/Character/Enemy/EnemyStageSetSplitter.h"
#include "Game/Character/Enemy/EnemyStriker.h"
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnitA.h"
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnitB.h"
#include "Game/Character/Enemy/TwinUnits/EnemyBossTwinUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kStage = 5;

template <class T> bool Has(const GameSession& session) {
    return std::any_of(session.enemies.begin(), session.enemies.end(),
                       [](const Enemy* e) { return dynamic_cast<const T*>(e) != nullptr; });
}

EnemyBossTwinUnits* FindBoss(const GameSession& session) {
    for (Enemy* e : session.enemies)
        if (auto* boss = dynamic_cast<EnemyBossTwinUnits*>(e))
            return boss;
    return nullptr;
}

TEST(Stage6PlayThrough, EachDifficultyMeetsEveryFamilyAndTheBossesHandBacksAndEndsWithTheEnding) {
    for (const std::int32_t difficulty : {0, 3}) {
        StageOneRun run;
        if (!run.Start(difficulty, nullptr, kStage))
            GTEST_SKIP() << "no built archives or no GL window here";
        ASSERT_EQ(run.session.extraStage, 0);
        std::set<std::string> seen;
        // Where the clock landed each time it was moved other than by a frame.
        std::vector<std::int32_t> landings;
        std::int32_t bossHighestPhase = -1;
        std::int32_t previous = run.session.scriptTime;
        int result = -1;
        int frames = 0;
        for (; frames < 60000 && result == -1; ++frames) {
            result = run.Frame();
            const GameSession& s = run.session;
            if (s.scriptTime != previous + 1)
                landings.push_back(s.scriptTime);
            previous = s.scriptTime;
            if (Has<EnemyStrikerSmall>(s))
                seen.insert("small striker");
            if (Has<EnemyHatchCarrier>(s))
                seen.insert("hatch carrier");
            if (Has<EnemyCraftHatch>(s))
                seen.insert("craft hatch");
            if (Has<EnemySmallCraft>(s))
                seen.insert("small craft");
            if (Has<EnemyStageSetSplitter>(s))
                seen.insert("splitter");
            if (Has<EnemyMiddleEscortStage5>(s))
                seen.insert("middle escort");
            if (Has<EnemyReplicator>(s))
                seen.insert("replicator");
            if (Has<EnemyBossTwinUnitA>(s))
                seen.insert("unit a");
            if (Has<EnemyBossTwinUnitB>(s))
                seen.insert("unit b");
            if (Has<EnemyFighterTracker>(s))
                seen.insert("tracker");
            if (Has<EnemySniper>(s))
                seen.insert("sniper");
            if (const EnemyBossTwinUnits* boss = FindBoss(s))
                bossHighestPhase = std::max(bossHighestPhase, boss->GetState());
        }
        std::set<std::string> families = {"small striker", "hatch carrier", "craft hatch", "small craft", "splitter",
                                          "middle escort", "replicator", "unit a",        "unit b"};
        // Trackers and snipers come with the boss's lives on the harder difficulties.
        if (difficulty == 3)
            families.insert({"tracker", "sniper"});
        for (const std::string& family : families)
            EXPECT_EQ(seen.count(family), 1u) << "difficulty " << difficulty << ": " << family;
        // Its last life at least, before the fall.
        EXPECT_GE(bossHighestPhase, 14) << difficulty;
        // The stage's own wait for the boss, then the boss's three hand-backs, in order (the boss
        // sets the clock before the frame's tick).
        std::vector<std::int32_t> expected = {20000, EnemyBossTwinUnits::kReinforceTime + 1,
                                              EnemyBossTwinUnits::kOwnLifeTime + 1, EnemyBossTwinUnits::kEndTime + 1};
        EXPECT_EQ(landings, expected) << "difficulty " << difficulty;
        EXPECT_EQ(result, 3) << difficulty;
        EXPECT_EQ(run.EndingKind(), 0) << difficulty;
        EXPECT_EQ(run.session.stage, kStage) << difficulty;
        std::printf("difficulty %d: the run ended at run frame %d\n", difficulty, frames);
    }
}

// The boss made to fall at once on a stage begun afresh; the frames until the run's end or the
// stage's change follow from the shipped script's last lines.
EnemyBossTwinUnits* SpawnAndFellBoss(StageOneRun& run) {
    run.Frame();
    if (!run.session.SpawnNow({Txt(txt::KindBossTwinUnits), Txt(txt::KindBossTwinUnits)}, true))
        return nullptr;
    EnemyBossTwinUnits* boss = FindBoss(run.session);
    if (boss == nullptr)
        return nullptr;
    for (int life = 0; life < 4; ++life)
        boss->Kill();
    return boss;
}

// A run at difficulty 1 or more that has never seen an ending ends with the first ending when the
// boss falls; that ending, once recorded as seen, opens the extra route to a run at difficulty 1
// or more (never to easy).
TEST(Stage6PlayThrough, AFirstClearEndsWithTheFirstEndingWhichOpensTheExtraRoute) {
    StageOneRun run;
    if (!run.Start(1, nullptr, kStage))
        GTEST_SKIP() << "no built archives or no GL window here";
    ASSERT_EQ(run.session.extraStage, 0);
    ASSERT_NE(SpawnAndFellBoss(run), nullptr);
    EXPECT_EQ(run.session.scriptTime, EnemyBossTwinUnits::kEndTime);
    int result = -1;
    for (int frames = 0; frames < 1200 && result == -1; ++frames)
        result = run.Frame();
    EXPECT_EQ(result, 3);
    EXPECT_EQ(run.EndingKind(), 0);
    EXPECT_EQ(run.session.counters.Get(Txt(txt::CounterFirstEnding)), 1);
    EXPECT_EQ(run.session.stage, kStage);

    // The first ending seen is bit value 1 of the records.
    for (const std::int32_t difficulty : {0, 1, 3}) {
        StageOneRun next;
        next.SetEndingsSeen(1);
        ASSERT_TRUE(next.Start(difficulty, nullptr, kStage));
        EXPECT_EQ(next.session.extraStage, difficulty > 0 ? 1 : 0) << difficulty;
    }
}

// On the extra route the stage's end goes on to the next stage: the leaving boss (kept over a
// stage change) is still there after the change and gone after the next stage's first frame, and
// the run goes on there with the first ending earned.
TEST(Stage6PlayThrough, OnTheExtraRouteTheLeavingBossIsCarriedOverAndGoneOnTheNextStagesFirstFrame) {
    StageOneRun run;
    run.SetEndingsSeen(1);
    if (!run.Start(2, nullptr, kStage))
        GTEST_SKIP() << "no built archives or no GL window here";
    ASSERT_EQ(run.session.extraStage, 1);
    const EnemyBossTwinUnits* boss = SpawnAndFellBoss(run);
    ASSERT_NE(boss, nullptr);
    int result = -1;
    int frames = 0;
    for (; frames < 1200 && result == -1 && run.session.stage == kStage; ++frames)
        result = run.Frame();
    ASSERT_EQ(run.session.stage, kStage + 1);
    EXPECT_EQ(result, -1);
    const auto present = [&run, boss] {
        return std::find(run.session.enemies.begin(), run.session.enemies.end(), boss) != run.session.enemies.end();
    };
    ASSERT_TRUE(present()) << "dropped by the stage change";
    // Still in its leave, which on the sixth stage would last 600 frames.
    EXPECT_EQ(boss->GetState(), -1);
    EXPECT_LT(boss->GetStateFrames(), EnemyBossTwinUnits::kLeaveFrames);
    result = run.Frame();
    EXPECT_FALSE(present());
    EXPECT_EQ(result, -1);
    EXPECT_EQ(run.session.stage, kStage + 1);
    EXPECT_EQ(run.session.counters.Get(Txt(txt::CounterFirstEnding)), 1);
}

} // namespace
