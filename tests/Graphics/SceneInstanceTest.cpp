#include "Graphics/SceneInstance.h"
#include "Graphics/MatrixStack.h"
#include "LightWave/LwFileOpen.h"
#include "Support/LwDiskOpener.h"
#include "Support/LwoWriter.h"
#include "Support/PlatformTestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

void WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(relative).parent_path());
    std::ofstream(relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& relative, const std::string& text) {
    WriteBytes(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

// Three one-point polygons at x = 0, 2 and 1.5, weighted to the bones "Base" and "Arm":
// the first all Base, the second all Arm, the third half each.
std::vector<uint8_t> WeightedPoints() {
    LwoWriter w;
    w.Begin("TAGS").S0("Skin").End();
    w.Begin("LAYR").U2(0).U2(0).Vec(0, 0, 0).S0("").End();
    w.Begin("PNTS").Vec(0, 0, 0).Vec(2, 0, 0).Vec(1.5f, 0, 0).End();
    w.Begin("VMAP").Id("WGHT").U2(1).S0("Base").Vx(0).F4(1).Vx(2).F4(0.5f).End();
    w.Begin("VMAP").Id("WGHT").U2(1).S0("Arm").Vx(1).F4(1).Vx(2).F4(0.5f).End();
    w.Begin("POLS").Id("FACE").U2(1).Vx(0).U2(1).Vx(1).U2(1).Vx(2).End();
    w.Begin("PTAG").Id("SURF").Vx(0).U2(0).Vx(1).U2(0).Vx(2).U2(0).End();
    w.Begin("SURF").S0("Skin").S0("").BeginSub("COLR").Vec(1, 1, 1).Vx(0).End().End();
    return LwoForm("LWO2", w.Bytes());
}

// The object with its two bones; Arm rests at (1, 0, 0) and turns a quarter to the
// right about it in the first second.
const char* kSkinnedScene = R"(LWSC
3

PreviewFirstFrame 1
PreviewLastFrame 60
FramesPerSecond 30

LoadObjectLayer 1 points.lwo

AddBone
BoneName Base
ParentItem 10000000
BoneRestPosition 0 0 0

AddBone
BoneName Arm
ParentItem 10000000
BoneRestPosition 1 0 0
BoneMotion
NumChannels 2
Channel 0
{ Envelope
  1
  Key 1 0 3 0 0 0 0 0 0
  Behaviors 1 1
}
Channel 3
{ Envelope
  2
  Key 0 0 3 0 0 0 0 0 0
  Key 1.5707963267948966 1 3 0 0 0 0 0 0
  Behaviors 1 1
}
)";

class SceneInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { lw_set_file_opener(LwTestDiskOpen); }
    void TearDown() override { lw_set_file_opener(nullptr); }

    // Loads scenes/<name> with its objects from "scenes"; the instance is released by the fixture.
    SceneInstance* Load(const std::string& name, const std::string& text) {
        WriteText("scenes/" + name, text);
        SceneInstance* s = SceneInstance::Load("scenes\\" + name, "scenes");
        if (s != nullptr)
            held.push_back(s);
        return s;
    }
    ~SceneInstanceTest() override {
        for (SceneInstance* s : held)
            s->Release();
    }

    // The skinning matrix of a bone: its bind matrix times the item transforms from the
    // owner object's child down to the bone, as the visuals build it.
    static plat::Matrix Skin(SceneInstance* s, int bone, double time) {
        std::vector<int> chain;
        const int owner = s->Bones()[bone].owner;
        for (int id = bone; id != owner && id > 0; id = s->Items()[id].parent)
            chain.insert(chain.begin(), id);
        MatrixStack pose;
        for (int id : chain)
            s->ApplyTransformToStack(pose, id, time);
        return MultiplyMatrices(*s->Bones()[bone].matrix, *pose);
    }

    static plat::Vec3 Skinned(SceneInstance* s, const SceneVertex& v, double time) {
        plat::Vec3 sum{0, 0, 0};
        for (const SkinWeight& w : v.weights) {
            const plat::Vec3 p = plat::vec3_transform_coord({v.x, v.y, v.z}, Skin(s, w.bone, time));
            sum = {sum.x + p.x * w.weight, sum.y + p.y * w.weight, sum.z + p.z * w.weight};
        }
        return sum;
    }

    PlatformTestFolder folder;
    std::vector<SceneInstance*> held;
};

TEST_F(SceneInstanceTest, ARootOnlySceneHasOneItemNamedScene) {
    SceneInstance* s = Load("root.lws", "LWSC\n3\n\nFramesPerSecond 30\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetRefCount(), 1);
    ASSERT_EQ(s->Items().size(), 1u);
    const SceneItem& root = s->Items().at(0);
    EXPECT_EQ(root.name, "Scene");
    EXPECT_EQ(root.kind, SceneItemKind::SceneRoot);
    EXPECT_EQ(root.parent, 0);
    EXPECT_TRUE(root.children.empty());
    EXPECT_TRUE(s->Bones().empty());
    EXPECT_TRUE(s->Objects().empty());
    EXPECT_EQ(s->GetName(), "scenes\\root.lws");
    EXPECT_EQ(s->GetPath(), "scenes\\root.lws");
    EXPECT_EQ(s->GetDirectory(), "scenes");
}

TEST_F(SceneInstanceTest, ItemsKeepTheirIdsKindsParentsAndChildren) {
    const char* text = "LWSC\n3\n\nAddNullObject Rig\n\nAddLight\nLightName Sun\nParentItem 10000000\n"
                       "\nAddCamera\nCameraName Eye\nTargetItem 10000000\n\nAddNullObject Prop\n"
                       "ParentItem 10000000\n\nAddBone\nBoneName Spine\nParentItem 10000001\n";
    SceneInstance* s = Load("items.lws", text);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Items().size(), 6u);
    struct Expect {
        int id;
        SceneItemKind kind;
        const char* name;
        int parent;
        int targetRef;
    };
    const Expect expected[] = {
        {1, SceneItemKind::Object, "Rig", 0, -1},         {2, SceneItemKind::Light, "Sun", 1, -1},
        {3, SceneItemKind::Camera, "Eye", 0, 0x10000000}, {4, SceneItemKind::Object, "Prop", 1, -1},
        {5, SceneItemKind::Bone, "Spine", 4, -1},
    };
    for (const Expect& e : expected) {
        const SceneItem& item = s->Items().at(e.id);
        EXPECT_EQ(item.kind, e.kind) << e.id;
        EXPECT_EQ(item.name, e.name) << e.id;
        EXPECT_EQ(item.parent, e.parent) << e.id;
        EXPECT_EQ(item.targetRef, e.targetRef) << e.id;
    }
    EXPECT_EQ(s->Items().at(0).children, (std::vector<int>{1, 3}));
    EXPECT_EQ(s->Items().at(1).children, (std::vector<int>{2, 4}));
    EXPECT_EQ(s->Items().at(4).children, (std::vector<int>{5}));
    // Null objects get empty records; the bone's owner is the object before it.
    ASSERT_EQ(s->Objects().size(), 2u);
    EXPECT_TRUE(s->Objects().at(1).empty);
    ASSERT_EQ(s->Bones().count(5), 1u);
    EXPECT_EQ(s->Bones().at(5).owner, 4);
}

TEST_F(SceneInstanceTest, LoopingParentsAreHungUnderTheRoot) {
    SceneInstance* s =
        Load("loop.lws", "LWSC\n3\n\nAddNullObject A\nParentItem 10000001\n\n"
                         "AddNullObject B\nParentItem 10000000\n\nAddNullObject C\nParentItem 10000002\n");
    ASSERT_NE(s, nullptr);
    // Every item is reached exactly once walking down from the root.
    std::vector<int> seen;
    std::vector<int> todo{0};
    while (!todo.empty() && seen.size() < 10) {
        const int id = todo.back();
        todo.pop_back();
        seen.push_back(id);
        for (int c : s->Items()[id].children)
            todo.push_back(c);
    }
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(SceneInstanceTest, TimeRangeComesFromThePreviewFrames) {
    struct Case {
        const char* settings;
        double start;
        double end;
    };
    const Case cases[] = {
        {"PreviewFirstFrame 1\nPreviewLastFrame 60\nFramesPerSecond 30\n", 1.0 / 30, 2.0},
        {"PreviewFirstFrame 0\nPreviewLastFrame 90\nFramesPerSecond 60\n", 0.0, 1.5},
        // A rate of 0 cannot convert frames; the default rate stands in.
        {"PreviewFirstFrame 3\nPreviewLastFrame 30\nFramesPerSecond 0\n", 0.1, 1.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SceneInstance* s = Load("t" + std::to_string(n++) + ".lws", std::string("LWSC\n3\n\n") + c.settings);
        ASSERT_NE(s, nullptr);
        EXPECT_DOUBLE_EQ(s->GetStartTime(), c.start) << c.settings;
        EXPECT_DOUBLE_EQ(s->GetEndTime(), c.end) << c.settings;
    }
}

TEST_F(SceneInstanceTest, ItemMatricesFollowTheMotionAndThePivot) {
    SceneInstance* s =
        Load("pivot.lws", "LWSC\n3\n\nAddNullObject P\nPivotPosition 1 0 0\n\n"
                          "AddNullObject M\nObjectMotion\nNumChannels 1\nChannel 1\n{ Envelope\n"
                          "  2\n  Key 0 0 3 0 0 0 0 0 0\n  Key 4 2 3 0 0 0 0 0 0\n"
                          "  Behaviors 1 1\n}\n");
    ASSERT_NE(s, nullptr);
    plat::Matrix m;
    s->GetItemMatrix(&m, 1, 0.0);
    EXPECT_EQ(m.m[3][0], -1.0f);
    EXPECT_EQ(m.m[3][1], 0.0f);
    EXPECT_EQ(m.m[3][2], 0.0f);
    EXPECT_EQ(m.m[0][0], 1.0f);
    s->GetItemMatrix(&m, 2, 1.0);
    EXPECT_FLOAT_EQ(m.m[3][1], 2.0f);

    // An id that is not there evaluates to the identity and is added.
    const size_t count = s->Items().size();
    Transform t;
    s->EvaluateTransform(&t, 42, 1.0);
    EXPECT_EQ(t.position.x, 0.0f);
    EXPECT_EQ(t.rotation.w, 1.0f);
    EXPECT_EQ(t.scale.y, 1.0f);
    EXPECT_EQ(s->Items().size(), count + 1);
}

TEST_F(SceneInstanceTest, UnreadableScenesGiveNothing) {
    WriteText("scenes/bad.lws", "LWSC\n7\n");
    WriteText("scenes/empty.lws", "");
    // A path too long for the scene library must not be cut down to another file's name.
    const std::string stem(248, 'a');
    WriteText("scenes/" + stem, "LWSC\n3\n\nAddNullObject A\n");
    for (const std::string& path : std::vector<std::string>{"scenes\\none.lws", "scenes\\bad.lws",
                                                            "scenes\\empty.lws", "scenes\\" + stem + ".lws"})
        EXPECT_EQ(SceneInstance::Load(path, "scenes"), nullptr) << path;
}

TEST_F(SceneInstanceTest, ObjectsThatCannotBeReadStillGetARecord) {
    SceneInstance* s = Load("missing.lws", "LWSC\n3\n\nLoadObjectLayer 1 nothing.lwo\n\nAddNullObject N\n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Objects().size(), 2u);
    EXPECT_TRUE(s->Objects().at(1).empty);
    EXPECT_TRUE(s->Objects().at(1).points.vertices.empty());
}

TEST_F(SceneInstanceTest, ABoneWithoutItsOwnerHereKeepsTheIdentity) {
    SceneInstance* s = Load("lone.lws", "LWSC\n3\n\nAddBone\nBoneName Lone\nBoneRestPosition 1 2 3\n\n"
                                        "AddNullObject After\n");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Bones().count(1), 1u);
    const BoneMatrixEntry& e = s->Bones().at(1);
    EXPECT_NE(e.owner, 2);
    EXPECT_EQ(e.restPosition.y, 2.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ((*e.matrix).m[r][c], r == c ? 1.0f : 0.0f);
}

TEST_F(SceneInstanceTest, ABonePlayingItsMotionMovesTheVerticesItWeighs) {
    WriteBytes("scenes/points.lwo", WeightedPoints());
    SceneInstance* s = Load("skin.lws", kSkinnedScene);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Objects().count(1), 1u);
    const SceneObject& object = s->Objects().at(1);
    EXPECT_EQ(object.boneIds, (std::vector<int>{2, 3}));
    const std::vector<SceneVertex>& v = object.points.vertices;
    ASSERT_EQ(v.size(), 3u);
    ASSERT_EQ(v[0].weights.size(), 1u);
    EXPECT_EQ(v[0].weights[0].bone, 2);
    ASSERT_EQ(v[1].weights.size(), 1u);
    EXPECT_EQ(v[1].weights[0].bone, 3);
    EXPECT_FLOAT_EQ(v[1].weights[0].weight, 1.0f);
    ASSERT_EQ(v[2].weights.size(), 2u);
    EXPECT_FLOAT_EQ(v[2].weights[0].weight, 0.5f);

    // The bind matrix undoes the rest placement.
    const plat::Matrix& bind = *s->Bones().at(3).matrix;
    EXPECT_FLOAT_EQ(bind.m[3][0], -1.0f);

    // At rest nothing moves; a second later Arm has turned its vertices about (1, 0, 0).
    struct Case {
        double time;
        plat::Vec3 expected[3];
    };
    const Case cases[] = {
        {0.0, {{0, 0, 0}, {2, 0, 0}, {1.5f, 0, 0}}},
        {1.0, {{0, 0, 0}, {1, 0, -1}, {1.25f, 0, -0.25f}}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < 3; ++i) {
            const plat::Vec3 p = Skinned(s, v[i], c.time);
            EXPECT_NEAR(p.x, c.expected[i].x, 1e-5) << "t " << c.time << " vertex " << i;
            EXPECT_NEAR(p.y, c.expected[i].y, 1e-5) << "t " << c.time << " vertex " << i;
            EXPECT_NEAR(p.z, c.expected[i].z, 1e-5) << "t " << c.time << " vertex " << i;
        }
}

// Bone B hangs under bone A; both rest one unit further along x, A turned a quarter to the
// right at rest. A's motion starts at its rest and turns back to straight in one second.
const char* kBoneChain = R"(LWSC
3

AddNullObject Body

AddBone
BoneName A
ParentItem 10000000
BoneRestPosition 1 0 0
BoneRestDirection 90 0 0
BoneMotion
NumChannels 2
Channel 0
{ Envelope
  1
  Key 1 0 3 0 0 0 0 0 0
  Behaviors 1 1
}
Channel 3
{ Envelope
  2
  Key 1.5707963267948966 0 3 0 0 0 0 0 0
  Key 0 1 3 0 0 0 0 0 0
  Behaviors 1 1
}

AddBone
BoneName B
ParentItem 40000000
BoneRestPosition 0 0 1
BoneMotion
NumChannels 1
Channel 2
{ Envelope
  1
  Key 1 0 3 0 0 0 0 0 0
  Behaviors 1 1
}
)";

TEST_F(SceneInstanceTest, BindMatricesUndoTheRestPoseDownABoneChain) {
    SceneInstance* s = Load("chain.lws", kBoneChain);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->Bones().at(2).owner, 1);
    ASSERT_EQ(s->Items().at(3).parent, 2);
    // At rest both skinning matrices are the identity.
    for (int bone : {2, 3}) {
        const plat::Matrix m = Skin(s, bone, 0.0);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(m.m[r][c], r == c ? 1.0f : 0.0f, 1e-6) << bone << " " << r << c;
    }
    // B's rest end, (1, 0, 0) turned a quarter right plus (0, 0, 1) in A's frame, is
    // (1, 0, 0) + (1, 0, 0) = (2, 0, 0). When A turns back to straight, B swings round A's
    // root at (1, 0, 0) to (1, 0, 1).
    const plat::Vec3 p = plat::vec3_transform_coord({2, 0, 0}, Skin(s, 3, 1.0));
    EXPECT_NEAR(p.x, 1.0f, 1e-5);
    EXPECT_NEAR(p.y, 0.0f, 1e-5);
    EXPECT_NEAR(p.z, 1.0f, 1e-5);
}

TEST_F(SceneInstanceTest, HoldersShareOneInstance) {
    SceneInstance* s = SceneInstance::Create();
    EXPECT_EQ(s->GetRefCount(), 1);
    EXPECT_EQ(s->AddRef(), 2);
    EXPECT_EQ(s->Release(), 1);
    EXPECT_EQ(s->Release(), 0); // destroyed; the sanitizers see any later use
}

} // namespace
