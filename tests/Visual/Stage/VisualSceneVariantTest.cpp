// The scene with animation variants: the mode its camera's name chooses, the local loop, each
// mode's animation by its formulas, the shift commands of mode 4 and the scenes that lack nodes,
// the wall or a camera.
#include "Visual/Stage/VisualSceneVariant.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/FakeGameView.h"
#include "Support/SceneTestDevice.h"
#include "Visual/Stage/VisualTileWall.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// A variant scene on a plain camera of its own, named as a scene file would name it, holding the
// nine numbered nodes (or those asked for) and the offset node.
class VisualSceneVariantTest : public ::testing::Test {
protected:
    // A fatal failure inside the helper returns from the helper alone, so the wrapper is needed to
    // stop the test here as well.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device)); }
    // Runs after tests that registered no wall too. The wall and the view both go while the device
    // is still up, as their cameras belong to it.
    void TearDown() override {
        gVisualManager.Remove(Txt(txt::VisualNameCaptureTarget));
        view.reset();
        gGraphicsDevice.Shutdown();
    }
    // Gives the view a camera by hand, since its script line names no scene file, then lets Reset
    // read the mode from the camera's name and look up the nodes. The names must therefore be set
    // before Reset runs. A second call in one test replaces the view and starts on a new camera.
    void Build(const char* cameraName, int nodeCount = VisualSceneVariant::kNodes) {
        view = std::make_unique<VisualSceneVariant>(VisualScriptLine{Txt(txt::VisualTypeSceneVariant), "variant"});
        view->cameraIndex = gGraphicsDevice.CreateCamera();
        CameraNode* camera = gGraphicsDevice.GetCamera(view->cameraIndex);
        camera->SetName(cameraName);
        for (int i = 0; i < nodeCount; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, Txt(txt::VariantNodeFormat), i);
            // With a smaller nodeCount the later entries keep the value they had, which is null on
            // a first build.
            nodes[i] = NewNamedNode(name, camera);
        }
        offset = NewNamedNode(Txt(txt::VariantOffsetNode), camera);
        view->Reset();
        // Set by hand because no play command is sent; the stop keyword clears this same flag in
        // the last test.
        view->playing = true;
    }
    CameraNode* Camera() const { return gGraphicsDevice.GetCamera(view->cameraIndex); }
    // Puts the visual's name in front, so a test writes the keyword and its arguments alone.
    bool Send(std::vector<std::string> tokens) {
        tokens.insert(tokens.begin(), "variant");
        return view->Command(tokens);
    }

    SceneTestDevice device;
    FakeGameView game;
    // Declared after the fake game, so it is built later and destroyed earlier than the object it
    // points to.
    ScopedGameView installed{&game};
    std::unique_ptr<VisualSceneVariant> view;
    SceneNode* nodes[VisualSceneVariant::kNodes] = {};
    SceneNode* offset = nullptr;
};

TEST_F(VisualSceneVariantTest, TheCameraNameChoosesTheMode) {
    struct Case {
        TextId name;
        std::int32_t mode;
        float amount;
    };
    // Mode 3 is the one that starts with an amount other than 0: its amount is the radius of the
    // look circle, which begins at 2.
    const Case cases[] = {{txt::VariantSceneWall, 4, 0.0f},
                          {txt::ThreeFormsEntryCamera, 1, 0.0f},
                          {txt::VariantSceneSpread, 2, 0.0f},
                          {txt::VariantSceneSpiral, 3, 2.0f},
                          {txt::TileWallSceneCamera, 0, 0.0f}};
    for (const Case& c : cases) {
        Build(Txt(c.name));
        EXPECT_EQ(view->mode, c.mode) << Txt(c.name);
        EXPECT_FLOAT_EQ(view->amount, c.amount) << Txt(c.name);
        // The last of the nine nodes stands for the rest: if it was found by its number, the
        // naming pattern matched.
        EXPECT_EQ(view->nodes[8], nodes[8]->GetId());
    }
    // No scene at all: mode 0, and updates and draws do nothing harmful.
    view = std::make_unique<VisualSceneVariant>(VisualScriptLine{Txt(txt::VisualTypeSceneVariant), "variant"});
    EXPECT_EQ(view->mode, 0);
    EXPECT_TRUE(view->Update());
    EXPECT_FALSE(view->Draw());
    // The scene effect's name now draws through the variant file.
    EXPECT_EQ(gGraphicsDevice.EffectRegistry().at(Txt(txt::VisualSceneEffectName)), Txt(txt::VariantEffectFile));
}

TEST_F(VisualSceneVariantTest, TheLocalLoopWrapsBeforeTheBaseUpdate) {
    Build("plain");
    // Each update adds 0.05 to the time, and a loop end of 100 keeps the base class's own loop far
    // from the times used here.
    view->speed = 0.05f;
    view->loopEnd = 100.0f;
    ASSERT_TRUE(Send({Txt(txt::VariantKeySceneLoop), "1.0", "2.0"}));
    // 2.03 is 0.03 past the loop's end, so the loop length of 1.0 is taken off and the step added:
    // 1.03 + 0.05 = 1.08.
    view->time = 2.03f;
    view->Update();
    EXPECT_NEAR(view->time, 1.03f + 0.05f, 1e-5f);
    // Start not below end: no loop.
    ASSERT_TRUE(Send({Txt(txt::VariantKeySceneLoop), "2.0", "2.0"}));
    view->time = 2.5f;
    view->Update();
    EXPECT_NEAR(view->time, 2.55f, 1e-5f);
    ASSERT_TRUE(Send({Txt(txt::VariantKeySceneLoop), "1.0", "2.0"}));
    // This keyword turns off the loop set just before it. With the loop still on, 2.5 would wrap
    // to 1.5 and end at 1.55 instead of 2.55.
    ASSERT_TRUE(Send({Txt(txt::LoopSideways)}));
    view->time = 2.5f;
    view->Update();
    EXPECT_NEAR(view->time, 2.55f, 1e-5f);
    EXPECT_FALSE(Send({Txt(txt::VariantKeySceneLoop), "1.0"}));
}

TEST_F(VisualSceneVariantTest, ModeOneRollsTheFirstThreeNodesByGrowingStepsAlternately) {
    Build(Txt(txt::ThreeFormsEntryCamera));
    float total = 0.0f;
    // Update k turns by 0.007 x k, so after five updates the sum is 0.007 x 15 = 0.105, while
    // amount holds just the latest step, 0.035.
    for (int k = 1; k <= 5; ++k) {
        view->Update();
        total += 0.007f * static_cast<float>(k);
        EXPECT_NEAR(view->amount, 0.007f * static_cast<float>(k), 1e-6f);
    }
    // For a turn about z alone the quaternion is (0, 0, sin(a/2), cos(a/2)), so twice atan2(z, w)
    // gives the angle back with its sign.
    const auto roll = [](SceneNode* n) {
        const plat::Quat q = n->GetRotation();
        return 2.0f * std::atan2(q.z, q.w);
    };
    // The sign alternates from node to node, and the fourth node shows that the mode stops after
    // three.
    EXPECT_NEAR(roll(nodes[0]), total, 1e-4f);
    EXPECT_NEAR(roll(nodes[1]), -total, 1e-4f);
    EXPECT_NEAR(roll(nodes[2]), total, 1e-4f);
    EXPECT_NEAR(roll(nodes[3]), 0.0f, 1e-6f);
}

TEST_F(VisualSceneVariantTest, ModeTwoSpreadsTheNineNodesOnlyAfterTheRelease) {
    Build(Txt(txt::VariantSceneSpread));
    // Updates before the release keyword leave the nodes where they are.
    for (int f = 0; f < 5; ++f)
        view->Update();
    EXPECT_FLOAT_EQ(nodes[8]->GetLocalPosition().y, 0.0f);
    ASSERT_TRUE(Send({Txt(txt::VariantKeyRelease)}));
    float total = 0.0f;
    // The step grows by 0.03 an update, so four updates sum to 0.03 x 10 = 0.3. Node i moves by (i
    // - 4) times that: node 8 to 1.2, node 0 to -1.2, and node 4 stays in the middle.
    for (int k = 1; k <= 4; ++k) {
        view->Update();
        total += 0.03f * static_cast<float>(k);
    }
    EXPECT_NEAR(view->amount, 4 * 0.03f, 1e-6f);
    EXPECT_NEAR(nodes[8]->GetLocalPosition().y, 4.0f * total, 1e-4f);
    EXPECT_NEAR(nodes[0]->GetLocalPosition().y, -4.0f * total, 1e-4f);
    EXPECT_FLOAT_EQ(nodes[4]->GetLocalPosition().y, 0.0f);
}

TEST_F(VisualSceneVariantTest, ModeThreeClosesTheLookCircleWithinAHundredAndFiftyFrames) {
    Build(Txt(txt::VariantSceneSpiral));
    // Before the release the radius holds at 2 while the roll already runs at 0.007 a frame.
    for (int f = 0; f < 3; ++f)
        view->Update();
    EXPECT_FLOAT_EQ(view->amount, 2.0f);
    EXPECT_NEAR(view->rollAngle, 3 * 0.007f, 1e-6f);
    ASSERT_TRUE(Send({Txt(txt::VariantKeyRelease)}));
    struct Case {
        int frame;
        float radius;
    };
    int frame = 0;
    // After the release the radius is 2 x (1 - frame / 150): 1.98667 after one frame, 1 after 75
    // and 0 after 150. The case at 200 checks that it stays at 0 and does not turn negative.
    for (const Case& c : {Case{1, 2.0f * (1.0f - 1.0f / 150.0f)}, Case{75, 1.0f}, Case{150, 0.0f}, Case{200, 0.0f}}) {
        // The frame counter carries on between cases, so the second case runs 74 more updates, not
        // 75.
        while (frame < c.frame) {
            view->Update();
            ++frame;
        }
        EXPECT_NEAR(view->amount, c.radius, 1e-4f) << c.frame;
    }
    // The view looks from where the previous view put the origin, up along the exchanged roll.
    plat::Matrix before;
    Camera()->GetViewMatrix(&before);
    // Must be taken before the next update, because that update replaces the view matrix the new
    // eye is computed from.
    const plat::Vec3 eye = plat::vec3_transform_coord({0.0f, 0.0f, 0.0f}, before);
    view->Update();
    plat::Matrix after;
    Camera()->GetViewMatrix(&after);
    // Exact equality holds because the test calls the same static function with the same inputs;
    // the roll is read after the update, as the view uses the advanced value.
    EXPECT_EQ(after, VisualSceneVariant::SpiralView(eye, view->rollAngle, 0.0f));
}

TEST_F(VisualSceneVariantTest, ModeFourFollowsTheWallAndShiftsItsOffsetNode) {
    Build(Txt(txt::VariantSceneWall));
    // Three shifts, two of "0" and one of "1", together put the node at (45, 17.5, 0). The
    // position is read after an update, here and again after the reset.
    ASSERT_TRUE(Send({Txt(txt::VariantKeyShiftNode), "0"}));
    ASSERT_TRUE(Send({Txt(txt::VariantKeyShiftNode), "0"}));
    ASSERT_TRUE(Send({Txt(txt::VariantKeyShiftNode), "1"}));
    // A shift that does not say which way is refused.
    EXPECT_FALSE(Send({Txt(txt::VariantKeyShiftNode)}));
    // Without the wall the view stays, and the node still takes its offset.
    plat::Matrix own;
    Camera()->GetViewMatrix(&own);
    EXPECT_TRUE(view->Update());
    plat::Matrix unchanged;
    Camera()->GetViewMatrix(&unchanged);
    EXPECT_EQ(unchanged, own);
    EXPECT_EQ(offset->GetLocalPosition(), (plat::Vec3{45.0f, 17.5f, 0.0f}));

    auto wall = std::make_unique<VisualTileWall>(VisualScriptLine{});
    // The script line is empty, so the wall gets its name by hand; the view and TearDown both go
    // by this name.
    wall->name = Txt(txt::VisualNameCaptureTarget);
    // Add takes over the ownership, so the plain pointer is kept to reach the wall's camera
    // afterwards.
    VisualTileWall* registered = wall.get();
    ASSERT_TRUE(gVisualManager.Add(std::move(wall)));
    // An uneven translation that no default view would have, so equality shows that the wall's
    // matrix was copied.
    const plat::Matrix wallView = plat::mat_translation(0.5f, -2.0f, 7.0f);
    registered->GetOwnCamera()->SetViewMatrix(wallView);
    view->Update();
    plat::Matrix copied;
    Camera()->GetViewMatrix(&copied);
    EXPECT_EQ(copied, wallView);
    // A reset puts the node back.
    view->Reset();
    view->Update();
    EXPECT_EQ(offset->GetLocalPosition(), (plat::Vec3{0.0f, 0.0f, 0.0f}));
}

TEST_F(VisualSceneVariantTest, MissingNodesAreSkippedAndUnknownCommandsRefused) {
    // With three nodes built, numbers 3 to 8 are not found and their entries hold -1, which the
    // spread must step over.
    Build(Txt(txt::VariantSceneSpread), 3);
    EXPECT_EQ(view->nodes[3], -1);
    ASSERT_TRUE(Send({Txt(txt::VariantKeyRelease)}));
    for (int f = 0; f < 3; ++f)
        EXPECT_TRUE(view->Update());
    // Node 0 still moves: after three updates the sum is 0.03 x 6 = 0.18, which puts it at -0.72.
    EXPECT_LT(nodes[0]->GetLocalPosition().y, 0.0f);
    EXPECT_FALSE(view->Command({"variant"}));
    EXPECT_FALSE(Send({"nothing"}));
    // The scene's own keywords still reach the base.
    EXPECT_TRUE(Send({Txt(txt::VisualSceneKeyStop)}));
    // Shows that the keyword took effect in the base and was not just accepted.
    EXPECT_FALSE(view->playing);
}

} // namespace
