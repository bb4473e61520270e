/*
 * Checks the placement arithmetic of scene nodes and the parent and child links between them, with
 * no graphics device. Transforms are tested by pushing a point or a matrix through them and
 * comparing against hand-worked numbers or a second route to the same result. The tests that need
 * a hierarchy build a small fixed tree, whose attachment order decides the expected search and
 * teardown orders. Nodes made as locals are linked by plain pointers, so declaration order and
 * explicit unlinking matter there.
 */
#include "Graphics/SceneNode.h"
#include "Graphics/CameraNode.h"
#include "Graphics/MatrixStack.h"
#include "Graphics/RenderPassSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

void ExpectNear(const plat::Vec3& a, const plat::Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Compares component by component, so q and -q fail here although they are the same rotation; a
// caller whose sign may differ must align it first.
void ExpectNear(const plat::Quat& a, const plat::Quat& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
    EXPECT_NEAR(a.w, b.w, tol);
}

TEST(TransformTest, LocalMatrixAppliesPivotScaleRotationPosition) {
    Transform t;
    t.pivotPosition = {1.0f, 0.0f, 0.0f};
    t.scale = {2.0f, 2.0f, 2.0f};
    t.rotation = plat::quat_rotation_axis({0.0f, 1.0f, 0.0f}, 1.5707964f);
    t.position = {10.0f, 0.0f, 0.0f};
    // (3,0,0) - pivot = (2,0,0); scaled (4,0,0); a quarter turn about +y takes +x to -z; then moved.
    ExpectNear(plat::vec3_transform_coord({3.0f, 0.0f, 0.0f}, t.ToMatrix()), {10.0f, 0.0f, -4.0f});
    // The node's transform must run before what the stack already holds. In the reverse order the
    // raised point (3,5,0) would be scaled too and end at y = 10 instead of 5.
    MatrixStack st;
    st.Set(plat::mat_translation(0.0f, 5.0f, 0.0f));
    t.ApplyToStack(st);
    ExpectNear(plat::vec3_transform_coord({3.0f, 0.0f, 0.0f}, *st), {10.0f, 5.0f, -4.0f});
}

TEST(SceneNodeTest, YawIsAppliedBeforeTheOldRotation) {
    SceneNode n;
    const plat::Quat q = plat::quat_rotation_axis({1.0f, 0.0f, 0.0f}, 0.4f);
    n.SetRotation(q);
    n.RotateYaw(0.9f);
    ExpectNear(n.GetRotation(), plat::quat_multiply(plat::quat_rotation_yaw_pitch_roll(0.9f, 0.0f, 0.0f), q));
    // Exact equality holds because the node still has unit scale and no offset, leaving the
    // rotation as the whole matrix.
    EXPECT_TRUE(n.GetLocalMatrix() == plat::mat_rotation_quaternion(n.GetRotation()));
}

TEST(SceneNodeTest, SetLocalMatrixRoundTripsScaleRotationPosition) {
    SceneNode n;
    Transform t;
    t.scale = {2.0f, 3.0f, 0.5f};
    t.rotation = plat::quat_rotation_axis({1.0f, 1.0f, 0.0f}, 0.8f);
    t.position = {1.0f, -2.0f, 7.0f};
    n.SetLocalMatrix(t.ToMatrix());
    ExpectNear(n.GetScale(), t.scale);
    ExpectNear(n.GetLocalPosition(), t.position);
    const plat::Quat r = n.GetRotation();
    // Decomposing a matrix may return either sign of the quaternion. The expected w is cos(0.4),
    // about 0.92, far enough from zero for its sign to pick the matching one.
    const float sign = r.w * t.rotation.w < 0.0f ? -1.0f : 1.0f;
    ExpectNear({r.x * sign, r.y * sign, r.z * sign, r.w * sign}, t.rotation);
}

// Root 0 holds a (1) and b (3), which hold a1 (2) and b1 (4); both leaves are named "x" so
// searches have a duplicate to choose from. Tree never deletes the four raw pointers itself but
// leaves them to DestroyTree, after which the unique_ptr deletes the root.
struct Tree {
    std::unique_ptr<SceneNode> root = std::make_unique<SceneNode>(NodeDesc(0));
    SceneNode* a = new SceneNode(NodeDesc(1));
    SceneNode* a1 = new SceneNode(NodeDesc(2));
    SceneNode* b = new SceneNode(NodeDesc(3));
    SceneNode* b1 = new SceneNode(NodeDesc(4));
    Tree() {
        a->SetName("a");
        b->SetName("b");
        a1->SetName("x");
        b1->SetName("x");
        a->SetParent(root.get(), false);
        b->SetParent(root.get(), false);
        a1->SetParent(a, false);
        b1->SetParent(b, false);
    }
    ~Tree() { root->DestroyTree(nullptr); }
};

TEST(SceneNodeTest, ReparentingRefusesCyclesAndCameras) {
    Tree t;
    EXPECT_FALSE(t.a->SetParent(t.a, false));
    // Refusal must leave both ends of the old links intact, hence the checks on parents and on the
    // root's child count.
    EXPECT_FALSE(t.a->SetParent(t.a1, true));
    EXPECT_EQ(t.a->GetParent(), t.root.get());
    EXPECT_EQ(t.a1->GetParent(), t.a);
    EXPECT_EQ(t.root->GetChildren().size(), 2u);
    CameraNode cam;
    EXPECT_FALSE(cam.SetParent(t.root.get(), false));
    EXPECT_EQ(cam.GetParent(), nullptr);
    EXPECT_EQ(t.root->GetChildren().size(), 2u);
}

TEST(SceneNodeTest, FindByNameIsPreOrderAndEmptyNameFindsTheStart) {
    Tree t;
    EXPECT_EQ(t.root->FindByName(""), t.root.get());
    // Both leaves match; a was attached first, so its leaf is met before b's. Starting at b leaves
    // only id 4 to find.
    EXPECT_EQ(t.root->FindByName("x"), t.a1);
    EXPECT_EQ(t.b->FindIdByName("x"), 4);
    EXPECT_EQ(t.root->FindIdByName("nothing"), -1);
}

TEST(SceneNodeTest, DestroyTreeListsIdsInPostOrderAndKeepsTheNode) {
    // Declared before the tree so that it outlives it.
    SceneNode top(NodeDesc(9));
    Tree t;
    t.root->SetParent(&top, false);
    std::vector<int> ids;
    EXPECT_TRUE(t.root->DestroyTree(&ids));
    // Children come before their parent, and the starting node's own id is last.
    EXPECT_EQ(ids, (std::vector<int>{2, 1, 4, 3, 0}));
    EXPECT_TRUE(t.root->GetChildren().empty());
    EXPECT_TRUE(top.GetChildren().empty());
    EXPECT_EQ(t.root->GetParent(), nullptr);
    EXPECT_EQ(t.root->GetId(), 0);
}

TEST(SceneNodeTest, InvisibleNodeHidesItsSubtreeAndLeavesTheStackAlone) {
    // Draw content only runs with a device; walk the tree through Render and
    // check the stack bookkeeping that every pass relies on.
    SceneNode root;
    SceneNode child;
    child.SetParent(&root, false);
    child.SetVisible(false);
    MatrixStack st;
    RenderPassSettings ctx;
    ctx.matrixStack = &st;
    EXPECT_TRUE(child.Render(ctx));
    EXPECT_EQ(st.Depth(), 0u);
    // A non-identity placement makes a forgotten pop show up as a leftover translation on the
    // stack.
    root.SetPosition({1.0f, 2.0f, 3.0f});
    EXPECT_TRUE(root.Render(ctx));
    EXPECT_EQ(st.Depth(), 0u);
    EXPECT_TRUE(*st == plat::mat_identity());
    // Locals die in reverse order, child first; unlinking here means neither node refers to the
    // other during destruction.
    child.SetParent(nullptr, false);
}

TEST(SceneNodeTest, InstanceFromCopiesPlacementAndNullOnlyClearsTheDrawable) {
    SceneNode src(NodeDesc(1));
    src.SetName("src");
    src.SetPosition({1.0f, 2.0f, 3.0f});
    src.SetColorRGBA(0.5f, 0.25f, 0.0f, 1.0f, false);
    SceneNode inst(NodeDesc(2));
    inst.SetBreakFactor(0.75f, false);
    EXPECT_TRUE(inst.InstanceFrom(&src));
    EXPECT_EQ(inst.GetDrawable(), &src);
    EXPECT_EQ(inst.GetName(), "src");
    EXPECT_TRUE(inst.GetLocalMatrix() == src.GetLocalMatrix());
    EXPECT_EQ(inst.GetColor()->g, 0.25f);
    // The break factor stays the instance's own, unlike name, matrix and colour.
    EXPECT_EQ(inst.GetBreakFactor(), 0.75f);
    EXPECT_TRUE(inst.InstanceFrom(nullptr));
    EXPECT_EQ(inst.GetDrawable(), nullptr);
    ExpectNear(inst.GetLocalPosition(), {1.0f, 2.0f, 3.0f});
}

TEST(SceneNodeTest, TypeQueriesAnswerOwnAndBaseIdsOnly) {
    SceneNode n;
    CameraNode c;
    void* out = &n;
    EXPECT_EQ(n.QueryType(kSceneNodeTypeId, &out), kNodeQueryOk);
    EXPECT_EQ(out, &n);
    // A failed query must also overwrite the pointer left by the earlier success with null.
    EXPECT_EQ(n.QueryType(kCameraNodeTypeId, &out), kNodeQueryFail);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(c.QueryType(kSceneNodeTypeId, &out), kNodeQueryOk);
    EXPECT_EQ(c.QueryType(kCameraNodeTypeId, &out), kNodeQueryOk);
    EXPECT_EQ(c.QueryType(kSceneCameraTypeId, &out), kNodeQueryFail);
    EXPECT_EQ(c.QueryType(kMeshNodeTypeId, &out), kNodeQueryFail);
    EXPECT_EQ(AsCameraNode(&c), &c);
    EXPECT_EQ(AsCameraNode(&n), nullptr);
    EXPECT_EQ(AsCameraNode(nullptr), nullptr);
}

TEST(SceneNodeTest, SubtreeColourReachesEveryDescendant) {
    Tree t;
    t.root->SetColorRGBA(0.1f, 0.2f, 0.3f, 0.4f, true);
    EXPECT_EQ(t.b1->GetColor()->b, 0.3f);
    // Without the subtree flag the value stops at a, so its child keeps 0.
    t.a->SetBreakFactor(0.5f, false);
    EXPECT_EQ(t.a1->GetBreakFactor(), 0.0f);
}

} // namespace
