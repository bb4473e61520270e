#include "Visual/VisualS1Back.h"

#include "Data/RandomGenerator.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneNode.h"
#include "Platform/GfxMath.h"
#include "Platform/GlDevice.h"
#include "Platform/Image.h"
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

// One plane of 11 x 11 vertices at the middle plane's height carries all three; its triangles,
// wound both ways, cover its 60 x 60 units once from either side.
TEST_F(VisualS1BackTest, OnePlaneOfElevenByElevenVerticesCoversEveryCellOnBothSides) {
    EXPECT_EQ(back->groupMask, kVisualGroupStage);
    MeshNode* planes = QueryMeshNode(gGraphicsDevice.GetNode(back->planes));
    ASSERT_NE(planes, nullptr);
    EXPECT_EQ(planes->GetParent(), gGraphicsDevice.GetCamera(back->cameraIndex));
    EXPECT_TRUE(planes->IsVisible());
    ASSERT_TRUE(planes->Rebuild());
    const std::vector<MeshVertex>& vertices = planes->Vertices();
    ASSERT_EQ(vertices.size(), 11u * 11u);
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        EXPECT_EQ(vertices[i].x, 6.0f * static_cast<float>(i % 11) - 30.0f) << i;
        EXPECT_FLOAT_EQ(vertices[i].y, 1.8f) << i;
        EXPECT_EQ(vertices[i].z, 6.0f * static_cast<float>(i / 11) - 30.0f) << i;
    }
    // Twice the area the triangles span on the ground, by winding.
    double area[2] = {};
    for (const MeshGroup& group : planes->Groups())
        for (int t = 0; t < group.triangleCount; ++t) {
            const MeshVertex* corner[3];
            for (int k = 0; k < 3; ++k)
                corner[k] = &vertices[static_cast<std::size_t>(group.firstVertex) +
                                      planes->Indices16()[static_cast<std::size_t>(group.firstIndex + 3 * t + k)]];
            const double twice = (corner[1]->x - corner[0]->x) * (corner[2]->z - corner[0]->z) -
                                 (corner[2]->x - corner[0]->x) * (corner[1]->z - corner[0]->z);
            area[twice > 0.0 ? 0 : 1] += std::abs(twice);
        }
    for (int w = 0; w < 2; ++w)
        EXPECT_NEAR(area[w], 2.0 * 60.0 * 60.0, 1e-6) << "winding " << w;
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
        // A mesh draws the picture in slot 0 as the placeholder; in the game the stage's pictures
        // never get that slot, so a test picture takes it first.
        device.opener->AddTexture("first.dds", TestDds(1, 1, 1, false));
        gGraphicsDevice.LoadTexture("first.dds", true);
        device.opener->AddTexture(Txt(txt::S1BackGridTexture), GridPicture());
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

    // The planes' picture: opaque white, where only the vertices' alpha and the fade show.
    virtual std::vector<std::uint8_t> GridPicture() const { return TestDds(8, 8, 1, false, 0xFFFFFFFFu); }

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

// The three planes drawn one at a time, each at its own height as cells of its own, plainly
// blended: the picture the one drawn plane stands for.
const char* const kPlaneByPlane = R"(effect 1
param float4x4 xelVSMatrix
param float4 xelTFactor = 0 0 0 1
param float4 xelVSZDistanceVector = 0 0 1 0
param float xelFogStart = 0
param float xelFogEnd = 1
param int xelFogColor = 0
param int xelZEnable = 1
param bool xelZWriteEnable = true
param texture xelTexture
param float xelScroll = 0
shader LayerVS <<END
uniform mat4 xelVSMatrix;
uniform vec4 xelVSZDistanceVector;
uniform vec4 xelTFactor;
uniform float xelScroll;
uniform int xelFogColor;
uniform float xelFogStart;
uniform float xelFogEnd;
out vec2 vUv;
out vec2 vAlphaKeep;
out vec3 vTint;
out vec3 vFog;
void main() {
    vec4 p = vec4(aPos.xyz, 1.0);
    gl_Position = xelToClip(xelVSMatrix * p);
    vTint = aColor.rgb + xelTFactor.rgb;
    vAlphaKeep.x = aColor.a * (1.0 - smoothstep(16.0, 30.0, max(abs(aPos.x), abs(aPos.z))));
    vUv = aUv - vec2(xelScroll * 20.0, 0.0);
    vAlphaKeep.y = (xelFogEnd - dot(p, xelVSZDistanceVector)) / (xelFogEnd - xelFogStart);
    vFog = vec3((xelFogColor >> 16) & 255, (xelFogColor >> 8) & 255, xelFogColor & 255) / 255.0;
}
END
shader LayerFS <<END
uniform sampler2D xelTexture;
uniform vec4 xelTFactor;
in vec2 vUv;
in vec2 vAlphaKeep;
in vec3 vTint;
in vec3 vFog;
void main() {
    float a = clamp(vAlphaKeep.x * textureLod(xelTexture, vUv, 0.0).a * xelTFactor.a, 0.0, 1.0);
    xelOutput(vec4(mix(vFog, vTint, clamp(vAlphaKeep.y, 0.0, 1.0)), a * (2.0 - a)));
}
END
technique Layers
annotate Layers Override "TransformFog"
pass
vertex LayerVS
fragment LayerFS
state CullMode 3
state AlphaTestEnable 0
state ZEnable xelZEnable
state ZWriteEnable xelZWriteEnable
state AlphaBlendEnable 1
state SrcBlend 5
state DestBlend 6
state MipFilter 0
)";

// Over a picture whose alpha changes from texel to texel, the one drawn plane shows what the three
// planes drawn one by one would: each plane's picture, repeat, fade and fog where the line of sight
// crosses it, blended in the planes' order.
struct LayerView {
    const char* name;
    plat::Vec3 eye;
    plat::Vec3 at;
};

class VisualS1BackLayersDraw : public VisualS1BackDrawTest, public ::testing::WithParamInterface<LayerView> {
protected:
    std::vector<std::uint8_t> GridPicture() const override {
        plat::Image image;
        image.format = plat::ImageFormat::A8R8G8B8;
        plat::ImageLevel level;
        level.width = level.height = 8;
        for (std::uint32_t i = 0; i < 64; ++i) {
            const std::uint8_t alpha = static_cast<std::uint8_t>((i * 37u + (i / 8u) * 91u) % 256u);
            level.pixels.insert(level.pixels.end(), {0xFF, 0xFF, 0xFF, alpha});
        }
        image.levels.push_back(std::move(level));
        std::vector<std::uint8_t> dds;
        EXPECT_TRUE(plat::image_write_dds(image, dds));
        return dds;
    }

    std::vector<std::uint32_t> DrawPlaneByPlane() {
        device.opener->AddData("planes.fx", kPlaneByPlane);
        gGraphicsDevice.RegisterEffect("PlaneByPlane", "planes.fx");
        RefPtr<Effect> effect = gGraphicsDevice.GetEffect("PlaneByPlane");
        EXPECT_TRUE(effect);
        if (!effect)
            return {};
        effect->SetFloat(Txt(txt::S1BackScrollParam), back->scroll);
        CameraNode* camera = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        plat::Matrix m;
        view->GetViewMatrix(&m);
        camera->SetViewMatrix(m);
        MeshNode* mesh = QueryMeshNode(gGraphicsDevice.GetNode(gGraphicsDevice.CreateMeshNode()));
        mesh->AddMaterial(Txt(txt::S1BackGridTexture), kColorWhite, true);
        for (int p = 0; p < 3; ++p) {
            const auto repeat = static_cast<float>(3 - p);
            for (int r = 0; r < 11; ++r)
                for (int c = 0; c < 11; ++c)
                    mesh->AddVertex(6.0f * static_cast<float>(c) - 30.0f, 2.0f - 0.2f * static_cast<float>(p),
                                    6.0f * static_cast<float>(r) - 30.0f, 0xFFFFFF, 0.3f,
                                    0.1f * repeat * static_cast<float>(c),
                                    0.1f * repeat * static_cast<float>(r));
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
        }
        mesh->SetParent(camera, false);
        RenderPassSettings settings;
        settings.zWrite = false;
        settings.fog = true;
        settings.fogStart = 0.0f;
        settings.fogEnd = 6.0f;
        settings.fogColor = Color(0.501961f, 0.34902f, 0.0f, 1.0f);
        settings.effectName = "PlaneByPlane";
        settings.techniqueName = "Layers";
        return RenderTestFrame(*camera, 0xFF000000u, &settings);
    }
};

TEST_P(VisualS1BackLayersDraw, TheDrawnPlaneShowsTheThreePlanes) {
    const LayerView& v = GetParam();
    // The device's alpha test would drop each plane's faintest pixels; the table below holds it.
    gGraphicsDevice.GetDevice()->SetRenderState(plat::GlRenderState::AlphaTestEnable, 0);
    view->SetViewMatrix(plat::mat_look_at_lh(v.eye, v.at, {0.0f, 1.0f, 0.0f}));
    // Far enough along that the scroll moves the pictures by part of a repeat.
    for (int i = 0; i < 130; ++i)
        back->Update();
    const std::vector<std::uint32_t> drawn = DrawTestFrame([&] { back->Draw(); });
    const std::vector<std::uint32_t> planes = DrawPlaneByPlane();

    ASSERT_EQ(drawn.size(), planes.size());
    int hazed = 0;
    int apart = 0;
    int worst = 0;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        hazed += (planes[i] & 0xFFFFFF) != 0 ? 1 : 0;
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8)
            most = std::max(most, std::abs(static_cast<int>((drawn[i] >> shift) & 0xFF) -
                                           static_cast<int>((planes[i] >> shift) & 0xFF)));
        apart += most > 2 ? 1 : 0;
        worst = std::max(worst, most);
    }
    EXPECT_GT(hazed, 20000) << "the planes fill much of the view";
    // Rounding apart: the target is rounded once for the three layers instead of after each, and
    // the outer planes' fades bend at the drawn plane's corners.
    EXPECT_LE(worst, 3);
    EXPECT_LE(apart, hazed / 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Views, VisualS1BackLayersDraw,
    ::testing::Values(
        // Near and steep: the planes' middle, crossed at depths apart by a tenth, in the fog's edge.
        LayerView{"near", {0.0f, 5.0f, -3.0f}, {0.0f, 0.0f, 3.0f}},
        // High and at a slant, as the stage's camera sees them: the edge fade.
        LayerView{"slant", {12.0f, 60.0f, -75.0f}, {0.0f, 0.0f, 0.0f}}),
    [](const ::testing::TestParamInfo<LayerView>& info) { return std::string(info.param.name); });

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
