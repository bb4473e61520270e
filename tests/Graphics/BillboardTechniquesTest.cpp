/*
 * Draws a half-transparent red billboard over a blue background with each of two techniques and
 * compares the centre pixel with the expected mix. SetUp opens a 64 x 48 device with a texture
 * held in memory and a camera looking down +x, and DrawOverBlue does one complete draw and
 * readback per technique.
 */
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class BillboardTechniquesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        SceneTestDevice device;
        ASSERT_NO_FATAL_FAILURE(OpenSceneTestDevice(64, 48, &device, true));
        ASSERT_TRUE(device.hasDevice) << "effect sources not found";
        // Opaque white, so that the pixel's colour and transparency come from the billboard's own
        // colour.
        device.opener->AddTexture("fx\\white.dds", TestDds(4, 4, 1, false, 0xFFFFFFFFu));
        camera = std::make_unique<CameraNode>(64, 48, 0);
        camera->SetViewMatrix(plat::mat_look_at_lh({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when the camera is still null; reset accepts
        // that.
        camera.reset();
        gGraphicsDevice.Shutdown();
    }
    // The centre pixel after drawing one half-transparent red billboard over blue.
    uint32_t DrawOverBlue(const char* technique) {
        const TextureSlot slot = gGraphicsDevice.LoadTexture("fx\\white.dds", false);
        // EXPECT instead of ASSERT, because ASSERT can't be used in a function that returns a
        // value.
        EXPECT_GE(slot, 0);
        camera->AddBillboard(technique, TextureRegion(slot), {5.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f,
                             Color(1.0f, 0.0f, 0.0f, 0.5f));
        const std::vector<uint32_t> px = RenderTestFrame(*camera, 0xFF0000FFu);
        gGraphicsDevice.ReleaseTexture(slot);
        // Row 24, column 32 of a frame 64 pixels wide. An empty frame gives 0, which fails the red
        // check.
        return px.empty() ? 0u : px[24 * 64 + 32];
    }
    std::unique_ptr<CameraNode> camera;
};

TEST_F(BillboardTechniquesTest, EachTechniqueCompilesAndMixesItsOwnWay) {
    ASSERT_TRUE(gGraphicsDevice.GetEffect(Txt(txt::EffectBillboardName)))
        << "the shipped billboard effect does not compile";
    struct Case {
        const char* technique;
        uint32_t red, blue; // of the centre pixel
    };
    const Case cases[] = {
        {"Billboard", 0x80, 0x80},    // half red over half blue
        {"BillboardAdd", 0x80, 0xFF}, // half red on top of full blue
    };
    for (const Case& c : cases) {
        const uint32_t p = DrawOverBlue(c.technique);
        const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        // Half of 255 is 127.5, so a tolerance of 2 allows for rounding.
        EXPECT_LE(std::abs(r - static_cast<int>(c.red)), 2) << c.technique << std::hex << " " << p;
        EXPECT_EQ(g, 0) << c.technique;
        EXPECT_LE(std::abs(b - static_cast<int>(c.blue)), 2) << c.technique << std::hex << " " << p;
    }
}

} // namespace
