// The sky sphere: its mesh, the layers' matrices, the four fades, the scrolling offset with its
// wrap, show and hide with the stage camera's light, commands short of arguments, and a frame
// drawn through its effect that shows the cloud ceiling (and the floor only when asked).
#include "Visual/Stage/VisualSkySphere.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/WorldDrawTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Five floats, 20 bytes, the same as the stride checked below; the cast of the vertex buffer
// depends on this match.
struct SkyVertex {
    float x, y, z, u, v;
};

// Puts the visual's name in front of the arguments, since a command always starts with it.
bool Send(VisualSkySphere& sky, std::vector<std::string> args) {
    VisualCommand c{"sky"};
    c.insert(c.end(), args.begin(), args.end());
    return sky.Command(c);
}

// The sphere is a plain member, so it is constructed before SetUp starts the device and destroyed
// after TearDown has shut it down. Its mesh in system memory must therefore do without a device.
class SkySphereTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gGraphicsDevice.Init(640, 480)); }
    void TearDown() override { gGraphicsDevice.Shutdown(); }
    VisualSkySphere sky{VisualScriptLine{"skysphere", "sky"}};
};

TEST_F(SkySphereTest, TheSphereCarriesTextureCoordinatesFromItsOwnXAndZ) {
    EXPECT_EQ(sky.groupMask, kVisualGroupStage);
    const plat::GlMesh* mesh = sky.SystemMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetStride(), 20u);
    // 32 slices and 16 stacks: two poles and 15 rings of 32 make 482 vertices. The two caps have
    // 32 triangles each and the 14 bands between the rings 64 each, 960 in total.
    EXPECT_EQ(mesh->GetVertexCount(), 2u + 32u * 15u);
    EXPECT_EQ(mesh->GetFaceCount(), 2u * 32u * 15u);
    // Locking is not a const call, so the const is cast away; the test just reads.
    const auto* v = static_cast<const SkyVertex*>(const_cast<plat::GlMesh*>(mesh)->LockVertexBuffer());
    // Steps of 37 sample 14 vertices, and since 13 x 37 = 481 the last vertex is among them as
    // well as the first.
    for (std::uint32_t i = 0; i < mesh->GetVertexCount(); i += 37) {
        EXPECT_NEAR(std::sqrt(v[i].x * v[i].x + v[i].y * v[i].y + v[i].z * v[i].z), 1.0f, 1e-5f) << i;
        EXPECT_FLOAT_EQ(v[i].u, v[i].x * 0.6666667f) << i;
        EXPECT_FLOAT_EQ(v[i].v, v[i].z * 0.6666667f) << i;
    }
}

TEST_F(SkySphereTest, EachLayerIsFlattenedScaledAndTurnedByItsNumber) {
    // With the view-projection left out, layer L takes a point (1, 1, 0) to the turned, scaled
    // and flattened point: scales 10, 7, 4, 1 and turns 27, 18, 9, 0 degrees for L = 3 .. 0.
    sky.viewProjection = plat::mat_identity();
    struct Case {
        int layer;
        float scale, degrees;
    };
    // Scale and turn follow the layer number L as 1 + 3L and 9L degrees: layer 2 gives 7 and 18.
    const Case cases[] = {{3, 10.0f, 27.0f}, {2, 7.0f, 18.0f}, {1, 4.0f, 9.0f}, {0, 1.0f, 0.0f}};
    for (const Case& c : cases) {
        // Flattening multiplies the height by 0.012 before scaling, so on layer 2 the point's
        // height of 1 becomes 0.084.
        const plat::Vec3 p = plat::vec3_transform_coord({1.0f, 1.0f, 0.0f}, sky.LayerMatrix(c.layer));
        const float a = c.degrees * std::numbers::pi_v<float> / 180.0f;
        // The expected point is turned by the maths library's own rotation, so the check follows
        // its sense of direction about y.
        const plat::Vec3 turned =
            plat::vec3_transform_coord({c.scale, 0.012f * c.scale, 0.0f}, plat::mat_rotation_y(a));
        EXPECT_NEAR(p.x, turned.x, 1e-4f) << c.layer;
        EXPECT_NEAR(p.y, turned.y, 1e-6f) << c.layer;
        EXPECT_NEAR(p.z, turned.z, 1e-4f) << c.layer;
    }
}

TEST_F(SkySphereTest, FadesReachTheirTargetAfterExactlyTheirFramesAndNeedBothArguments) {
    EXPECT_FLOAT_EQ(sky.flatness.value, 0.012f);
    // The direction is kept as a double, but its default is computed in float, so the comparison
    // widens a float too.
    EXPECT_DOUBLE_EQ(sky.direction.value, static_cast<double>(std::numbers::pi_v<float> / 10.0f));
    EXPECT_FLOAT_EQ(sky.speed.value, 0.004f);
    EXPECT_FLOAT_EQ(sky.factor.value, 0.0f);

    // 0.012 to 0.112 in 10 frames. The four fades are sent together to show that they run side by
    // side with their own lengths.
    ASSERT_TRUE(Send(sky, {Txt(txt::FadeSkyFlatness), "0.112", "10"}));
    ASSERT_TRUE(Send(sky, {Txt(txt::FadeAngle), "1.5", "0"}));
    ASSERT_TRUE(Send(sky, {Txt(txt::FadeSpeed), "1", "-5"}));
    ASSERT_TRUE(Send(sky, {Txt(txt::FadeLevel), "1", "4"}));
    EXPECT_DOUBLE_EQ(sky.direction.value, 1.5) << "0 frames: at once";
    for (int f = 0; f < 9; ++f)
        sky.Update();
    // Half a step below the target, so a fade that ended one update early would fail here.
    EXPECT_LT(sky.flatness.value, 0.112f - 0.005f);
    // This fade took 4 frames, so the value has also held at its target for 5 more.
    EXPECT_FLOAT_EQ(sky.factor.value, 1.0f);
    sky.Update();
    EXPECT_NEAR(sky.flatness.value, 0.112f, 1e-6f);
    sky.Update();
    EXPECT_NEAR(sky.flatness.value, 0.112f, 1e-6f) << "the fade has ended";
    EXPECT_FLOAT_EQ(sky.speed.value, 0.004f) << "a negative count never moves the value";

    // A fade keyword short of its target or frames is refused and changes nothing.
    for (TextId key : {txt::FadeSkyFlatness, txt::FadeAngle, txt::FadeSpeed, txt::FadeLevel}) {
        EXPECT_FALSE(Send(sky, {Txt(key), "5"})) << Txt(key);
        EXPECT_FALSE(Send(sky, {Txt(key)})) << Txt(key);
    }
    EXPECT_FLOAT_EQ(sky.factor.value, 1.0f);
    EXPECT_FALSE(sky.Command({"sky"}));
    EXPECT_FALSE(Send(sky, {"nosuchkeyword"}));
}

TEST_F(SkySphereTest, TheOffsetScrollsOnlyWhileShownAndWrapsWithTheSignOfItsValue) {
    // Nothing has shown the sphere yet, so this update may move the fades but not the offset.
    sky.Update();
    EXPECT_EQ(sky.offsetU, 0.0f) << "hidden: fades only";
    ASSERT_TRUE(Send(sky, {Txt(txt::VisualKeywordShow)}));
    sky.Update();
    // One step is the speed of 0.004 along the default direction of 18 degrees: 0.004 x cos =
    // 0.0038042 for u and 0.004 x sin = 0.0012361 for v.
    EXPECT_NEAR(sky.offsetU, 0.0038042f, 1e-6f);
    EXPECT_NEAR(sky.offsetV, 0.0012361f, 1e-6f);
    float last = sky.offsetU;
    bool wrapped = false;
    // 400 steps of 0.0038 come to about 1.52, enough to pass 1 once.
    for (int f = 0; f < 400; ++f) {
        sky.Update();
        // With u growing, a value below the previous one can come from a wrap alone.
        wrapped = wrapped || sky.offsetU < last;
        last = sky.offsetU;
        ASSERT_GE(sky.offsetU, 0.0f);
        ASSERT_LT(sky.offsetU, 1.0f);
    }
    EXPECT_TRUE(wrapped) << "u passes 1 after about 263 frames";

    // Turned to pi, u runs down towards -1 and wraps there, staying above it.
    ASSERT_TRUE(Send(sky, {Txt(txt::VisualKeywordShow)}));
    // Must follow the show command, as showing puts the direction back to its default. At pi the
    // cosine is -1, so u falls by 0.004 a frame and stands at -0.8 after 200.
    ASSERT_TRUE(Send(sky, {Txt(txt::FadeAngle), std::to_string(std::numbers::pi), "0"}));
    for (int f = 0; f < 200; ++f)
        sky.Update();
    EXPECT_NEAR(sky.offsetU, -0.8f, 1e-3f);
    // -1 is reached after about 50 more updates, so 60 take u over the wrap, and the range checks
    // cover both sides of it.
    for (int f = 0; f < 60; ++f) {
        sky.Update();
        ASSERT_GT(sky.offsetU, -1.0f);
        ASSERT_LE(sky.offsetU, 0.0f);
    }

    // Hiding freezes the offsets; showing again starts from 0 with the defaults.
    ASSERT_TRUE(Send(sky, {Txt(txt::VisualKeywordHide)}));
    const float frozen = sky.offsetU;
    sky.Update();
    EXPECT_EQ(sky.offsetU, frozen);
    ASSERT_TRUE(Send(sky, {Txt(txt::VisualKeywordShow)}));
    EXPECT_EQ(sky.offsetU, 0.0f);
    EXPECT_DOUBLE_EQ(sky.direction.value, VisualSkySphere::kDirection);
}

class SkySphereDrawTest : public WorldDrawTest {
protected:
    // A skip inside OpenWorld ends that helper alone, so SetUp has to test for it and return
    // before it touches the device.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenWorld("unused"));
        if (IsSkipped())
            return;
        // The effect's source and the cloud picture are put into the device's file opener before
        // the sphere is made.
        device.opener->AddData(Txt(txt::SkySphereEffectFile), ShippedEffectSource("SkySphere.fx"));
        // Half-transparent white clouds everywhere.
        device.opener->AddTexture("data\\visual\\picture\\SkyClouds.png", TestDds(8, 8, 1, false, 0x80FFFFFFu));
        sky = std::make_unique<VisualSkySphere>(VisualScriptLine{"skysphere", "sky"});
        // Builds the device mesh. Without one Draw returns false, as the last test shows.
        sky->OnDeviceReset();
    }
    void TearDown() override {
        // The sphere is released before the base fixture closes the world it was drawn in.
        sky.reset();
        WorldDrawTest::TearDown();
    }
    std::unique_ptr<VisualSkySphere> sky;
};

TEST_F(SkySphereDrawTest, ShownItDrawsTheCeilingAndTheFloorOnlyAsFarAsItsFactorSays) {
    EXPECT_FALSE(sky->Draw()) << "hidden";
    EXPECT_EQ(Draw(*sky, 320, 60), 0u);

    ASSERT_TRUE(sky->Command({"sky", Txt(txt::VisualKeywordShow)}));
    DirectionalLight light;
    camera->GetLight(&light);
    EXPECT_NEAR(light.diffuse.r, 0.9f, 1e-6f) << "showing brightens the stage camera";
    EXPECT_NEAR(light.ambient.g, 0.3f, 1e-6f);

    // Row 60 lies above the horizon in the middle of the screen and row 420 below it, so the two
    // pixels tell the ceiling from the floor.
    EXPECT_GT(Draw(*sky, 320, 60) & 0xFFu, 0x40u) << "the ceiling over the horizon";
    EXPECT_EQ(Draw(*sky, 320, 420), 0u) << "no floor at factor 0";
    // A fade over 0 frames takes effect at once, so the floor appears without an update in
    // between.
    ASSERT_TRUE(sky->Command({"sky", Txt(txt::FadeLevel), "1", "0"}));
    EXPECT_GT(Draw(*sky, 320, 420) & 0xFFu, 0x40u) << "the floor at factor 1";

    ASSERT_TRUE(sky->Command({"sky", Txt(txt::VisualKeywordHide)}));
    // The light was fetched as a copy, so it is read again after hiding.
    camera->GetLight(&light);
    EXPECT_NEAR(light.diffuse.r, 0.7f, 1e-6f) << "the default light is back";
    EXPECT_FALSE(sky->Draw());
}

TEST_F(SkySphereDrawTest, WithoutItsEffectOrDeviceMeshItDrawsNothing) {
    ASSERT_TRUE(sky->Command({"sky", Txt(txt::VisualKeywordShow)}));
    // Points the effect's name at a file that cannot be opened. The sphere is still shown and has
    // its mesh, so the effect is the one thing that stops the drawing.
    gGraphicsDevice.RegisterEffect(Txt(txt::SkySphereEffect), "no\\such\\effect.fx");
    EXPECT_FALSE(sky->Draw());
    gGraphicsDevice.RegisterEffect(Txt(txt::SkySphereEffect), Txt(txt::SkySphereEffectFile));
    sky->OnDeviceLost();
    EXPECT_FALSE(sky->HasDeviceMesh());
    EXPECT_FALSE(sky->Draw());
    sky->OnDeviceReset();
    // No new show command is sent: the shown state outlives the loss of the device.
    EXPECT_TRUE(sky->Draw());
}

} // namespace
