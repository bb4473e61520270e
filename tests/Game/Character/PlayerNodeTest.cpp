// The player's hit box on a real player-model node: it sits where the model is drawn.
#include "Game/Character/Player.h"

#include "Game/Character/PlayerTestSupport.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

namespace {

// Corners are read back from a node placed at a depth, so they get room for rounding. The ship's
// own coordinates are compared exactly.
constexpr float kTolerance = 2e-3f;

// Hangs one scene node under a new camera, so that the recording model has a real node to report.
class PlayerNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device_));
        CameraNode* camera = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        ASSERT_NE(camera, nullptr);
        node_ = gGraphicsDevice.CreateNode();
        SceneNode* n = gGraphicsDevice.GetNode(node_);
        n->SetParent(camera, false);
        // The recording model leaves the node where it is, apart from the ship's own position.
        n->SetScreenPositionAtDepth(100.0f, 200.0f, 3.0f, false);
    }
    void TearDown() override { gGraphicsDevice.Shutdown(); }

    SceneTestDevice device_;
    std::int32_t node_ = -1;
};

TEST_F(PlayerNodeTest, TheHitBoxFollowsTheModelNodesScreenPosition) {
    SessionState state;
    Registered<RecordingPlayerModel> model(txt::VisualNamePlayerModel);
    model->node = node_;
    Player player;
    player.Reset();
    // The ship starts at x 40 while the node stands at (100, 200). The box must centre on the
    // node: 100 - 2 = 98 and 200 + 2 = 202.
    EXPECT_EQ(player.GetX(), 40.0f);
    const HitPoint* box = player.GetHitArea().Shapes().at(0).worldPoints;
    EXPECT_NEAR(box[0].x, 98.0f, kTolerance);
    EXPECT_NEAR(box[0].y, 198.0f, kTolerance);
    EXPECT_NEAR(box[2].x, 102.0f, kTolerance);
    EXPECT_NEAR(box[2].y, 202.0f, kTolerance);

    player.SetHitBoxSize(1);
    // Size 1 reaches 15 pixels each way, so 100 - 15 = 85. The corners are fetched again because
    // resizing may replace the shape that held them.
    box = player.GetHitArea().Shapes().at(0).worldPoints;
    EXPECT_NEAR(box[0].x, 85.0f, kTolerance);
    EXPECT_NEAR(box[2].y, 215.0f, kTolerance);

    // Ship and node now go to different places. The model only records the ship's 500, and the box
    // follows the node: 300 - 15 = 285.
    gGraphicsDevice.GetNode(node_)->SetScreenPositionAtDepth(300.0f, 50.0f, 3.0f, false);
    player.PlaceAt(500.0f, 400.0f);
    box = player.GetHitArea().Shapes().at(0).worldPoints;
    EXPECT_NEAR(box[0].x, 285.0f, kTolerance);
    EXPECT_NEAR(box[0].y, 35.0f, kTolerance);
    EXPECT_EQ(model->screenX, 500.0f);
}

} // namespace
