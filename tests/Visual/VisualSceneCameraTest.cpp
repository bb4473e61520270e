#include "Visual/VisualSceneCamera.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Graphics/SceneSpace.h"
#include "Support/LayerTestDevice.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualPlayerModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

plat::Vec2 ScreenOf(SceneNode* node) {
    float x = 0.0f, y = 0.0f;
    node->GetScreenPosition(&x, &y, nullptr);
    return {x, y};
}

// A scene view on a plain camera of its own, with a hand-built stand-in (body, effect nodes, trail
// ends, one roll joint) and the player's model registered with the ship node on its camera; the
// two cameras look from different places, so the stand-in must be carried across.
class VisualSceneCameraTest : public LayerTestDevice {
protected:
    void SetUp() override {
        LayerTestDevice::SetUp();
        if (IsSkipped())
            return;
        auto model = std::make_unique<VisualPlayerModel>();
        model->name = Txt(txt::VisualNamePlayerModel);
        // The raw pointer is taken before the move, which leaves the unique_ptr empty; the manager
        // then holds the model.
        player = model.get();
        ASSERT_TRUE(gVisualManager.Add(std::move(model)));
        SceneNode* root = gGraphicsDevice.GetNode(player->rootNode);
        ASSERT_NE(root, nullptr);
        // Once an earlier test of the program has opened the shipped archives, the player's model
        // loads the shipped ship, whose own ship node the stand-in would find before this one.
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(player->shipNode));
        // The id is cleared so that the model does not go on naming a node that is gone.
        player->shipNode = -1;
        ship = NewNamedNode(Txt(txt::PlayerShipNode), root);
        ship->SetPosition({0.3f, -0.2f, 0.0f});

        view = std::make_unique<VisualSceneCamera>(VisualScriptLine{"scenecamera", "v"});
        view->cameraIndex = gGraphicsDevice.CreateCamera();
        CameraNode* camera = gGraphicsDevice.GetCamera(view->cameraIndex);
        camera->SetViewMatrix(plat::mat_multiply(plat::mat_rotation_y(0.4f), plat::mat_translation(5.0f, -3.0f, 60.0f)));
        view->anchor = NewNamedNode("Anchor", camera);
        // Moved and scaled by 2 under a turned camera, the anchor makes a local position differ
        // from the world position asked for, so a view that mixed up the two would fail the
        // position checks.
        view->anchor->SetPosition({2.0f, 1.0f, 3.0f});
        view->anchor->SetUniformScale(2.0f);

        SceneNode* standIn = NewNamedNode("StandIn", nullptr);
        view->standInNode = standIn->GetId();
        NewNamedNode(Txt(txt::ProxyBody), standIn);
        SceneNode* effects = NewNamedNode(Txt(txt::ProxyEffects), standIn);
        // Effect(i) counts from 0, so EffectNode3 and EffectNode6, which get the trail ends below,
        // are Effect(2) and Effect(5) in the tests.
        const TextId names[] = {txt::EffectNode1, txt::EffectNode2, txt::EffectNode3,
                                txt::EffectNode4, txt::EffectNode5, txt::EffectNode6};
        for (TextId name : names)
            NewNamedNode(Txt(name), effects);
        NewNamedNode(Txt(txt::TrailEnd), effects->FindByName(Txt(txt::EffectNode3)))->SetPosition({0, 0, -4});
        NewNamedNode(Txt(txt::TrailEnd), effects->FindByName(Txt(txt::EffectNode6)))->SetPosition({0, 0, -4});
        SceneNode* joint = NewNamedNode(Txt(txt::RollJoint1), effects);
        NewNamedNode(Txt(txt::RollTip1), joint)->SetPosition({0.0f, 6.0f, 0.0f});
        // Reset comes last because it searches the finished tree; called earlier, it would not
        // find nodes that are still to be built.
        view->Reset();
    }
    void TearDown() override {
        // The view goes first, while the player's model and the device still exist. After a
        // skipped SetUp it is null, and the reset does nothing.
        view.reset();
        gVisualManager.Remove(Txt(txt::VisualNamePlayerModel));
        LayerTestDevice::TearDown();
    }

    // Puts the visual's name in front, so callers start with the keyword: {key, "0"} is sent as
    // {"v", key, "0"}.
    bool Send(std::vector<std::string> args) {
        VisualCommand c{"v"};
        c.insert(c.end(), args.begin(), args.end());
        return view->Command(c);
    }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i)
            view->Update();
    }
    // Looks the node up by its id at each call, since the view keeps an id and not a pointer.
    SceneNode* StandIn() const { return gGraphicsDevice.GetNode(view->standInNode); }
    SceneNode* Effect(int i) const { return view->effectNodes[i]; }

    VisualPlayerModel* player = nullptr;
    SceneNode* ship = nullptr;
    std::unique_ptr<VisualSceneCamera> view;
};

TEST_F(VisualSceneCameraTest, ResetFindsTheStandInsNodesAndNothingRunsBeforeTheFirstAttach) {
    EXPECT_NE(view->body, nullptr);
    EXPECT_NE(view->effects, nullptr);
    for (int i = 0; i < VisualSceneCamera::kEffectNodes; ++i) {
        ASSERT_NE(Effect(i), nullptr) << i;
        EXPECT_FALSE(Effect(i)->IsVisible()) << i;
    }
    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyTrails)}));
    // Read after the trails command, which may itself set the scale, so that the comparison covers
    // the update alone.
    const plat::Vec3 scale = Effect(2)->GetScale();
    EXPECT_FALSE(view->Update());
    EXPECT_EQ(view->effectFrame, 0);
    EXPECT_EQ(Effect(2)->GetScale().x, scale.x);
    EXPECT_EQ(StandIn()->GetParent(), nullptr);
}

TEST_F(VisualSceneCameraTest, CommandsWithTooFewTokensOrInTheWrongStateAreRefused) {
    EXPECT_FALSE(view->Command({"v"}));
    EXPECT_FALSE(Send({"nosuchkeyword"}));
    EXPECT_FALSE(Send({Txt(txt::SceneCameraKeyDetach)})) << "not attached";
    // Zero frames need three coordinates, and the third is left out here.
    EXPECT_FALSE(Send({Txt(txt::SceneCameraKeyAttach), "0", "1", "2"}));
    EXPECT_FALSE(Send({Txt(txt::SceneCameraKeyAttach), "20", "100", "200", "30"})) << "a flight needs its tangent";
    EXPECT_FALSE(view->HoldsPlayer());
    EXPECT_TRUE(player->visible);

    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyAttach), "0", "1", "2", "3"}));
    const plat::Vec3 placed = StandIn()->GetLocalPosition();
    EXPECT_FALSE(Send({Txt(txt::SceneCameraKeyAttach), "0", "9", "9", "9"})) << "already attached";
    EXPECT_EQ(StandIn()->GetLocalPosition().x, placed.x);

    VisualSceneCamera bare(VisualScriptLine{"scenecamera", "w"});
    EXPECT_EQ(bare.standInNode, -1);
    EXPECT_FALSE(bare.Command({"w", Txt(txt::SceneCameraKeyAttach), "0", "1", "2", "3"}));
    float x = 7.0f, y = 8.0f;
    bare.GetStandInScreenPosition(&x, &y);
    EXPECT_EQ(x, 7.0f);
    EXPECT_EQ(y, 8.0f);
}

// A flight takes seven numbers: the frames, the screen x and y, the depth, and three for the
// tangent. Here 30 frames lead to (400, 100) at depth 50.
TEST_F(VisualSceneCameraTest, TheStandInAppearsWhereTheShipIsDrawnAndFliesToItsEndPoint) {
    const plat::Vec2 shipOnScreen = ScreenOf(ship);
    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyAttach), "30", "400", "100", "50", "0", "0", "0"}));
    EXPECT_TRUE(view->HoldsPlayer());
    EXPECT_FALSE(player->visible) << "the player's own model is hidden";
    EXPECT_EQ(StandIn()->GetParent(), view->anchor);
    float x = 0.0f, y = 0.0f;
    view->GetStandInScreenPosition(&x, &y);
    EXPECT_NEAR(x, shipOnScreen.x, 0.01f);
    EXPECT_NEAR(y, shipOnScreen.y, 0.01f);

    float previous = x;
    // One update at a time, to show that x grows on each frame of the flight and does not jump,
    // stall or turn back.
    for (int frame = 1; frame <= 30; ++frame) {
        Run(1);
        view->GetStandInScreenPosition(&x, &y);
        EXPECT_GT(x, previous) << "frame " << frame;
        previous = x;
    }
    float depth = 0.0f;
    StandIn()->GetScreenPositionAndDepth(&x, &y, &depth);
    EXPECT_NEAR(x, 400.0f, 0.05f);
    EXPECT_NEAR(y, 100.0f, 0.05f);
    EXPECT_NEAR(depth, 50.0f, 0.01f);
    // Size on screen goes with scale divided by depth, so the scale must grow in step with the
    // depth: at twice the reference depth it is twice the base scale.
    EXPECT_NEAR(StandIn()->GetScale().x, view->baseScale.x * 50.0f / view->referenceDepth, 1e-5f)
        << "the stand-in keeps its apparent size";

    Run(5);
    view->GetStandInScreenPosition(&x, &y);
    EXPECT_NEAR(x, 400.0f, 0.05f) << "after the flight it rests";

    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyDetach)}));
    EXPECT_FALSE(view->HoldsPlayer());
    EXPECT_TRUE(player->visible);
    EXPECT_EQ(StandIn()->GetParent(), nullptr);
}

// With zero frames the three numbers are a world position, not a screen position and depth as in a
// flight. The depth for the scale is therefore read back in view space.
TEST_F(VisualSceneCameraTest, AnAttachWithoutFlightPutsTheStandInAtAWorldPositionAtItsApparentSize) {
    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyAttach), "0", "4", "-2", "10"}));
    float x = 0.0f, y = 0.0f, z = 0.0f;
    StandIn()->GetPosition(&x, &y, &z, SceneSpace::World);
    EXPECT_NEAR(x, 4.0f, 1e-3f);
    EXPECT_NEAR(y, -2.0f, 1e-3f);
    EXPECT_NEAR(z, 10.0f, 1e-3f);
    float depth = 0.0f;
    StandIn()->GetPosition(nullptr, nullptr, &depth, SceneSpace::View);
    EXPECT_NEAR(StandIn()->GetScale().y, view->baseScale.y * depth / view->referenceDepth, 1e-5f);
}

TEST_F(VisualSceneCameraTest, AHiddenStandInKeepsThePlayersModelHiddenAfterTheDetach) {
    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyAttach), "0", "1", "2", "3"}));
    // Hiding before the detach changes what the detach does: it leaves the player's model
    // invisible, where otherwise it would show it again.
    view->HidePlayerStandIn();
    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyDetach)}));
    EXPECT_FALSE(player->visible);
    view->ShowPlayerStandIn();
    EXPECT_EQ(view->showStandIn, 1);
}

// The fade-in takes 240 updates, four seconds at 60 a second, so 60 updates give an alpha of 60 /
// 240 = 0.25. The burst lasts 135 updates.
TEST_F(VisualSceneCameraTest, TrailsFadeTheirSourcesInOverFourSecondsAndTheBurstEndsByItself) {
    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyAttach), "0", "1", "2", "3"}));
    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyTrails)}));
    for (int i = 0; i < VisualSceneCamera::kEffectNodes; ++i) {
        EXPECT_TRUE(Effect(i)->IsVisible()) << i;
        EXPECT_EQ(Effect(i)->GetScale().x, i == 2 || i == 5 ? 5.0f : 0.0f) << i;
    }
    Run(60);
    EXPECT_NEAR(Effect(2)->GetColor()->a, 0.25f, 1e-6f);
    EXPECT_NEAR(Effect(5)->GetColor()->a, 0.25f, 1e-6f);
    EXPECT_EQ(Effect(0)->GetColor()->a, 0.0f);

    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyBurst)}));
    // The burst lets go of both trails, and -1 marks an empty slot.
    EXPECT_EQ(view->trails[0], -1);
    EXPECT_EQ(view->trails[1], -1);
    Run(27);
    // The burst's progress is 27 / 135 = 0.2, which gives scales of 1.8 and 1.4 and alphas of 0.8
    // and 0.24. Effect(2) falls from full alpha, not from the 0.25 it had reached.
    const float u = 27.0f / 135.0f;
    EXPECT_NEAR(Effect(0)->GetScale().x, 9.0f * u, 1e-5f);
    EXPECT_NEAR(Effect(1)->GetScale().z, 7.0f * u, 1e-5f);
    EXPECT_EQ(Effect(1)->GetScale().x, 0.5f);
    EXPECT_NEAR(Effect(2)->GetColor()->a, 1.0f - u, 1e-5f);
    EXPECT_NEAR(Effect(4)->GetColor()->a, 0.3f * (1.0f - u), 1e-5f);
    // 27 + 107 = 134 updates, one short of the end, so the mode must still be 2.
    Run(107);
    EXPECT_EQ(view->effectMode, 2);
    Run(1);
    EXPECT_EQ(view->effectMode, 0) << "the burst ends on its 135th frame";
    EXPECT_FALSE(Effect(0)->IsVisible());
}

TEST_F(VisualSceneCameraTest, TheRollSearchTurnsAJointSoThatItsTipPointsAlongTheLineOfSight) {
    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyAttach), "0", "1", "2", "3"}));
    ASSERT_TRUE(Send({Txt(txt::SceneCameraKeyTrails)}));
    SceneNode* joint = view->effects->FindByName(Txt(txt::RollJoint1));
    SceneNode* tip = joint->FindByName(Txt(txt::RollTip1));
    // Depth between tip and joint as seen by the camera. The tip's distance from the joint is
    // fixed, so this is largest when the joint points along the line of sight; the absolute value
    // treats towards and away alike.
    const auto span = [&] {
        float a = 0.0f, b = 0.0f;
        tip->GetPosition(nullptr, nullptr, &a, SceneSpace::View);
        joint->GetPosition(nullptr, nullptr, &b, SceneSpace::View);
        return std::fabs(a - b);
    };
    const float before = span();
    Run(3);
    EXPECT_GE(span(), before);
}

} // namespace
