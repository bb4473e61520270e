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
    ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    DisplaySettings s;
    s.window = GlTestContext::Window();
    s.width = kW;
    s.height = kH;
    ASSERT_TRUE(gGraphicsDevice.CreateDevice(s));
    ASSERT_TRUE(gGraphicsDevice.GetEffect(Txt(txt::EffectStandardName)));
    int ship = -1;
    for (const std::string& path : paths) {
        const int id = gGraphicsDevice.LoadModel(path.c_str(), "");
        EXPECT_GE(id, 0) << path;
        if (id >= 0 && path == "data\\model\\ship.lwo")
            ship = id;
    }
    ASSERT_GE(ship, 0) << "the player's ship is shipped as data\\model\\ship.lwo";
    SceneNode* node = gGraphicsDevice.GetNode(ship);
    EXPECT_NE(QueryMeshNode(node)->GetMeshBuffer().Master(), nullptr);
    {
        CameraNode camera(kW, kH, 0);
        node->SetPosition({0.0f, 0.0f, 20.0f});
        node->SetParent(&camera, false);
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
        camera.RenderScene(nullptr);
        std::vector<uint32_t> px;
        dev->ReadBackBuffer(&px);
        dev->EndScene();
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

} // namespace
