#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/MeshNode.h"
#include "Graphics/RenderPassSettings.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kW = 64, kH = 48;

uint8_t Red(uint32_t argb) {
    return static_cast<uint8_t>(argb >> 16);
}
uint8_t Green(uint32_t argb) {
    return static_cast<uint8_t>(argb >> 8);
}
uint8_t Blue(uint32_t argb) {
    return static_cast<uint8_t>(argb);
}

// A camera-facing square of half size `half` at view depth z.
void AddSquare(MeshNode& n, float half, float z, int rgb) {
    const int m = n.AddMaterialWithTexture(-1, Color(1, 1, 1, 1), true);
    const float c[4][2] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const Color col = ColorFromRgbAlpha(rgb, 1.0f);
        v[i] =
            n.AddVertexRecord(MeshVertex{c[i][0], c[i][1], z, 0.0f, 0.0f, -1.0f, col.ToArgb(), 0.0f, 0.0f});
    }
    n.AddTriangle(v[0], v[1], v[2], m);
    n.AddTriangle(v[0], v[2], v[3], m);
}

// The same square with every triangle's corners its own, as the object loader gives them.
void AddSquareOfOwnCorners(MeshNode& n, float half, float z, int rgb) {
    const int m = n.AddMaterialWithTexture(-1, Color(1, 1, 1, 1), true);
    const float c[4][2] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
    const uint32_t argb = ColorFromRgbAlpha(rgb, 1.0f).ToArgb();
    for (const auto& t : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
        int v[3];
        for (int k = 0; k < 3; ++k)
            v[k] =
                n.AddVertexRecord(MeshVertex{c[t[k]][0], c[t[k]][1], z, 0.0f, 0.0f, -1.0f, argb, 0.0f, 0.0f});
        n.AddTriangle(v[0], v[1], v[2], m);
    }
}

class MeshNodeRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        SceneTestDevice device;
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(kW, kH, &device));
        if (!device.hasDevice)
            GTEST_SKIP() << "standard effect source not found";
        ASSERT_TRUE(gGraphicsDevice.GetEffect(Txt(txt::EffectStandardName)));
        camera = std::make_unique<CameraNode>(kW, kH, 0);
    }
    void TearDown() override {
        for (MeshNode* n : {&unlit, &lit, &farRed})
            n->SetParent(nullptr, false);
        camera.reset();
        gGraphicsDevice.Shutdown();
    }
    std::vector<uint32_t> Frame(const RenderPassSettings* s, uint32_t clearArgb = 0xFF000000u) {
        return RenderTestFrame(*camera, clearArgb, s);
    }
    static uint32_t Centre(const std::vector<uint32_t>& px) { return px[(kH / 2) * kW + kW / 2]; }

    std::unique_ptr<CameraNode> camera;
    MeshNode unlit{NodeDesc(1)};
    MeshNode lit{[] {
        NodeDesc d(2);
        d.lighting = true;
        return d;
    }()};
    MeshNode farRed{NodeDesc(3)};
};

TEST_F(MeshNodeRenderTest, UnlitAndLitNodesDrawInTheirOwnPass) {
    AddSquare(unlit, 1.0f, 5.0f, 0xFF0000);
    unlit.SetParent(camera.get(), false);
    std::vector<uint32_t> px = Frame(nullptr);
    EXPECT_EQ(Centre(px), 0xFFFF0000u);
    EXPECT_EQ(px[0], 0xFF000000u); // corners stay clear

    unlit.SetParent(nullptr, false);
    AddSquare(lit, 1.0f, 5.0f, 0xFF0000);
    lit.SetParent(camera.get(), false);
    px = Frame(nullptr);
    // Ambient 0.3 plus diffuse 0.7 times the light's slant onto a face looking at the camera.
    EXPECT_NEAR(Red(Centre(px)), 149, 3);
    EXPECT_EQ(Green(Centre(px)), 0);
}

TEST_F(MeshNodeRenderTest, FogBlendAndDepthOptions) {
    AddSquare(unlit, 1.0f, 5.0f, 0xFF0000);
    unlit.SetParent(camera.get(), false);

    RenderPassSettings fog;
    fog.fog = true;
    fog.fogStart = 0.0f;
    fog.fogEnd = 5.0f;
    fog.fogColor = Color(0.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(Centre(Frame(&fog)), 0xFF0000FFu);
    fog.fogEnd = 10.0f; // half way: half fog
    const uint32_t half = Centre(Frame(&fog));
    EXPECT_NEAR(Red(half), 128, 3);
    EXPECT_NEAR(Blue(half), 128, 3);

    RenderPassSettings add;
    add.destBlendMode = 1;
    EXPECT_EQ(Centre(Frame(&add, 0xFF00FF00u)), 0xFFFFFF00u);
    EXPECT_EQ(Centre(Frame(nullptr, 0xFF00FF00u)), 0xFFFF0000u); // restored afterwards

    // A nearer blue square drawn first hides a farther red one, unless the depth test is off.
    unlit.SetParent(nullptr, false);
    MeshNode nearBlue{NodeDesc(4)};
    AddSquare(nearBlue, 1.0f, 4.0f, 0x0000FF);
    AddSquare(farRed, 1.0f, 6.0f, 0xFF0000);
    nearBlue.SetParent(camera.get(), false);
    farRed.SetParent(camera.get(), false);
    EXPECT_EQ(Centre(Frame(nullptr)), 0xFF0000FFu);
    RenderPassSettings noZ;
    noZ.zTest = false;
    EXPECT_EQ(Centre(Frame(&noZ)), 0xFFFF0000u);
    nearBlue.SetParent(nullptr, false);
}

TEST_F(MeshNodeRenderTest, ColourFactorAddsAndScalesAlpha) {
    AddSquare(unlit, 1.0f, 5.0f, 0x000080);
    unlit.SetParent(camera.get(), false);
    unlit.SetColorRGBA(0.5f, 0.0f, 0.0f, 1.0f, false);
    const uint32_t c = Centre(Frame(nullptr));
    EXPECT_NEAR(Red(c), 128, 2);
    EXPECT_NEAR(Blue(c), 128, 2);
    unlit.SetColorRGBA(0.0f, 0.0f, 0.0f, 0.0f, false);
    EXPECT_EQ(Centre(Frame(nullptr, 0xFF00FF00u)), 0xFF00FF00u);
}

TEST_F(MeshNodeRenderTest, SamePictureAfterADeviceReset) {
    AddSquare(unlit, 1.0f, 5.0f, 0xFF0000);
    AddSquare(lit, 0.5f, 4.0f, 0x00FF00);
    unlit.SetParent(camera.get(), false);
    lit.SetParent(camera.get(), false);
    const std::vector<uint32_t> before = Frame(nullptr);
    ASSERT_TRUE(gGraphicsDevice.Reset(false));
    EXPECT_EQ(Frame(nullptr), before);
}

// The mesh buffer keeps nothing to restore from: after the device's own reset the node builds it
// again, from its vertices as they are now.
TEST_F(MeshNodeRenderTest, MeshBufferNodesAreBuiltAgainFromTheirVerticesAfterADeviceReset) {
    NodeDesc d(5);
    d.useMeshBuffer = true;
    MeshNode buffered{d};
    AddSquare(buffered, 1.0f, 5.0f, 0x00FF00);
    buffered.SetParent(camera.get(), false);
    EXPECT_EQ(Centre(Frame(nullptr)), 0xFF00FF00u);
    for (int i = 0; i < 4; ++i)
        buffered.SetVertexColor(i, 0x0000FF, 1.0f);
    ASSERT_TRUE(gGraphicsDevice.Reset(false));
    EXPECT_TRUE(buffered.UsesMeshBuffer());
    EXPECT_TRUE(buffered.GetMeshBuffer().HasDeviceMesh());
    EXPECT_EQ(Centre(Frame(nullptr)), 0xFF0000FFu);
    buffered.SetParent(nullptr, false);
}

TEST_F(MeshNodeRenderTest, MeshBufferGivesAnIdPerMaterialRun) {
    std::vector<MeshVertex> v;
    for (int i = 0; i < 6; ++i)
        v.push_back(MeshVertex{static_cast<float>(i), 0, 0, 0, 0, 0, 0xFFFFFFFFu, 0, 0});
    const std::vector<MeshTriangle> tris{{0, 1, 2, 0}, {1, 2, 3, 0}, {3, 4, 5, 1}, {0, 4, 5, 0}};
    const std::vector<MeshMaterial> mats{{0, Color(), false}, {-1, Color(), true}};
    MeshBuffer mb;
    EXPECT_FALSE(mb.HasDeviceMesh()); // nothing built yet
    ASSERT_EQ(mb.Build(v, tris, mats), 0);
    ASSERT_EQ(mb.Materials().size(), 3u);
    EXPECT_TRUE(mb.Materials()[0].texture.IsEmpty()); // slot 0 counts as untextured
    EXPECT_TRUE(mb.Materials()[1].twoSided);
    const auto& t = mb.AttributeTable();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].faceCount, 2u);
    EXPECT_EQ(t[2].attribId, 2u);
    EXPECT_EQ(t[2].faceStart, 3u);
    EXPECT_TRUE(mb.HasDeviceMesh());
    EXPECT_EQ(mb.VertexCount(), 6u);
    mb.InvalidateDeviceObjects();
    EXPECT_EQ(mb.DeviceVertices(), nullptr);
    RenderPassSettings ctx;
    EXPECT_LT(mb.Draw(ctx), 0);
    // A triangle naming a vertex that does not exist fails the build.
    EXPECT_LT(mb.Build(v, {{0, 1, 6, 0}}, mats), 0);
    EXPECT_FALSE(mb.HasDeviceMesh());
}

TEST_F(MeshNodeRenderTest, MeshBufferNodeDrawsLikeTheOwnPathAndSurvivesAReset) {
    AddSquare(unlit, 1.0f, 5.0f, 0xFF0000);
    unlit.SetParent(camera.get(), false);
    const std::vector<uint32_t> own = Frame(nullptr);
    unlit.SetParent(nullptr, false);

    NodeDesc d(5);
    d.useMeshBuffer = true;
    MeshNode viaBuffer(d);
    AddSquare(viaBuffer, 1.0f, 5.0f, 0xFF0000);
    viaBuffer.SetParent(camera.get(), false);
    EXPECT_EQ(Frame(nullptr), own);
    EXPECT_TRUE(viaBuffer.UsesMeshBuffer());
    viaBuffer.OnDeviceLost();
    ASSERT_TRUE(gGraphicsDevice.Reset(false));
    viaBuffer.OnDeviceReset();
    EXPECT_EQ(Frame(nullptr), own);
    viaBuffer.SetParent(nullptr, false);
}

// A mesh wholly outside the view is not sent to the device at all; one that reaches into it from
// every side is drawn, and one edited back into view is drawn again.
TEST_F(MeshNodeRenderTest, MeshesOutsideTheViewAreNotSent) {
    GLuint query = 0;
    glGenQueries(1, &query);
    const auto sent = [&](MeshNode& node, std::vector<uint32_t>* px = nullptr) {
        node.SetParent(camera.get(), false);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        std::vector<uint32_t> frame = Frame(nullptr);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        node.SetParent(nullptr, false);
        GLuint primitives = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
        if (px != nullptr)
            *px = std::move(frame);
        return primitives;
    };
    struct Case {
        const char* what;
        float x, z, half;
        bool drawn;
        // The column of the middle row that shows the square when drawn.
        uint32_t column;
    };
    // At depth 5 the view reaches about 2.8 units to either side.
    const Case cases[] = {
        {"in the middle", 0.0f, 5.0f, 1.0f, true, kW / 2},
        {"larger than the view, every corner outside", 0.0f, 5.0f, 50.0f, true, 0},
        {"straddling the right edge", 2.5f, 5.0f, 1.0f, true, kW - 1},
        {"right of the view", 10.0f, 5.0f, 1.0f, false, 0},
        {"behind the eye", 0.0f, -5.0f, 1.0f, false, 0},
        {"left of the view", -10.0f, 5.0f, 1.0f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshNode node{NodeDesc(10)};
        AddSquare(node, c.half, c.z, 0xFF0000);
        for (int v = 0; v < 4; ++v) {
            const MeshVertex& m = node.Vertices()[static_cast<size_t>(v)];
            node.SetVertexPosition(v, m.x + c.x, m.y, m.z);
        }
        std::vector<uint32_t> px;
        const GLuint primitives = sent(node, &px);
        EXPECT_EQ(primitives != 0, c.drawn);
        if (c.drawn) {
            EXPECT_EQ(px[(kH / 2) * kW + c.column], 0xFFFF0000u);
        }
    }

    AddSquare(unlit, 1.0f, 5.0f, 0xFF0000);
    for (int v = 0; v < 4; ++v)
        unlit.SetVertexPosition(v, unlit.Vertices()[static_cast<size_t>(v)].x + 10.0f,
                                unlit.Vertices()[static_cast<size_t>(v)].y, 5.0f);
    EXPECT_EQ(sent(unlit), 0u);
    for (int v = 0; v < 4; ++v)
        unlit.SetVertexPosition(v, unlit.Vertices()[static_cast<size_t>(v)].x - 10.0f,
                                unlit.Vertices()[static_cast<size_t>(v)].y, 5.0f);
    std::vector<uint32_t> px;
    EXPECT_NE(sent(unlit, &px), 0u);
    EXPECT_EQ(Centre(px), 0xFFFF0000u);
    glDeleteQueries(1, &query);
}

// A long mesh in a device buffer, half in view, sends the driver only the runs of faces that can
// reach the view, and draws the same picture as a node that sends them all.
TEST_F(MeshNodeRenderTest, MeshBufferRunsOutsideTheViewAreNotSent) {
    GLuint query = 0;
    glGenQueries(1, &query);
    const auto sent = [&](MeshNode& node, std::vector<uint32_t>& px) {
        node.SetParent(camera.get(), false);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        px = Frame(nullptr);
        glEndQuery(GL_PRIMITIVES_GENERATED);
        node.SetParent(nullptr, false);
        GLuint primitives = 0;
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
        return primitives;
    };
    // A row of overlapping squares along x at depth 5, where the view reaches about 2.8 units to
    // either side, in two materials and two colours: where squares overlap at the same depth the
    // order of the faces decides which colour shows.
    constexpr int kSquares = 400;
    // `stretch` > 0: stretches of that many squares alternately far right of the view and on top of
    // each other in it, each stretch in a colour of its own.
    const auto fill = [&](MeshNode& node, float from, float step, int stretch) {
        const int red = node.AddMaterialWithTexture(-1, Color(1, 1, 1, 1), true);
        const int blue = node.AddMaterialWithTexture(-1, Color(1, 1, 1, 1), true);
        for (int q = 0; q < kSquares; ++q) {
            float x = from + step * static_cast<float>(q);
            int rgb = q % 2 == 0 ? 0xFF0000 : 0x00FF00;
            if (stretch > 0) {
                const int k = q / stretch;
                x = k % 2 == 1 ? 20.0f : from + step * static_cast<float>(q % stretch);
                rgb = 0x202020 * (k % 7 + 1);
            }
            const float y = 0.4f * static_cast<float>(q % 3) - 0.4f;
            const uint32_t argb = ColorFromRgbAlpha(rgb, 1.0f).ToArgb();
            int v[4];
            const float c[4][2] = {{0, 0}, {0, 0.3f}, {0.3f, 0.3f}, {0.3f, 0}};
            for (int i = 0; i < 4; ++i)
                v[i] =
                    node.AddVertexRecord(MeshVertex{x + c[i][0], y + c[i][1], 5.0f, 0, 0, -1.0f, argb, 0, 0});
            const int m = q < kSquares / 2 ? red : blue;
            node.AddTriangle(v[0], v[1], v[2], m);
            node.AddTriangle(v[0], v[2], v[3], m);
        }
    };
    struct Case {
        const char* what;
        float from, step;
        int stretch;
        bool allSent;
    };
    const Case cases[] = {
        {"reaching far past both edges", -20.0f, 0.1f, 0, false},
        {"starting in the middle", 0.0f, 0.1f, 0, false},
        {"ending in the middle", -40.0f, 0.1f, 0, false},
        {"wholly in view", -2.0f, 0.01f, 0, true},
        {"in view and out by turns", -1.0f, 0.02f, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeshNode own{NodeDesc(20)};
        fill(own, c.from, c.step, c.stretch);
        std::vector<uint32_t> expected;
        EXPECT_EQ(sent(own, expected), 2u * kSquares);

        NodeDesc d(21);
        d.useMeshBuffer = true;
        MeshNode buffered(d);
        fill(buffered, c.from, c.step, c.stretch);
        std::vector<uint32_t> px;
        const GLuint primitives = sent(buffered, px);
        ASSERT_TRUE(buffered.UsesMeshBuffer());
        EXPECT_EQ(px, expected);
        if (c.allSent)
            EXPECT_EQ(primitives, 2u * kSquares);
        else
            EXPECT_LT(primitives, 2u * kSquares);
        EXPECT_NE(primitives, 0u);
    }
    glDeleteQueries(1, &query);
}

// The mesh buffer shares corners that are equal in every field; the picture stays that of separate
// corners, lit, where neighbours meet at a point with another normal, colour or texture coordinate.
TEST_F(MeshNodeRenderTest, MeshBufferSharesEqualCornersAndDrawsTheSamePixels) {
    // A fan round the middle of the view: every triangle has corners of its own. Even triangles
    // meet their neighbours in equal corners; odd ones differ there in normal, colour or alpha.
    const auto fill = [](MeshNode& node, int copies) {
        const int m = node.AddMaterialWithTexture(-1, Color(1, 1, 1, 1), false);
        const int two = node.AddMaterialWithTexture(-1, Color(1, 1, 1, 1), true);
        constexpr int kSides = 12;
        const auto rim = [](int k) {
            const float a = 6.2831853f * static_cast<float>(k) / kSides;
            return std::array<float, 2>{2.0f * std::cos(a), 2.0f * std::sin(a)};
        };
        for (int copy = 0; copy < copies; ++copy)
            for (int k = 0; k < kSides; ++k) {
                const bool odd = k % 2 == 1;
                const uint32_t argb = odd ? 0xFF20C040u : 0xFFC04020u;
                const float nx = odd ? 0.6f : 0.0f;
                const auto p = rim(k), q = rim((k + 1) % kSides);
                const int v0 = node.AddVertexRecord(MeshVertex{0, 0, 5.0f, nx, 0, -0.8f, argb, 0, 0});
                const int v1 =
                    node.AddVertexRecord(MeshVertex{p[0], p[1], 5.0f, 0, 0, -1.0f, 0xFFC04020u, 0, 0});
                const int v2 = node.AddVertexRecord(
                    MeshVertex{q[0], q[1], 5.0f, 0, 0, -1.0f, k == 3 ? 0x80C04020u : 0xFFC04020u, 0, 0});
                node.AddTriangle(v0, v2, v1, k < kSides / 2 ? m : two);
            }
    };
    struct Case {
        const char* what;
        // Every triangle again, each time as many times as this; the later copies draw nothing new.
        int copies;
        uint32_t distinct;
        plat::GlIndexFormat format;
    };
    const Case cases[] = {
        {"once", 1, 12 + 2 + 1, plat::GlIndexFormat::Index16},
        // More corners than 16-bit indices reach, but few distinct ones.
        {"over and over", 2000, 12 + 2 + 1, plat::GlIndexFormat::Index16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeDesc own(30);
        own.lighting = true;
        MeshNode separate(own);
        fill(separate, c.copies);
        separate.SetParent(camera.get(), false);
        const std::vector<uint32_t> expected = Frame(nullptr);
        separate.SetParent(nullptr, false);
        ASSERT_FALSE(separate.UsesMeshBuffer());
        EXPECT_NE(Centre(expected), 0xFF000000u);

        NodeDesc d(31);
        d.lighting = true;
        d.useMeshBuffer = true;
        MeshNode shared(d);
        fill(shared, c.copies);
        shared.SetParent(camera.get(), false);
        EXPECT_EQ(Frame(nullptr), expected);
        shared.SetParent(nullptr, false);
        ASSERT_TRUE(shared.UsesMeshBuffer());
        EXPECT_EQ(shared.GetMeshBuffer().VertexCount(), c.distinct);
        EXPECT_EQ(shared.GetMeshBuffer().IndexFormat(), c.format);
    }
}

// Faces that blend are drawn in the order given even where the vertex cache would have a quad's
// halves side by side: a red half drawn after a blue square that overlaps it stays on top.
TEST_F(MeshNodeRenderTest, MeshBufferKeepsTheOrderOfFacesThatBlend) {
    const auto fill = [](MeshNode& node) {
        const int m = node.AddMaterialWithTexture(-1, Color(1, 1, 1, 1), false);
        // Clockwise seen from the camera: lower left, upper left, upper right, then lower right.
        const auto square = [&](float x0, float y0, float x1, float y1, uint32_t argb) {
            const float c[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
            std::array<int, 4> v{};
            for (int i = 0; i < 4; ++i)
                v[static_cast<size_t>(i)] =
                    node.AddVertexRecord(MeshVertex{c[i][0], c[i][1], 5.0f, 0, 0, -1.0f, argb, 0, 0});
            return v;
        };
        const std::array<int, 4> red = square(-1.5f, -1.5f, 0.5f, 0.5f, 0x80FF0000u);
        const std::array<int, 4> blue = square(-0.5f, -0.5f, 1.5f, 1.5f, 0x800000FFu);
        node.AddTriangle(red[0], red[1], red[2], m);
        node.AddTriangle(blue[0], blue[1], blue[2], m);
        node.AddTriangle(blue[0], blue[2], blue[3], m);
        node.AddTriangle(red[0], red[2], red[3], m);
    };
    MeshNode separate(NodeDesc(40));
    fill(separate);
    separate.SetParent(camera.get(), false);
    const std::vector<uint32_t> expected = Frame(nullptr);
    separate.SetParent(nullptr, false);
    // Where the red square's second half lies over the blue square, red is on top.
    const uint32_t overlap = expected[(kH / 2 + 2) * kW + kW / 2 + 2];
    EXPECT_GT(Red(overlap), Blue(overlap));

    NodeDesc d(41);
    d.useMeshBuffer = true;
    MeshNode buffered(d);
    fill(buffered);
    buffered.SetParent(camera.get(), false);
    EXPECT_EQ(Frame(nullptr), expected);
    buffered.SetParent(nullptr, false);
    ASSERT_TRUE(buffered.UsesMeshBuffer());
}

TEST_F(MeshNodeRenderTest, AMeshBuffersLargeFacesKeepAWaitingFillOffWhatTheyCoverAlone) {
    plat::GlDevice* dev = gGraphicsDevice.GetDevice();
    int fillRuns = 0;
    // A fill whose colour changes across the view, so that a part drawn with other coordinates
    // would show.
    const auto fill = [&] {
        ++fillRuns;
        const GlTestVertex fan[4] = {{0, 0, 1, 1, 0xFF2040F0u, 0, 0},
                                     {kW, 0, 1, 1, 0xFFF04020u, 1, 0},
                                     {kW, kH, 1, 1, 0xFF30C060u, 1, 1},
                                     {0, kH, 1, 1, 0xFF908070u, 0, 1}};
        dev->SetTexture(0, nullptr);
        dev->SetFvf(plat::kGlFvfXyzRhwDiffuseTex1);
        dev->DrawPrimitiveUp(plat::GlPrimitive::TriangleFan, 2, fan, sizeof fan[0]);
    };
    const auto frame = [&](MeshNode& node) {
        node.SetParent(camera.get(), false);
        fillRuns = 0;
        std::vector<uint32_t> px = DrawTestFrame([&] {
            dev->DeferFarFill(fill);
            camera->RenderScene(nullptr);
            dev->FlushDeferredFill();
        });
        node.SetParent(nullptr, false);
        return px;
    };
    // A large square with the fill open round it and a small one before or after it, nearer.
    // Corners of their own are shared in the device's copy, numbered anew.
    for (const int order : {0, 1, 2, 3}) {
        const bool ownCorners = order >= 2;
        const bool smallFirst = order % 2 == 1;
        SCOPED_TRACE(smallFirst ? "small square first" : "large square first");
        SCOPED_TRACE(ownCorners ? "corners of each triangle's own" : "shared corners");
        const auto build = [&](MeshNode& node) {
            const auto square = ownCorners ? AddSquareOfOwnCorners : AddSquare;
            if (smallFirst)
                square(node, 0.3f, 4.0f, 0x00FF00);
            square(node, 1.5f, 5.0f, 0xFF0000);
            if (!smallFirst)
                square(node, 0.3f, 4.0f, 0x00FF00);
        };
        MeshNode own{NodeDesc(30)};
        build(own);
        const std::vector<uint32_t> expected = frame(own);
        EXPECT_EQ(1, fillRuns);

        NodeDesc d(31);
        d.useMeshBuffer = true;
        MeshNode buffered(d);
        build(buffered);
        const std::vector<uint32_t> px = frame(buffered);
        ASSERT_TRUE(buffered.UsesMeshBuffer());
        EXPECT_EQ(px, expected);
        EXPECT_GT(fillRuns, 1) << "the fill left whole";
        EXPECT_NE(Red(px[(kH / 2) * kW + kW / 4]), 0) << "the large square";
        EXPECT_NE(px[0], 0xFF000000u) << "the fill";
    }
}

TEST(MeshNodeTest, MaterialRunsMakeGroupsAndBadTrianglesAreRefused) {
    MeshNode n;
    for (int i = 0; i < 6; ++i)
        n.AddVertex(static_cast<float>(i), 0.0f, 0.0f, 0xFFFFFF, 1.0f, 0.0f, 0.0f);
    n.AddMaterialWithTexture(-1, Color(), false);
    n.AddMaterialWithTexture(-1, Color(), true);
    EXPECT_EQ(n.AddTriangle(0, 1, 2, 0), 0);
    EXPECT_EQ(n.AddTriangle(3, 4, 5, 1), 1);
    EXPECT_EQ(n.AddTriangle(1, 2, 3, 0), 2);
    for (auto bad : {std::array<int, 4>{0, 1, 6, 0}, {-1, 1, 2, 0}, {0, 1, 2, 2}})
        EXPECT_EQ(n.AddTriangle(bad[0], bad[1], bad[2], bad[3]), 0);
    ASSERT_TRUE(n.Rebuild());
    ASSERT_EQ(n.Groups().size(), 3u);
    EXPECT_EQ(n.DrawMaterials().size(), 3u);
    EXPECT_TRUE(n.DrawMaterials()[1].twoSided);
    EXPECT_EQ(n.Groups()[1].firstVertex, 3);
    EXPECT_EQ(n.Groups()[1].vertexCount, 3);
    EXPECT_EQ(n.Groups()[2].firstIndex, 6);
    EXPECT_EQ(n.Indices16(), (std::vector<uint16_t>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
    EXPECT_THROW(n.GetMaterial(2), std::out_of_range);
}

TEST(MeshNodeTest, GroupsSplitBeforeSixteenBitIndicesWrap) {
    MeshNode n;
    const int m = n.AddMaterialWithTexture(-1, Color(), false);
    const int count = 70000;
    for (int i = 0; i < count; ++i)
        n.AddVertex(0.0f, 0.0f, 0.0f, 0, 1.0f, 0.0f, 0.0f);
    for (int i = 0; i + 2 < count; i += 3)
        n.AddTriangle(i, i + 1, i + 2, m);
    ASSERT_TRUE(n.Rebuild());
    ASSERT_GE(n.Groups().size(), 2u);
    size_t k = 0;
    for (const MeshGroup& g : n.Groups()) {
        EXPECT_LE(g.vertexCount, 65536);
        for (int i = 0; i < 3 * g.triangleCount; ++i, ++k)
            EXPECT_EQ(static_cast<int>(n.Indices16()[k]) + g.firstVertex, static_cast<int>(k)) << k;
    }
}

TEST(MeshNodeTest, ColorFromRgbAlphaTruncatesTheAlphaByte) {
    const Color c = ColorFromRgbAlpha(0xFF8000, 0.5f);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 128.0f / 255.0f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 127.0f / 255.0f);
    EXPECT_EQ(ColorFromRgbAlpha(0, 2.0f).a, 1.0f);
    EXPECT_EQ(ColorFromRgbAlpha(0, -1.0f).a, 0.0f);
}

} // namespace
