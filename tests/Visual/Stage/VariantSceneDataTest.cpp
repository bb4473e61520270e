// The shipped variant scenes and the tile wall, made by the setup-script lines a stage uses: each
// scene's file name selects its mode and carries the nodes that mode moves, and the wall follows
// its camera's drift and moves the wall scene's offset node at its jumps.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/FakeGameView.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"
#include "Visual/Stage/VisualSceneVariant.h"
#include "Visual/Stage/VisualTileWall.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines a stage's setup script holds for these visuals (the wall's jump commands address the
// wall scene by its name, wallscene).
const char* const kSetupScript =
    "VisualCreate scenevariant entryscene data\\scene\\ThreeFormsEntry.lws data\\scene\n"
    "VisualCreate scenevariant spreadscene data\\scene\\VariantSpread.lws data\\scene\n"
    "VisualCreate scenevariant spiralscene data\\scene\\VariantSpiral.lws data\\scene\n"
    "VisualCreate scene tilewallcamera data\\scene\\TileWallCamera.lws data\\scene\n"
    "VisualCreate tilewall capturetarget\n"
    "VisualCreate scenevariant wallscene data\\scene\\VariantWall.lws data\\scene\n";

class VariantSceneData : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
        std::istringstream lines(kSetupScript);
        std::string line;
        while (std::getline(lines, line)) {
            VisualScriptLine tokens;
            std::istringstream words(line);
            std::string word;
            words >> word;
            while (words >> word)
                tokens.push_back(word);
            ASSERT_TRUE(gVisualManager.CreateFromScript(tokens)) << line;
            names.push_back(tokens[1]);
        }
    }
    void TearDown() override {
        for (const std::string& name : names)
            gVisualManager.Remove(name);
        gGraphicsDevice.Shutdown();
    }
    template <class T> T* Find(const char* name) { return dynamic_cast<T*>(gVisualManager.Find(name)); }

    FakeGameView game;
    ScopedGameView installed{&game};
    std::vector<std::string> names;
};

TEST_F(VariantSceneData, EachSceneSelectsItsModeAndHoldsTheNodesItMoves) {
    struct Case {
        const char* name;
        std::int32_t mode;
        int nodes;
    };
    const Case cases[] = {{"entryscene", 1, 3}, {"spreadscene", 2, 9}, {"spiralscene", 3, 0}, {"wallscene", 4, 0}};
    for (const Case& c : cases) {
        auto* scene = Find<VisualSceneVariant>(c.name);
        ASSERT_NE(scene, nullptr) << c.name;
        EXPECT_EQ(scene->mode, c.mode) << c.name;
        for (int i = 0; i < c.nodes; ++i)
            EXPECT_NE(scene->nodes[static_cast<std::size_t>(i)], -1) << c.name << " " << i;
    }
    CameraNode* entry = gGraphicsDevice.GetCamera(Find<VisualSceneVariant>("entryscene")->cameraIndex);
    EXPECT_NE(entry->FindByName("ThreeFormsEntryNode"), nullptr);
    CameraNode* wall = gGraphicsDevice.GetCamera(Find<VisualSceneVariant>("wallscene")->cameraIndex);
    EXPECT_NE(wall->FindByName(Txt(txt::VariantOffsetNode)), nullptr);
}

TEST_F(VariantSceneData, TheWallFollowsItsDriftingCameraAndShiftsTheWallScenesNode) {
    auto* wall = Find<VisualTileWall>(Txt(txt::VisualNameCaptureTarget));
    ASSERT_NE(wall, nullptr);
    auto* scene = Find<VisualSceneVariant>("wallscene");
    CameraNode* followed = gGraphicsDevice.FindCamera(Txt(txt::TileWallSceneCamera));
    ASSERT_NE(followed, nullptr);
    EXPECT_FALSE(followed->IsVisible());
    ASSERT_TRUE(gVisualManager.SendCommand("tilewallcamera play 0 30 0.0333333"));
    auto* camera = Find<VisualScene>("tilewallcamera");
    for (int f = 0; f < 200; ++f) {
        camera->Update();
        wall->Update();
        scene->Update();
    }
    EXPECT_GT(wall->velocity.x, 0.0f);
    EXPECT_GT(wall->velocity.y, 0.0f);
    // Six and a half seconds at 4.5 and 3 units a second: past three tiles each way at least once.
    EXPECT_GE(scene->nodeOffset.x, 22.5f);
    EXPECT_GE(scene->nodeOffset.y, 17.5f);
}

} // namespace
