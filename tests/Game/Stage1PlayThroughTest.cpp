// Stage 1 played headless from its start by the autopilot that cannot be hurt: the boss shows,
// arrives in the field, fights, is shot down, and the stage's end leads to the second stage.
#include "Support/StageOneRun.h"

#include "Game/Replay.h"
#include "Game/ReplayError.h"

#include "Game/Character/Enemy/EnemyBossParticleTrail.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/SceneNode.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualSceneGrid.h"
#include "Visual/VisualScreenGradient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Boss = EnemyBossParticleTrail;

// A run's outcome as a game over ends it.
constexpr std::int32_t kOutcomeGameOver = 0;
// Far more than the stage lasts with its boss's time limit.
constexpr int kMostFrames = 30000;

const Boss* FindBoss(const GameSession& session) {
    for (const Enemy* e : session.enemies)
        if (const auto* boss = dynamic_cast<const Boss*>(e))
            return boss;
    return nullptr;
}

TEST(Stage1PlayThrough, TheBossShowsFightsAndFallsAndTheStageGoesOnToTheSecond) {
    StageOneRun run;
    Replay recording;
    if (!run.Start(0, &recording))
        GTEST_SKIP() << "no built archives or no GL window here";
    int result = -1;
    int frames = 0;
    std::int32_t bossShownAt = -1;
    std::int32_t highestState = -2;
    bool destroyed = false;
    bool arrivedInField = false;
    for (; frames < kMostFrames && result == -1 && run.session.stage == 0; ++frames) {
        result = run.Frame();
        const Boss* boss = FindBoss(run.session);
        if (boss == nullptr)
            continue;
        if (bossShownAt < 0)
            bossShownAt = run.session.scriptTime;
        highestState = std::max(highestState, boss->GetState());
        destroyed = destroyed || boss->GetState() == Boss::kDestroyed;
        if (boss->GetState() == Boss::kCycleStart)
            arrivedInField = boss->GetX() > 0.0f && boss->GetX() < 640.0f && boss->GetY() > 0.0f &&
                             boss->GetY() < 480.0f;
    }
    EXPECT_GT(bossShownAt, 0);
    EXPECT_TRUE(arrivedInField);
    EXPECT_GE(highestState, Boss::kGrid);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(result, -1);
    // The first stage's end went on to the second.
    EXPECT_EQ(run.session.stage, 1);
    // Cut there as a lost run, the recording holds a section per stage and reads back as saved.
    run.session.RecordOutcome(kOutcomeGameOver);
    std::vector<std::uint8_t> file;
    ASSERT_EQ(recording.Encode(file), kReplayOk);
    Replay loaded;
    ASSERT_EQ(loaded.Decode(file.data(), file.size()), kReplayOk);
    ASSERT_EQ(loaded.SectionCount(), 2);
    EXPECT_EQ(loaded.sections[1]->stage, 1);
    EXPECT_EQ(FindBoss(run.session), nullptr);
}

// What the stage's views show a player: the stage scene playing without its own ship, and the
// gradient's colour near the bottom edge.
struct StageLook {
    bool scenePlaying = false;
    float sceneTime = 0.0f;
    bool sceneShipShown = true;
    Color gradientBottom;
};

StageLook LookOfStage() {
    StageLook look;
    if (const auto* grid = dynamic_cast<const VisualSceneGrid*>(gVisualManager.Find(Txt(txt::PlayerSceneView1)))) {
        look.scenePlaying = grid->playing;
        look.sceneTime = grid->GetTime();
        look.sceneShipShown = grid->shipNode == nullptr || grid->shipNode->IsVisible();
    }
    if (const auto* gradient =
            dynamic_cast<const VisualScreenGradient*>(gVisualManager.Find(Txt(txt::S1BackGradient))))
        gradient->GetColorAt(&look.gradientBottom, 470.0f);
    return look;
}

// The pause menu's stage restart rewinds the stage, which resets its views: they must come back
// as the stage first set them up, not with the scene stopped and its own ship in the middle.
TEST(Stage1PlayThrough, ARestartedStageLooksAsItDidAtItsStart) {
    StageOneRun run;
    if (!run.Start(0))
        GTEST_SKIP() << "no built archives or no GL window here";
    constexpr int kFrames = 120;
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(run.Frame(), -1);
    const StageLook first = LookOfStage();
    ASSERT_TRUE(first.scenePlaying);
    ASSERT_GT(first.sceneTime, 0.0f);
    ASSERT_FALSE(first.sceneShipShown);

    run.session.RetryStage();
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ(run.Frame(), -1);
    const StageLook again = LookOfStage();
    EXPECT_EQ(run.session.scriptTime, kFrames);
    EXPECT_TRUE(again.scenePlaying);
    EXPECT_NEAR(again.sceneTime, first.sceneTime, 1e-3f);
    EXPECT_FALSE(again.sceneShipShown);
    EXPECT_FLOAT_EQ(again.gradientBottom.r, first.gradientBottom.r);
    EXPECT_FLOAT_EQ(again.gradientBottom.g, first.gradientBottom.g);
    EXPECT_FLOAT_EQ(again.gradientBottom.b, first.gradientBottom.b);
}

} // namespace
