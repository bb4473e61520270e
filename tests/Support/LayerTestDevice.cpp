/*
 * Runs the layer tests on the global graphics device with its files served from memory. SetUp
 * checks for a window and the effect sources, then Reopen starts the device and gives it a new
 * file opener. A test adds textures, sets counters or adds a timeline, and calls Frame, whose
 * read-back Pixel then looks up. The device owns the opener and `files` only borrows it, so
 * textures can be added only after Reopen.
 */
#include "Support/LayerTestDevice.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/MeshNode.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualManager.h"

#include <memory>
#include <string>

namespace {

// The effects every layer test may draw with: (file name entry, shipped source file).
struct EffectFile {
    TextId file;
    const char* source;
};
const EffectFile kEffects[] = {
    {txt::EffectStandardFile, "XELShader.fx"},          {txt::EffectBillboardFile, "XELBillboard.fx"},
    {txt::VisualPlayerModelEffectFile, "XELPlayer.fx"}, {txt::VisualWorldEffectFile, "XELWorld.fx"},
    {txt::VisualScoreItemsEffectFile, "XELItem.fx"},
};

void FillSquare(MeshNode& n, float half, std::uint32_t rgb) {
    const int m = n.AddMaterialWithTexture(-1, Color(1, 1, 1, 1), true);
    const float c[4][2] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
    int v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = n.AddVertexRecord(MeshVertex{c[i][0], c[i][1], 0.0f, 0.0f, 0.0f, -1.0f,
                                            ColorFromRgbAlpha(static_cast<int>(rgb), 1.0f).ToArgb(), 0, 0});
    // Both triangles share the diagonal from corner 0 to corner 2 and wind the same way, clockwise
    // when x points right and y up.
    n.AddTriangle(v[0], v[1], v[2], m);
    n.AddTriangle(v[0], v[2], v[3], m);
}

} // namespace

std::unique_ptr<MeshNode> MakeTestSquare(float half, std::uint32_t rgb, bool lit) {
    NodeDesc desc;
    desc.lighting = lit;
    auto node = std::make_unique<MeshNode>(desc);
    FillSquare(*node, half, rgb);
    return node;
}

int MakeRegisteredSquare(float half, std::uint32_t rgb) {
    const int id = gGraphicsDevice.CreateMeshNode();
    FillSquare(*QueryMeshNode(gGraphicsDevice.GetNode(id)), half, rgb);
    return id;
}

void LayerTestDevice::SetUp() {
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    for (const EffectFile& e : kEffects)
        if (ShippedEffectSource(e.source).empty())
            GTEST_SKIP() << "the shipped effects are not beside the tests";
    Reopen(640, 480);
}

void LayerTestDevice::TearDown() {
    // googletest runs TearDown after a skipped SetUp too, so these calls also happen when no
    // device was started and no timeline added.
    gVisualManager.Remove(Txt(txt::VisualNameStageTimeline));
    gGraphicsDevice.Shutdown();
}

void LayerTestDevice::SetStageLook(std::int32_t mode, std::int32_t blend) {
    view.counters[Txt(txt::VisualSceneCounterMode)] = mode;
    view.counters[Txt(txt::VisualSceneCounterBlend)] = blend;
}

FakeStageTimeline* LayerTestDevice::AddTimeline(std::int32_t state) {
    auto made = std::make_unique<FakeStageTimeline>(state);
    // Taken before the move, which leaves `made` empty; the manager holds the timeline from then
    // on.
    FakeStageTimeline* raw = made.get();
    EXPECT_TRUE(gVisualManager.Add(std::move(made)));
    return raw;
}

void LayerTestDevice::Reopen(std::uint32_t width, std::uint32_t height) {
    // StartTestDevice initialises the global device again, so the one in use is shut down first.
    gGraphicsDevice.Shutdown();
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(width, height));
    // The new opener starts with just the effects and the placeholder; textures added by
    // AddTexture before this call are not in it.
    auto opener = std::make_unique<MemoryFileOpener>();
    files = opener.get();
    for (const EffectFile& e : kEffects)
        files->AddData(Txt(e.file), ShippedEffectSource(e.source));
    files->AddTexture(Txt(txt::NullImageFile), TestDds(4, 4, 1, false, 0xFFFFFFFFu));
    gGraphicsDevice.SetTextureFileOpener(std::move(opener));
}

void LayerTestDevice::AddTexture(const char* name, std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
    files->AddTexture(name, TestDds(w, h, 1, false, argb));
}

void LayerTestDevice::Frame(const std::function<void()>& draw, std::uint32_t clearArgb) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(gGraphicsDevice.BeginScene());
    device->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, clearArgb, 1.0f, 0);
    draw();
    // Emptied first, so that a read-back that fills nothing makes Pixel return 0 instead of a
    // colour from the previous frame.
    pixels.clear();
    EXPECT_EQ(plat::kGlOk, device->ReadBackBuffer(&pixels));
    gGraphicsDevice.EndScene();
}

std::uint32_t LayerTestDevice::Pixel(int x, int y) const {
    const int w = gGraphicsDevice.GetBackBufferWidth();
    // Rows follow each other without gaps: at width 640, pixel (10, 2) is entry 2 * 640 + 10 =
    // 1290. An index past the end gives 0, but an x beyond the right edge reads from the next row.
    const std::size_t i = static_cast<std::size_t>(y * w + x);
    return i < pixels.size() ? pixels[i] : 0u;
}
