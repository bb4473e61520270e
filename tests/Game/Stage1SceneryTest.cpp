// Stage 1 played through headless by the untouchable autopilot (the game's recorder on) to the
// second stage's start: at every frame, nothing of the stage's scenery can cover the play. The
// scenery's visuals come before every layer that draws enemies, bullets, items or the ship, and
// every piece of 3-D scenery within its camera's view lies behind the play's plane, so that not
// even a depth buffer the scenery leaves behind could hide anything of the play (the cameras share
// one projection).
#include "Support/StageOneRun.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Enemy.h"
#include "Game/Replay.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneryProbe.h"
#include "Visual/Visual.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace {

constexpr float kNone = SceneryProbe::kNone;
// Far more than the stage lasts with its boss's time limit.
constexpr int kMostFrames = 30000;
// The layers place the field's objects 2.5 units ahead of their cameras, give or take the depth
// they are given: the play lies nearer than this (the boss, the deepest, fights 3 units ahead).
constexpr float kPlayDepth = 3.5f;
// Only the boss's entry, a flight in from deep in the city's view, lies beyond it: one stretch of
// frames, some seconds long.
constexpr int kMostFramesBeyondPlay = 900;

// The deepest an enemy's node lies (its view depth in the stage camera); 0 with no enemy.
float DeepestEnemy(const GameSession& session) {
    float deepest = 0.0f;
    for (const Enemy* enemy : session.enemies) {
        SceneNode* node = enemy != nullptr ? gGraphicsDevice.GetNode(enemy->GetNodeId()) : nullptr;
        float x = 0.0f, y = 0.0f, depth = 0.0f;
        if (node != nullptr && node->GetScreenPositionAndDepth(&x, &y, &depth))
            deepest = std::max(deepest, depth);
    }
    return deepest;
}

TEST(Stage1Scenery, NothingOfTheSceneryCoversThePlayAtAnyFrame) {
    StageOneRun run;
    Replay recording;
    if (!run.Start(3, &recording))
        GTEST_SKIP() << "no built archives or no GL window here";
    std::int32_t firstPlayLayer = 0;
    ASSERT_NO_FATAL_FAILURE(FindFirstPlayLayer(firstPlayLayer));
    SceneryProbe probe;
    int framesWithScenery = 0;
    int framesWithEnemies = 0;
    float nearestScenery = kNone;
    int framesBeyondPlay = 0;
    int stretchesBeyondPlay = 0;
    bool wasBeyondPlay = false;
    int result = -1;
    for (int frame = 0; frame < kMostFrames && result == -1 && run.session.stage == 0; ++frame) {
        result = run.Frame();
        const float deepest = DeepestEnemy(run.session);
        framesWithEnemies += deepest > 0.0f ? 1 : 0;
        const bool beyondPlay = deepest > kPlayDepth;
        framesBeyondPlay += beyondPlay ? 1 : 0;
        stretchesBeyondPlay += beyondPlay && !wasBeyondPlay ? 1 : 0;
        wasBeyondPlay = beyondPlay;
        bool sceneryShown = false;
        for (const auto& visual : gVisualManager.visuals) {
            if (!visual || !visual->active || visual->pass != kPassGame ||
                (visual->groupMask & kVisualGroupStage) == 0)
                continue;
            ASSERT_LT(visual->order, firstPlayLayer)
                << visual->name << " draws after the play at script time " << run.session.scriptTime;
            CameraNode* camera =
                visual->cameraIndex >= 0 ? gGraphicsDevice.GetCamera(visual->cameraIndex) : nullptr;
            if (camera == nullptr)
                continue;
            const float nearest = probe.NearestDepth(*camera);
            if (nearest == kNone)
                continue;
            sceneryShown = true;
            nearestScenery = std::min(nearestScenery, nearest);
            ASSERT_GT(nearest, kPlayDepth) << visual->name << " reaches depth " << nearest
                                           << " at script time " << run.session.scriptTime;
        }
        framesWithScenery += sceneryShown ? 1 : 0;
    }
    EXPECT_EQ(run.session.stage, 1) << "the stage did not end";
    // The check saw the scenery and the enemies through the stage, boss included.
    EXPECT_GT(framesWithScenery, 10000);
    EXPECT_GT(framesWithEnemies, 5000);
    EXPECT_EQ(stretchesBeyondPlay, 1);
    EXPECT_LT(framesBeyondPlay, kMostFramesBeyondPlay);
    EXPECT_GT(nearestScenery, 3.0f);
    EXPECT_LT(nearestScenery, 100.0f);
}

} // namespace
