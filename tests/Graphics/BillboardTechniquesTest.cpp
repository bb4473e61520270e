#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/Effect.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::string ShippedBillboardSource(const char* name) {
    const auto path =
        std::filesystem::path(__FILE__).parent_path() / "../../assets/data00/text/effect" / name;
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class BillboardTechniquesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        const std::string std = ShippedBillboardSource("XELShader.fx"),
                          bb = ShippedBillboardSource("XELBillboard.fx");
        ASSERT_FALSE(std.empty() || bb.empty()) << "effect sources not found";
        ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
        DisplaySettings s;
        s.window = GlTestContext::Window();
        s.width = 64;
        s.height = 48;
        ASSERT_TRUE(gGraphicsDevice.CreateDevice(s));
        auto o = std::make_unique<MemoryFileOpener>();
        o->AddData(Txt(txt::EffectStandardFile), std);
        o->AddData(Txt(txt::EffectBillboardFile), bb);
        o->AddTexture(Txt(txt::NullImageFile), TestDds(4, 4, 1, false, 0xFFFFFFFFu));
        o->AddTexture("fx\\white.dds", TestDds(4, 4, 1, false, 0xFFFFFFFFu));
        gGraphicsDevice.SetTextureFileOpener(std::move(o));
        camera = std::make_unique<CameraNode>(64, 48, 0);
        camera->SetViewMatrix(plat::mat_look_at_lh({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    }
    void TearDown() override {
        camera.reset();
        gGraphicsDevice.Shutdown();
    }
    // The centre pixel after drawing one half-transparent red billboard over blue.
    uint32_t DrawOverBlue(const char* technique) {
        const TextureSlot slot = gGraphicsDevice.LoadTexture("fx\\white.dds", false);
        EXPECT_GE(slot, 0);
        camera->AddBillboard(technique, TextureRegion(slot), {5.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 0.0f,
                             Color(1.0f, 0.0f, 0.0f, 0.5f));
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF0000FFu, 1.0f, 0);
        camera->RenderScene(nullptr);
        std::vector<uint32_t> px;
        dev->ReadBackBuffer(&px);
        dev->EndScene();
        gGraphicsDevice.ReleaseTexture(slot);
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
        EXPECT_LE(std::abs(r - static_cast<int>(c.red)), 2) << c.technique << std::hex << " " << p;
        EXPECT_EQ(g, 0) << c.technique;
        EXPECT_LE(std::abs(b - static_cast<int>(c.blue)), 2) << c.technique << std::hex << " " << p;
    }
}

} // namespace
