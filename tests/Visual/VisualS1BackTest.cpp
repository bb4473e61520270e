#include "Visual/VisualS1Back.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/SceneNode.h"
#include "Platform/GfxMath.h"
#include "Platform/GlDevice.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

// Each plane keeps its 11 x 11 vertices; its triangles, wound both ways, cover its 60 x 60 units
// once from either side.
TEST_F(VisualS1BackTest, ThreePlanesOfElevenByElevenVerticesCoverEveryCellOnBothSides) {
    EXPECT_EQ(back->groupMask, kVisualGroupStage);
    MeshNode* planes = QueryMeshNode(gGraphicsDevice.GetNode(back->planes));
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(planes->GetParent(), gGraphicsDevice.GetCamera(back->cameraIndex));
    EXPECT_TRUE(planes->IsVisible());
    ASSERT_TRUE(planes->Rebuild());
    const std::vector<MeshVertex>& vertices = planes->Vertices();
    ASSERT_EQ(vertices.size(), 3u * 11u * 11u);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const int plane = static_cast<int>(i / 121);
        const auto row = static_cast<float>(i % 121 / 11);
        const auto column = static_cast<float>(i % 11);
        const auto repeat = static_cast<float>(3 - plane);
        EXPECT_EQ(vertices[i].x, 6.0f * column - 30.0f) << i;
        EXPECT_FLOAT_EQ(vertices[i].y, 2.0f - 0.2f * static_cast<float>(plane)) << i;
        EXPECT_EQ(vertices[i].z, 6.0f * row - 30.0f) << i;
        EXPECT_FLOAT_EQ(vertices[i].u, 0.1f * repeat * column) << i;
        EXPECT_FLOAT_EQ(vertices[i].v, 0.1f * repeat * row) << i;
    }
    // Twice the area each plane's triangles span on the ground, by plane and winding.
    double area[3][2] = {};
    for (const MeshGroup& group : planes->Groups())
        for (int t = 0; t < group.triangleCount; ++t) {
            const MeshVertex* corner[3];
            for (int k = 0; k < 3; ++k)
                corner[k] = &vertices[static_cast<std::size_t>(group.firstVertex) +
                                      planes->Indices16()[static_cast<std::size_t>(group.firstIndex + 3 * t + k)]];
            const double twice = (corner[1]->x - corner[0]->x) * (corner[2]->z - corner[0]->z) -
                                 (corner[2]->x - corner[0]->x) * (corner[1]->z - corner[0]->z);
            EXPECT_TRUE(corner[0]->y == corner[1]->y && corner[1]->y == corner[2]->y) << "one plane per triangle";
            const int plane = static_cast<int>(std::lround((2.0f - corner[0]->y) / 0.2f));
            area[plane][twice > 0.0 ? 0 : 1] += std::abs(twice);
        }
    for (int p = 0; p < 3; ++p)
        for (int w = 0; w < 2; ++w)
            EXPECT_NEAR(area[p][w], 2.0 * 60.0 * 60.0, 1e-6) << "plane " << p << " winding " << w;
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

// The planes seen from straight above, far enough for the amber fog to take their colour and near
// their middle, where no edge fades them, on black, with an opaque picture: each of the three
// planes covers twice (its cells are wound both ways on a two-sided material) at the vertices'
// alpha 0.3, and leaves the amber of six such layers.
class VisualS1BackDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device));
        if (!device.hasDevice)
            GTEST_SKIP() << "no window";
        const std::string effect = ShippedEffectSource("S1Back.fx");
        if (effect.empty())
            GTEST_SKIP() << "no effect sources here";
        device.opener->AddData(Txt(txt::S1BackEffectFile), effect);
        device.opener->AddTexture(Txt(txt::S1BackGridTexture), TestDds(8, 8, 1, false, 0xFFFFFFFFu));
        view = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        view->SetName(Txt(txt::StageOneCamera));
        view->SetViewMatrix(plat::mat_look_at_lh({0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}));
        back = std::make_unique<VisualS1Back>();
        back->Reset();
        back->Update();
    }
    void TearDown() override {
        back.reset();
        gGraphicsDevice.Shutdown();
    }

    // Draws the background on black; false when it drew nothing. `centre` takes the middle pixel.
    bool DrawCentre(std::uint32_t* centre) {
        bool drawn = false;
        const std::vector<std::uint32_t> pixels = DrawTestFrame([&] { drawn = back->Draw(); });
        *centre = pixels[240 * 640 + 320];
        return drawn;
    }

    // The red of the middle pixel after the background is drawn on black.
    double CentreRed() {
        std::uint32_t centre = 0;
        EXPECT_TRUE(DrawCentre(&centre));
        EXPECT_EQ(centre & 0xFF, 0u);
        return static_cast<double>((centre >> 16) & 0xFF);
    }

    SceneTestDevice device;
    CameraNode* view = nullptr;
    std::unique_ptr<VisualS1Back> back;
};

TEST_F(VisualS1BackDrawTest, EachPlaneHazesThePictureOnceForEachOfItsTwoWindings) {
    std::uint32_t centre = 0;
    ASSERT_TRUE(DrawCentre(&centre));

    // Three layers (one winding each) would leave 84 of red, twelve 126.
    const double covered = 1.0 - std::pow(1.0 - 0.3, 6.0);
    EXPECT_NEAR(static_cast<double>((centre >> 16) & 0xFF), 128.0 * covered, 3.0);
    EXPECT_NEAR(static_cast<double>((centre >> 8) & 0xFF), 89.0 * covered, 3.0);
    EXPECT_EQ(centre & 0xFF, 0u);
}

// Seen at a slant from high above, the planes draw the same picture as the 10 x 10 cells of each,
// wound both ways, would: the edge fade bends only where the coarser triangles have corners.
TEST_F(VisualS1BackDrawTest, TheCoarserTrianglesDrawWhatTheCellsWould) {
    view->SetViewMatrix(plat::mat_look_at_lh({12.0f, 60.0f, -75.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    back->Update();
    const std::vector<std::uint32_t> coarse = DrawTestFrame([&] { back->Draw(); });

    MeshNode* mesh = QueryMeshNode(gGraphicsDevice.GetNode(back->planes));
    ASSERT_NE(mesh, nullptr);
    const std::vector<MeshVertex> vertices = mesh->Vertices();
    mesh->ClearGeometry();
    for (const MeshVertex& v : vertices)
        mesh->AddVertexRecord(v);
    for (int p = 0; p < 3; ++p)
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 10; ++c) {
                const int a = p * 121 + r * 11 + c;
                const int b = a + 1;
                const int d = a + 11;
                const int e = d + 1;
                mesh->AddTriangle(b, a, d, 0);
                mesh->AddTriangle(e, b, d, 0);
                mesh->AddTriangle(a, b, d, 0);
                mesh->AddTriangle(b, e, d, 0);
            }
    const std::vector<std::uint32_t> cells = DrawTestFrame([&] { back->Draw(); });

    ASSERT_EQ(coarse.size(), cells.size());
    int hazed = 0;
    int apart = 0;
    int worst = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        hazed += (cells[i] & 0xFFFFFF) != 0 ? 1 : 0;
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8)
            most = std::max(most, std::abs(static_cast<int>((coarse[i] >> shift) & 0xFF) -
                                           static_cast<int>((cells[i] >> shift) & 0xFF)));
        apart += most > 1 ? 1 : 0;
        worst = std::max(worst, most);
    }
    EXPECT_GT(hazed, 20000) << "the planes fill much of the view";
    // Rounding apart, where the rasteriser's sums land on the other side of a step.
    EXPECT_LE(worst, 2);
    EXPECT_LE(apart, hazed / 1000);
}

// The device's alpha test holds for each plane's pixel as it leaves the shader, both windings'
// cover counted (alpha 0.51, 130 of 255; one winding alone is 0.3, 77): a pixel that fails it
// leaves the black as it was, one that passes hazes it fully, and with the test off all pass.
struct AlphaTestCase {
    bool enabled;
    std::uint32_t func;
    std::uint32_t ref;
    bool hazed;
};

class VisualS1BackAlphaTestDraw : public VisualS1BackDrawTest,
                                  public ::testing::WithParamInterface<AlphaTestCase> {};

TEST_P(VisualS1BackAlphaTestDraw, ThePlanesKeepTheDevicesAlphaTest) {
    const AlphaTestCase& c = GetParam();
    plat::GlDevice* dev = gGraphicsDevice.GetDevice();
    dev->SetRenderState(plat::GlRenderState::AlphaTestEnable, c.enabled ? 1 : 0);
    dev->SetRenderState(plat::GlRenderState::AlphaFunc, c.func);
    dev->SetRenderState(plat::GlRenderState::AlphaRef, c.ref);
    const double hazed = 128.0 * (1.0 - std::pow(1.0 - 0.3, 6.0));
    EXPECT_NEAR(CentreRed(), c.hazed ? hazed : 0.0, 3.0);
}

INSTANTIATE_TEST_SUITE_P(Functions, VisualS1BackAlphaTestDraw,
                         ::testing::Values(AlphaTestCase{true, plat::kGlCmpGreaterEqual, 8, true},
                                           AlphaTestCase{true, plat::kGlCmpGreaterEqual, 100, true},
                                           AlphaTestCase{true, plat::kGlCmpGreaterEqual, 200, false},
                                           AlphaTestCase{true, plat::kGlCmpLess, 200, true},
                                           AlphaTestCase{true, plat::kGlCmpLess, 100, false},
                                           AlphaTestCase{true, plat::kGlCmpNever, 0, false},
                                           AlphaTestCase{false, plat::kGlCmpGreaterEqual, 200, true}));

} // namespace
