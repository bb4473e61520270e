// The scene visuals attached to an actor's node: the time wrap, the skinning of objects by their
// bones, culling by sidedness, the marked objects, the flat twin's vertex colour, and a scene that
// cannot be read.
#include "Visual/Stage/VisualSceneGraph.h"
#include "Visual/Stage/VisualSceneGraphFlat.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneInstance.h"
#include "Graphics/SceneNode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(VisualSceneGraph, TimeWrapsByTheSceneLengthKeepingItsSign) {
    struct Case {
        float seconds;
        double end;
        float wrapped;
    };
    const Case cases[] = {{2.5f, 10.0, 2.5f},
                          {12.5f, 10.0, 2.5f},
                          {-12.5f, 10.0, -2.5f},
                          {10.0f, 10.0, 0.0f},
                          // A scene of no length does not divide.
                          {7.0f, 0.0, 7.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(SceneGraphVisual::WrapTime(c.seconds, c.end), c.wrapped) << c.seconds << " " << c.end;
}

// An object item 1 with one bone item 2 below it; two vertices, one weighted fully to the bone.
class SkinnedScene : public ::testing::Test {
protected:
    void SetUp() override {
        scene = SceneInstance::Create();
        auto& items = scene->Items();
        items[0].kind = SceneItemKind::SceneRoot;
        items[0].children = {1};
        items[1].kind = SceneItemKind::Object;
        items[1].parent = 0;
        items[1].children = {2};
        items[2].kind = SceneItemKind::Bone;
        items[2].parent = 1;
        scene->Bones()[2];
        SceneObject& object = scene->Objects()[1];
        object.empty = false;
        for (const float x : {1.0f, 2.0f}) {
            SceneVertex v;
            v.x = x;
            v.attributes.emplace_back();
            v.attributes.front().normal[2] = 1.0f;
            v.attributes.front().color[0] = 1.0f;
            v.attributes.front().color[3] = 1.0f;
            object.triangles.vertices.push_back(v);
        }
        object.triangles.vertices[0].weights.push_back(SkinWeight{2, 1.0f});
    }
    void TearDown() override { scene->Release(); }
    // The bone moves up by 3 and turns a quarter about z.
    void PoseBone() {
        ItemMotion& motion = scene->Items()[2].motion;
        motion.GetChannel(ItemMotion::kPositionY).defaultValue = 3.0;
        motion.GetChannel(ItemMotion::kBank).defaultValue = 1.5707963267948966;
        motion.SetControllers(ItemMotion::kControllerKeyframes, ItemMotion::kControllerKeyframes);
    }
    SceneInstance* scene = nullptr;
};

TEST_F(SkinnedScene, AWeightedVertexMovesWithItsBoneAndTheOthersStay) {
    std::vector<VisualSceneGraph::Vertex> vertices;
    // At rest (no bone transform) nothing moves.
    VisualSceneGraph::BuildVertices(*scene, 1, 0.0, &vertices);
    ASSERT_EQ(vertices.size(), 2u);
    EXPECT_FLOAT_EQ(vertices[0].x, 1.0f);
    EXPECT_FLOAT_EQ(vertices[0].y, 0.0f);

    PoseBone();
    const std::map<int, plat::Matrix> bones = VisualSceneGraph::BoneMatrices(*scene, 1, 0.0);
    ASSERT_EQ(bones.count(1), 1u);
    ASSERT_EQ(bones.count(2), 1u);
    VisualSceneGraph::BuildVertices(*scene, 1, 0.0, &vertices);
    const plat::Vec3 expected = plat::vec3_transform_coord({1.0f, 0.0f, 0.0f}, bones.at(2));
    EXPECT_NEAR(vertices[0].x, expected.x, 1e-5f);
    EXPECT_NEAR(vertices[0].y, expected.y, 1e-5f);
    // The unweighted vertex stays, the weighted one is not where it was.
    EXPECT_FLOAT_EQ(vertices[1].x, 2.0f);
    EXPECT_FLOAT_EQ(vertices[1].y, 0.0f);
    EXPECT_GT(std::fabs(vertices[0].x - 1.0f) + std::fabs(vertices[0].y), 1.0f);
    // Normals turn but do not move: still of unit length.
    EXPECT_NEAR(std::sqrt(vertices[0].nx * vertices[0].nx + vertices[0].ny * vertices[0].ny +
                          vertices[0].nz * vertices[0].nz),
                1.0f, 1e-5f);
    EXPECT_EQ(vertices[0].colour, 0xFFFF0000u);
}

// A normal follows the bone's turn alone: taken with the bone's move as well, the normal of a
// moved vertex would lean towards the move.
TEST_F(SkinnedScene, AWeightedNormalTurnsWithItsBoneButDoesNotLeanWithItsMove) {
    const float tilt = std::sqrt(0.5f);
    SceneVertex& v = scene->Objects()[1].triangles.vertices[0];
    v.attributes.front().normal[0] = tilt;
    v.attributes.front().normal[2] = tilt;
    PoseBone();
    const plat::Matrix bone = VisualSceneGraph::BoneMatrices(*scene, 1, 0.0).at(2);
    std::vector<VisualSceneGraph::Vertex> vertices;
    VisualSceneGraph::BuildVertices(*scene, 1, 0.0, &vertices);
    const plat::Vec3 turned = plat::vec3_normalize(plat::vec3_transform_normal({tilt, 0.0f, tilt}, bone));
    const plat::Vec3 leaning = plat::vec3_normalize(plat::vec3_transform_coord({tilt, 0.0f, tilt}, bone));
    // The quarter turn about z takes x to y; z stays.
    EXPECT_NEAR(std::fabs(turned.y), tilt, 1e-5f);
    EXPECT_NEAR(turned.z, tilt, 1e-5f);
    EXPECT_GT(std::fabs(turned.y - leaning.y) + std::fabs(turned.z - leaning.z), 0.1f);
    EXPECT_NEAR(vertices[0].nx, turned.x, 1e-5f);
    EXPECT_NEAR(vertices[0].ny, turned.y, 1e-5f);
    EXPECT_NEAR(vertices[0].nz, turned.z, 1e-5f);
}

TEST_F(SkinnedScene, WithoutBonesInTheSceneVerticesAreDrawnAsStored) {
    PoseBone();
    scene->Bones().clear();
    std::vector<VisualSceneGraph::Vertex> vertices;
    VisualSceneGraph::BuildVertices(*scene, 1, 0.0, &vertices);
    EXPECT_FLOAT_EQ(vertices[0].x, 1.0f);
    EXPECT_FLOAT_EQ(vertices[0].y, 0.0f);
}

TEST(VisualSceneGraph, OneSidedSurfacesAreCulledAndMarkedObjectsHideOnlyWhenAsked) {
    EXPECT_EQ(VisualSceneGraph::CullValue(false), 3);
    EXPECT_EQ(VisualSceneGraph::CullValue(true), 1);

    VisualSceneGraph graph(VisualScriptLine{"scenegraph", "g"});
    const std::string marked = std::string("Arm") + Txt(txt::GraphOptionalMark);
    EXPECT_TRUE(graph.DrawsObject(marked));
    graph.SetShowMarked(false);
    EXPECT_FALSE(graph.DrawsObject(marked));
    EXPECT_TRUE(graph.DrawsObject("Core"));
    // Show and hide both put the marked objects back.
    graph.Show();
    EXPECT_TRUE(graph.DrawsObject(marked));
    graph.SetShowMarked(false);
    graph.Hide();
    EXPECT_TRUE(graph.DrawsObject(marked));
}

// The shared part of both visuals on a scene file that is not there.
class MissingScene : public SceneGraphVisual {
public:
    MissingScene() : SceneGraphVisual("data\\scene\\nosuchscene.lws", "data\\scene", "\\") {}
    int draws = 0;

protected:
    bool DrawScene() override {
        ++draws;
        return true;
    }
};

TEST(VisualSceneGraph, AVisualWhoseSceneCannotBeReadRefusesToDraw) {
    ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    MissingScene flat;
    EXPECT_FALSE(flat.IsLoaded());
    EXPECT_FALSE(flat.IsShown());
    EXPECT_FLOAT_EQ(flat.GetOpacity(), 0.0f);
    EXPECT_EQ(flat.GetAnchorNode(), -1);
    EXPECT_TRUE(flat.Command(VisualCommand{"f", Txt(txt::VisualKeywordShow)}));
    EXPECT_TRUE(flat.IsShown());
    EXPECT_FALSE(flat.Draw());
    EXPECT_FALSE(flat.Command(VisualCommand{"f"}));
    EXPECT_FALSE(flat.Command(VisualCommand{"f", "spin"}));
    EXPECT_EQ(flat.draws, 0);
    flat.SetTime(12.0f);
    EXPECT_FLOAT_EQ(flat.GetTime(), 12.0f);
    gGraphicsDevice.Shutdown();
}

TEST(VisualSceneGraph, TheAnchorMatrixChainsTheLocalMatricesUpToTheTop) {
    ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    VisualSceneGraph graph(VisualScriptLine{"scenegraph", "g"});
    const int parent = gGraphicsDevice.CreateNode();
    const int child = gGraphicsDevice.CreateNode();
    gGraphicsDevice.GetNode(parent)->SetPosition({10.0f, 0.0f, 0.0f});
    gGraphicsDevice.GetNode(child)->SetPosition({0.0f, 5.0f, 0.0f});
    gGraphicsDevice.GetNode(child)->SetParent(gGraphicsDevice.GetNode(parent), false);
    gGraphicsDevice.GetNode(child)->SetColorRGBA(0.25f, 0.5f, 0.75f, 1.0f, false);
    graph.SetAnchorNode(child);
    const plat::Vec3 origin = plat::vec3_transform_coord({0.0f, 0.0f, 0.0f}, graph.AnchorMatrix());
    EXPECT_FLOAT_EQ(origin.x, 10.0f);
    EXPECT_FLOAT_EQ(origin.y, 5.0f);
    EXPECT_FLOAT_EQ(graph.AnchorColour().g, 0.5f);
    // Without an anchor: the identity, and black.
    graph.SetAnchorNode(-1);
    EXPECT_FLOAT_EQ(plat::vec3_transform_coord({1.0f, 2.0f, 3.0f}, graph.AnchorMatrix()).y, 2.0f);
    EXPECT_FLOAT_EQ(graph.AnchorColour().r, 0.0f);
    gGraphicsDevice.Shutdown();
}

TEST(VisualSceneGraphFlat, AVertexTakesTheOpacityAsAlphaAndTheAnchorColourAdded) {
    const float red[4] = {0.5f, 0.0f, 0.0f, 0.2f};
    EXPECT_EQ(VisualSceneGraphFlat::VertexColour(red, 1.0f, Color(0.0f, 0.0f, 0.0f, 0.0f)), 0xFF800000u);
    EXPECT_EQ(VisualSceneGraphFlat::VertexColour(red, 0.0f, Color(0.25f, 1.0f, 0.0f, 0.0f)), 0x00BFFF00u);
    // Channels past 1 are clamped when packed.
    EXPECT_EQ(VisualSceneGraphFlat::VertexColour(red, 0.5f, Color(1.0f, 0.0f, 0.0f, 0.0f)) >> 16 & 0xFFu,
              0xFFu);
}

} // namespace
