#include "Visual/VisualS1Back.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

constexpr std::uint32_t kSeed = 4711;
constexpr float kSpeeds[4] = {1.0f, 2.5f, 100.0f, 0.0f};
constexpr float kHeights[4] = {200.0f, 260.0f, 320.0f, 380.0f};

// The background without its pictures and model (the test has no archives), its tuning section
// filled with known values and the effect generator seeded.
class VisualS1BackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
        ASSERT_TRUE(TweakTables::IsLoaded());
        TweakTable* table = gTweakTables.ForSourceFile(Txt(txt::S1BackSourceKey));
        for (int i = 0; i < 4; ++i) {
            table->floats["speed" + std::to_string(i + 1)] = kSpeeds[i];
            table->floats["height" + std::to_string(i + 1)] = kHeights[i];
        }
        gEffectRandom.Seed(kSeed);
        back = std::make_unique<VisualS1Back>();
        back->Reset();
    }
    void TearDown() override {
        back.reset();
        gTweakTables.ForSourceFile(Txt(txt::S1BackSourceKey))->Clear();
        gGraphicsDevice.Shutdown();
    }

    bool Send(const std::string& keyword) { return back->Command({"s1back", keyword}); }
    void Run(int updates) {
        for (int i = 0; i < updates; ++i)
            back->Update();
    }

    std::unique_ptr<VisualS1Back> back;
};

TEST_F(VisualS1BackTest, ThreePlanesOfElevenByElevenVerticesCoverEveryCellOnBothSides) {
    EXPECT_EQ(back->groupMask, kVisualGroupStage);
    MeshNode* planes = QueryMeshNode(gGraphicsDevice.GetNode(back->planes));
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(planes->GetParent(), gGraphicsDevice.GetCamera(back->cameraIndex));
    EXPECT_TRUE(planes->IsVisible());
    ASSERT_TRUE(planes->Rebuild());
    std::size_t triangles = 0;
    for (const MeshGroup& group : planes->Groups())
        triangles += static_cast<std::size_t>(group.triangleCount);
    EXPECT_EQ(triangles, 3u * 10u * 10u * 4u);
}

TEST_F(VisualS1BackTest, ResetPlacesTheRowsAtTheirTunedHeightsAndRandomOffsets) {
    std::mt19937 reference(kSeed);
    for (int i = 0; i < 4; ++i) {
        const double u = static_cast<double>(reference()) / 4294967296.0;
        EXPECT_NEAR(back->rows[i].x, static_cast<float>((-0.5 + u) * 450.0), 1e-3f) << i;
        EXPECT_EQ(back->rows[i].y, kHeights[i]) << i;
    }
    EXPECT_EQ(back->scroll, 0.0f);
    EXPECT_FALSE(back->modelMode);
}

TEST_F(VisualS1BackTest, TheRowsStandStillInTheFirstModeWhileTheScrollGrows) {
    const VisualS1Back::Row start = back->rows[0];
    Run(400);
    EXPECT_EQ(back->rows[0].x, start.x);
    EXPECT_EQ(back->rows[0].y, start.y);
    EXPECT_NEAR(back->scroll, 0.1f, 1e-5f);
}

TEST_F(VisualS1BackTest, InModelModeRowsDriftLeftJumpRightBelowTheEdgeAndSinkWithoutLimit) {
    EXPECT_FALSE(back->Command({"s1back"}));
    EXPECT_FALSE(Send(Txt(txt::ShowS1BackModel))) << "the base visual's answer is returned";
    EXPECT_TRUE(back->modelMode);
    EXPECT_FALSE(gGraphicsDevice.GetNode(back->planes)->IsVisible());

    for (int i = 0; i < 4; ++i)
        back->rows[i].x = 0.0f;
    const float scroll = back->scroll;
    Run(1);
    EXPECT_NEAR(back->scroll - scroll, 0.00025f, 1e-7f);
    EXPECT_EQ(back->rows[0].x, -1.0f);
    EXPECT_EQ(back->rows[1].x, -2.5f);
    EXPECT_EQ(back->rows[2].x, -100.0f);
    EXPECT_EQ(back->rows[3].x, 0.0f);
    Run(2);
    EXPECT_EQ(back->rows[2].x, -300.0f + 350.0f) << "below -225 it jumps by the copies' spacing";
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(back->rows[i].y, kHeights[i] + 0.3f, 1e-4f) << i;

    back->rows[0].x = -224.0f;
    Run(1);
    EXPECT_EQ(back->rows[0].x, -225.0f) << "exactly at the edge it stays";
    Run(1);
    EXPECT_EQ(back->rows[0].x, -226.0f + 350.0f);
    Run(10000);
    EXPECT_GT(back->rows[3].y, kHeights[3] + 1000.0f);

    back->Reset();
    EXPECT_FALSE(back->modelMode);
    EXPECT_TRUE(gGraphicsDevice.GetNode(back->planes)->IsVisible());
}

} // namespace
