/*
 * Checks how the world visual picks depth clearing, fog and the stage effect, and that its frames
 * obey the choice. One table of boundary cases is run twice: through LookOf, which takes plain
 * values, and then through rendered frames fed by a fake game view and timeline. Test geometry
 * hangs from the world's own camera and is taken off again at the end of the test. The remaining
 * tests cover attaching nodes by id and the commands that set the light.
 */
#include "Visual/VisualWorld.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/TriangleBatch.h"
#include "Support/BatchTestDevice.h"
#include "Support/FakeGameView.h"
#include "Support/LayerTestDevice.h"
#include "Support/VisualRecording.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

// The first four fields are LookOf's arguments in order, the last three the expected answer. A new
// row is checked by the frame test too, unless it expects the stage effect.
struct LookCase {
    std::int32_t stage;
    std::int32_t time;
    std::int32_t timelineState;
    std::int32_t counter;
    bool clear;
    bool fog;
    bool effect;
};

// The stage rules at their boundary times.
const LookCase kLooks[] = {
    {0, 5499, -1, 0, true, false, false},  {0, 5500, -1, 0, false, true, false},
    {0, 6300, -1, 0, false, true, false},  {0, 6301, -1, 0, true, false, false},
    {1, 19999, -1, 0, true, false, false}, {1, 20000, -1, 0, false, false, false},
    {2, 0, -1, 0, true, false, false},     {3, 90000, -1, 0, true, false, false},
    {4, 3999, -1, 0, true, true, false},   {4, 4000, -1, 0, false, true, false},
    {4, 4500, -1, 0, false, true, false},  {4, 5000, -1, 0, false, true, false},
    {4, 5001, -1, 0, true, true, false},   {4, 5200, -1, 0, true, true, false},
    {4, 5599, -1, 0, true, true, false},   {4, 5600, -1, 0, true, false, false},
    {5, 100, -1, 0, false, false, false},  {5, 100, 1, 0, true, false, false},
    {5, 100, 2, 0, false, false, false},   {5, 100, 2, 7, true, false, false},
    {6, 100, -1, 0, true, false, true},    {7, 100, -1, 0, true, false, false},
    {-1, 100, -1, 0, true, false, false},
};

// Rows stand on both sides of each change. Stage 0 clears at 5499, fogs without clearing from 5500
// to 6300 and clears again at 6301. Stage 4 is fogged up to 5599 but stops clearing between 4000
// and 5000. Stage 5 clears in timeline state 1, and in state 2 when the counter is not zero.
TEST(VisualWorldLook, StageRulesAtTheirBoundaryTimes) {
    for (const LookCase& c : kLooks) {
        const VisualWorld::StageLook look = VisualWorld::LookOf(c.stage, c.time, c.timelineState, c.counter);
        const std::string what = "stage " + std::to_string(c.stage) + " at " + std::to_string(c.time);
        EXPECT_EQ(look.clearDepth, c.clear) << what;
        EXPECT_EQ(look.fog, c.fog) << what;
        EXPECT_EQ(look.stageEffect, c.effect) << what;
    }
    const VisualWorld::StageLook brown = VisualWorld::LookOf(0, 6000, -1, 0);
    EXPECT_EQ(brown.fogColour.ToArgb(), 0xFF805900u);
    EXPECT_EQ(brown.fogStart, 0.0f);
    EXPECT_EQ(brown.fogEnd, 3.0f);
    const VisualWorld::StageLook black = VisualWorld::LookOf(4, 4500, -1, 0);
    EXPECT_EQ(black.fogColour.ToArgb(), 0xFF000000u);
    EXPECT_EQ(black.fogStart, 0.5f);
    EXPECT_EQ(black.fogEnd, 6.0f);
}

// A stage-timeline visual as a stage script would make it.
using VisualWorldTest = LayerTestDevice;

// What a frame shows: the left half of the screen is covered first by a rectangle in front of
// everything, so the stage's white square shows there only when the depth buffer was cleared;
// the right half shows the square's colour after fog.
TEST_F(VisualWorldTest, DrawClearsDepthAndFogsByTheStageRule) {
    VisualWorld world;
    std::unique_ptr<MeshNode> square = MakeTestSquare(0.4f, 0xFFFFFF, false);
    // The distance of 1.5 decides the fogged colours expected below.
    square->SetPosition({0.0f, 0.0f, 1.5f});
    square->SetParent(world.GetOwnCamera(), false);
    FakeStageTimeline* timeline = AddTimeline(-1);

    for (const LookCase& c : kLooks) {
        if (c.effect)
            continue;
        view.stage = c.stage;
        view.scriptTime = c.time;
        timeline->state = c.timelineState;
        // Written for every row, zeros included, so that a 7 from one row does not carry over to
        // the next.
        view.counters[Txt(txt::VisualWorldCounterDepthClear)] = c.counter;
        // The count grows over the whole test, so each frame is measured from its own start.
        const int before = view.enemiesDrawn;
        ASSERT_NO_FATAL_FAILURE(Frame([&] {
            // Depth 0 is nearest, so the blue half hides the square until the depth buffer is
            // cleared.
            TriangleBatch::FillRectNow(0, 0, 320, 480, 0x0000FF, 1.0f, 0.0f);
            world.Draw();
        }));
        const std::string what = "stage " + std::to_string(c.stage) + " at " + std::to_string(c.time);
        EXPECT_EQ(view.enemiesDrawn, before + 1) << what;
        // Pixels 300 and 340 lie on either side of the blue edge at 320, and both are inside the
        // square.
        EXPECT_EQ(Pixel(300, 240) != 0xFF0000FFu, c.clear) << what << std::hex << " " << Pixel(300, 240);
        const std::uint32_t right = Pixel(340, 240);
        if (!c.fog) {
            EXPECT_EQ(right, 0xFFFFFFFFu) << what << std::hex << " " << right;
        } else if (c.stage == 0) {
            // Half way into the brown fog.
            EXPECT_TRUE(RgbNear(right, 0xFFC0AC80u, 4)) << what << std::hex << " " << right;
        } else {
            // The black fog runs from 0.5 to 6, so at 1.5 it covers 1 / 5.5 = 18%, and 82% of 255
            // is 0xD1.
            EXPECT_TRUE(RgbNear(right, 0xFFD1D1D1u, 4)) << what << std::hex << " " << right;
        }
    }
    // The square is destroyed before the world, so it is taken off the camera while both still
    // exist.
    square->SetParent(nullptr, false);
}

// Stage 6 draws the scene through the stage effect's two techniques, in front of the enemies.
TEST_F(VisualWorldTest, StageSixDrawsThroughTheStageEffect) {
    VisualWorld world;
    std::unique_ptr<MeshNode> square = MakeTestSquare(0.4f, 0xFFFFFF, true);
    square->SetPosition({0.0f, 0.0f, 1.5f});
    square->SetParent(world.GetOwnCamera(), false);
    view.stage = 6;
    // Two frame counts, so the effect is drawn at more than one moment. Its exact colours are left
    // open and just the presence of the square is checked.
    for (std::int32_t frame : {0, 600}) {
        view.frameCounter = frame;
        ASSERT_NO_FATAL_FAILURE(Frame([&] {
            TriangleBatch::FillRectNow(0, 0, 320, 480, 0x0000FF, 1.0f, 0.0f);
            world.Draw();
        }));
        EXPECT_NE(Pixel(300, 240), 0xFF0000FFu) << "the depth was cleared";
        EXPECT_NE(Pixel(340, 240), kBlack) << "the square is drawn";
    }
    square->SetParent(nullptr, false);
}

TEST_F(VisualWorldTest, AttachNodeReparentsUnderTheStageCamera) {
    VisualWorld world;
    // A negative id and an id no node has are both refused with false.
    EXPECT_FALSE(world.AttachNode(-1));
    EXPECT_FALSE(world.AttachNode(12345));
    const int id = MakeRegisteredSquare(1.0f, 0xFFFFFF);
    ASSERT_TRUE(world.AttachNode(id));
    EXPECT_EQ(gGraphicsDevice.GetNode(id)->GetParent(), world.GetOwnCamera());
}

TEST_F(VisualWorldTest, CommandsAndResetGiveTheDefaultLight) {
    VisualWorld world;
    EXPECT_EQ(world.groupMask, kVisualGroupInGame);
    CameraNode* camera = world.GetOwnCamera();
    ASSERT_NE(camera, nullptr);
    // The light is blacked out first, so the 0.7 read back must come from the command.
    camera->SetLight({0.0f, 0.0f, 1.0f}, Color(0, 0, 0, 0), Color(0, 0, 0, 0));
    EXPECT_TRUE(world.Command({"w", Txt(txt::VisualWorldKeywordLight)}));
    DirectionalLight light;
    camera->GetLight(&light);
    EXPECT_FLOAT_EQ(light.diffuse.r, 0.7f);
    EXPECT_FALSE(world.Command({"w"}));
    EXPECT_FALSE(world.Command({"w", "nonsense"}));
    // Accepted even though this test makes no visual of that name.
    EXPECT_TRUE(world.Command({"w", Txt(txt::VisualCameraKeywordFollowVisual), "nobody"}));

    // Blacked out again, so the ambient value below shows that Reset restores the light by itself.
    camera->SetLight({0.0f, 0.0f, 1.0f}, Color(0, 0, 0, 0), Color(0, 0, 0, 0));
    world.Reset();
    camera->GetLight(&light);
    EXPECT_FLOAT_EQ(light.ambient.g, 0.3f);
    EXPECT_EQ(world.GetFollowed(), nullptr);
}

} // namespace
