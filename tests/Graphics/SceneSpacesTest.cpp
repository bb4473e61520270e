/*
 * Checks the conversion of node positions, rotations and scales between local, world, view,
 * projection and screen space. A node reaches these spaces through its chain of parents, which
 * must end at a camera; without one the conversions report failure. The typical test sets a value
 * in one space, reads it back and compares within a tolerance suited to that space. Further tests
 * cover moving a node between cameras and the reuse of a screen position that was already worked
 * out.
 */
#include "Graphics/CameraNode.h"
#include "Graphics/SceneNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A camera with one child node; unlinked again before either dies.
struct Rig {
    CameraNode cam;
    SceneNode parent;
    SceneNode node;
    // Builds the chain camera, parent, node. Passing false keeps the local values as they are
    // instead of preserving the placement in view space.
    Rig(int w, int h) : cam(w, h, 0) {
        parent.SetParent(&cam, false);
        node.SetParent(&parent, false);
    }
    // Links are undone from the bottom up while all three objects still exist; the members are
    // destroyed only after this body has run.
    ~Rig() {
        node.SetParent(nullptr, false);
        parent.SetParent(nullptr, false);
    }
};

TEST(SceneSpacesTest, CameraProjectionAndScreenMatrix) {
    CameraNode cam;
    // The values follow from a vertical field of view of 45 degrees, a 4:3 shape, and near and far
    // planes at 0.01 and 200: 1 / tan(22.5 degrees) = 2.41421, three quarters of that is 1.81066,
    // and 200 / 199.99 = 1.00005.
    const plat::Matrix& p = cam.GetProjection();
    EXPECT_NEAR(p.m[0][0], 1.8106602f, 1e-5f);
    EXPECT_NEAR(p.m[1][1], 2.4142136f, 1e-5f);
    EXPECT_NEAR(p.m[2][2], 1.00005f, 1e-5f);
    EXPECT_NEAR(p.m[3][2], -0.0100005f, 1e-6f);
    EXPECT_EQ(p.m[2][3], 1.0f);
    EXPECT_EQ(p.m[3][3], 0.0f);
    // Maps the range -1 to 1 onto 640 by 480 pixels: x * 320 + 320 and y * -240 + 240. The minus
    // sign makes y grow downwards.
    const plat::Matrix& s = cam.GetScreenMatrix();
    EXPECT_EQ(s.m[0][0], 320.0f);
    EXPECT_EQ(s.m[1][1], -240.0f);
    EXPECT_EQ(s.m[3][0], 320.0f);
    EXPECT_EQ(s.m[3][1], 240.0f);
    DirectionalLight l;
    cam.GetLight(&l);
    // The direction has unit length. Its x and y are 1 and -2 divided by the root of 6.
    const float k = 1.0f / std::sqrt(6.0f);
    EXPECT_NEAR(l.direction.x, k, 1e-6f);
    EXPECT_NEAR(l.direction.y, -2.0f * k, 1e-6f);
    EXPECT_EQ(l.diffuse.a, 0.0f);
    EXPECT_EQ(cam.GetId(), -100);
}

TEST(SceneSpacesTest, PointOnTheViewAxisMapsToTheScreenCentre) {
    // The depths run from just beyond the near plane at 0.01 to just before the far plane at 200,
    // so the resulting depth must lie strictly between 0 and 1.
    for (float z : {0.02f, 1.0f, 50.0f, 199.0f}) {
        Rig r(640, 480);
        r.parent.SetPosition({0.0f, 0.0f, z});
        // Starting at -1 makes an output that was never written fail the checks.
        float x = -1.0f, y = -1.0f, depth = -1.0f;
        ASSERT_TRUE(r.parent.GetScreenPosition(&x, &y, &depth));
        EXPECT_NEAR(x, 320.0f, 1e-3f) << z;
        EXPECT_NEAR(y, 240.0f, 1e-3f) << z;
        EXPECT_GT(depth, 0.0f);
        EXPECT_LT(depth, 1.0f);
    }
}

TEST(SceneSpacesTest, ParentlessNodeReportsFailureWithTheOrigin) {
    SceneNode n;
    n.SetPosition({4.0f, 5.0f, 6.0f});
    for (SceneSpace s : {SceneSpace::World, SceneSpace::Screen}) {
        // The outputs start at 9 to prove that a failing call overwrites them with 0 and does not
        // leave them alone.
        float x = 9.0f, y = 9.0f, z = 9.0f;
        EXPECT_FALSE(n.GetPosition(&x, &y, &z, s));
        EXPECT_EQ(x, 0.0f);
        EXPECT_EQ(y, 0.0f);
        EXPECT_EQ(z, 0.0f);
    }
    float y = 0.0f;
    // Local space needs no camera, so it works without a parent. Outputs the caller does not want
    // may be null.
    EXPECT_TRUE(n.GetPosition(nullptr, &y, nullptr, SceneSpace::Local));
    EXPECT_EQ(y, 5.0f);
    // A failed placement must leave the node's position unchanged.
    EXPECT_FALSE(n.SetPositionInSpace(1.0f, 1.0f, 1.0f, SceneSpace::World));
    EXPECT_EQ(n.GetLocalPosition().x, 4.0f);
}

// The logical screen is 640 x 480 whatever the back buffer: two cameras with
// back buffers of the same shape give the same screen placements.
TEST(SceneSpacesTest, ScreenRoundTripsAreIndependentOfBackBufferSize) {
    // Holds screen x, y and depth, followed by the world position, for each of the two back
    // buffers.
    float results[2][6];
    const int sizes[2][2] = {{640, 480}, {1280, 960}};
    for (int i = 0; i < 2; ++i) {
        Rig r(sizes[i][0], sizes[i][1]);
        plat::Matrix view = plat::mat_look_at_lh({1.0f, 2.0f, -8.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
        r.cam.SetViewMatrix(view);
        r.parent.SetPosition({0.5f, 0.0f, 1.0f});
        // Turning and shifting the parent makes sure that placing the node has to undo the
        // parent's transform as well as the camera's.
        r.parent.SetRotationAngles(0.1f, 0.2f, 0.3f);
        r.node.SetPosition({1.0f, 1.0f, 1.0f});
        ASSERT_TRUE(r.node.SetScreenPosition(100.0f, 400.0f, 0.99f));
        float x = 0.0f, y = 0.0f, d = 0.0f;
        ASSERT_TRUE(r.node.GetScreenPosition(&x, &y, &d));
        EXPECT_NEAR(x, 100.0f, 0.05f);
        EXPECT_NEAR(y, 400.0f, 0.05f);
        EXPECT_NEAR(d, 0.99f, 1e-4f);
        float wx = 0.0f, wy = 0.0f, wz = 0.0f;
        r.node.GetWorldPosition(&wx, &wy, &wz);
        // Writes the world position back onto itself. This must not move the node, or the pixel
        // offsets checked next would be wrong.
        ASSERT_TRUE(r.node.SetWorldPosition(wx, wy, wz));
        // The offset is in logical pixels, so (100, 400) becomes (110, 380) for both cameras.
        ASSERT_TRUE(r.node.TranslateOnScreen(10.0f, -20.0f, 0.0f));
        ASSERT_TRUE(r.node.GetScreenPosition(&x, &y, &d));
        EXPECT_NEAR(x, 110.0f, 0.05f);
        EXPECT_NEAR(y, 380.0f, 0.05f);
        results[i][0] = x;
        results[i][1] = y;
        results[i][2] = d;
        r.node.GetWorldPosition(&results[i][3], &results[i][4], &results[i][5]);
    }
    // The comparison is exact: the back buffer may enter through its shape alone, and 640 / 480
    // and 1280 / 960 are the same ratio.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(results[0][k], results[1][k]) << k;
}

TEST(SceneSpacesTest, ViewAndProjectionRoundTrips) {
    Rig r(640, 480);
    r.cam.SetViewMatrix(plat::mat_look_at_lh({3.0f, 1.0f, -5.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 0.0f}));
    // A scale of 2 on the parent means the local offset is not simply the difference between two
    // positions.
    r.parent.SetUniformScale(2.0f);
    for (SceneSpace s : {SceneSpace::Projection, SceneSpace::View, SceneSpace::World}) {
        // Projection depth runs from 0 to 1, hence 0.9 there, while view and world take a distance
        // of 4 units.
        ASSERT_TRUE(r.node.SetPositionInSpace(0.25f, -0.5f, s == SceneSpace::Projection ? 0.9f : 4.0f, s));
        float x = 0.0f, y = 0.0f, z = 0.0f;
        ASSERT_TRUE(r.node.GetPosition(&x, &y, &z, s));
        EXPECT_NEAR(x, 0.25f, 1e-3f);
        EXPECT_NEAR(y, -0.5f, 1e-3f);
        EXPECT_NEAR(z, s == SceneSpace::Projection ? 0.9f : 4.0f, 1e-3f);
    }
}

TEST(SceneSpacesTest, KeepSizePlacementScalesWithViewDepth) {
    Rig r(640, 480);
    r.parent.SetPosition({0.0f, 0.0f, 10.0f});
    // Keeping the apparent size means scaling by the ratio of new to old view depth: moving from
    // 10 to 20 doubles the scale.
    ASSERT_TRUE(r.parent.SetScreenPositionAtDepth(320.0f, 240.0f, 20.0f, true));
    EXPECT_NEAR(r.parent.GetScale().x, 2.0f, 1e-4f);
    float x = 0.0f, y = 0.0f, d = 0.0f;
    ASSERT_TRUE(r.parent.GetScreenPositionAndDepth(&x, &y, &d));
    EXPECT_NEAR(d, 20.0f, 1e-2f);

    r.parent.SetUniformScale(1.0f);
    // Almost at the camera the old depth is too small to divide by: 5 / 0.00005 would give a scale
    // of 100000. The call must refuse and change neither scale nor position.
    r.parent.SetPosition({0.0f, 0.0f, 0.00005f});
    EXPECT_FALSE(r.parent.SetScreenPositionAtDepth(100.0f, 100.0f, 5.0f, true));
    EXPECT_EQ(r.parent.GetScale().x, 1.0f);
    EXPECT_EQ(r.parent.GetLocalPosition().z, 0.00005f);
}

TEST(SceneSpacesTest, TranslateAddsTheOffsetInTheGivenSpace) {
    Rig r(640, 480);
    // The angle is a quarter turn in radians.
    r.parent.SetRotation(plat::quat_rotation_axis({0.0f, 1.0f, 0.0f}, 1.5707964f));
    ASSERT_TRUE(r.node.Translate(1.0f, 0.0f, 0.0f, SceneSpace::World));
    // The parent's quarter turn about +y takes its +z to world +x.
    const plat::Vec3 p = r.node.GetLocalPosition();
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.z, 1.0f, 1e-5f);
    // A local offset is added to the position directly, without the parent's rotation, so the
    // result is exact.
    ASSERT_TRUE(r.node.Translate(0.0f, 2.0f, 0.0f, SceneSpace::Local));
    EXPECT_EQ(r.node.GetLocalPosition().y, 2.0f);
}

TEST(SceneSpacesTest, WorldRotationUndoesTheAncestorsRotation) {
    Rig r(640, 480);
    const plat::Quat q = plat::quat_rotation_axis({0.0f, 0.0f, 1.0f}, 0.6f);
    // With an unrotated parent the world rotation and the local one are the same. The second half
    // turns the parent, and the node must then store what is left after undoing that turn.
    ASSERT_TRUE(r.node.SetWorldRotation(q.x, q.y, q.z, q.w));
    EXPECT_NEAR(r.node.GetRotation().z, q.z, 1e-6f);
    EXPECT_NEAR(r.node.GetRotation().w, q.w, 1e-6f);

    const plat::Quat pr = plat::quat_rotation_axis({0.0f, 1.0f, 0.0f}, 0.8f);
    r.parent.SetRotation(pr);
    ASSERT_TRUE(r.node.SetWorldRotation(q.x, q.y, q.z, q.w));
    float x, y, z, w;
    ASSERT_TRUE(r.node.GetCombinedRotation(&x, &y, &z, &w));
    // The expected w is cos(0.3), which is positive, so flipping a negative result makes the
    // components comparable.
    if (w < 0.0f) { // q and -q are the same turn
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }
    EXPECT_NEAR(x, q.x, 1e-5f);
    EXPECT_NEAR(y, q.y, 1e-5f);
    EXPECT_NEAR(z, q.z, 1e-5f);
    EXPECT_NEAR(w, q.w, 1e-5f);

    // Clearing stores a quaternion of zeros, which describes no rotation. The local matrix has to
    // treat it as "no turn" and stay the identity instead of collapsing.
    r.node.ClearWorldRotation();
    const plat::Quat zero = r.node.GetRotation();
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.w, 0.0f);
    EXPECT_TRUE(r.node.GetLocalMatrix() == plat::mat_identity());
}

TEST(SceneSpacesTest, WorldScaleStopsAtTheCamera) {
    Rig r(640, 480);
    r.parent.SetScale({2.0f, 3.0f, 4.0f});
    r.node.SetUniformScale(0.5f);
    float x, y, z;
    // The scales multiply along the chain: 2, 3 and 4 times 0.5. Unlike GetPosition, this call
    // needs all three outputs and returns false if one is null.
    ASSERT_TRUE(r.node.GetWorldScale(&x, &y, &z));
    EXPECT_EQ(x, 1.0f);
    EXPECT_EQ(y, 1.5f);
    EXPECT_EQ(z, 2.0f);
    EXPECT_FALSE(r.node.GetWorldScale(&x, nullptr, &z));
}

TEST(SceneSpacesTest, KeepWorldReparentingBetweenCamerasKeepsTheViewPlacement) {
    CameraNode camA(640, 480, 0), camB(640, 480, 1);
    // In camera A the node stands at (0, 2, 3). Camera B adds 5 to z and its holder 1 to x, so
    // keeping that view position needs a local position of (-1, 2, -2).
    camB.SetViewMatrix(plat::mat_translation(0.0f, 0.0f, 5.0f));
    SceneNode holderA, holderB, node;
    holderA.SetParent(&camA, false);
    holderB.SetParent(&camB, false);
    holderB.SetPosition({1.0f, 0.0f, 0.0f});
    node.SetParent(&holderA, false);
    node.SetPosition({0.0f, 2.0f, 3.0f});
    float before[3], after[3];
    node.GetPosition(&before[0], &before[1], &before[2], SceneSpace::View);
    ASSERT_TRUE(node.SetParent(&holderB, true));
    node.GetPosition(&after[0], &after[1], &after[2], SceneSpace::View);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(after[i], before[i], 1e-4f);
    EXPECT_NEAR(node.GetLocalPosition().z, -2.0f, 1e-4f);

    // Without a current parent the flag changes nothing.
    node.SetParent(nullptr, false);
    node.SetPosition({7.0f, 0.0f, 0.0f});
    ASSERT_TRUE(node.SetParent(&holderB, true));
    EXPECT_EQ(node.GetLocalPosition().x, 7.0f);
    // The nodes are unlinked before the function ends, the child ahead of its holder, so that no
    // link outlives the object it points to.
    node.SetParent(nullptr, false);
    holderA.SetParent(nullptr, false);
    holderB.SetParent(nullptr, false);
}

// A screen position read twice is worked out once; every change on the way up to the camera makes
// the next read see the new place, exactly as a fresh projection gives it. Placing from the screen
// after a camera change uses the changed camera.
TEST(SceneSpacesTest, AScreenPositionReadAgainFollowsEveryChangeUpToTheCamera) {
    const struct {
        const char* change;
        std::function<void(CameraNode&, SceneNode&, SceneNode&)> apply;
    } cases[] = {
        {"node moved", [](CameraNode&, SceneNode&, SceneNode& n) { n.SetPosition({0.5f, 0.25f, 1.0f}); }},
        {"parent moved", [](CameraNode&, SceneNode& p, SceneNode&) { p.SetPosition({-1.0f, 0.5f, 6.0f}); }},
        {"parent scaled", [](CameraNode&, SceneNode& p, SceneNode&) { p.SetUniformScale(3.0f); }},
        {"parent rotated", [](CameraNode&, SceneNode& p, SceneNode&) { p.SetRotationAngles(0.3f, 0.2f, 0.1f); }},
        {"view changed",
         [](CameraNode& c, SceneNode&, SceneNode&) {
             c.SetViewMatrix(plat::mat_look_at_lh({2.0f, 1.0f, -6.0f}, {0.0f, 0.0f, 3.0f}, {0.0f, 1.0f, 0.0f}));
         }},
        {"field of view changed", [](CameraNode& c, SceneNode&, SceneNode&) { c.SetFieldOfView(70.0f); }},
        {"node moved up to the camera", [](CameraNode& c, SceneNode&, SceneNode& n) { n.SetParent(&c, false); }},
        {"parent unlinked", [](CameraNode&, SceneNode& p, SceneNode&) { p.SetParent(nullptr, false); }},
    };
    for (const auto& c : cases) {
        Rig r(640, 480);
        r.parent.SetPosition({1.0f, -0.5f, 8.0f});
        r.node.SetPosition({0.25f, 0.75f, 0.5f});
        float x = 0.0f, y = 0.0f, d = 0.0f;
        // This first read stores a result; without it the reads after the change would have
        // nothing out of date to return.
        ASSERT_TRUE(r.node.GetScreenPosition(&x, &y, &d)) << c.change;
        const float before[3] = {x, y, d};
        c.apply(r.cam, r.parent, r.node);
        float fresh[3] = {0.0f, 0.0f, 0.0f};
        // Projects the node's own origin through LocalToSpace, which serves as the reference.
        // After "parent unlinked" the chain no longer reaches a camera, so ok is false and the
        // reads must fail in the same way.
        const bool ok = r.node.LocalToSpace(&fresh[0], &fresh[1], &fresh[2], SceneSpace::Screen);
        // The first pass has to notice the change, and the second has to return the same values
        // when nothing has changed since. The match is exact, with no tolerance.
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(r.node.GetScreenPosition(&x, &y, &d), ok) << c.change;
            EXPECT_EQ(x, fresh[0]) << c.change;
            EXPECT_EQ(y, fresh[1]) << c.change;
            EXPECT_EQ(d, fresh[2]) << c.change;
        }
        // If a change left the position as it was, an outdated result would pass unnoticed, so the
        // case itself must have an effect.
        EXPECT_TRUE(x != before[0] || y != before[1] || d != before[2]) << c.change;
        r.node.SetParent(&r.parent, false);
    }

    Rig r(640, 480);
    r.parent.SetPosition({0.0f, 0.0f, 10.0f});
    // Placing once before the camera changes lets anything kept from the old view and projection
    // go out of date. The second placement then lands on (200, 100) only if it works with the new
    // ones.
    ASSERT_TRUE(r.node.SetScreenPosition(200.0f, 100.0f, 0.99f));
    r.cam.SetViewMatrix(plat::mat_look_at_lh({1.0f, 2.0f, -4.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    r.cam.SetFieldOfView(60.0f);
    ASSERT_TRUE(r.node.SetScreenPosition(200.0f, 100.0f, 0.99f));
    float x = 0.0f, y = 0.0f, d = 0.0f;
    ASSERT_TRUE(r.node.GetScreenPosition(&x, &y, &d));
    EXPECT_NEAR(x, 200.0f, 0.05f);
    EXPECT_NEAR(y, 100.0f, 0.05f);
    EXPECT_NEAR(d, 0.99f, 1e-4f);
}

} // namespace
