/*
 * Exercises the camera and node registries of the one shared graphics device: how ids are given
 * out, looked up, freed and reused, and how whole trees are copied and destroyed. Creating returns
 * a number, and the pointer is then fetched by that number, giving null once the slot is free.
 * Because the device outlives a single test, the fixture destroys what remains; the camera test
 * relies on this, as it expects indices to start at 0.
 */
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"

#include <gtest/gtest.h>

namespace {

// Every test leaves the registries of the shared device empty.
class SceneRegistryTest : public ::testing::Test {
protected:
    // Walks over slots, some of them already free; these read as null, which DestroyNodeTree
    // refuses without harm. Destroying a camera also destroys the nodes below it, so the second
    // loop deals with the trees that hang on no camera.
    void TearDown() override {
        for (size_t i = 0; i < gGraphicsDevice.CameraRegistrySize(); ++i)
            gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetCamera(static_cast<int>(i)));
        for (size_t i = 0; i < gGraphicsDevice.NodeRegistrySize(); ++i)
            gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(static_cast<int>(i)));
    }
};

// The node ids are kept as returned and no starting value is assumed. Freeing the fourth of five
// must make its id the next one given out, ahead of a new one at the end.
TEST_F(SceneRegistryTest, DestroyedIdsAreReusedFirst) {
    int ids[5];
    for (int& id : ids)
        id = gGraphicsDevice.CreateNode();
    ASSERT_EQ(gGraphicsDevice.GetNode(ids[3])->GetId(), ids[3]);
    ASSERT_TRUE(gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(ids[3])));
    EXPECT_EQ(gGraphicsDevice.GetNode(ids[3]), nullptr);
    EXPECT_EQ(gGraphicsDevice.CreateNode(), ids[3]);
    // Ids out of range on either side are answered with null, so callers may look up a stored id
    // without checking it first.
    EXPECT_EQ(gGraphicsDevice.GetNode(-1), nullptr);
    EXPECT_EQ(gGraphicsDevice.GetNode(1 << 20), nullptr);
    EXPECT_FALSE(gGraphicsDevice.DestroyNodeTree(nullptr));
}

// CreateCamera returns an index, while the id of the camera as a node is -100 minus that index, so
// index 2 has id -102. The negative range keeps cameras apart from ordinary node ids.
TEST_F(SceneRegistryTest, CameraIndexAndIdCorrespond) {
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(gGraphicsDevice.CreateCamera(), i);
    CameraNode* cam = gGraphicsDevice.GetCamera(2);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetId(), -102);
    const int child = gGraphicsDevice.CreateNode();
    gGraphicsDevice.GetNode(child)->SetParent(cam, false);
    // The tree goes as a whole: the child disappears from the node registry together with its
    // camera, while the neighbouring camera at index 1 stays.
    ASSERT_TRUE(gGraphicsDevice.DestroyNodeTree(cam));
    EXPECT_EQ(gGraphicsDevice.GetCamera(2), nullptr);
    EXPECT_EQ(gGraphicsDevice.GetNode(child), nullptr);
    EXPECT_NE(gGraphicsDevice.GetCamera(1), nullptr);
    EXPECT_EQ(gGraphicsDevice.CreateCamera(), 2);
}

TEST_F(SceneRegistryTest, FindCameraPrefersTheLowerIndex) {
    gGraphicsDevice.CreateCamera();
    gGraphicsDevice.CreateCamera();
    gGraphicsDevice.CreateCamera();
    gGraphicsDevice.GetCamera(1)->SetName("s1");
    gGraphicsDevice.GetCamera(2)->SetName("s1");
    EXPECT_EQ(gGraphicsDevice.FindCamera("s1"), gGraphicsDevice.GetCamera(1));
    // Names are compared with regard to case.
    EXPECT_EQ(gGraphicsDevice.FindCamera("S1"), nullptr);
}

// The extension is checked with regard to case, so the mixed form "Lwo" is refused like an unknown
// one. The registry size must not change either: a refused load may leave no slot behind.
TEST_F(SceneRegistryTest, LoadModelWithoutAKnownExtensionCreatesNothing) {
    const size_t before = gGraphicsDevice.NodeRegistrySize();
    for (const char* path : {"model", "model.txt", "model.Lwo"})
        EXPECT_EQ(gGraphicsDevice.LoadModel(path, ""), -1) << path;
    EXPECT_EQ(gGraphicsDevice.LoadModel(nullptr, ""), -1);
    EXPECT_EQ(gGraphicsDevice.LoadScene(nullptr, ""), -1);
    EXPECT_EQ(gGraphicsDevice.NodeRegistrySize(), before);
}

TEST_F(SceneRegistryTest, InstantiatedTreeIsIndependentOfItsTemplate) {
    const int t = gGraphicsDevice.CreateNode();
    const int c1 = gGraphicsDevice.CreateNode();
    const int c2 = gGraphicsDevice.CreateNode();
    SceneNode* tmpl = gGraphicsDevice.GetNode(t);
    gGraphicsDevice.GetNode(c1)->SetParent(tmpl, false);
    gGraphicsDevice.GetNode(c2)->SetParent(tmpl, false);
    gGraphicsDevice.GetNode(c2)->SetPosition({1.0f, 2.0f, 3.0f});

    const int inst = gGraphicsDevice.InstantiateNodeTree(tmpl);
    ASSERT_GE(inst, 0);
    SceneNode* root = gGraphicsDevice.GetNode(inst);
    ASSERT_EQ(root->GetChildren().size(), 2u);
    // An instance node has its own place in the tree but draws through the template node it was
    // made from, for children as well as for the root. Positions are copied, as the z of 3 shows.
    EXPECT_EQ(root->GetDrawable(), tmpl);
    EXPECT_EQ(root->GetChildren()[1]->GetDrawable(), gGraphicsDevice.GetNode(c2));
    EXPECT_EQ(root->GetChildren()[1]->GetLocalPosition().z, 3.0f);
    // The ids are collected before the tree is destroyed, since root and its children are dangling
    // pointers afterwards.
    std::vector<int> newIds{inst, root->GetChildren()[0]->GetId(), root->GetChildren()[1]->GetId()};
    for (int id : newIds)
        EXPECT_TRUE(id != t && id != c1 && id != c2);

    ASSERT_TRUE(gGraphicsDevice.DestroyNodeTree(root));
    for (int id : newIds)
        EXPECT_EQ(gGraphicsDevice.GetNode(id), nullptr);
    EXPECT_EQ(gGraphicsDevice.GetNode(t), tmpl);
    EXPECT_EQ(tmpl->GetChildren().size(), 2u);
    EXPECT_EQ(gGraphicsDevice.InstantiateNodeTree(nullptr), -1);
}

// Instances point at template nodes for drawing, so destroying the template has to reset these
// pointers throughout the instance tree. Otherwise the next draw would follow a pointer to a
// deleted node. The instance nodes themselves live on.
TEST_F(SceneRegistryTest, DestroyingATemplateFirstLeavesItsInstancesDrawingNothing) {
    const int t = gGraphicsDevice.CreateMeshNode();
    const int c = gGraphicsDevice.CreateNode();
    gGraphicsDevice.GetNode(c)->SetParent(gGraphicsDevice.GetNode(t), false);
    const int inst = gGraphicsDevice.InstantiateNodeTree(gGraphicsDevice.GetNode(t));
    SceneNode* root = gGraphicsDevice.GetNode(inst);
    ASSERT_NE(QueryMeshNode(root), nullptr);
    ASSERT_EQ(root->GetChildren().size(), 1u);
    SceneNode* child = root->GetChildren()[0];
    ASSERT_TRUE(gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(t)));
    EXPECT_EQ(root->GetDrawable(), nullptr);
    EXPECT_EQ(child->GetDrawable(), nullptr);
}

} // namespace
