/*
 * Tests how LightWave objects and scenes become drawable nodes, from bytes on disk to pixels in a
 * frame. A test builds an object in memory, writes it under a temporary folder, loads it through
 * the shared graphics device and then inspects the resulting nodes, their device vertices or a
 * rendered frame. Other tests fill an object database by hand to reach states that are awkward to
 * express in a file. The fixture installs a file opener that counts opens in a global map, and its
 * teardown must empty the node registry before the device shuts down. Checks that need a GL device
 * are skipped on machines without one, after the checks that do not.
 */
#include "Graphics/LwObjectNode.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/ItemMotion.h"
#include "Graphics/RenderPassSettings.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwObject.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"
#include "Platform/GlMesh.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/LwDiskOpener.h"
#include "Support/LwoWriter.h"
#include "Support/PlatformTestFolder.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frame size in pixels. Pixel lookups use kW as the row length, and the drawing tests take (kW /
// 2, kH / 2), which is (32, 24), as the centre.
constexpr uint32_t kW = 64, kH = 48;

// The defaults describe an opaque white surface without a texture. MakeObject leaves out the
// sub-chunk of a value that is still at its default, so a test can see what the loader assumes
// when the file is silent.
struct Surf {
    std::string name;
    float rgb[3] = {1, 1, 1};
    float transparency = 0;
    int side = -1;     // no SIDE sub-chunk
    std::string image; // a UV-mapped colour texture from clip 1
};

// Indices tie the lists together: polygons index points, surfaceOf runs parallel to polygons and
// indexes surfaces, and uvs, when not empty, runs parallel to points. Nothing checks this, so a
// test that replaces polygons must replace surfaceOf as well.
struct ObjectSpec {
    std::vector<std::array<float, 3>> points;
    std::vector<std::vector<int>> polygons;
    std::vector<int> surfaceOf; // per polygon
    std::vector<Surf> surfaces;
    std::vector<std::array<float, 2>> uvs; // per point, for textured surfaces
};

// Serialises the spec chunk by chunk. The order matters because the format is read in sequence:
// points and polygons belong to the layer begun before them, and surface tags apply to the
// polygons just written.
std::vector<uint8_t> MakeObject(const ObjectSpec& s) {
    LwoWriter w;
    w.Begin("TAGS");
    // The position of a name here is the number that surfaceOf refers to, so names go out in the
    // order of the surfaces list.
    for (const Surf& f : s.surfaces)
        w.S0(f.name);
    w.End();
    // One clip is written, for the first surface that has an image, and textured surfaces all
    // refer to clip 1. A spec with two different images would therefore show the first one on
    // both.
    for (const Surf& f : s.surfaces)
        if (!f.image.empty()) {
            w.Begin("CLIP").U4(1).BeginSub("STIL").S0(f.image).End().End();
            break;
        }
    w.Begin("LAYR").U2(0).U2(0).Vec(0, 0, 0).S0("").End();
    w.Begin("PNTS");
    for (const auto& p : s.points)
        w.Vec(p[0], p[1], p[2]);
    w.End();
    w.Begin("POLS").Id("FACE");
    for (const auto& poly : s.polygons) {
        w.U2(uint16_t(poly.size()));
        // Point indices use the format's variable-length form: two bytes below 0xFF00 and four
        // from there on. The large-model test depends on the long form, as its last corners are
        // 65700 to 65702.
        for (int i : poly)
            w.Vx(uint32_t(i));
    }
    w.End();
    w.Begin("PTAG").Id("SURF");
    // Each entry pairs a polygon's index with a tag index, so the two-point line gets a surface
    // too and is not set apart in the file.
    for (size_t i = 0; i < s.polygons.size(); ++i)
        w.Vx(uint32_t(i)).U2(uint16_t(s.surfaceOf[i]));
    w.End();
    if (!s.uvs.empty()) {
        // The map name \"uv\" must match the one in the surface's texture block below, since that
        // name is what links the block to these coordinates.
        w.Begin("VMAP").Id("TXUV").U2(2).S0("uv");
        for (size_t i = 0; i < s.uvs.size(); ++i)
            w.Vx(uint32_t(i)).F4(s.uvs[i][0]).F4(s.uvs[i][1]);
        w.End();
    }
    for (const Surf& f : s.surfaces) {
        w.Begin("SURF").S0(f.name).S0("");
        w.BeginSub("COLR").Vec(f.rgb[0], f.rgb[1], f.rgb[2]).Vx(0).End();
        // Zero transparency and a negative side write nothing, which leaves the loader to its own
        // defaults.
        if (f.transparency != 0)
            w.BeginSub("TRAN").F4(f.transparency).Vx(0).End();
        if (f.side >= 0)
            w.BeginSub("SIDE").U2(uint16_t(f.side)).End();
        if (!f.image.empty()) {
            // The texture block needs its header, projection, clip index and map name together.
            // The End after them closes the block, and the next one closes the surface.
            w.BeginSub("BLOK");
            w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End().End();
            w.BeginSub("PROJ").U2(5).End();
            w.BeginSub("IMAG").Vx(1).End();
            w.BeginSub("VMAP").S0("uv").End();
            w.End();
        }
        w.End();
    }
    return LwoForm("LWO2", w.Bytes());
}

// A quad facing the camera at z = 0 (half size `h`) and a two-point line.
ObjectSpec QuadAndLine(float h = 1.0f) {
    ObjectSpec s;
    s.points = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}, {0, 0, 0}};
    s.polygons = {{0, 1, 2, 3}, {0, 4}};
    s.surfaceOf = {0, 0};
    Surf red;
    red.name = "Red";
    red.rgb[0] = 1;
    red.rgb[1] = 0;
    red.rgb[2] = 0;
    red.transparency = 0.25f;
    red.side = 3;
    s.surfaces = {red};
    return s;
}

// Creates missing folders first, so tests can name nested paths directly. A fatal assertion needs
// a function returning void, and on failure it leaves this helper rather than the calling test.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent);
    ASSERT_TRUE(LwoWriteFile(path, bytes)) << path;
}

void WriteText(const std::string& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Vertices as the node draws them (through its mesh buffer or its source's).
std::vector<MeshVertex> DrawnVertices(SceneNode* node) {
    // A repeated item or an instance borrows another node's geometry, so the chain is followed to
    // the node that holds the mesh.
    while (node != nullptr && node->GetDrawable() != nullptr)
        node = node->GetDrawable();
    MeshNode* mesh = QueryMeshNode(node);
    if (mesh == nullptr || mesh->GetMeshBuffer().DeviceVertices() == nullptr)
        return {};
    const MeshBuffer& buffer = mesh->GetMeshBuffer();
    std::vector<MeshVertex> v(buffer.VertexCount());
    const auto bytes = static_cast<uint32_t>(v.size() * sizeof(MeshVertex));
    if (plat::GlFailed(buffer.DeviceVertices()->Read(0, bytes, reinterpret_cast<uint8_t*>(v.data()))))
        return {};
    return v;
}

// Counts the object and scene files the library opens.
std::map<std::string, int> gOpened;
PackFile* CountingOpener(const char* path) {
    // Counted before the open is tried, so a failed open counts as well.
    ++gOpened[path];
    return LwTestDiskOpen(path);
}

// Object and scene files live in a temporary folder that is the current
// directory; textures and effects come from memory. A GL device is made when
// the machine has one.
class LwObjectNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The map is global and outlives a test, so counts from the previous one must be dropped.
        gOpened.clear();
        lw_set_file_opener(CountingOpener);
        SceneTestDevice device;
        // A fatal failure inside the helper would end only the helper. This wrapper stops SetUp
        // too, before the device fields are used.
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(kW, kH, &device));
        opener = device.opener;
        hasDevice = device.hasDevice;
        if (hasDevice) {
            // The standard effect is requested up front, so a machine with a device but no usable
            // effect fails here instead of in some later pixel check.
            ASSERT_TRUE(gGraphicsDevice.GetEffect(Txt(txt::EffectStandardName)));
            // Slot 0 means "no texture" to materials; keep it taken as the game's render target does.
            gGraphicsDevice.GetNullImage();
            camera = std::make_unique<CameraNode>(kW, kH, 0);
        }
    }
    void TearDown() override {
        // The camera is owned by the fixture, so nodes still hanging under it are detached before
        // either side is destroyed. Without a device the camera is null and would equal the parent
        // of every parentless node; the extra test on camera rules those out.
        for (size_t i = 0; i < gGraphicsDevice.NodeRegistrySize(); ++i)
            if (SceneNode* n = gGraphicsDevice.GetNode(static_cast<int>(i)))
                if (n->GetParent() == camera.get() && camera)
                    n->SetParent(nullptr, false);
        // Destroying a tree can empty later slots, so each slot is looked up again at its turn and
        // no list of node pointers is kept.
        for (size_t i = 0; i < gGraphicsDevice.NodeRegistrySize(); ++i)
            gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(static_cast<int>(i)));
        // The camera goes before Shutdown, while the device it was made for still exists.
        camera.reset();
        gGraphicsDevice.Shutdown();
        lw_set_file_opener(nullptr);
    }

    LwObjectNode* Model(int id) { return QueryLwObjectNode(gGraphicsDevice.GetNode(id)); }

    // Dereferences the camera, so it may be called only when hasDevice is true.
    std::vector<uint32_t> Frame() { return RenderTestFrame(*camera); }
    // Rows are stored one after another from the top index 0, so (32, 24) is element 24 * 64 + 32
    // = 1568. There is no range check.
    static uint32_t At(const std::vector<uint32_t>& px, uint32_t x, uint32_t y) { return px[y * kW + x]; }
    static uint8_t Red(uint32_t argb) { return static_cast<uint8_t>(argb >> 16); }
    static uint8_t Green(uint32_t argb) { return static_cast<uint8_t>(argb >> 8); }
    static uint8_t Blue(uint32_t argb) { return static_cast<uint8_t>(argb); }

    // Constructed before SetUp and destroyed after TearDown, so relative paths stay inside the
    // temporary folder for the whole test.
    PlatformTestFolder folder;
    MemoryFileOpener* opener = nullptr;
    bool hasDevice = false;
    // Null when there is no device.
    std::unique_ptr<CameraNode> camera;
};

TEST_F(LwObjectNodeTest, QuadBecomesTwoUnsharedTrianglesInTheSurfaceColour) {
    WriteFile("models/quad.lwo", MakeObject(QuadAndLine()));
    const int id = gGraphicsDevice.LoadModel("models\\quad.lwo", "");
    ASSERT_GE(id, 0);
    LwObjectNode* n = Model(id);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->GetName(), "quad");
    // These checks need no device: they read the node and its materials, so they run on every
    // machine before the skip below.
    EXPECT_TRUE(n->IsLit()) << "every triangle has normals";
    EXPECT_TRUE(n->GetMaterial(0).twoSided);
    EXPECT_EQ(n->GetMaterial(0).slot, -1);
    if (!hasDevice)
        GTEST_SKIP() << "vertices are inspected through the device mesh";
    // The line is dropped; corners are never shared between the two triangles (the mesh buffer
    // may share equal ones when it draws them).
    EXPECT_EQ(n->Vertices().size(), 6u);
    const std::vector<MeshVertex> v = DrawnVertices(n);
    // Two triangles give six corners, but the two on the shared diagonal appear twice. Merging
    // equal ones leaves the quad's four points.
    ASSERT_EQ(v.size(), 4u);
    for (const MeshVertex& c : v) {
        // Worked through: 0.75 * 255 + 0.5 = 191.75, which truncates to 191, or 0xBF. Red fills
        // the next byte and green and blue are zero.
        EXPECT_EQ(c.argb, 0xBFFF0000u) << "alpha is 1 - transparency, as 0.75 * 255 + 0.5 truncated";
        // The absolute value accepts either facing, because the surface is two-sided and the test
        // is about the normal being perpendicular to the quad.
        EXPECT_FLOAT_EQ(std::fabs(c.nz), 1.0f);
        EXPECT_EQ(c.u, 0.0f);
        EXPECT_EQ(c.v, 0.0f);
    }
    EXPECT_EQ(n->GetMeshBuffer().AttributeTable().size(), 1u);
}

TEST_F(LwObjectNodeTest, SidednessDefaultsToOneSidedAndSurfacesKeepTheirOrder) {
    ObjectSpec s = QuadAndLine();
    s.polygons = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}};
    // The polygons name surfaces 2, 0 and 1 on purpose. If materials were numbered by first use,
    // material 0 would be \"Front\" and the checks below would fail.
    s.surfaceOf = {2, 0, 1};
    Surf a, b, c;
    a.name = "NoSide";
    b.name = "Both";
    b.side = 3;
    c.name = "Front";
    c.side = 1;
    c.rgb[1] = 0.5f;
    s.surfaces = {a, b, c};
    WriteFile("models/sides.LWO", MakeObject(s));
    const int id = gGraphicsDevice.LoadModel("models\\sides.LWO", "");
    ASSERT_GE(id, 0);
    LwObjectNode* n = Model(id);
    EXPECT_FALSE(n->GetMaterial(0).twoSided);
    EXPECT_TRUE(n->GetMaterial(1).twoSided);
    EXPECT_FALSE(n->GetMaterial(2).twoSided);
    EXPECT_FLOAT_EQ(n->GetMaterial(2).color.g, 0.5f);
    EXPECT_THROW(n->GetMaterial(3), std::out_of_range);
}

TEST_F(LwObjectNodeTest, TexturedCornersAreWhiteWithVFlipped) {
    ObjectSpec s = QuadAndLine();
    s.polygons = {{0, 1, 2}};
    s.surfaceOf = {0};
    s.surfaces[0].image = "images/skin.dds";
    s.surfaces[0].transparency = 0.5f;
    s.uvs = {{0.0f, 0.25f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.5f, 0.5f}};
    WriteFile("models/skin.lwo", MakeObject(s));
    opener->AddTexture("models\\images\\skin.dds", TestDds(8, 8, 1, false, 0xFF00FF00u));

    const int id = gGraphicsDevice.LoadModel("models\\skin.lwo", "");
    ASSERT_GE(id, 0);
    if (!hasDevice)
        GTEST_SKIP() << "textures need a device";
    LwObjectNode* n = Model(id);
    // Strictly above 0, because SetUp has taken slot 0 for the null image and -1 means no texture.
    EXPECT_GT(n->GetMaterial(0).slot, 0);
    const std::vector<MeshVertex> v = DrawnVertices(n);
    ASSERT_EQ(v.size(), 3u);
    for (const MeshVertex& c : v) {
        EXPECT_EQ(c.argb, 0xFFFFFFFFu) << "a textured corner does not carry the surface colour";
        // The triangle uses points 0, 1 and 2, whose v values in the file are 0.25, 1 and 1. Only
        // point 0 has a negative y, so it alone expects 0.75.
        const float expectV = c.y < 0 ? 0.75f : 0.0f; // 1 - 0.25 for the lower corner, 1 - 1 above
        EXPECT_FLOAT_EQ(c.v, expectV) << c.x << "," << c.y;
    }

    // An image that cannot be loaded leaves slot -1; the corners stay white.
    ObjectSpec missing = s;
    missing.surfaces[0].image = "images/none.dds";
    WriteFile("models/missing.lwo", MakeObject(missing));
    const int m = gGraphicsDevice.LoadModel("models\\missing.lwo", "");
    ASSERT_GE(m, 0);
    EXPECT_EQ(Model(m)->GetMaterial(0).slot, -1);
    for (const MeshVertex& c : DrawnVertices(Model(m)))
        EXPECT_EQ(c.argb, 0xFFFFFFFFu);
}

TEST_F(LwObjectNodeTest, FolderRulesForObjectPaths) {
    WriteFile("models/quad.lwo", MakeObject(QuadAndLine()));
    // A copy also sits in the current directory. The bare-name cases therefore fail because of the
    // folder rule and not because the file is absent, and the parent-folder case has something to
    // find.
    WriteFile("quad.lwo", MakeObject(QuadAndLine()));
    struct Case {
        const char* path;
        const char* folder;
        bool loads;
        const char* why;
    } cases[] = {
        {"models\\quad.lwo", "", true, "the folder comes from the path"},
        {"models\\.\\x\\..\\quad.lwo", "", true, "dot elements are resolved"},
        {"models/quad.lwo", "", true, "either separator"},
        {"quad.lwo", "models", true, "an explicit folder"},
        {"quad.lwo", nullptr, false, "a bare file name has no folder"},
        {"quad.lwo", "", false, "a bare file name has no folder"},
        {"..\\quad.lwo", "models", true, "the folder's parent"},
        {"..\\..\\quad.lwo", "models", false, "climbing above the start is refused"},
        {"models\\missing.lwo", "", false, "no such file"},
        {"models\\.lwo", "", false, "no name before the extension"},
    };
    // The registry may keep its size after nodes are destroyed, so the check afterwards looks for
    // empty slots from here on instead of comparing sizes.
    const size_t before = gGraphicsDevice.NodeRegistrySize();
    for (const Case& c : cases) {
        const int id = gGraphicsDevice.LoadModel(c.path, c.folder);
        EXPECT_EQ(id >= 0, c.loads) << c.path << ": " << c.why;
        if (id >= 0) {
            EXPECT_EQ(Model(id)->GetName(), "quad") << c.path;
            // Each successful load is removed at once, so any node left at the end must come from
            // a failed load.
            gGraphicsDevice.DestroyNodeTree(Model(id));
        }
    }
    // Failed loads leave no node behind.
    for (size_t i = before; i < gGraphicsDevice.NodeRegistrySize(); ++i)
        EXPECT_EQ(gGraphicsDevice.GetNode(static_cast<int>(i)), nullptr);
    // A long folder from data does not overrun anything; the load simply fails.
    EXPECT_EQ(gGraphicsDevice.LoadModel("quad.lwo", std::string(600, 'a').c_str()), -1);
}

TEST_F(LwObjectNodeTest, OnePolygonWithoutNormalsMakesTheWholeNodeUnlit) {
    LwObjectDatabase* o = lw_object_create(0);
    ASSERT_NE(lw_layer_create(o, "layer"), nullptr);
    // The bits of i give the corners (0,0), (1,0), (0,1) and (1,1), and the two triangles below
    // split that unit square along one diagonal.
    for (int i = 0; i < 4; ++i)
        lw_point_add(o, i & 1, i >> 1, 0);
    const int32_t t0[3] = {0, 1, 2}, t1[3] = {1, 3, 2};
    lw_surface_add(o, "S");
    lw_polygon_add(o, 3, t0, "S");
    lw_polygon_add(o, 3, t1, "S");
    lw_object_resolve_surfaces(o);
    const int n0 = lw_normal_add(o, 0, 0, -1);
    const int32_t normals[3] = {n0, n0, n0};
    // Polygon 0 gets normals and polygon 1 gets none, although the node was asked to be lit. One
    // polygon without them is enough to switch lighting off for the whole node.
    lw_polygon_set_normals(o, 0, 3, normals);

    SceneNode parent;
    LwObjectNode node([] {
        NodeDesc d(7);
        d.lighting = true;
        return d;
    }());
    node.SetParent(&parent, false);
    node.SetPosition({1.0f, 2.0f, 3.0f});
    ASSERT_TRUE(node.LoadFromObject(o, "models"));
    EXPECT_FALSE(node.IsLit());
    // Moving to the unlit pass keeps the node's place and transform.
    EXPECT_EQ(node.GetParent(), &parent);
    EXPECT_EQ(node.GetId(), 7);
    // Row 3 of the matrix holds the translation, so this element is the z of 3 set before loading.
    EXPECT_EQ(node.GetLocalMatrix().m[3][2], 3.0f);
    node.SetParent(nullptr, false);
    // The test created the object and frees it here itself; loading from it does not hand over
    // ownership.
    lw_object_free(&o);
}

TEST_F(LwObjectNodeTest, BadSurfaceIndexSkipsThePolygonInsteadOfThrowing) {
    LwObjectDatabase* o = lw_object_create(0);
    ASSERT_NE(lw_layer_create(o, "layer"), nullptr);
    // Points (0,0), (1,1) and (2,4) are not on one line, so the triangle has an area and is not
    // dropped for being degenerate.
    for (int i = 0; i < 3; ++i)
        lw_point_add(o, i, i * i, 0);
    const int32_t t[3] = {0, 1, 2};
    lw_surface_add(o, "S");
    lw_polygon_add(o, 3, t, "S");
    lw_polygon_add(o, 3, t, "S");
    lw_object_resolve_surfaces(o);
    // Set after the surfaces are resolved, since resolving assigns the index from the name. The
    // object has one surface, so 5 is out of range.
    lw_polygon_get(o, 1)->surfaceIndex = 5;
    LwObjectNode node{NodeDesc(1)};
    EXPECT_NO_THROW(EXPECT_TRUE(node.LoadFromObject(o, "")));
    ASSERT_TRUE(node.Rebuild());
    // Of two identical triangles only the one with a valid index survives, leaving one group with
    // one triangle.
    ASSERT_EQ(node.Groups().size(), 1u);
    EXPECT_EQ(node.Groups()[0].triangleCount, 1);
    lw_object_free(&o);
}

TEST_F(LwObjectNodeTest, PlainObjectNodeDoesNotAnimate) {
    WriteFile("models/quad.lwo", MakeObject(QuadAndLine()));
    LwObjectNode* n = Model(gGraphicsDevice.LoadModel("models\\quad.lwo", ""));
    ASSERT_NE(n, nullptr);
    EXPECT_FALSE(n->SetTime(2.5f));
    // The time is not even stored, unlike a scene's root node, which also reports false but
    // remembers the time for its items.
    EXPECT_EQ(n->GetTime(), 0.0f);
}

// Three items of one object file (the second and third parented to the
// first), a bone under the first and a camera. The first moves along x from
// 0 to 10 over one second; the third rises in y.
const char* kScene = R"(LWSC
3

FirstFrame 1
LastFrame 60
FramesPerSecond 30

LoadObjectLayer 1 quad.lwo
ShowObject 6 7
ObjectMotion
NumChannels 1
Channel 0
{ Envelope
  2
  Key 0 0 3 0 0 0 0 0 0
  Key 10 1 3 0 0 0 0 0 0
  Behaviors 1 1
}

LoadObjectLayer 1 quad.lwo
ParentItem 10000000

LoadObjectLayer 1 quad.lwo
ParentItem 10000000
ObjectMotion
NumChannels 2
Channel 0
{ Envelope
  1
  Key 0 0 3 0 0 0 0 0 0
  Behaviors 1 1
}
Channel 1
{ Envelope
  2
  Key 0 0 3 0 0 0 0 0 0
  Key 4 1 3 0 0 0 0 0 0
  Behaviors 1 1
}

AddNullObject Empty

AddBone
BoneName Spine
ParentItem 10000000

AddCamera
CameraName Eye
)";

TEST_F(LwObjectNodeTest, SceneItemsBecomeAnimatedNodesSharingOneObjectRead) {
    WriteFile("scenes/quad.lwo", MakeObject(QuadAndLine()));
    WriteText("scenes/s1.lws", kScene);
    const int id = gGraphicsDevice.LoadModel("scenes\\s1.lws", "");
    ASSERT_GE(id, 0);
    LwObjectNode* root = Model(id);
    EXPECT_EQ(root->GetName(), "s1");
    // The second and third items must find the first one's geometry by file and layer instead of
    // opening the file again.
    EXPECT_EQ(gOpened["scenes\\quad.lwo"], 1) << "one object file read for three items";

    // Parentless items hang under the root, the others under their parent item's node.
    ASSERT_EQ(root->GetChildren().size(), 3u);
    LwObjectNode* first = QueryLwObjectNode(root->GetChildren()[0]);
    LwObjectNode* empty = QueryLwObjectNode(root->GetChildren()[1]);
    LwObjectNode* eye = QueryLwObjectNode(root->GetChildren()[2]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(empty->GetName(), "Empty");
    EXPECT_TRUE(eye->IsCameraItem());
    EXPECT_EQ(eye->GetName(), "");
    ASSERT_EQ(first->GetChildren().size(), 3u);
    LwObjectNode* second = QueryLwObjectNode(first->GetChildren()[0]);
    LwObjectNode* third = QueryLwObjectNode(first->GetChildren()[1]);
    LwObjectNode* bone = QueryLwObjectNode(first->GetChildren()[2]);
    EXPECT_EQ(first->GetName(), "quad");
    EXPECT_EQ(second->GetName(), "quad");
    EXPECT_EQ(third->GetName(), "quad");
    EXPECT_EQ(bone->GetName(), "Spine");
    EXPECT_EQ(second->GetDrawable(), first) << "repeats draw the first node's geometry";
    EXPECT_EQ(third->GetDrawable(), first);
    EXPECT_EQ(second->GetOwner(), first);
    EXPECT_EQ(first->GetOwner(), root);

    // The root has no item: it passes the time on and reports false.
    EXPECT_FALSE(root->SetTime(0.5f));
    EXPECT_EQ(root->GetTime(), 0.5f);
    // Linear from 0 to 10 over one second, so 0.5 gives 5. The third item's y runs from 0 to 4 and
    // gives 2 at the same time.
    EXPECT_NEAR(first->GetLocalPosition().x, 5.0f, 1e-5);
    EXPECT_NEAR(third->GetLocalPosition().y, 2.0f, 1e-5) << "its own motion, not the first node's";
    // This item has no motion of its own, so its local position stays put; it moves only because
    // its parent does.
    EXPECT_EQ(second->GetLocalPosition().x, 0.0f);

    // Moved under another node an item stops following the scene; under a camera it goes on.
    SceneNode other;
    third->SetParent(&other, false);
    EXPECT_FALSE(third->SetTime(0.25f));
    // Still the value from time 0.5. Had the call been followed, y would now be 4 * 0.25 = 1,
    // which is what the camera case below gets.
    EXPECT_NEAR(third->GetLocalPosition().y, 2.0f, 1e-5);
    CameraNode cam(kW, kH, 3);
    third->SetParent(&cam, false);
    EXPECT_TRUE(third->SetTime(0.25f));
    EXPECT_NEAR(third->GetLocalPosition().y, 1.0f, 1e-5);
    // The two temporary parents are locals that die at the end of the test, before TearDown walks
    // the registry, so the item goes back into its own tree first.
    third->SetParent(first, false);
}

// A quad in layer 1 and a triangle in layer 2 of one file, each with its own surface.
std::vector<uint8_t> TwoLayerObject() {
    LwoWriter w;
    w.Begin("TAGS").S0("Red").S0("Blue").End();
    w.Begin("LAYR").U2(0).U2(0).Vec(0, 0, 0).S0("Hull").End();
    w.Begin("PNTS").Vec(-1, -1, 0).Vec(-1, 1, 0).Vec(1, 1, 0).Vec(1, -1, 0).End();
    w.Begin("POLS").Id("FACE").U2(4).Vx(0).Vx(1).Vx(2).Vx(3).End();
    w.Begin("PTAG").Id("SURF").Vx(0).U2(0).End();
    w.Begin("LAYR").U2(1).U2(0).Vec(0, 0, 0).S0("Door").End();
    w.Begin("PNTS").Vec(0, 0, 0).Vec(0, 1, 0).Vec(1, 0, 0).End();
    w.Begin("POLS").Id("FACE").U2(3).Vx(0).Vx(1).Vx(2).End();
    w.Begin("PTAG").Id("SURF").Vx(0).U2(1).End();
    for (const char* name : {"Red", "Blue"})
        w.Begin("SURF").S0(name).S0("").BeginSub("COLR").Vec(1, 0, 0).Vx(0).End().End();
    return LwoForm("LWO2", w.Bytes());
}

TEST_F(LwObjectNodeTest, SceneItemsDrawTheLayerTheyName) {
    WriteFile("scenes/two.lwo", TwoLayerObject());
    WriteText("scenes/layers.lws", "LWSC\n3\n\nLoadObjectLayer 1 two.lwo\n\nLoadObjectLayer 2 two.lwo\n\n"
                                   "LoadObjectLayer 2 two.lwo\n\nLoadObjectLayer 3 two.lwo\n");
    const int id = gGraphicsDevice.LoadModel("scenes\\layers.lws", "");
    ASSERT_GE(id, 0);
    const std::vector<SceneNode*>& items = Model(id)->GetChildren();
    ASSERT_EQ(items.size(), 4u);
    LwObjectNode* hull = QueryLwObjectNode(items[0]);
    LwObjectNode* door = QueryLwObjectNode(items[1]);
    LwObjectNode* again = QueryLwObjectNode(items[2]);
    LwObjectNode* missing = QueryLwObjectNode(items[3]);
    EXPECT_NE(door->GetDrawable(), hull) << "another layer of the same file is a mesh of its own";
    EXPECT_EQ(again->GetDrawable(), door) << "the same layer again shares it";
    // Layers 1, 2 and 3 cost one read each; the second request for layer 2 adds none.
    EXPECT_EQ(gOpened["scenes\\two.lwo"], 3) << "one read per layer named, the missing one included";
    if (!hasDevice)
        GTEST_SKIP() << "vertices are inspected through the device mesh";
    EXPECT_EQ(hull->Vertices().size(), 6u);
    EXPECT_EQ(door->Vertices().size(), 3u);
    EXPECT_TRUE(missing->Vertices().empty()) << "a layer the file lacks draws nothing";
}

TEST_F(LwObjectNodeTest, BrokenScenesCreateNothing) {
    WriteText("scenes/empty.lws", "");
    // The second line of a scene is its version: the other scenes here use 3, and 9 is refused.
    WriteText("scenes/bad.lws", "LWSC\n9\n");
    const size_t before = gGraphicsDevice.NodeRegistrySize();
    for (const char* path : {"scenes\\empty.lws", "scenes\\bad.LWS", "scenes\\none.lws"})
        EXPECT_EQ(gGraphicsDevice.LoadModel(path, ""), -1) << path;
    for (size_t i = before; i < gGraphicsDevice.NodeRegistrySize(); ++i)
        EXPECT_EQ(gGraphicsDevice.GetNode(static_cast<int>(i)), nullptr);
}

// A and B name each other as parent and C names itself. Followed literally, none of them would
// hang under the root.
TEST_F(LwObjectNodeTest, LoopingParentReferencesStillHangInTheTree) {
    WriteText("scenes/loop.lws",
              "LWSC\n3\n\nAddNullObject A\nParentItem 10000001\n\n"
              "AddNullObject B\nParentItem 10000000\n\nAddNullObject C\nParentItem 10000002\n");
    const int id = gGraphicsDevice.LoadModel("scenes\\loop.lws", "");
    ASSERT_GE(id, 0);
    // Every item node is reachable from the root, so destroying it frees them all.
    std::vector<int> ids;
    std::vector<SceneNode*> todo{Model(id)};
    while (!todo.empty()) {
        SceneNode* n = todo.back();
        todo.pop_back();
        ids.push_back(n->GetId());
        for (SceneNode* c : n->GetChildren())
            todo.push_back(c);
    }
    // The root and three items. A cycle left in the tree would keep this walk from ending, and a
    // node reached twice would raise the count.
    EXPECT_EQ(ids.size(), 4u);
    gGraphicsDevice.DestroyNodeTree(Model(id));
    for (int i : ids)
        EXPECT_EQ(gGraphicsDevice.GetNode(i), nullptr);
}

TEST_F(LwObjectNodeTest, InstancesAnimateOnTheirOwnAndOutliveTheirTemplate) {
    WriteFile("scenes/quad.lwo", MakeObject(QuadAndLine()));
    WriteText("scenes/s1.lws", kScene);
    const int t = gGraphicsDevice.LoadModel("scenes\\s1.lws", "");
    ASSERT_GE(t, 0);
    const int a = gGraphicsDevice.InstantiateNodeTree(Model(t));
    const int b = gGraphicsDevice.InstantiateNodeTree(Model(t));
    LwObjectNode* ia = Model(a);
    LwObjectNode* ib = Model(b);
    ASSERT_NE(ia, nullptr);
    ASSERT_NE(ib, nullptr);
    ASSERT_EQ(ia->GetChildren().size(), 3u);
    LwObjectNode* aFirst = QueryLwObjectNode(ia->GetChildren()[0]);
    LwObjectNode* bFirst = QueryLwObjectNode(ib->GetChildren()[0]);
    EXPECT_EQ(aFirst->GetOwner(), ia);
    // An instance of the first item borrows the template's geometry instead of building its own,
    // which is why the template's removal matters below.
    EXPECT_EQ(aFirst->GetDrawable(), Model(t)->GetChildren()[0]);

    // Different times on two instances of one scene: 0.1 must give 1 and 0.9 must give 9, which
    // fails if they share a position or a clock.
    ia->SetTime(0.1f);
    ib->SetTime(0.9f);
    EXPECT_NEAR(aFirst->GetLocalPosition().x, 1.0f, 1e-5);
    EXPECT_NEAR(bFirst->GetLocalPosition().x, 9.0f, 1e-5);

    // The template goes first: the instances keep their motion and scene, and draw nothing.
    gGraphicsDevice.DestroyNodeTree(Model(t));
    EXPECT_EQ(aFirst->GetDrawable(), nullptr);
    EXPECT_TRUE(ia->GetScene() != nullptr);
    ia->SetTime(0.3f);
    EXPECT_NEAR(aFirst->GetLocalPosition().x, 3.0f, 1e-5);
    if (hasDevice) {
        ia->SetParent(camera.get(), false);
        // Nothing is checked in the picture; the frame has to complete with drawables whose source
        // is gone.
        Frame();
        ia->SetParent(nullptr, false);
    }
}

TEST_F(LwObjectNodeTest, LoadedModelAndItsInstancesDraw) {
    if (!hasDevice)
        GTEST_SKIP() << "no window";
    WriteFile("models/quad.lwo", MakeObject(QuadAndLine(0.5f)));
    const int id = gGraphicsDevice.LoadModel("models\\quad.lwo", "");
    ASSERT_GE(id, 0);
    const int left = gGraphicsDevice.InstantiateNodeTree(Model(id));
    const int right = gGraphicsDevice.InstantiateNodeTree(Model(id));
    Model(left)->SetPosition({-1.5f, 0.0f, 5.0f});
    Model(right)->SetPosition({1.5f, 0.0f, 5.0f});
    // Only the instances are put under the camera. The loaded model stays outside the rendered
    // tree, so both squares come from borrowed geometry.
    Model(left)->SetParent(camera.get(), false);
    Model(right)->SetParent(camera.get(), false);
    const std::vector<uint32_t> px = Frame();
    // Two red squares left and right of the centre; the centre and the corners stay clear.
    for (uint32_t x : {kW / 2 - 17, kW / 2 + 17}) {
        const uint32_t c = At(px, x, kH / 2);
        // A loose bound, because the surface is blended at 0.75 alpha and lit. Green and blue can
        // be exact, as both the surface and the background have none.
        EXPECT_GT(Red(c), 60) << x;
        EXPECT_EQ(Green(c), 0) << x;
        EXPECT_EQ(Blue(c), 0) << x;
    }
    EXPECT_EQ(At(px, kW / 2, kH / 2), 0xFF000000u);
    EXPECT_EQ(At(px, 0, 0), 0xFF000000u);
}

TEST_F(LwObjectNodeTest, MoreThanSixteenBitsOfVerticesDrawTheRightTriangles) {
    if (!hasDevice)
        GTEST_SKIP() << "no window";
    // 21,900 tiny triangles far to the side, then one covering the centre whose
    // corners are vertices 65,700 to 65,702. Each triangle has points of its own: a point in
    // thousands of polygons makes loading slow (its polygon list grows a few entries at a time).
    ObjectSpec s = QuadAndLine(0.5f);
    s.points.clear();
    s.polygons.clear();
    for (int t = 0; t < 21900; ++t) {
        // Each at a place of its own, so that no two corners are equal.
        const float x = 100.0f + 0.05f * static_cast<float>(t);
        s.points.insert(s.points.end(), {{x, 100, 0}, {x + 0.01f, 100, 0}, {x, 100.01f, 0}});
        s.polygons.push_back({3 * t, 3 * t + 1, 3 * t + 2});
    }
    // 21,900 triangles take points 0 to 65699. Were an index cut to 16 bits, 65700 would become
    // 164, a corner far to the side, and the centre would stay black.
    s.points.insert(s.points.end(), {{-1, -1, 0}, {0, 1, 0}, {1, -1, 0}});
    s.polygons.push_back({65700, 65701, 65702});
    s.surfaceOf.assign(s.polygons.size(), 0);
    WriteFile("models/big.lwo", MakeObject(s));
    // Both ways of drawing must cope: the mesh buffer by switching to 32-bit indices, the node's
    // own path by splitting into groups small enough for 16-bit ones.
    for (bool meshBuffer : {true, false}) {
        SCOPED_TRACE(meshBuffer ? "mesh buffer" : "own path");
        NodeDesc d(900);
        d.useMeshBuffer = meshBuffer;
        d.lighting = true;
        auto node = std::make_unique<LwObjectNode>(d);
        ASSERT_TRUE(node->LoadObject("models\\big.lwo", "", nullptr, nullptr));
        EXPECT_EQ(node->UsesMeshBuffer(), meshBuffer);
        if (meshBuffer) {
            // All corners differ, so merging removes none and the count is 21,900 * 3 + 3.
            EXPECT_EQ(node->GetMeshBuffer().VertexCount(), 65703u);
            EXPECT_EQ(node->GetMeshBuffer().IndexFormat(), plat::GlIndexFormat::Index32);
        } else {
            for (const MeshGroup& g : node->Groups())
                EXPECT_LE(g.vertexCount, 65536);
        }
        node->SetPosition({0.0f, 0.0f, 5.0f});
        node->SetParent(camera.get(), false);
        const uint32_t c = At(Frame(), kW / 2, kH / 2);
        // Detached before the unique_ptr destroys the node at the end of the pass, so the camera
        // is not left with a dead child for the next one.
        node->SetParent(nullptr, false);
        EXPECT_GT(Red(c), 60);
        EXPECT_EQ(Green(c), 0);
    }
}

} // namespace
