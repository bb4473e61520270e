#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneCamera.h"
#include "Platform/GlDevice.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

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

// The city's lit streets are amber (red over green over blue); the dusk sky above the horizon
// leans to blue and violet.
bool IsStreetAmber(uint32_t p) {
    return Red(p) >= Green(p) + 16 && Green(p) >= Blue(p) + 16;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A texture read from the archives, not the placeholder, at the size it is kept in.
void ExpectLoadedTexture(const TextureRef& ref, const char* file, int width, int height) {
    ASSERT_FALSE(ref.IsEmpty()) << file;
    EXPECT_NE(ref.texture, gGraphicsDevice.GetNullImageTexture().texture) << file;
    EXPECT_TRUE(EndsWith(ref.name, file)) << ref.name;
    EXPECT_EQ(ref.width, width) << file;
    EXPECT_EQ(ref.height, height) << file;
}

// The last texture an object's mesh draws with (a district's streets, drawn after the buildings), or
// none.
TextureRef LastTexture(SceneNode* object) {
    MeshNode* mesh = object != nullptr ? QueryMeshNode(object) : nullptr;
    if (mesh == nullptr || !mesh->Rebuild())
        return TextureRef();
    TextureRef last;
    for (const MeshBufferMaterial& m : mesh->GetMeshBuffer().Materials())
        if (!m.texture.IsEmpty())
            last = m.texture;
    return last;
}

class ShippedTexturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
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

// The stage scene's city district wears its street map and its camera the dusk sky, both read
// from the archives through the scene's folder; the game's own way of loading one object (a file
// and the folder it is named from) finds the same street map.
TEST_F(ShippedTexturesTest, StageGroundAndBackgroundLoadRealTextures) {
    SceneCamera* camera = LoadStage();
    ASSERT_NE(camera, nullptr);
    ExpectLoadedTexture(gGraphicsDevice.GetTexture(camera->GetBackgroundSlot()), "scene\\stage1\\sky.png",
                        512, 512);
    const TextureRef grid = LastTexture(camera->FindByName("citya"));
    ExpectLoadedTexture(grid, "scene\\stage1\\ground.png", 128, 512);
    EXPECT_TRUE(camera->HasFog()) << "the background does not replace the fog";

    const int model = gGraphicsDevice.LoadModel("stage1\\citya.lwo", "data\\scene");
    ASSERT_GE(model, 0);
    const TextureRef again = LastTexture(gGraphicsDevice.GetNode(model));
    ExpectLoadedTexture(again, "scene\\stage1\\ground.png", 128, 512);
    EXPECT_EQ(again.texture, grid.texture) << "one texture for both loads";
}

// An enemy's model loaded as a stage script loads it (its scene file, the objects and pictures
// named from the scene's folder) wears its picture from the archives, not the placeholder.
TEST_F(ShippedTexturesTest, TheMiddleEscortWearsItsHullPlating) {
    const int model = gGraphicsDevice.LoadModel("data\\model\\middleescort.lws", "");
    ASSERT_GE(model, 0);
    SceneNode* root = gGraphicsDevice.GetNode(model);
    ASSERT_NE(root, nullptr);
    // The hull is the scene's one object, wherever the scene put it under the root.
    std::vector<SceneNode*> open = {root};
    TextureRef plating;
    while (!open.empty() && plating.IsEmpty()) {
        SceneNode* node = open.back();
        open.pop_back();
        plating = LastTexture(node);
        open.insert(open.end(), node->GetChildren().begin(), node->GetChildren().end());
    }
    ExpectLoadedTexture(plating, "model\\escortplating.png", 128, 128);
}

// Drawn through its scene camera, the stage shows the sky in the top corners (the solid top of
// the picture, not the clear colour) and the city's amber streets below.
TEST_F(ShippedTexturesTest, StageDrawShowsTheSkyInTheCornersAndTheCityBelow) {
    SceneCamera* camera = LoadStage();
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->SetTime(1.0f));
    const std::vector<uint32_t> px = RenderTestFrame(*camera);
    ASSERT_EQ(px.size(), size_t{kW} * kH);

    // The sky's top is 0C 0C 2A, darker than the haze it meets at the horizon.
    for (uint32_t x : {1u, kW - 2}) {
        const uint32_t corner = px[kW + x];
        SCOPED_TRACE(x);
        EXPECT_NEAR(Red(corner), 0x0C, 8);
        EXPECT_NEAR(Green(corner), 0x0C, 8);
        EXPECT_NEAR(Blue(corner), 0x2A, 8);
    }
    size_t amber = 0;
    for (uint32_t y = kH / 2; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            amber += IsStreetAmber(px[y * kW + x]) ? 1 : 0;
    EXPECT_GT(amber, 0u) << "lit streets in the city";
    size_t amberAbove = 0;
    for (uint32_t y = 0; y < kH / 4; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            amberAbove += IsStreetAmber(px[y * kW + x]) ? 1 : 0;
    EXPECT_EQ(amberAbove, 0u) << "the sky has no streets";
}

} // namespace
