// The shipped stage-1 scene and the stage visuals' models carry every node their code looks up by
// name.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Needs the shipped archives and a window, and is skipped without them. Each test gets its own
// small device.
class VisualStageData : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
        // A fatal failure inside StartTestDevice returns from that function alone; the wrapper
        // makes it end SetUp too.
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    }
    void TearDown() override { gGraphicsDevice.Shutdown(); }
};

TEST_F(VisualStageData, TheStageOneSceneIsTheStageCameraWithTheNodesItsViewsAndBossUse) {
    const int index = gGraphicsDevice.LoadScene("data\\scene\\stage1.lws", "data\\scene");
    ASSERT_GE(index, 0);
    CameraNode* camera = gGraphicsDevice.GetCamera(index);
    // Looking the camera up by name must give the very object that the scene index leads to.
    EXPECT_EQ(gGraphicsDevice.FindCamera(Txt(txt::StageOneCamera)), camera);
    for (const char* name : {Txt(txt::StageOneBossNode), Txt(txt::GridDetachableNode), Txt(txt::PlayerShipNode),
                             "ShipAnchor"})
        EXPECT_NE(camera->FindByName(name), nullptr) << name;
    gGraphicsDevice.DestroyNodeTree(camera);
}

TEST_F(VisualStageData, TheStandInAndTheVisualsModelsLoadWithTheirNamedNodes) {
    struct Model {
        TextId file;
        std::vector<TextId> nodes;
    };
    // An empty node list means that the model just has to load.
    const Model models[] = {
        {txt::ProxyShipModel,
         {txt::ProxyBody, txt::ProxyEffects, txt::EffectNode1, txt::EffectNode2, txt::EffectNode3, txt::EffectNode4,
          txt::EffectNode5, txt::EffectNode6, txt::RollJoint1, txt::RollTip1, txt::RollJoint2, txt::RollTip2}},
        {txt::S1BackModel, {}},
        {txt::GridExtraModel, {}},
    };
    for (const Model& model : models) {
        const int id = gGraphicsDevice.LoadModel(Txt(model.file), "");
        SceneNode* root = gGraphicsDevice.GetNode(id);
        // Fatal, because the lookups below go through root.
        ASSERT_NE(root, nullptr) << Txt(model.file);
        for (TextId node : model.nodes)
            EXPECT_NE(root->FindByName(Txt(node)), nullptr) << Txt(model.file) << ": " << Txt(node);
        if (model.file == txt::ProxyShipModel) {
            // The search starts at each effect node and not at the root: both need a trail end of
            // the same name beneath them, and a search from the root would be satisfied by one.
            for (TextId source : {txt::EffectNode3, txt::EffectNode6}) {
                SceneNode* node = root->FindByName(Txt(source));
                ASSERT_NE(node, nullptr);
                EXPECT_NE(node->FindByName(Txt(txt::TrailEnd)), nullptr) << Txt(source);
            }
        }
        gGraphicsDevice.DestroyNodeTree(root);
    }
    // The player's ship model is checked apart from the table for the node name that the stage
    // scene must also contain.
    const int player = gGraphicsDevice.LoadModel(Txt(txt::VisualPlayerModelShipFile), "");
    ASSERT_NE(gGraphicsDevice.GetNode(player), nullptr);
    EXPECT_NE(gGraphicsDevice.GetNode(player)->FindByName(Txt(txt::PlayerShipNode)), nullptr);
    gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(player));
}

} // namespace
