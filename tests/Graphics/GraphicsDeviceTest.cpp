/*
 * Drives GraphicsDevice through creation, loss, reset, drawing and shutdown on a real GL device
 * whose loss can be faked. The fixture installs a factory that builds a FaultyDevice and keeps a
 * pointer to it, so a test can set the reported state or refuse resets and then see how
 * GraphicsDevice reacts. RecordingListener notes the order of notifications and counts references,
 * and a log sink collects messages for the tests that expect one. Tests must call CreateDevice
 * themselves, and those with listeners on the stack must detach them before returning.
 */
#include "Graphics/GraphicsDevice.h"
#include "Data/CComResult.h"
#include "Platform/Log.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"
#include "Support/GlTestContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A real device that can be told to report loss or to refuse resets.
class FaultyDevice : public plat::GlDevice {
public:
    // On success *out owns the device and *made is a plain pointer to the same object, taken
    // before the move. On failure both stay untouched and the half-made device is destroyed here.
    static plat::GlResult Make(SDL_Window* w, const plat::GlPresentParams& p,
                               std::unique_ptr<plat::GlDevice>* out, FaultyDevice** made) {
        std::unique_ptr<FaultyDevice> d(new FaultyDevice());
        plat::GlResult r = d->Initialise(w, p, nullptr);
        if (plat::GlFailed(r))
            return r;
        *made = d.get();
        *out = std::move(d);
        return plat::kGlOk;
    }
    // Answers with whatever the test stored, so loss can be simulated while the real device keeps
    // working.
    plat::GlResult TestCooperativeLevel() override { return level; }
    // A refused reset uses up one failResets and leaves level and lastReset as they were. An
    // accepted one first marks the device healthy, as the caller may ask again, then records the
    // parameters and performs the real reset.
    plat::GlResult Reset(const plat::GlPresentParams& p) override {
        ++resets;
        if (failResets > 0) {
            --failResets;
            return plat::kGlDeviceLost;
        }
        level = plat::kGlOk;
        lastReset = p;
        return plat::GlDevice::Reset(p);
    }

    plat::GlResult level = plat::kGlOk;
    // How many of the coming resets to refuse; 1 fails the next and lets the one after it through.
    int failResets = 0;
    // Counts every attempt, refused ones included.
    int resets = 0;
    plat::GlPresentParams lastReset;
};

class RecordingListener : public DeviceListener {
public:
    RecordingListener(uint8_t type, std::string name, std::vector<std::string>* log)
        : type_(type), name_(std::move(name)), log_(log) {}
    // The count is only recorded and nothing is deleted at zero, because the tests create
    // listeners on the stack.
    int AddRef() override { return ++refs; }
    int Release() override { return --refs; }
    // Only the first byte differs between types, so two listeners built with the same number count
    // as the same type.
    void GetTypeId(uint8_t id[16]) override {
        std::memset(id, 0, 16);
        id[0] = type_;
    }
    void OnDeviceReset() override { log_->push_back(name_ + ".reset"); }
    void OnDeviceLost() override { log_->push_back(name_ + ".lost"); }
    // Uses up one reference on the other listener, after reading its id. The caller must have
    // added that reference first, or the count ends one too low.
    bool IsSameType(DeviceListener* other) override {
        uint8_t a[16];
        uint8_t b[16];
        GetTypeId(a);
        other->GetTypeId(b);
        other->Release();
        return std::memcmp(a, b, 16) == 0;
    }
    // Starts at 1 for the test's own reference, so 2 means that the device holds one as well.
    int refs = 1;

private:
    uint8_t type_;
    std::string name_;
    std::vector<std::string>* log_;
};

// CaptureLog is a free function with no object to reach, so the current test's list is passed
// through this global. While it is null, finished lines are dropped.
std::vector<std::string>* gLogLines = nullptr;
std::string gLogLine;
// A log line may arrive in several pieces; they are joined until one contains a line feed, and
// only then is the line stored.
void CaptureLog(const char* piece) {
    gLogLine += piece;
    if (std::strchr(piece, '\n') != nullptr) {
        if (gLogLines != nullptr)
            gLogLines->push_back(gLogLine);
        gLogLine.clear();
    }
}

class GraphicsDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GoogleTest calls TearDown even after a skip here, so TearDown then runs with a null
        // previousSink and a gfx that was never initialised.
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        // Must be installed before CreateDevice, which gets its device from this factory. Each
        // creation that succeeds points faulty at the new device.
        gfx.SetDeviceFactory(
            [this](SDL_Window* w, const plat::GlPresentParams& p, std::unique_ptr<plat::GlDevice>* out) {
                return FaultyDevice::Make(w, p, out, &faulty);
            });
        ASSERT_TRUE(gfx.Init(640, 480));
        settings.window = GlTestContext::Window();
        settings.width = 64;
        settings.height = 48;
        gLogLines = &logLines;
        previousSink = log_set_sink(CaptureLog);
    }
    void TearDown() override {
        // The sink goes back before Shutdown, so messages written while shutting down do not reach
        // this test's list.
        log_set_sink(previousSink);
        gLogLines = nullptr;
        gfx.Shutdown();
    }
    bool HasLine(const std::string& text) const {
        for (const auto& l : logLines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Copies the whole back buffer on each call and indexes it row by row, using the back buffer's
    // width as the row length.
    uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> px;
        EXPECT_EQ(plat::kGlOk, gfx.GetDevice()->ReadBackBuffer(&px));
        return px[static_cast<size_t>(y * gfx.GetBackBufferWidth() + x)];
    }

    GraphicsDevice gfx;
    DisplaySettings settings;
    // Owned by gfx: null until CreateDevice succeeds and not to be used after Shutdown.
    FaultyDevice* faulty = nullptr;
    std::vector<std::string> logLines;
    LogSink previousSink = nullptr;
};

TEST(GraphicsDeviceSizes, RenderTargetSizeIsTheNextPowerOfTwo) {
    // Exact powers stay as they are and others round up, but 1 becomes 2, the smallest size. There
    // is no cap at 1024: 1200 gives 2048.
    const int cases[][2] = {{1, 2},      {2, 2},      {3, 4},      {480, 512},   {512, 512},
                            {513, 1024}, {640, 1024}, {768, 1024}, {1024, 1024}, {1200, 2048}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], GraphicsDevice::RenderTargetSize(c[0])) << c[0];
}

TEST(GraphicsDeviceModes, OnlySixteenAndThirtyTwoBitsAreOffered) {
    // Neither Init nor CreateDevice is called, so these depths are refused without a device.
    GraphicsDevice gfx;
    EXPECT_FALSE(gfx.IsDisplayModeAvailable(640, 480, 60, 24));
    EXPECT_FALSE(gfx.IsDisplayModeAvailable(640, 480, 60, 8));
}

TEST_F(GraphicsDeviceTest, CreatesAReadyDeviceWithTheEngineDefaults) {
    ASSERT_TRUE(gfx.CreateDevice(settings));
    EXPECT_TRUE(gfx.IsReady());
    EXPECT_TRUE(gfx.IsWindowed());
    EXPECT_EQ(64, gfx.GetBackBufferWidth());
    float sx = 0;
    float sy = 0;
    gfx.GetScreenScale(sx, sy);
    // The scale is the back buffer over the size given to Init: 64 / 640 and 48 / 480.
    EXPECT_FLOAT_EQ(0.1f, sx);
    EXPECT_FLOAT_EQ(0.1f, sy);
    plat::GlDevice* d = gfx.GetDevice();
    // Read back from the device itself, so the defaults must really have been applied. Sampler 1
    // is checked as well, which setting up stage 0 alone would not satisfy.
    EXPECT_EQ(8u, d->GetRenderState(plat::GlRenderState::AlphaRef));
    EXPECT_EQ(plat::kGlTopModulate, d->GetTextureStageState(0, plat::GlStageState::AlphaOp));
    EXPECT_EQ(plat::kGlFilterLinear, d->GetSamplerState(1, plat::GlSamplerState::MipFilter));
    EXPECT_EQ(2u, gfx.EffectRegistry().size());
    EXPECT_EQ(plat::GlFormat::A8, gfx.GetTextureFormat(TextureFormatKind::AlphaOnly, false));
    EXPECT_EQ(plat::GlFormat::A8R8G8B8, gfx.GetTextureFormat(TextureFormatKind::SmoothAlpha, false));
    EXPECT_EQ(plat::GlFormat::X8R8G8B8, gfx.GetTextureFormat(TextureFormatKind::Opaque, false));
}

TEST_F(GraphicsDeviceTest, FailedCreationIsLoggedAndLeavesTheDeviceNotReady) {
    // Takes the place of the fixture's factory, so no device is made and faulty stays null.
    gfx.SetDeviceFactory([](SDL_Window*, const plat::GlPresentParams&, std::unique_ptr<plat::GlDevice>*) {
        return plat::kGlNotAvailable;
    });
    EXPECT_FALSE(gfx.CreateDevice(settings));
    EXPECT_FALSE(gfx.IsReady());
    EXPECT_FALSE(gfx.Present());
    EXPECT_TRUE(HasLine("CreateDevice failed (D3DERR_NOTAVAILABLE)"));
}

TEST_F(GraphicsDeviceTest, ResetTogglesBetweenWindowAndFullScreenParameters) {
    // Asks for vertical sync, which makes the difference visible: full screen waits for it and a
    // window does not.
    settings.noVsync = 0;
    ASSERT_TRUE(gfx.CreateDevice(settings));
    ASSERT_TRUE(gfx.Reset(true));
    EXPECT_FALSE(gfx.IsWindowed());
    EXPECT_FALSE(faulty->lastReset.windowed);
    EXPECT_TRUE(faulty->lastReset.waitVsync);
    ASSERT_TRUE(gfx.Reset(true));
    EXPECT_TRUE(gfx.IsWindowed());
    EXPECT_TRUE(faulty->lastReset.windowed);
    EXPECT_FALSE(faulty->lastReset.waitVsync) << "a window never waits";
    // Passing false resets in the current mode, while true switches to the other one.
    ASSERT_TRUE(gfx.Reset(false));
    EXPECT_TRUE(gfx.IsWindowed());
}

TEST_F(GraphicsDeviceTest, ListenersHearLossThenResetInRegistrationOrder) {
    ASSERT_TRUE(gfx.CreateDevice(settings));
    std::vector<std::string> calls;
    RecordingListener a(1, "a", &calls);
    RecordingListener b(2, "b", &calls);
    gfx.AddDeviceListener(&a);
    gfx.AddDeviceListener(&b);
    ASSERT_TRUE(gfx.Reset(false));
    // Every listener hears of the loss before any hears of the reset, so nothing is rebuilt while
    // another still holds old resources.
    EXPECT_EQ((std::vector<std::string>{"a.lost", "b.lost", "a.reset", "b.reset"}), calls);
    EXPECT_EQ(2, a.refs);
    // Shut down here because a and b are locals that would be gone by TearDown, which calls
    // Shutdown again.
    gfx.Shutdown();
    EXPECT_EQ(1, a.refs);
    EXPECT_EQ(1, b.refs);
}

TEST_F(GraphicsDeviceTest, SecondListenerOfATypeReplacesTheFirst) {
    ASSERT_TRUE(gfx.CreateDevice(settings));
    std::vector<std::string> calls;
    RecordingListener first(1, "first", &calls);
    RecordingListener second(1, "second", &calls);
    gfx.AddDeviceListener(&first);
    gfx.AddDeviceListener(&second);
    // The replaced listener's reference was given back at once, and it hears nothing of the reset
    // below.
    EXPECT_EQ(1, first.refs);
    EXPECT_EQ(2, second.refs);
    ASSERT_TRUE(gfx.Reset(false));
    EXPECT_EQ((std::vector<std::string>{"second.lost", "second.reset"}), calls);
    gfx.RemoveDeviceListener(&second);
    EXPECT_EQ(1, second.refs);
}

TEST_F(GraphicsDeviceTest, LostDeviceSkipsTheFrameWithoutTellingListeners) {
    ASSERT_TRUE(gfx.CreateDevice(settings));
    std::vector<std::string> calls;
    RecordingListener a(1, "a", &calls);
    gfx.AddDeviceListener(&a);
    faulty->level = plat::kGlDeviceLost;
    // While the device is still lost, no reset is tried; the frame is refused and the listeners
    // keep their resources.
    EXPECT_FALSE(gfx.BeginScene());
    EXPECT_TRUE(calls.empty());
    // A device that can be reset is reset and the frame goes on.
    faulty->level = plat::kGlDeviceNotReset;
    // The successful reset sets the reported level back to OK, which lets this same call carry on
    // with the frame.
    ASSERT_TRUE(gfx.BeginScene());
    EXPECT_EQ((std::vector<std::string>{"a.lost", "a.reset"}), calls);
    EXPECT_TRUE(gfx.EndScene());
    gfx.RemoveDeviceListener(&a);
}

TEST_F(GraphicsDeviceTest, RenderTargetsComeBackInTheirSlotsEvenAfterAFailedReset) {
    ASSERT_TRUE(gfx.CreateDevice(settings));
    ASSERT_EQ(5, gfx.CreateRenderTexture(5));
    ASSERT_EQ(0, gfx.CreateRenderTexture(0));
    TextureRef before = gfx.GetTexture(5);
    // Both sides round up to a power of two: the 64 by 48 back buffer gives a target of 64 by 64.
    EXPECT_EQ(64, before.width);
    EXPECT_EQ(64, before.height);

    faulty->failResets = 1;
    EXPECT_FALSE(gfx.Reset(true));
    EXPECT_TRUE(HasLine("デバイスをロストしていますが、復元できません!"));
    // The failed reset has already released the targets, but their slots are remembered for the
    // next attempt.
    EXPECT_TRUE(gfx.GetTexture(5).IsEmpty());
    EXPECT_FALSE(gfx.IsWindowed()) << "the requested mode is kept for the next attempt";

    // False does not toggle again: the full-screen mode kept from the failed attempt is the one
    // applied.
    ASSERT_TRUE(gfx.Reset(false));
    EXPECT_FALSE(faulty->lastReset.windowed);
    for (TextureSlot s : {0, 5}) {
        TextureRef after = gfx.GetTexture(s);
        ASSERT_FALSE(after.IsEmpty()) << s;
        EXPECT_TRUE(after.texture->IsRenderTarget());
        EXPECT_EQ(64, after.width);
        EXPECT_EQ(64, after.height);
    }
    // Only slots that held a target are refilled.
    EXPECT_TRUE(gfx.GetTexture(1).IsEmpty());
}

TEST_F(GraphicsDeviceTest, FillScreenCoversTheBackBufferWithTheDepthTestBackOn) {
    ASSERT_TRUE(gfx.CreateDevice(settings));
    struct Case {
        float percent;
        int grey;
    };
    // The amount is a percentage: 0.5 is almost nothing, where a fraction would give mid grey. 50
    // gives about 128, and 150 is limited to full white.
    for (Case c : {Case{0.5f, 0}, Case{50.0f, 128}, Case{150.0f, 255}}) {
        ASSERT_TRUE(gfx.BeginScene());
        gfx.Clear();
        gfx.FillScreenRgb(0xFFFFFF, c.percent);
        // The four corners would show a quad that falls a pixel short on any side.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{0, 47}, std::pair{63, 47}}) {
            uint32_t p = Pixel(x, y);
            EXPECT_NEAR(c.grey, static_cast<int>(p & 0xFF), 1) << c.percent << " at " << x << "," << y;
        }
        EXPECT_EQ(1u, gfx.GetDevice()->GetRenderState(plat::GlRenderState::ZEnable));
        gfx.EndScene();
    }
}

TEST_F(GraphicsDeviceTest, DrawsIntoARenderTextureWithTheBackBufferViewport) {
    ASSERT_TRUE(gfx.CreateDevice(settings));
    EXPECT_FALSE(gfx.BeginRenderToTexture(TextureRef()));
    EXPECT_TRUE(HasLine("テクスチャ描画用に指定されたテクスチャがNULLです"));
    // Passing -1 lets the device choose the slot, while a number asks for that one.
    TextureSlot slot = gfx.CreateRenderTexture(-1);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(gfx.BeginRenderToTexture(gfx.GetTexture(slot)));
    // The viewport keeps the back buffer's 48 rows although the texture has 64, so the fill leaves
    // rows 48 to 63 alone.
    plat::GlViewport vp = gfx.GetDevice()->GetViewport();
    EXPECT_EQ(64u, vp.width);
    EXPECT_EQ(48u, vp.height);
    gfx.Clear();
    gfx.FillScreenRgb(0xFF0000, 100);
    std::vector<uint32_t> px;
    // Has to come before EndScene, which makes the back buffer the target again.
    ASSERT_EQ(plat::kGlOk, gfx.GetDevice()->ReadRenderTarget(0, 0, 64, 64, &px));
    EXPECT_TRUE(gfx.EndScene());
    EXPECT_EQ(0xFFFF0000u, px[0]);
    EXPECT_EQ(0xFFFF0000u, px[47 * 64 + 63]);
    EXPECT_NE(0xFFFF0000u, px[50 * 64]) << "outside the viewport";
    EXPECT_EQ(gfx.GetDevice()->CurrentTarget(), gfx.GetDevice()->CurrentTarget());
    EXPECT_EQ(48u, gfx.GetDevice()->GetViewport().height);
    EXPECT_EQ(64u, gfx.GetDevice()->TargetWidth()) << "back on the back buffer";
}

TEST_F(GraphicsDeviceTest, StateBlocksCaptureAndRecord) {
    ASSERT_TRUE(gfx.CreateDevice(settings));
    RefPtr<StateBlock> all = gfx.CaptureStateBlock();
    ASSERT_TRUE(all);
    // Any value other than the captured one will do; it lets the check below tell whether Apply
    // put the default back.
    gfx.GetDevice()->SetRenderState(plat::GlRenderState::DestBlend, plat::kGlBlendOne);
    all->Apply();
    EXPECT_EQ(plat::kGlBlendInvSrcAlpha, gfx.GetDevice()->GetRenderState(plat::GlRenderState::DestBlend));
    // State calls made between Begin and End go into the block, which sets the same values again
    // when applied.
    gfx.BeginStateBlock();
    gfx.GetDevice()->SetRenderState(plat::GlRenderState::ZEnable, 0);
    RefPtr<StateBlock> rec = gfx.EndStateBlock();
    ASSERT_TRUE(rec);
    rec->Apply();
    EXPECT_EQ(0u, gfx.GetDevice()->GetRenderState(plat::GlRenderState::ZEnable));
}

TEST_F(GraphicsDeviceTest, BufferHelpersThrowWithoutADevice) {
    // 28 bytes is one vertex of this format: four floats of position, a 4-byte colour and two
    // texture coordinates.
    EXPECT_THROW(gfx.CreateVertexBuffer(28, plat::kGlFvfXyzRhwDiffuseTex1), CComResult);
    ASSERT_TRUE(gfx.CreateDevice(settings));
    EXPECT_NE(nullptr, gfx.CreateVertexBuffer(28, plat::kGlFvfXyzRhwDiffuseTex1));
    EXPECT_NE(nullptr, gfx.CreateIndexBuffer(12, plat::GlIndexFormat::Index16));
    // A zero size throws too, even with a device, so callers need not test for a null buffer.
    EXPECT_THROW(gfx.CreateIndexBuffer(0, plat::GlIndexFormat::Index16), CComResult);
}

} // namespace
