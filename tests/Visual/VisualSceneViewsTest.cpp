// The grid, cone and glow scene views on plain cameras (no scene files), with the nodes their
// scenes would hold put in by hand.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualSceneCones.h"
#include "Visual/VisualSceneGlow.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualS1Back.h"
#include "Visual/VisualSceneGrid.h"
#include "Visual/VisualScreenGradient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A command of the visual's name and a keyword, with no numbers after it.
VisualCommand Line(const std::string& keyword) {
    return {"v", keyword};
}

// The views are locals of the test bodies, so they are destroyed before TearDown shuts down the
// device that holds their nodes and cameras.
class VisualSceneViewsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gGraphicsDevice.Init(640, 480)); }
    void TearDown() override { gGraphicsDevice.Shutdown(); }
};

TEST_F(VisualSceneViewsTest, ConesFadeInOverOneHundredFiftyFramesAndTurnAgainstEachOther) {
    VisualSceneCones cones(VisualScriptLine{"scenecones", "v"});
    SceneNode* a = gGraphicsDevice.GetNode(cones.cones[0]);
    SceneNode* b = gGraphicsDevice.GetNode(cones.cones[1]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    MeshNode* mesh = QueryMeshNode(a);
    ASSERT_NE(mesh, nullptr);
    // The mesh is rebuilt before its groups are read, so that the triangle counts belong to the
    // finished geometry.
    ASSERT_TRUE(mesh->Rebuild());
    int triangles = 0;
    for (const MeshGroup& g : mesh->Groups())
        triangles += g.triangleCount;
    EXPECT_EQ(triangles, 200);
    EXPECT_EQ(a->GetColor()->a, 0.0f) << "a new cone view shows no cones";

    ASSERT_TRUE(cones.Command(Line(Txt(txt::SceneConesKeyFadeIn))));
    for (int k = 1; k <= 160; ++k) {
        cones.Update();
        // Each update adds 1 / 150: 75 updates give 0.5 and the 150th gives 1. The ten updates
        // beyond that check that the alpha stays at 1.
        const float expected = k <= 150 ? static_cast<float>(k) * 0.006666667f : 1.0f;
        ASSERT_NEAR(a->GetColor()->a, expected, 1e-6f) << k;
    }
    EXPECT_NEAR(b->GetColor()->a, 1.0f, 1e-6f);
    // A negative product means that the two angles have opposite signs.
    EXPECT_LT(a->GetRotation().y * b->GetRotation().y, 0.0f) << "they turn opposite ways";

    ASSERT_TRUE(cones.Command(Line(Txt(txt::SceneConesKeyFadeIn))));
    cones.Update();
    EXPECT_NEAR(a->GetColor()->a, 0.006666667f, 1e-6f) << "a second fade-in starts again";
    cones.Reset();
    EXPECT_EQ(a->GetColor()->a, 0.0f);
    EXPECT_EQ(cones.fading, 0);
}

// The clock goes 2.5, 2.6, 2.7 and passes the hold time on the way. The third update does not go
// on to 2.8 but sets the clock back to the hold time and the speed to 0.
TEST_F(VisualSceneViewsTest, TheConeSceneHoldsAtItsTimeUntilReleased) {
    VisualSceneCones cones(VisualScriptLine{"scenecones", "v"});
    cones.cameraIndex = gGraphicsDevice.CreateCamera();
    ASSERT_TRUE(cones.Command({"v", Txt(txt::VisualSceneKeyPlay), "2.5", "100", "0.1"}));
    cones.Update();
    cones.Update();
    EXPECT_NEAR(cones.GetTime(), 2.7f, 1e-4f) << "the frame that passes the hold is drawn past it";
    cones.Update();
    EXPECT_FLOAT_EQ(cones.GetTime(), VisualSceneCones::kHoldTime);
    EXPECT_EQ(cones.speed, 0.0f);

    // Continue marks the scene as released and playing but leaves the speed at 0, so the clock
    // stands still until a speed command follows. With the release set, the hold no longer pulls
    // the time back.
    ASSERT_TRUE(cones.Command(Line(Txt(txt::SceneViewKeyContinue))));
    EXPECT_TRUE(cones.playing);
    EXPECT_EQ(cones.released, 1);
    cones.Update();
    EXPECT_FLOAT_EQ(cones.GetTime(), VisualSceneCones::kHoldTime) << "the speed is not given back";
    ASSERT_TRUE(cones.Command({"v", Txt(txt::VisualSceneKeySpeed), "0.1"}));
    cones.Update();
    EXPECT_GT(cones.GetTime(), VisualSceneCones::kHoldTime);
}

TEST_F(VisualSceneViewsTest, TheGridTakesItsNodeOutUntilResetAndSwitchesItsFogOff) {
    VisualSceneGrid grid(VisualScriptLine{"scenegrid", "v"});
    EXPECT_FALSE(grid.passSettings.fog) << "not reset since its creation";
    EXPECT_NE(gGraphicsDevice.GetNode(grid.gridMesh), nullptr);
    grid.cameraIndex = gGraphicsDevice.CreateCamera();
    SceneNode* home = NewNamedNode("Home", gGraphicsDevice.GetCamera(grid.cameraIndex));
    // The nodes are handed over directly. The home parent must be set too, since Reset hangs the
    // detached node back under it.
    grid.detachable = NewNamedNode(Txt(txt::GridDetachableNode), home);
    grid.homeParent = home;
    grid.shipNode = NewNamedNode(Txt(txt::PlayerShipNode), home);
    grid.entryNode = NewNamedNode(Txt(txt::StageOneBossNode), home);

    grid.Reset();
    // Fog is off in a new view and comes on with the first Reset, which also hides the entry node.
    EXPECT_TRUE(grid.passSettings.fog);
    EXPECT_TRUE(grid.passSettings.zWrite);
    EXPECT_FALSE(grid.entryNode->IsVisible());

    ASSERT_TRUE(grid.Command(Line(Txt(txt::SceneGridKeyDetach))));
    EXPECT_EQ(grid.detachable->GetParent(), nullptr);
    ASSERT_TRUE(grid.Command(Line(Txt(txt::SceneGridKeyHideShip))));
    EXPECT_FALSE(grid.shipNode->IsVisible());
    ASSERT_TRUE(grid.Command(Line(Txt(txt::SceneGridKeyFogOff))));
    EXPECT_FALSE(grid.passSettings.fog);
    // Switching the fog off switches off depth writing as well.
    EXPECT_FALSE(grid.passSettings.zWrite);
    ASSERT_TRUE(grid.Command(Line(Txt(txt::SceneViewKeyContinue))));
    EXPECT_TRUE(grid.playing);
    // The keyword belongs to the cone view, and the grid refuses it, as it does a command without
    // a keyword.
    EXPECT_FALSE(grid.Command(Line(Txt(txt::SceneConesKeyFadeIn))));
    EXPECT_FALSE(grid.Command({"v"}));

    // One Reset undoes the three commands: the node returns to its parent, the ship shows again
    // and the fog is back.
    grid.Reset();
    EXPECT_EQ(grid.detachable->GetParent(), home);
    EXPECT_TRUE(grid.shipNode->IsVisible());
    EXPECT_TRUE(grid.passSettings.fog);
}

// The hide command lasts until Reset shows the node again. The grid's detach keyword is refused
// here.
TEST_F(VisualSceneViewsTest, TheGlowSwitchNodeHidesByCommandAndShowsOnReset) {
    VisualSceneGlow glow(VisualScriptLine{"sceneglow", "v"});
    glow.cameraIndex = gGraphicsDevice.CreateCamera();
    glow.switchNode = NewNamedNode(Txt(txt::GlowSwitchNode), gGraphicsDevice.GetCamera(glow.cameraIndex));
    ASSERT_TRUE(glow.Command(Line(Txt(txt::SceneGlowKeyHide))));
    EXPECT_FALSE(glow.switchNode->IsVisible());
    EXPECT_FALSE(glow.Command(Line(Txt(txt::SceneGridKeyDetach))));
    glow.Reset();
    EXPECT_TRUE(glow.switchNode->IsVisible());
}

// Creates a visual from a line of type and name for each table row, and checks its class by a cast
// that gives null for a wrong type. A new visual belongs to the stage group and is not active
// until something switches it on.
TEST_F(VisualSceneViewsTest, StageScriptsCreateEachViewAndBackgroundByItsTypeKeyword) {
    VisualManager manager;
    struct Case {
        TextId type;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        bool (*isRightClass)(Visual*);
    };
    const Case cases[] = {
        {txt::VisualTypeSceneCamera, [](Visual* v) { return dynamic_cast<VisualSceneCamera*>(v) != nullptr; }},
        {txt::VisualTypeSceneGrid, [](Visual* v) { return dynamic_cast<VisualSceneGrid*>(v) != nullptr; }},
        {txt::VisualTypeSceneCones, [](Visual* v) { return dynamic_cast<VisualSceneCones*>(v) != nullptr; }},
        {txt::VisualTypeSceneGlow, [](Visual* v) { return dynamic_cast<VisualSceneGlow*>(v) != nullptr; }},
        {txt::VisualTypeScreenGradient,
         [](Visual* v) { return dynamic_cast<VisualScreenGradient*>(v) != nullptr; }},
        {txt::VisualTypeS1Back, [](Visual* v) { return dynamic_cast<VisualS1Back*>(v) != nullptr; }},
    };
    for (const Case& c : cases) {
        // The type is part of the name, so each visual has its own and Find cannot return one made
        // for an earlier row.
        const std::string name = std::string("made-") + Txt(c.type);
        ASSERT_TRUE(manager.CreateFromScript({Txt(c.type), name})) << Txt(c.type);
        Visual* made = manager.Find(name);
        EXPECT_TRUE(c.isRightClass(made)) << Txt(c.type);
        EXPECT_EQ(made->groupMask, kVisualGroupStage) << Txt(c.type);
        EXPECT_FALSE(made->active) << Txt(c.type);
    }
    // The manager is emptied here, before the fixture shuts down the device.
    manager.Shutdown();
}

} // namespace
