// The shipped model of the three-form boss carries the part its class fires from and is hit on.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

namespace {

TEST(ThreeFormsModels, TheShippedModelHasItsCore) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    const int id = gGraphicsDevice.LoadModel("data\\model\\bossthreeforms.lws", "");
    SceneNode* root = gGraphicsDevice.GetNode(id);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->FindByName(Txt(txt::ThreeFormsCore)), nullptr);
    gGraphicsDevice.DestroyNodeTree(root);
    gGraphicsDevice.Shutdown();
}

} // namespace
