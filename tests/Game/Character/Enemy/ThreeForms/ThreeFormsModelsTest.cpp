// The shipped model of the three-form boss carries the part its class fires from and is hit on.
#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedModels.h"

#include <gtest/gtest.h>

namespace {

TEST(ThreeFormsModels, TheShippedModelHasItsCore) {
    if (ShippedModelPaths(".").empty())
        GTEST_SKIP() << "default archives not built here";
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    const int id = gGraphicsDevice.LoadModel("data\\model\\bossthreeforms.lws", "");
    SceneNode* root = gGraphicsDevice.GetNode(id);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->FindByName(Txt(txt::ThreeFormsCore)), nullptr);
    gGraphicsDevice.DestroyNodeTree(root);
    gGraphicsDevice.Shutdown();
}

} // namespace
