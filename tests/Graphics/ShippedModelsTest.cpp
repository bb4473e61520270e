/*
 * Loads the shipped models through the global graphics device and counts the non-black pixels of
 * small rendered frames to show that they draw. The first test loads each listed path and renders
 * the ship; the second makes two instances of one loaded scene and checks that they draw and hide
 * independently. Nodes are attached to a camera on the stack for rendering and detached before it
 * goes out of scope. Each test then destroys the registered node trees before it shuts the device
 * down.
 */
#include "Support/ShippedModels.h"
#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t kW = 64, kH = 48;

// Every object and scene of the default archives (beside the test programs)
// loads through LoadModel with the engine's own effect and textures, and the
// player's ship draws.
TEST(LwShippedModelTest, DefaultModelsLoadAndTheShipDraws) {
    const std::vector<std::string> paths = ShippedModelPaths(".");
    if (paths.empty())
        GTEST_SKIP() << "default archives with models not built here";
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    // The archive set is global and may already be open from an earlier test, so Init runs only
    // when it is needed.
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(kW, kH));
    ASSERT_TRUE(gGraphicsDevice.GetEffect(Txt(txt::EffectStandardName)));
    int ship = -1;
    for (const std::string& path : paths) {
        const int id = gGraphicsDevice.LoadModel(path.c_str(), "");
        // A failed load is recorded without stopping the loop, so one run names every path that
        // fails.
        EXPECT_GE(id, 0) << path;
        if (id >= 0 && path == "data\\model\\ship.lwo")
            ship = id;
    }
    ASSERT_GE(ship, 0) << "the player's ship is shipped as data\\model\\ship.lwo";
    SceneNode* node = gGraphicsDevice.GetNode(ship);
    EXPECT_TRUE(QueryMeshNode(node)->GetMeshBuffer().HasDeviceMesh());
    {
        CameraNode camera(kW, kH, 0);
        node->SetPosition({0.0f, 0.0f, 20.0f});
        node->SetParent(&camera, false);
        const std::vector<uint32_t> px = RenderTestFrame(camera);
        node->SetParent(nullptr, false);
        size_t drawn = 0;
        for (uint32_t p : px)
            drawn += p != 0xFF000000u;
        EXPECT_GT(drawn, 20u) << "the ship covers part of the picture";
    }
    for (size_t i = 0; i < gGraphicsDevice.NodeRegistrySize(); ++i)
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(static_cast<int>(i)));
    gGraphicsDevice.Shutdown();
}

// The player's ship scene, loaded once, is drawn by two owners through instances of its node
// tree: each copy draws where its owner put it.
TEST(LwShippedModelTest, TheShipSceneIsInstancedByTwoOwners) {
    const std::vector<std::string> paths = ShippedModelPaths(".");
    if (paths.empty())
        GTEST_SKIP() << "default archives with models not built here";
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(kW, kH));
    const int ship = gGraphicsDevice.LoadModel("data\\model\\ship.lws", "");
    ASSERT_GE(ship, 0);
    // The loaded tree itself is never attached to the camera, so the pixels counted below come
    // from the two copies.
    const int left = gGraphicsDevice.InstantiateNodeTree(gGraphicsDevice.GetNode(ship));
    const int right = gGraphicsDevice.InstantiateNodeTree(gGraphicsDevice.GetNode(ship));
    ASSERT_GE(left, 0);
    ASSERT_GE(right, 0);
    // Splits the drawn pixels by column: index 100 is column 100 % 64 = 36, past the middle at 32,
    // so it counts for the right half.
    auto halves = [](const std::vector<uint32_t>& px) {
        std::pair<size_t, size_t> n{0, 0};
        for (size_t i = 0; i < px.size(); ++i)
            if (px[i] != 0xFF000000u)
                ++((i % kW) < kW / 2 ? n.first : n.second);
        return n;
    };
    {
        CameraNode camera(kW, kH, 0);
        SceneNode* a = gGraphicsDevice.GetNode(left);
        SceneNode* b = gGraphicsDevice.GetNode(right);
        a->SetPosition({-14.0f, 0.0f, 60.0f});
        b->SetPosition({14.0f, 0.0f, 60.0f});
        a->SetParent(&camera, false);
        b->SetParent(&camera, false);
        // Both copies get the same time, so an animated pose cannot make them differ.
        a->SetTime(0.5f);
        b->SetTime(0.5f);
        const auto both = halves(RenderTestFrame(camera));
        EXPECT_GT(both.first, 10u) << "the left owner's copy draws";
        EXPECT_GT(both.second, 10u) << "the right owner's copy draws";
        b->SetVisible(false);
        const auto one = halves(RenderTestFrame(camera));
        EXPECT_EQ(one.first, both.first) << "hiding one copy leaves the other as it was";
        // The left copy may reach a little past the middle, so a remainder under a quarter is
        // accepted. The division is in whole numbers: with both.second at 11 the limit is 2, and
        // at most one leftover pixel passes.
        EXPECT_LT(one.second, both.second / 4) << both.second;
        a->SetParent(nullptr, false);
        b->SetParent(nullptr, false);
    }
    for (size_t i = 0; i < gGraphicsDevice.NodeRegistrySize(); ++i)
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(static_cast<int>(i)));
    gGraphicsDevice.Shutdown();
}

} // namespace
