#include "Data/PackArchiveSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneCamera.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kW = 64, kH = 48;
const char* const kScene = "data\\scene\\stage1.lws";

int Red(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFFu);
}
int Green(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFFu);
}
int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFFu);
}

// The grid's lines are violet (blue over red over green); nothing untextured in the stage has
// that hue, and lighting and the blue fog keep it.
bool IsGridViolet(uint32_t p) {
    return Blue(p) >= Red(p) + 16 && Red(p) >= Green(p) + 16;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A texture read from the archives, not the placeholder, with the size its picture is drawn at.
void ExpectLoadedTexture(const TextureRef& ref, const char* file) {
    ASSERT_FALSE(ref.IsEmpty()) << file;
    EXPECT_NE(ref.texture, gGraphicsDevice.GetNullImageTexture().texture) << file;
    EXPECT_TRUE(EndsWith(ref.name, file)) << ref.name;
    EXPECT_EQ(ref.width, 128) << file;
    EXPECT_EQ(ref.height, 128) << file;
}

// The texture a ground node's mesh draws with (the grid), or none.
TextureRef GroundTexture(SceneNode* ground) {
    MeshNode* mesh = ground != nullptr ? QueryMeshNode(ground) : nullptr;
    if (mesh == nullptr || !mesh->Rebuild())
        return TextureRef();
    for (const MeshBufferMaterial& m : mesh->GetMeshBuffer().Materials())
        if (!m.texture.IsEmpty())
            return m.texture;
    return TextureRef();
}

class ShippedTexturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("data00.qmb") || !std::filesystem::exists("data02.qmb"))
            GTEST_SKIP() << "default archives not built here";
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(kW, kH));
        started_ = true;
        // A material in slot 0 draws untextured; in the game the start-up's pictures hold the
        // first slots long before a stage loads.
        ASSERT_EQ(gGraphicsDevice.GetNullImage(), 0);
    }
    void TearDown() override {
        if (!started_)
            return;
        for (size_t i = 0; i < gGraphicsDevice.CameraRegistrySize(); ++i)
            if (CameraNode* camera = gGraphicsDevice.GetCamera(static_cast<int>(i)))
                gGraphicsDevice.DestroyNodeTree(camera);
        for (size_t i = 0; i < gGraphicsDevice.NodeRegistrySize(); ++i)
            gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(static_cast<int>(i)));
        gGraphicsDevice.Shutdown();
    }

    SceneCamera* LoadStage() {
        const int index = gGraphicsDevice.LoadScene(kScene, nullptr);
        if (index < 0)
            return nullptr;
        void* out = nullptr;
        if (gGraphicsDevice.GetCamera(index)->QueryType(kSceneCameraTypeId, &out) != kNodeQueryOk)
            return nullptr;
        return static_cast<SceneCamera*>(out);
    }

    bool started_ = false;
};

// The stage scene's ground wears the grid and its camera the night sky, both read from the
// archives through the scene's folder; the game's own way of loading one object (a file and the
// folder it is named from) finds the same grid.
TEST_F(ShippedTexturesTest, StageGroundAndBackgroundLoadRealTextures) {
    SceneCamera* camera = LoadStage();
    ASSERT_NE(camera, nullptr);
    ExpectLoadedTexture(gGraphicsDevice.GetTexture(camera->GetBackgroundSlot()), "scene\\stage1\\sky.png");
    const TextureRef grid = GroundTexture(camera->FindByName("ground"));
    ExpectLoadedTexture(grid, "scene\\stage1\\grid.png");
    EXPECT_TRUE(camera->HasFog()) << "the background does not replace the fog";

    const int model = gGraphicsDevice.LoadModel("stage1\\ground.lwo", "data\\scene");
    ASSERT_GE(model, 0);
    const TextureRef again = GroundTexture(gGraphicsDevice.GetNode(model));
    ExpectLoadedTexture(again, "scene\\stage1\\grid.png");
    EXPECT_EQ(again.texture, grid.texture) << "one texture for both loads";
}

// Drawn through its scene camera, the stage shows the sky in the top corners (the solid top of
// the picture, not the clear colour) and the grid's violet on the ground below.
TEST_F(ShippedTexturesTest, StageDrawShowsTheSkyInTheCornersAndTheGridOnTheGround) {
    SceneCamera* camera = LoadStage();
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->SetTime(1.0f));
    const std::vector<uint32_t> px = RenderTestFrame(*camera);
    ASSERT_EQ(px.size(), size_t{kW} * kH);

    // The sky's top is 02 08 20, darker than the fog it meets at the horizon.
    for (uint32_t x : {1u, kW - 2}) {
        const uint32_t corner = px[kW + x];
        SCOPED_TRACE(x);
        EXPECT_NEAR(Red(corner), 0x02, 4);
        EXPECT_NEAR(Green(corner), 0x08, 4);
        EXPECT_NEAR(Blue(corner), 0x20, 4);
    }
    size_t violet = 0;
    for (uint32_t y = kH / 2; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            violet += IsGridViolet(px[y * kW + x]) ? 1 : 0;
    EXPECT_GT(violet, 0u) << "grid lines on the ground";
    size_t violetAbove = 0;
    for (uint32_t y = 0; y < kH / 4; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            violetAbove += IsGridViolet(px[y * kW + x]) ? 1 : 0;
    EXPECT_EQ(violetAbove, 0u) << "the sky has no grid";
}

} // namespace
