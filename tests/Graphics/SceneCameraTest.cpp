/*
 * Loads small scene files through the graphics device and checks the camera that results: its item
 * tree, view, fog and background. Helper functions write the scene text and a one-polygon model to
 * a temporary folder, the fixture's Load turns them into a SceneCamera, and the tests set a time
 * before they read the view or render a frame. Nodes belong to the device's registries, so they
 * are destroyed through the device and the fixture clears what a test leaves. Tests that look at
 * pixels need a GL device and are skipped or cut short without one. The last test uses the shipped
 * data instead.
 */
#include "Graphics/SceneCamera.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LwObjectNode.h"
#include "Graphics/RenderPassSettings.h"
#include "Graphics/SceneInstance.h"
#include "LightWave/LwFileOpen.h"
#include "Platform/GlDevice.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/LwDiskOpener.h"
#include "Support/LwoWriter.h"
#include "Support/PlatformTestFolder.h"
#include "Support/SceneTestDevice.h"
#include "Support/ShippedData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kW = 64, kH = 48;

// The path must have a folder part, which is created first because an output stream does not
// create folders. The stream is a temporary, so the file is closed and complete when the function
// returns.
void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(relative).parent_path());
    std::ofstream(relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& relative, const std::string& text) {
    WriteBytes(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

// A two-sided square of half size 1 in the z = 0 plane, in one colour.
std::vector<uint8_t> Square(float r, float g, float b) {
    // The polygon reaches its colour by name: PTAG gives polygon 0 the tag 0, which is "Face", and
    // the SURF block of that name holds the colour and makes both sides visible.
    LwoWriter w;
    w.Begin("TAGS").S0("Face").End();
    w.Begin("LAYR").U2(0).U2(0).Vec(0, 0, 0).S0("").End();
    w.Begin("PNTS").Vec(-1, -1, 0).Vec(-1, 1, 0).Vec(1, 1, 0).Vec(1, -1, 0).End();
    w.Begin("POLS").Id("FACE").U2(4).Vx(0).Vx(1).Vx(2).Vx(3).End();
    w.Begin("PTAG").Id("SURF").Vx(0).U2(0).End();
    w.Begin("SURF").S0("Face").S0("");
    w.BeginSub("COLR").Vec(r, g, b).Vx(0).End();
    w.BeginSub("SIDE").U2(3).End();
    w.End();
    return LwoForm("LWO2", w.Bytes());
}

// A motion block: each channel (index, value) keyed once, or twice with `to` at time 2.
struct ChannelKeys {
    // Channels 0 to 2 move the item along x, y and z; channel 3 turns it about the vertical axis,
    // in radians.
    int index;
    double from;
    double to;
};
// Two keys are written for each channel, at times 0 and 2. A constant channel therefore repeats
// its value, as {2, 5, 5} does to hold z at 5.
std::string Motion(const char* keyword, const std::vector<ChannelKeys>& channels) {
    std::string s = std::string(keyword) + "\nNumChannels " + std::to_string(channels.size()) + "\n";
    for (const ChannelKeys& c : channels) {
        s += "Channel " + std::to_string(c.index) + "\n{ Envelope\n  2\n";
        // std::to_string keeps six decimals, so a quarter turn is written as 1.570796. The lost
        // part shifts a point ten units away by about 0.000003, well inside the tolerances used
        // for the view.
        s += "  Key " + std::to_string(c.from) + " 0 3 0 0 0 0 0 0\n";
        s += "  Key " + std::to_string(c.to) + " 2 3 0 0 0 0 0 0\n";
        s += "  Behaviors 1 1\n}\n";
    }
    return s;
}

// The distances and the blue colour are fixed, and the tests rely on them: fog starts at 1 and is
// complete at 2, in front of the square at depth 5.
std::string Fog(int type, int backdrop) {
    return "FogType " + std::to_string(type) + "\nFogMinDistance 1\nFogMaxDistance 2\nFogColor 0 0 1\n" +
           "BackdropFog " + std::to_string(backdrop) + "\n";
}

// The image is named without a folder, so it is found only if the loader looks beside the scene
// file, where SetUp registers scenes\bg.dds.
const char* kBackground = "BGImage (clip)\n{ Clip\n  { Still\n    \"bg.dds\"\n  }\n}\n";

// A green square five units ahead of a camera at the origin that looks along +z.
std::string SquareAhead(const std::string& extra) {
    // The extra text goes after the camera item, at the end of the file, which suits the
    // scene-wide fog and background blocks. The object has no parent item, so it hangs directly
    // under the scene camera.
    return "LWSC\n3\n\nLoadObjectLayer 1 square.lwo\n" + Motion("ObjectMotion", {{2, 5, 5}}) +
           "\nAddCamera\nCameraName Eye\n" + extra;
}

// Scene files live in a temporary folder that is the current directory;
// textures and effects come from memory.
class SceneCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Models are read by the LightWave library through this disk opener, while textures go
        // through the memory opener that the test device supplies.
        lw_set_file_opener(LwTestDiskOpen);
        SceneTestDevice device;
        // A fatal assertion inside a helper only leaves that helper; this wrapper makes SetUp stop
        // as well instead of going on with a half-open device.
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(kW, kH, &device));
        opener = device.opener;
        hasDevice = device.hasDevice;
        opener->AddTexture("scenes\\bg.dds", TestDds(4, 4, 1, false, 0xFFFF0000u));
        if (hasDevice) {
            ASSERT_TRUE(gGraphicsDevice.GetEffect(Txt(txt::EffectStandardName)));
            // Slot 0 is the game's render target; materials treat it as "no texture".
            gGraphicsDevice.GetNullImage();
        }
        WriteBytes("scenes/square.lwo", Square(0, 1, 0));
    }
    // Camera trees go first, then nodes left without a camera, and the device shuts down last
    // because the registries belong to it. Entries can be null here, since tests may have
    // destroyed their cameras already.
    void TearDown() override {
        for (size_t i = 0; i < gGraphicsDevice.CameraRegistrySize(); ++i)
            gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetCamera(static_cast<int>(i)));
        for (size_t i = 0; i < gGraphicsDevice.NodeRegistrySize(); ++i)
            gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(static_cast<int>(i)));
        gGraphicsDevice.Shutdown();
        lw_set_file_opener(nullptr);
    }

    // Writes the scene and loads it, returning null if loading fails or the camera is of another
    // type. The pointer stays owned by the device: a test may destroy it through DestroyNodeTree
    // but must not delete it.
    SceneCamera* Load(const std::string& name, const std::string& text, const char* directory = nullptr) {
        WriteText("scenes/" + name, text);
        const int index = gGraphicsDevice.LoadScene(("scenes\\" + name).c_str(), directory);
        if (index < 0)
            return nullptr;
        // QueryType hands back an untyped pointer, and the cast below is valid only because the
        // query for exactly this type succeeded.
        void* out = nullptr;
        CameraNode* camera = gGraphicsDevice.GetCamera(index);
        if (camera == nullptr || camera->QueryType(kSceneCameraTypeId, &out) != kNodeQueryOk)
            return nullptr;
        return static_cast<SceneCamera*>(out);
    }

    std::vector<uint32_t> Frame(SceneCamera* camera) { return RenderTestFrame(*camera); }
    // Pixels are stored row by row, kW to a row, as 0xAARRGGBB values.
    static uint32_t At(const std::vector<uint32_t>& px, uint32_t x, uint32_t y) { return px[y * kW + x]; }
    static int Red(uint32_t argb) { return (argb >> 16) & 0xFF; }
    static int Green(uint32_t argb) { return (argb >> 8) & 0xFF; }
    static int Blue(uint32_t argb) { return argb & 0xFF; }

    // Built before SetUp runs and destroyed after TearDown, so the temporary folder is there for
    // the whole life of the scene files.
    PlatformTestFolder folder;
    MemoryFileOpener* opener = nullptr;
    // Stays false where no GL device could be opened. Loading and view checks still run then;
    // drawing checks do not.
    bool hasDevice = false;
};

TEST(SceneCameraNamesTest, NameAndObjectFolderComeFromTheScenePath) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* objects;
    };
    // A dot in the folder is not an extension, so "a.b\s1" keeps both parts, and just the last
    // extension is cut, leaving "st1.x". A null and an empty directory both mean the scene's own
    // folder; any other value replaces it.
    const Case cases[] = {
        {"folder\\s1.lws", nullptr, "s1", "folder"},
        {"a.b\\s1", nullptr, "s1", "a.b"},
        {"data\\scene\\st1.x.lws", "", "st1.x", "data\\scene"},
        {"s1.lws", nullptr, "s1", ""},
        {"folder\\s1.lws", "models", "s1", "models"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SceneCamera::NameFromPath(c.path), c.name) << c.path;
        EXPECT_EQ(SceneCamera::ObjectDirectory(c.path, c.directory), c.objects) << c.path;
    }
}

TEST(SceneCameraNamesTest, AnswersItsOwnTypeAndThoseOfItsBases) {
    SceneCamera camera(kW, kH, 4);
    // Built with 4, the camera reports -104: a negative number, unlike the index LoadScene returns
    // on success.
    EXPECT_EQ(camera.GetId(), -104);
    struct Case {
        const NodeTypeId* type;
        bool answered;
    };
    // A query succeeds for the class itself and for its two bases. Mesh and object nodes are scene
    // nodes too, but siblings of the camera, so asking for them must fail.
    const Case cases[] = {{&kSceneCameraTypeId, true},
                          {&kCameraNodeTypeId, true},
                          {&kSceneNodeTypeId, true},
                          {&kMeshNodeTypeId, false},
                          {&kLwObjectNodeTypeId, false}};
    for (const Case& c : cases) {
        void* out = nullptr;
        const bool answered = camera.QueryType(*c.type, &out) == kNodeQueryOk;
        EXPECT_EQ(answered, c.answered) << std::hex << c.type->data1;
        if (answered) {
            EXPECT_NE(out, nullptr);
        }
    }
    EXPECT_FALSE(camera.HasFog());
    EXPECT_EQ(camera.GetBackgroundSlot(), -1);
    EXPECT_EQ(camera.GetCameraItem(), nullptr);
}

TEST_F(SceneCameraTest, ItemsHangUnderTheCameraAndTheCameraItemDrivesTheView) {
    // The camera rides on a rig at x = 3, travels from z = -10 to 0 in two seconds and is
    // turned a quarter to the right, so it looks along +x.
    const std::string text =
        "LWSC\n3\n\nAddNullObject Rig\n" + Motion("ObjectMotion", {{0, 3, 3}}) +
        "\nLoadObjectLayer 1 square.lwo\nParentItem 10000000\n" +
        "\nAddCamera\nCameraName Eye\nParentItem 10000000\n" +
        Motion("CameraMotion", {{2, -10, 0}, {3, 1.5707963267948966, 1.5707963267948966}});
    SceneCamera* camera = Load("rig.lws", text);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetName(), "rig");
    // Only the rig hangs directly under the camera. The square and the camera item name it as
    // their parent and become its children in file order, which is why index 0 is the square and
    // index 1 the eye.
    ASSERT_EQ(camera->GetChildren().size(), 1u);
    SceneNode* rig = camera->GetChildren()[0];
    EXPECT_EQ(rig->GetName(), "Rig");
    ASSERT_EQ(rig->GetChildren().size(), 2u);
    EXPECT_EQ(rig->GetChildren()[0]->GetName(), "square");
    ASSERT_NE(camera->GetCameraItem(), nullptr);
    EXPECT_EQ(camera->GetCameraItem(), rig->GetChildren()[1]);
    EXPECT_TRUE(QueryLwObjectNode(camera->GetCameraItem())->IsCameraItem());

    // The view is brought up to date by SetTime. At time 1, halfway through the travel, the item
    // stands at z = -5, and the rig adds x = 3.
    EXPECT_TRUE(camera->SetTime(1.0f));
    EXPECT_EQ(camera->GetTime(), 1.0f);
    EXPECT_NEAR(rig->GetLocalPosition().x, 3.0f, 1e-6);
    plat::Matrix view;
    camera->GetViewMatrix(&view);
    // The camera stands at (3, 0, -5): ten units along +x is straight ahead, one unit up is up.
    const plat::Vec3 ahead = plat::vec3_transform_coord({13, 0, -5}, view);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-4);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4);
    const plat::Vec3 above = plat::vec3_transform_coord({3, 1, -5}, view);
    EXPECT_NEAR(above.x, 0.0f, 1e-4);
    EXPECT_NEAR(above.y, 1.0f, 1e-4);
    EXPECT_NEAR(above.z, 0.0f, 1e-4);

    // Another item can be made the camera; one taken out of the tree is not followed.
    camera->SetCameraItem(rig->GetChildren()[0]);
    camera->SetTime(2.0f);
    camera->GetViewMatrix(&view);
    // The square has no motion of its own, so it sits at the rig's position (3, 0, 0). With the
    // square as camera item that point becomes the eye, at depth 0.
    const plat::Vec3 square = plat::vec3_transform_coord({3, 0, 0}, view);
    EXPECT_NEAR(square.z, 0.0f, 1e-4) << "the eye sits on the square";
    SceneNode* eye = rig->GetChildren()[1];
    camera->SetCameraItem(eye);
    eye->SetParent(nullptr, false);
    // The comparison is on raw bytes, because with the item out of the tree the view must be left
    // alone and not merely come out nearly equal.
    const plat::Matrix before = view;
    camera->SetTime(0.5f);
    camera->GetViewMatrix(&view);
    EXPECT_EQ(std::memcmp(&before, &view, sizeof view), 0);
    // Back under the rig, the eye is freed together with the camera's tree.
    eye->SetParent(rig, false);
}

TEST_F(SceneCameraTest, WithoutACameraItemTheViewStaysAsItWas) {
    // This camera is made directly and has no scene behind it, so SetTime reports failure and the
    // stored time does not move.
    SceneCamera empty(kW, kH, 5);
    EXPECT_FALSE(empty.SetTime(1.0f)) << "no scene";
    EXPECT_EQ(empty.GetTime(), 0.0f);

    SceneCamera* camera =
        Load("null.lws", "LWSC\n3\n\nAddNullObject Only\n" + Motion("ObjectMotion", {{0, 0, 4}}));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetCameraItem(), nullptr);
    EXPECT_TRUE(camera->SetTime(1.0f));
    // The object runs from x = 0 to 4 in two seconds, so it is at 2 after one. Items are animated
    // even though no camera item exists to move the view.
    EXPECT_NEAR(camera->GetChildren()[0]->GetLocalPosition().x, 2.0f, 1e-6);
    plat::Matrix view;
    camera->GetViewMatrix(&view);
    // Nothing has set the view yet, so it must still be exactly the identity matrix.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(view.m[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(SceneCameraTest, FogNeedsBackdropFogWhateverItsType) {
    struct Case {
        int type;
        int backdrop;
        bool fog;
    };
    // The first two rows tell the two settings apart: a fog type alone gives no fog, while
    // backdrop fog alone does.
    const Case cases[] = {{1, 0, false}, {0, 1, true}, {2, 1, true}, {3, 0, false}};
    int n = 0;
    for (const Case& c : cases) {
        SceneCamera* camera =
            Load("fog" + std::to_string(n++) + ".lws", SquareAhead(Fog(c.type, c.backdrop)));
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(camera->HasFog(), c.fog) << c.type << " " << c.backdrop;
        if (!c.fog) {
            EXPECT_EQ(camera->GetFogColor().r, 1.0f) << "white until a scene sets it";
            continue;
        }
        EXPECT_EQ(camera->GetFogStart(), 1.0f);
        EXPECT_EQ(camera->GetFogEnd(), 2.0f);
        EXPECT_EQ(camera->GetFogColor().r, 0.0f);
        EXPECT_EQ(camera->GetFogColor().b, 1.0f);
        // The file gives three colour components; alpha is filled in as 1.
        EXPECT_EQ(camera->GetFogColor().a, 1.0f);
    }
}

TEST_F(SceneCameraTest, MissingOrBrokenScenesMakeNoCameraAndNoNodes) {
    WriteText("scenes/bad.lws", "LWSC\n9\nAddNullObject A\n");
    // An empty file has no header at all, whereas bad.lws has one with 9 where the working scenes
    // have 3.
    WriteText("scenes/empty.lws", "");
    // A path too long for the scene library must not be cut down to another file's name.
    const std::string stem(248, 'a');
    // The folder part is 7 characters and the stem 248, so this file's path has 255. The path
    // loaded below adds ".lws" and has 259: cut to 255 characters it would name this valid scene
    // and load it, and the expected -1 would not come back.
    WriteText("scenes/" + stem, SquareAhead(""));
    const std::string longPath = "scenes\\" + stem + ".lws";
    // Entries present before the loads are left out of the check, so it covers just what the
    // failed loads appended.
    const size_t nodesBefore = gGraphicsDevice.NodeRegistrySize();
    EXPECT_EQ(gGraphicsDevice.LoadScene(longPath.c_str(), nullptr), -1);
    EXPECT_EQ(gGraphicsDevice.LoadScene(nullptr, nullptr), -1);
    for (const char* path : {"scenes\\none.lws", "scenes\\bad.lws", "scenes\\empty.lws"})
        EXPECT_EQ(gGraphicsDevice.LoadScene(path, nullptr), -1) << path;
    for (size_t i = 0; i < gGraphicsDevice.CameraRegistrySize(); ++i)
        EXPECT_EQ(gGraphicsDevice.GetCamera(static_cast<int>(i)), nullptr);
    for (size_t i = nodesBefore; i < gGraphicsDevice.NodeRegistrySize(); ++i)
        EXPECT_EQ(gGraphicsDevice.GetNode(static_cast<int>(i)), nullptr);
}

TEST_F(SceneCameraTest, DestroyingTheCameraFreesItsItemNodes) {
    SceneCamera* camera = Load("s1.lws", SquareAhead(""));
    ASSERT_NE(camera, nullptr);
    // The ids are noted first, because the child pointers are no longer valid once the tree is
    // destroyed. Looking the ids up in the registry shows whether the nodes are gone without
    // touching them.
    std::vector<int> ids;
    for (SceneNode* child : camera->GetChildren())
        ids.push_back(child->GetId());
    // The square and the camera item; neither has a parent item, so both are direct children.
    ASSERT_EQ(ids.size(), 2u);
    for (int id : ids)
        EXPECT_NE(gGraphicsDevice.GetNode(id), nullptr);
    gGraphicsDevice.DestroyNodeTree(camera);
    for (int id : ids)
        EXPECT_EQ(gGraphicsDevice.GetNode(id), nullptr);
}

TEST_F(SceneCameraTest, BackgroundIsDrawnBehindTheSceneAndFogCoversFarGeometry) {
    if (!hasDevice)
        GTEST_SKIP() << "no GL device";
    // No directory given: the image is read beside the scene file, like the objects.
    SceneCamera* plain = Load("bg.lws", SquareAhead(kBackground));
    ASSERT_NE(plain, nullptr);
    EXPECT_GE(plain->GetBackgroundSlot(), 0);
    // Drawing uses the view of the last SetTime, so a time is set even though nothing moves in
    // this scene.
    plain->SetTime(0.0f);
    std::vector<uint32_t> px = Frame(plain);
    // At depth 5 the square of half size 1 fills the middle of the frame and leaves the corners to
    // the background.
    EXPECT_EQ(At(px, 1, 1), 0xFFFF0000u) << "background in the corner";
    // The square stands in front of the image, whenever that is drawn.
    const uint32_t centre = At(px, kW / 2, kH / 2);
    // The limits are loose because lighting changes how bright the green is; what counts is that
    // green clearly outweighs the background's red.
    EXPECT_GT(Green(centre), 60);
    EXPECT_LT(Red(centre), 30);
    EXPECT_LT(Blue(centre), 30);
    gGraphicsDevice.DestroyNodeTree(plain);

    // Fog from 1 to 2 hides the square at depth 5 completely in the fog colour.
    SceneCamera* fogged = Load("bgfog.lws", SquareAhead(std::string(kBackground) + Fog(0, 1)));
    ASSERT_NE(fogged, nullptr);
    ASSERT_TRUE(fogged->HasFog());
    fogged->SetTime(0.0f);
    px = Frame(fogged);
    EXPECT_EQ(At(px, 1, 1), 0xFFFF0000u) << "the background is not fogged";
    const uint32_t fog = At(px, kW / 2, kH / 2);
    // Depth 5 is beyond the fog's end at 2, so almost no green of the square may be left.
    EXPECT_GT(Blue(fog), 240);
    EXPECT_LT(Green(fog), 15);
}

// A fill under the background may be left out only where the background replaces every pixel.
TEST_F(SceneCameraTest, TheBackgroundCoversTheTargetOnlyWhenOpaqueAndDrawnOverAsItIs) {
    if (!hasDevice)
        GTEST_SKIP() << "no GL device";
    // Alpha 0xFE is 254 of 255, the closest value to opaque that still lets the old content
    // through.
    opener->AddTexture("scenes\\seethrough.dds", TestDds(4, 4, 1, false, 0xFEFF0000u));
    SceneCamera* opaque = Load("bg.lws", SquareAhead(kBackground));
    ASSERT_NE(opaque, nullptr);
    const std::string seeThrough = "BGImage (clip)\n{ Clip\n  { Still\n    \"seethrough.dds\"\n  }\n}\n";
    SceneCamera* translucent = Load("see.lws", SquareAhead(seeThrough));
    ASSERT_NE(translucent, nullptr);
    SceneCamera* bare = Load("bare.lws", SquareAhead(""));
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(opaque->BackgroundCoversTarget());
    EXPECT_FALSE(translucent->BackgroundCoversTarget()) << "one step short of opaque";
    EXPECT_FALSE(bare->BackgroundCoversTarget()) << "no background";

    plat::GlDevice* dev = gGraphicsDevice.GetDevice();
    using plat::GlRenderState;
    struct StateCase {
        GlRenderState state;
        uint32_t value;
        bool covers;
    };
    // Starting from states under which the background covers the target, each row changes a single
    // one. Blending or the depth test switched off cannot spare a pixel. Adding to the target,
    // masking part of the colour, or a test that pixels may fail can leave old content visible, so
    // the fill underneath is still needed.
    const StateCase cases[] = {
        {GlRenderState::AlphaBlendEnable, 0, true},
        {GlRenderState::DestBlend, plat::kGlBlendOne, false}, // added to what is there
        {GlRenderState::ColorWriteEnable, 0x7, false},
        {GlRenderState::AlphaFunc, plat::kGlCmpLess, false},
        {GlRenderState::ZFunc, plat::kGlCmpLess, false},
        {GlRenderState::ZEnable, 0, true},
    };
    for (const StateCase& c : cases) {
        // The old value is put back after the check, so rows do not add up and a wrong result
        // points to its own state.
        const uint32_t was = dev->GetRenderState(c.state);
        dev->SetRenderState(c.state, c.value);
        EXPECT_EQ(c.covers, opaque->BackgroundCoversTarget()) << static_cast<int>(c.state);
        dev->SetRenderState(c.state, was);
    }
}

TEST_F(SceneCameraTest, AMissingBackgroundImageLeavesNoSlot) {
    const std::string missing = "BGImage (clip)\n{ Clip\n  { Still\n    \"nothing.dds\"\n  }\n}\n";
    SceneCamera* camera = Load("nobg.lws", SquareAhead(missing));
    ASSERT_NE(camera, nullptr);
    // A missing image does not make the scene fail to load; the camera simply has no background
    // slot.
    EXPECT_EQ(camera->GetBackgroundSlot(), -1);
    if (!hasDevice)
        return;
    camera->SetTime(0.0f);
    // With no background the corner shows the opaque black of the cleared frame.
    EXPECT_EQ(At(Frame(camera), 1, 1), 0xFF000000u);
}

// The default data set's stage scene (beside the test programs when the archives are built)
// draws through a scene camera and plays as a scene instance with its skinned beacon.
TEST(ShippedSceneTest, StageSceneDrawsThroughASceneCameraAndPlaysAsAnInstance) {
    // This test stands outside the fixture, so it opens the device itself and must shut it down at
    // the end.
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::ArchivesAndWindow);
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(kW, kH));

    const char* path = "data\\scene\\stage1.lws";
    const int index = gGraphicsDevice.LoadScene(path, nullptr);
    ASSERT_GE(index, 0);
    void* out = nullptr;
    ASSERT_EQ(gGraphicsDevice.GetCamera(index)->QueryType(kSceneCameraTypeId, &out), kNodeQueryOk);
    auto* camera = static_cast<SceneCamera*>(out);
    EXPECT_EQ(camera->GetName(), "stage1");
    EXPECT_TRUE(camera->HasFog());
    ASSERT_NE(camera->GetCameraItem(), nullptr);
    EXPECT_TRUE(camera->SetTime(1.0f));

    const std::vector<uint32_t> px = RenderTestFrame(*camera);
    // Opaque black is taken as not drawn. The frame has 64 * 48 = 3072 pixels, so more than 153
    // must differ from it.
    size_t drawn = 0;
    for (uint32_t p : px)
        drawn += p != 0xFF000000u ? 1 : 0;
    EXPECT_GT(drawn, px.size() / 20) << "the stage covers part of the frame";
    gGraphicsDevice.DestroyNodeTree(camera);

    SceneInstance* instance = SceneInstance::Load(path, "data\\scene");
    ASSERT_NE(instance, nullptr);
    // Counts vertices that carry bone weights, over all objects of the instance. Bones without any
    // weighted vertex would load but leave the beacon rigid.
    size_t weighted = 0;
    for (const auto& [id, object] : instance->Objects())
        for (const SceneVertex& v : object.triangles.vertices)
            weighted += v.weights.empty() ? 0 : 1;
    EXPECT_FALSE(instance->Bones().empty());
    EXPECT_GT(weighted, 0u) << "the beacon's vertices follow its bones";
    // The instance is released while the device is still open, before Shutdown.
    instance->Release();
    gGraphicsDevice.Shutdown();
}

} // namespace
