/*
 * Opens the global graphics device for scene tests and returns drawn frames as pixels.
 * OpenSceneTestDevice reads the effects from the source tree, starts the device if it can and
 * installs a memory opener either way. DrawTestFrame and RenderTestFrame use the device without a
 * null check, so a test must look at hasDevice before it draws.
 */
#include "Support/SceneTestDevice.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SceneNode.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

std::string ShippedEffectSource(const char* name) {
    // The test's own folder changes, and the compiler may record this file's name relative to
    // the build folder, so the source folder comes from the environment or the build.
    const char* root = std::getenv("QF_SOURCE_DIR");
    // A variable that is set but empty counts as unset; both fall back to the path given by the
    // build.
    const auto path = std::filesystem::path(root != nullptr && *root != 0 ? root : QF_SOURCE_ROOT) /
                      "assets/data00/text/effect" / name;
    // A file that cannot be opened yields an empty string, which is how callers notice a missing
    // effect.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void StartTestDevice(uint32_t width, uint32_t height, GraphicsDevice& gfx) {
    // The requested size goes only into the device settings below; Init gets 640 x 480 whatever
    // the test asks for.
    ASSERT_TRUE(gfx.Init(640, 480));
    DisplaySettings s;
    s.window = GlTestContext::Window();
    s.width = static_cast<int>(width);
    s.height = static_cast<int>(height);
    ASSERT_TRUE(gfx.CreateDevice(s));
}

void OpenSceneTestDevice(uint32_t width, uint32_t height, SceneTestDevice* out, bool withBillboard) {
    *out = SceneTestDevice();
    const std::string fx = ShippedEffectSource("XELShader.fx");
    const std::string bb = withBillboard ? ShippedEffectSource("XELBillboard.fx") : std::string();
    // A missing billboard effect matters only when the caller asked for it.
    const bool found = !fx.empty() && (!withBillboard || !bb.empty());
    if (GlTestContext::Window() != nullptr && found) {
        // A fatal failure returns only from the function it happens in, so this wrapper is what
        // stops the set-up here, with hasDevice still false.
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(width, height));
        out->hasDevice = true;
    } else {
        ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
    }
    auto files = std::make_unique<MemoryFileOpener>();
    // The pointer is taken before the move hands the opener to the device, and is only borrowed.
    out->opener = files.get();
    files->AddData(Txt(txt::EffectStandardFile), fx);
    if (withBillboard)
        files->AddData(Txt(txt::EffectBillboardFile), bb);
    files->AddTexture(Txt(txt::NullImageFile), TestDds(4, 4, 1, false, 0xFFFFFFFFu));
    gGraphicsDevice.SetTextureFileOpener(std::move(files));
}

std::vector<uint32_t> DrawTestFrame(const std::function<void()>& draw, uint32_t clearArgb) {
    plat::GlDevice* dev = gGraphicsDevice.GetDevice();
    dev->BeginScene();
    dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, clearArgb, 1.0f, 0);
    draw();
    std::vector<uint32_t> px;
    dev->ReadBackBuffer(&px);
    dev->EndScene();
    return px;
}

std::vector<uint32_t> RenderTestFrame(CameraNode& camera, uint32_t clearArgb,
                                      const RenderPassSettings* pass) {
    return DrawTestFrame([&] { camera.RenderScene(pass); }, clearArgb);
}

SceneNode* NewNamedNode(const char* name, SceneNode* parent) {
    // CreateNode returns an id, not a node. The device keeps the node, so the caller must not
    // delete the pointer it gets.
    SceneNode* node = gGraphicsDevice.GetNode(gGraphicsDevice.CreateNode());
    node->SetName(name);
    if (parent != nullptr)
        node->SetParent(parent, false);
    return node;
}
