// The morphing sphere: its strip through all bands, the shape files (size check, vanishing normals
// replaced, the others kept), the shape table, what clearing the target clears, and the shell drawn
// round its target's node on the real device, lit from one side by the shipped effect.
#include "Visual/Stage/VisualTargetSphere.h"

#include "Data/StringFormat.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"
#include "Support/WorldDrawTest.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using Sphere = VisualTargetSphere;

// A sphere of the radius with its normals, or with the normals of the listed vertices zeroed.
std::vector<std::uint8_t> ShapeFile(float radius, const std::vector<int>& zeroNormals = {}) {
    // Each vertex takes six floats, position then normal, stored ring by ring, so vertex i starts
    // at float i * 6 and ring r, segment s is vertex r * 64 + s.
    std::vector<float> v;
    for (int r = 0; r < Sphere::kRings; ++r)
        for (int s = 0; s < Sphere::kSegments; ++s) {
            // The angle a runs from one pole to the other. On ring 0 its sine is 0, so all the
            // segments there share the point (0, 0, radius).
            const float a = static_cast<float>(r) * std::numbers::pi_v<float> / 32.0f;
            const float b = static_cast<float>(s) * std::numbers::pi_v<float> / 32.0f;
            const float n[3] = {std::sin(a) * std::cos(b), std::sin(a) * std::sin(b), std::cos(a)};
            v.insert(v.end(), {radius * n[0], radius * n[1], radius * n[2], n[0], n[1], n[2]});
        }
    // Only floats 3 to 5 of a listed vertex are cleared and its position stays. For vertex 65
    // these are floats 393 to 395.
    for (int i : zeroNormals)
        for (int k = 3; k < 6; ++k)
            v[static_cast<std::size_t>(i) * 6 + static_cast<std::size_t>(k)] = 0.0f;
    std::vector<std::uint8_t> bytes(v.size() * sizeof(float));
    std::memcpy(bytes.data(), v.data(), bytes.size());
    return bytes;
}

// A target whose node the test chooses. The flash is held at 0, so a drawing test varies only the
// level, the alpha and the node.
class Target : public SphereTarget {
public:
    std::int32_t SphereNode() const override { return node; }
    float SphereFlash() const override { return 0.0f; }
    std::int32_t node = -1;
};

TEST(TargetSphere, TheStripRunsThroughAllBandsWithoutRestarting) {
    const std::vector<std::uint16_t> indices = Sphere::StripIndices();
    // 32 bands of 65 columns with two indices each make 4160, and a strip yields two triangles
    // fewer than it has indices, hence 4158.
    ASSERT_EQ(indices.size(), 4160u);
    EXPECT_EQ(Sphere::kTriangles, 4158);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c <= 64; ++c) {
            // Column 64 wraps to segment 0 and closes the ring. Band 0 thus ends with 0, 64 and
            // band 1 begins with 64, 128; the repeated 64 gives two triangles without area, which
            // join the bands without a restart.
            const std::size_t at = static_cast<std::size_t>(r * 65 + c) * 2;
            EXPECT_EQ(indices[at], r * 64 + c % 64);
            EXPECT_EQ(indices[at + 1], r * 64 + c % 64 + 64);
        }
}

TEST(TargetSphere, ShapesNeedTheirExactSizeAndOnlyVanishingNormalsAreReplaced) {
    EXPECT_TRUE(Sphere::ReadShape(nullptr, 0).empty());
    const std::vector<std::uint8_t> whole = ShapeFile(1.0f, {0, 65});
    // 24 bytes are exactly one vertex, so a file that still holds whole vertices is refused when
    // one of them is absent.
    EXPECT_TRUE(Sphere::ReadShape(whole.data(), whole.size() - 24).empty());
    EXPECT_TRUE(Sphere::ReadShape(whole.data(), whole.size() + 0).size() == 2112u * 6);
    // A stored normal that is not of unit length stays as stored.
    std::vector<std::uint8_t> scaled = whole;
    const float half[3] = {0.0f, 0.5f, 0.0f};
    // A vertex is 24 bytes and its normal begins 12 bytes in, so this overwrites bytes 60 to 71,
    // the normal of vertex 2.
    std::memcpy(scaled.data() + 2 * 24 + 12, half, sizeof half);
    const std::vector<float> shape = Sphere::ReadShape(scaled.data(), scaled.size());
    ASSERT_EQ(shape.size(), 2112u * 6);
    // Vertex 0 (ring 0) gets the pole's normal; vertex 65 (ring 1, segment 1) its own direction.
    EXPECT_FLOAT_EQ(shape[3 + 2], 1.0f);
    // Ring 1 and segment 1 both lie one step of pi / 32 from zero, so the same angle serves for a
    // and b in the expected direction.
    const float a = std::numbers::pi_v<float> / 32.0f;
    EXPECT_FLOAT_EQ(shape[65 * 6 + 3], std::sin(a) * std::cos(a));
    EXPECT_FLOAT_EQ(shape[65 * 6 + 5], std::cos(a));
    EXPECT_EQ(shape[2 * 6 + 3], 0.0f);
    EXPECT_EQ(shape[2 * 6 + 4], 0.5f);
}

TEST(TargetSphere, ShapeNumbersPickTheirFilesAndFiveToNineShowTheFirst) {
    const int slots[10] = {1, 4, 6, 8, 9, 0, 0, 0, 0, 0};
    for (int shape = 0; shape < 10; ++shape)
        EXPECT_EQ(Sphere::ShapeSlot(shape), slots[shape]) << shape;
    // Numbers off either end of the table fall back to slot 0 as 5 to 9 do, so a bad shape number
    // cannot index outside it.
    EXPECT_EQ(Sphere::ShapeSlot(-1), 0);
    EXPECT_EQ(Sphere::ShapeSlot(10), 0);
}

TEST(TargetSphere, ClearingTheTargetClearsTheTimeButKeepsShapesLevelAndOpacity) {
    Sphere sphere(VisualScriptLine{"t", "t"});
    Target target;
    sphere.SetTarget(&target);
    // The values are set after the target is attached, so what is found cleared below can only
    // come from the later call with null.
    sphere.SetTime(2.5f);
    sphere.SetShapeA(3);
    sphere.SetShapeB(4);
    sphere.SetLevel(0.5f);
    sphere.SetAlpha(0.25f);
    sphere.SetTarget(nullptr);
    EXPECT_EQ(sphere.target, nullptr);
    EXPECT_EQ(sphere.time, 0.0f);
    EXPECT_EQ(sphere.shapeA, 3);
    EXPECT_EQ(sphere.shapeB, 4);
    EXPECT_EQ(sphere.level, 0.5f);
    EXPECT_EQ(sphere.alpha, 0.25f);
    EXPECT_FALSE(sphere.Draw());
}

class TargetSphereDrawTest : public WorldDrawTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(OpenWorld("target"));
        // A skip raised inside OpenWorld leaves only that function, so SetUp has to ask for itself
        // before it goes on to use the device.
        if (IsSkipped())
            return;
        // The effect source and the shapes have to be with the opener before a test calls
        // OnDeviceReset.
        device.opener->AddData(Txt(txt::TargetSphereEffectFileSM2), ShippedEffectSource("TargetSphere2.fx"));
        target.node = node;
    }
    // Registers 1 + 2 + 3 + 4 = 10 shape files, one for each pair with j not above i. A byte count
    // below the full size cuts the end off every file.
    void AddShapes(std::size_t bytes) {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j <= i; ++j) {
                std::vector<std::uint8_t> file = ShapeFile(0.3f);
                file.resize(bytes);
                device.opener->AddData(FormatString(Txt(txt::TargetSphereShapeFile), i, j), file);
            }
    }
    Target target;
};

TEST_F(TargetSphereDrawTest, TheShellShowsRoundItsTargetsNodeAndNotWithoutIt) {
    AddShapes(static_cast<std::size_t>(Sphere::kFileBytes));
    Sphere sphere(VisualScriptLine{"t", "t"});
    ASSERT_TRUE(sphere.OnDeviceReset());
    // The shapes are loaded by now, so the empty pixel shows that a sphere without a target draws
    // nothing.
    EXPECT_EQ(Draw(sphere, 200, 240), 0u);
    sphere.SetTarget(&target);
    sphere.SetAlpha(1.0f);
    sphere.SetLevel(0.5f);
    EXPECT_NE(Draw(sphere, 200, 240), 0u);
    EXPECT_EQ(Draw(sphere, 450, 240), 0u);
    // Only the node is moved and the sphere is told nothing, so the next draws prove that the
    // position is read from the node at draw time.
    gGraphicsDevice.GetNode(target.node)->SetScreenXY(450.0f, 240.0f);
    EXPECT_EQ(Draw(sphere, 200, 240), 0u);
    EXPECT_NE(Draw(sphere, 450, 240), 0u);
}

// The shell is a lit machine, not a glow: with plain grey plates its side towards the key light
// (upper left) is brighter than the opposite side, charged or not, and its far faces do not add to
// its near ones (which once turned it white when charged).
TEST_F(TargetSphereDrawTest, TheShellIsLitFromTheKeyLightsSide) {
    AddShapes(static_cast<std::size_t>(Sphere::kFileBytes));
    // An even grey picture takes the plate pattern out of the comparison, so a difference between
    // two points comes from the lighting.
    device.opener->AddTexture("data\\visual\\picture\\DelegatorShell.png", TestDds(8, 8, 1, false, 0xFF808080u));
    Sphere sphere(VisualScriptLine{"t", "t"});
    ASSERT_TRUE(sphere.OnDeviceReset());
    sphere.SetTarget(&target);
    sphere.SetAlpha(1.0f);
    const auto luminance = [](std::uint32_t c) {
        return static_cast<int>((c >> 16) & 0xFF) + static_cast<int>((c >> 8) & 0xFF) + static_cast<int>(c & 0xFF);
    };
    for (const float level : {0.0f, 1.0f}) {
        SCOPED_TRACE(level);
        sphere.SetLevel(level);
        const std::vector<std::uint32_t> pixels = DrawTestFrame([&] { sphere.Draw(); });
        // The box starts inside out. If no pixel is drawn, right - left stays -641 and the size
        // assertion stops the test before any point is sampled.
        int left = 640, right = -1, top = 480, bottom = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if ((pixels[static_cast<std::size_t>(y * 640 + x)] & 0xFFFFFFu) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GT(right - left, 20) << "the shell is too small to judge";
        const int cx = (left + right) / 2, cy = (top + bottom) / 2, r = (right - left) / 2;
        const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * 640 + x)] & 0xFFFFFFu; };
        // Both samples lie two fifths of the radius along each axis, about 0.57 of it from the
        // centre, so they stay well inside the outline. Rows count downwards, so subtracting from
        // cy goes up.
        const std::uint32_t lit = at(cx - r * 2 / 5, cy - r * 2 / 5);
        const std::uint32_t shaded = at(cx + r * 2 / 5, cy + r * 2 / 5);
        // The lit side must exceed one and a half times the shaded one: with a shaded sum of 100
        // it needs at least 151.
        EXPECT_GT(luminance(lit), luminance(shaded) * 3 / 2) << std::hex << lit << " against " << shaded;
        EXPECT_LT(luminance(at(cx, cy)), 3 * 0xE0) << "the middle is washed out: " << std::hex << at(cx, cy);
    }
}

TEST_F(TargetSphereDrawTest, ShortShapeFilesAreRefusedAndNothingIsDrawn) {
    // One byte less than the full size is enough for OnDeviceReset to fail, and setting a target
    // afterwards does not make the sphere draw.
    AddShapes(static_cast<std::size_t>(Sphere::kFileBytes) - 1);
    Sphere sphere(VisualScriptLine{"t", "t"});
    EXPECT_FALSE(sphere.OnDeviceReset());
    sphere.SetTarget(&target);
    EXPECT_EQ(Draw(sphere, 200, 240), 0u);
}

} // namespace
