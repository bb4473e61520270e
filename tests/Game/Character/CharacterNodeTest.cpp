// Game objects on real scene nodes under a camera: placement, parts, anchored hit shapes and
// taking over another node's transform.
#include "Game/Character/CharacterProbe.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr float kTolerance = 2e-3f;
// The projection round trip of a view depth keeps about four decimals (x 231.76 for object depth).
constexpr float kDepthTolerance = 1e-4f;
constexpr float kZTolerance = 0.03f;

class CharacterNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(640, 480, &device_));
        camera_ = gGraphicsDevice.GetCamera(gGraphicsDevice.CreateCamera());
        ASSERT_NE(camera_, nullptr);
    }
    void TearDown() override { gGraphicsDevice.Shutdown(); }

    // A node under `parent` (the camera when null), placed at a logical screen point.
    int AddNode(const char* name, float x, float y, SceneNode* parent = nullptr) {
        const int id = gGraphicsDevice.CreateNode();
        SceneNode* n = gGraphicsDevice.GetNode(id);
        n->SetName(name);
        n->SetParent(parent != nullptr ? parent : camera_, false);
        n->SetScreenPositionAtDepth(x, y, 3.0f, false);
        return id;
    }
    static SceneNode* Node(int id) { return gGraphicsDevice.GetNode(id); }
    static HitPoint ScreenOf(int id) {
        HitPoint p;
        Node(id)->GetScreenPosition(&p.x, &p.y, nullptr);
        return p;
    }

    SceneTestDevice device_;
    CameraNode* camera_ = nullptr;
};

TEST_F(CharacterNodeTest, PositionScaleTimeAndColourReachTheNode) {
    CharacterProbe c;
    c.nodeId = AddNode("body", 320.0f, 240.0f);
    const int part = AddNode("arm", 0.0f, 0.0f, Node(c.nodeId));
    c.SetXYZ(100.0f, 200.0f, 50.0f);
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    Node(c.nodeId)->GetScreenPositionAndDepth(&x, &y, &depth);
    EXPECT_NEAR(x, 100.0f, kTolerance);
    EXPECT_NEAR(y, 200.0f, kTolerance);
    EXPECT_NEAR(depth, 50.0f * 0.0043147905f + 2.5f, kDepthTolerance);

    c.SetScale({2.0f, 4.0f, 1.0f});
    EXPECT_NEAR(Node(c.nodeId)->GetScale().y, 1.4f, 1e-6f);
    EXPECT_TRUE(c.SetProperty(Txt(txt::CharacterPropertyScale), "3"));
    EXPECT_EQ(c.GetScale(), (plat::Vec3{3.0f, 3.0f, 3.0f}));
    EXPECT_NEAR(Node(c.nodeId)->GetScale().x, 1.05f, 1e-6f);

    c.SetAnimationTime(45.0f);
    EXPECT_NEAR(Node(c.nodeId)->GetTime(), 1.5f, 1e-6f);

    c.RotateY(90.0f);
    EXPECT_EQ(Node(c.nodeId)->GetRotation(), c.GetRotation());

    // The flash colours the whole tree; the flash's own alpha is not used.
    c.SetFlashColor(1.0f, 0.5f, 0.0f, 0.25f);
    c.SetFlash(1.0f);
    c.SetOpacity(0.75f);
    c.PostUpdate();
    const Color* colour = Node(part)->GetColor();
    EXPECT_FLOAT_EQ(colour->r, 0.9f);
    EXPECT_FLOAT_EQ(colour->g, 0.45f);
    EXPECT_FLOAT_EQ(colour->b, 0.0f);
    EXPECT_FLOAT_EQ(colour->a, 0.75f);
    Character::SetTreeBreakFactor(c.nodeId, 0.5f);
    EXPECT_EQ(Node(part)->GetBreakFactor(), 0.5f);
}

TEST_F(CharacterNodeTest, FindPartCachesOnlyWhatItFinds) {
    CharacterProbe c;
    c.nodeId = AddNode("body", 320.0f, 240.0f);
    const int arm = AddNode("arm", 300.0f, 200.0f, Node(c.nodeId));
    EXPECT_EQ(c.FindPart("arm"), arm);
    EXPECT_EQ(c.FindPart("tail"), -1);
    EXPECT_EQ(c.partCache_.size(), 1u);
    // A part added later is found: the miss was not remembered.
    const int tail = AddNode("tail", 340.0f, 260.0f, Node(c.nodeId));
    EXPECT_EQ(c.FindPart("tail"), tail);
    // A found part is remembered even when the node is renamed.
    Node(arm)->SetName("wing");
    EXPECT_EQ(c.FindPart("arm"), arm);

    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_TRUE(c.GetPartPosition("arm", &x, &y, &z));
    EXPECT_NEAR(x, 300.0f, kTolerance);
    EXPECT_NEAR(y, 200.0f, kTolerance);
    EXPECT_NEAR(z, (3.0f - 2.5f) * 231.76097f, kZTolerance);
    plat::Vec3 planar;
    ASSERT_TRUE(c.GetPartPlanarPosition("arm", &planar));
    const float f = 1.0f + z * 0.0008629581f;
    EXPECT_NEAR(planar.x, (300.0f - 320.0f) * f + 320.0f, 1e-2f);
    // From (300, 200) to (340, 260), and from the tail straight up.
    EXPECT_NEAR(c.DirectionBetweenParts("arm", "tail"), DirectionTo(300.0f, 200.0f, 340.0f, 260.0f), 1e-4f);
    EXPECT_NEAR(c.DirectionFromPart("tail", 340.0f, 0.0f), 0.5f, 1e-4f);
}

TEST_F(CharacterNodeTest, AnchoredShapesFollowTheirNodes) {
    CharacterProbe c;
    c.nodeId = AddNode("body", 320.0f, 240.0f);
    const int a = AddNode("a", 100.0f, 100.0f, Node(c.nodeId));
    const int b = AddNode("b", 200.0f, 100.0f, Node(c.nodeId));
    const int d = AddNode("d", 200.0f, 200.0f, Node(c.nodeId));
    const int e = AddNode("e", 100.0f, 200.0f, Node(c.nodeId));
    ASSERT_TRUE(c.AddHitShapeAtPart(1, kHitCircle, "a", 12, 0));
    ASSERT_TRUE(c.AddHitShapeAtPart(2, kHitBox, "b", 7, 0));
    ASSERT_TRUE(c.AddHitShapeBetweenParts(3, kHitSegment, "a", "b", 10));
    ASSERT_TRUE(c.AddHitPolygonAtParts(4, kHitAnchoredPolygon, {"a", "b", "d", "e"}));
    EXPECT_FALSE(c.AddHitPolygonAtParts(5, kHitAnchoredPolygon, {"a", "b"}));
    c.SetXY(320.0f, 240.0f);
    c.UpdateHitArea();
    const auto& s = c.GetHitArea().Shapes();
    ASSERT_EQ(s.size(), 4u);

    const HitPoint pa = ScreenOf(a), pb = ScreenOf(b), pd = ScreenOf(d), pe = ScreenOf(e);
    EXPECT_EQ(s[0].worldPoints[0].x, pa.x);
    EXPECT_EQ(s[0].worldPoints[1].x, 12.0f);
    // Side 7: the half side is 3 after integer division.
    EXPECT_EQ(s[1].worldPoints[0].x, pb.x - 3.0f);
    EXPECT_EQ(s[1].worldPoints[0].y, pb.y - 3.0f);
    EXPECT_EQ(s[1].worldPoints[2].x, pb.x + 3.0f);
    EXPECT_EQ(s[1].worldPoints[2].y, pb.y + 3.0f);
    // A horizontal segment of width 10 is 5 pixels above and below its line.
    EXPECT_NEAR(s[2].worldPoints[0].y, pa.y + 5.0f, kTolerance);
    EXPECT_NEAR(s[2].worldPoints[1].y, pa.y - 5.0f, kTolerance);
    EXPECT_NEAR(s[2].worldPoints[2].x, pb.x, kTolerance);
    EXPECT_EQ(s[3].type, 14);
    EXPECT_EQ(s[3].worldPoints[2].x, pd.x);
    EXPECT_EQ(s[3].worldPoints[3].y, pe.y);

    CharacterProbe shot;
    shot.AddHitShape(9, kHitCircle, 0.0f, 0.0f, 2.0f);
    shot.SetXY(150.0f, 150.0f);
    EXPECT_TRUE(shot.Touches(c));
    EXPECT_EQ(shot.GetHitArea().HitTest(c.GetHitArea(), false), 4);

    // The part moves; the next update reads it again.
    Node(a)->SetScreenPositionAtDepth(400.0f, 400.0f, 3.0f, false);
    c.UpdateHitArea();
    EXPECT_NEAR(s[0].worldPoints[0].x, 400.0f, kTolerance);
    EXPECT_NEAR(s[0].worldPoints[0].y, 400.0f, kTolerance);

    // A freed anchor reads as the screen origin and nothing dangles.
    ASSERT_TRUE(gGraphicsDevice.DestroyNodeTree(Node(b)));
    c.UpdateHitArea();
    EXPECT_EQ(s[1].worldPoints[0].x, -3.0f);
    EXPECT_EQ(s[3].worldPoints[1].x, 0.0f);
}

// A part behind the eye projects mirrored and far off; a segment to it would reach across the
// field unseen, so the shape touches nothing until the part is back in view.
TEST_F(CharacterNodeTest, AnchoredShapeWithAPartBehindTheEyeTouchesNothing) {
    CharacterProbe c;
    c.nodeId = AddNode("body", 320.0f, 240.0f);
    AddNode("a", 300.0f, 240.0f, Node(c.nodeId));
    const int b = AddNode("b", 340.0f, 240.0f, Node(c.nodeId));
    ASSERT_TRUE(c.AddHitShapeBetweenParts(3, kHitSegment, "a", "b", 10));
    c.SetXY(320.0f, 240.0f);
    CharacterProbe shot;
    shot.AddHitShape(9, kHitCircle, 0.0f, 0.0f, 2.0f);
    shot.SetXY(320.0f, 240.0f);
    shot.UpdateHitArea();
    c.UpdateHitArea();
    EXPECT_EQ(shot.GetHitArea().HitTest(c.GetHitArea(), false), 3);

    // Mirrored through the eye along the view axis.
    const float depth = Node(b)->GetPositionVec(SceneSpace::View).z;
    ASSERT_GT(depth, 0.0f);
    ASSERT_TRUE(Node(b)->Translate(0.0f, 0.0f, -2.0f * depth, SceneSpace::View));
    c.UpdateHitArea();
    EXPECT_EQ(c.GetHitArea().Shapes()[0].outOfView, 1);
    EXPECT_EQ(shot.GetHitArea().HitTest(c.GetHitArea(), false), kHitNoId);
    EXPECT_FALSE(BoundsMeet(c.GetHitArea().Bounds(), shot.GetHitArea().Bounds()));

    ASSERT_TRUE(Node(b)->Translate(0.0f, 0.0f, 2.0f * depth, SceneSpace::View));
    c.UpdateHitArea();
    EXPECT_EQ(c.GetHitArea().Shapes()[0].outOfView, 0);
    EXPECT_EQ(shot.GetHitArea().HitTest(c.GetHitArea(), false), 3);
}

// A test reuses the world points while nothing was placed; any change that moves a part on the
// screen, however far up the tree, must be seen by the next test.
TEST_F(CharacterNodeTest, AnchoredShapesSeeEveryPlacementChange) {
    struct Case {
        const char* what;
        void (*change)(SceneNode* body, SceneNode* part, SceneNode* other, CameraNode* camera);
    };
    const Case cases[] = {
        {"the body moves", [](SceneNode* body, SceneNode*, SceneNode*, CameraNode*) { body->MoveX(0.5f); }},
        {"the body turns",
         [](SceneNode* body, SceneNode*, SceneNode*, CameraNode*) { body->SetRotation(plat::quat_rotation_yaw_pitch_roll(0.0f, 0.0f, 0.7f)); }},
        {"the body grows", [](SceneNode* body, SceneNode*, SceneNode*, CameraNode*) { body->SetUniformScale(1.5f); }},
        {"the part changes parent",
         [](SceneNode*, SceneNode* part, SceneNode* other, CameraNode*) { part->SetParent(other, false); }},
        {"the camera's view widens",
         [](SceneNode*, SceneNode*, SceneNode*, CameraNode* camera) { camera->SetFieldOfView(60.0f); }},
    };
    for (const Case& k : cases) {
        CharacterProbe c;
        c.nodeId = AddNode("body", 320.0f, 240.0f);
        const int part = AddNode("a", 100.0f, 100.0f, Node(c.nodeId));
        const int other = AddNode("other", 500.0f, 300.0f);
        ASSERT_TRUE(c.AddHitShapeAtPart(1, kHitCircle, "a", 12, 0));
        c.SetXY(320.0f, 240.0f);
        c.UpdateHitArea();
        const auto& s = c.GetHitArea().Shapes();
        const HitPoint before = s[0].worldPoints[0];
        c.UpdateHitArea();
        EXPECT_EQ(s[0].worldPoints[0].x, before.x) << k.what;

        k.change(Node(c.nodeId), Node(part), Node(other), camera_);
        c.UpdateHitArea();
        const HitPoint now = ScreenOf(part);
        EXPECT_TRUE(now.x != before.x || now.y != before.y) << k.what << ": the change must move the part";
        EXPECT_EQ(s[0].worldPoints[0].x, now.x) << k.what;
        EXPECT_EQ(s[0].worldPoints[0].y, now.y) << k.what;
        camera_->SetFieldOfView(45.0f);
        gGraphicsDevice.DestroyNodeTree(Node(other));
        gGraphicsDevice.DestroyNodeTree(Node(c.nodeId));
    }
}

TEST_F(CharacterNodeTest, AnchoredPolygonWithAMissingPart) {
    CharacterProbe c;
    c.nodeId = AddNode("body", 320.0f, 240.0f);
    AddNode("a", 100.0f, 100.0f, Node(c.nodeId));
    AddNode("b", 200.0f, 100.0f, Node(c.nodeId));
    AddNode("d", 200.0f, 200.0f, Node(c.nodeId));
    // A missing fourth part ends the polygon; a missing second one leaves its point at the origin.
    ASSERT_TRUE(c.AddHitPolygonAtParts(1, kHitAnchoredPolygon, {"a", "b", "d", "gone", "a"}));
    ASSERT_TRUE(c.AddHitPolygonAtParts(2, kHitAnchoredPolygon, {"a", "gone", "d", "b"}));
    c.UpdateHitArea();
    const auto& s = c.GetHitArea().Shapes();
    EXPECT_EQ(s[0].type, 13);
    EXPECT_EQ(s[1].type, 14);
    EXPECT_EQ(s[1].worldPoints[1].x, 0.0f);
    EXPECT_EQ(s[1].worldPoints[1].y, 0.0f);
}

TEST_F(CharacterNodeTest, CopyTransformFromNodeTakesTheChainUpToTheCamera) {
    const int holder = AddNode("holder", 320.0f, 240.0f);
    SceneNode* h = Node(holder);
    const plat::Quat turnHolder = plat::quat_rotation_yaw_pitch_roll(0.5f, 0.0f, 0.0f);
    const plat::Quat turnSource = plat::quat_rotation_yaw_pitch_roll(0.0f, 0.0f, 0.25f);
    h->SetRotation(turnHolder);
    h->SetUniformScale(2.0f);
    const int source = AddNode("source", 250.0f, 150.0f, h);
    SceneNode* s = Node(source);
    s->SetRotation(turnSource);
    s->SetUniformScale(0.35f);
    s->SetScreenPositionAtDepth(250.0f, 150.0f, 2.5f + 40.0f * 0.0043147905f, false);
    s->SetTime(1.5f);

    CharacterProbe c;
    c.nodeId = AddNode("own", 0.0f, 0.0f);
    c.CopyTransformFromNode(source);
    EXPECT_NEAR(c.GetX(), 250.0f, kTolerance);
    EXPECT_NEAR(c.GetY(), 150.0f, kTolerance);
    EXPECT_NEAR(c.GetZ(), 40.0f, kZTolerance);
    // 0.35 x 2 on the node chain is a scale of 2 for the object.
    EXPECT_NEAR(c.GetScale().x, 2.0f, 1e-4f);
    EXPECT_NEAR(c.GetScale().z, 2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(c.animationTime, 45.0f);
    // The source's own turn first, then its holder's (the camera's view is the identity here).
    const plat::Matrix expected =
        plat::mat_multiply(plat::mat_rotation_quaternion(turnSource), plat::mat_rotation_quaternion(turnHolder));
    const plat::Matrix got = plat::mat_rotation_quaternion(c.GetRotation());
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got.m[r][k], expected.m[r][k], 1e-5f) << r << "," << k;
    EXPECT_EQ(Node(c.nodeId)->GetRotation(), c.GetRotation());
    EXPECT_NEAR(Node(c.nodeId)->GetScale().x, 0.7f, 1e-4f);

    // A freed node leaves the object as it was.
    ASSERT_TRUE(gGraphicsDevice.DestroyNodeTree(h));
    const plat::Vec3 before = c.GetPosition();
    c.CopyTransformFromNode(source);
    EXPECT_EQ(c.GetPosition(), before);
}

} // namespace
