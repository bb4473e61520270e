/*
 * Draws known pictures on a test device and reads pixels back to check three layers: one that
 * inverts the screen, one that draws nothing and one that copies the picture into a texture.
 * ScreenLayersTest opens a scene, clears it, runs a drawing callback and samples one pixel per
 * quarter, so pictures can be compared. CaptureTest puts red, capture and green layers into its
 * own manager, while the target that receives the copy sits in the global gVisualManager. What
 * reaches the copy therefore depends on the layers' order values.
 */
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/TriangleBatch.h"
#include "Platform/GlDevice.h"
#include "Support/BatchTestDevice.h"
#include "Support/VisualRecording.h"
#include "Visual/VisualCapture.h"
#include "Visual/VisualCaptureTarget.h"
#include "Visual/VisualEmpty.h"
#include "Visual/VisualInvert.h"
#include "Visual/VisualManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// These carry no alpha byte, whereas pixels read back are compared with 0xFF on top: kRed is
// expected as 0xFFFF0000.
constexpr std::uint32_t kRed = 0xFF0000u;
constexpr std::uint32_t kGreen = 0x00FF00u;
constexpr std::uint32_t kBlue = 0x0000FFu;

// A picture of four colours: red, blue and a dark and a light grey quarter.
void DrawQuarters() {
    TriangleBatch::FillRectNow(0, 0, 320, 240, kRed, 1.0f, 0.5f);
    TriangleBatch::FillRectNow(320, 0, 640, 240, kBlue, 1.0f, 0.5f);
    TriangleBatch::FillRectNow(0, 240, 320, 480, 0x203040, 1.0f, 0.5f);
    TriangleBatch::FillRectNow(320, 240, 640, 480, 0xC0B0A0, 1.0f, 0.5f);
}

class ScreenLayersTest : public BatchTestDevice {
protected:
    // The four quarter centres of the picture after `draw`.
    std::vector<std::uint32_t> Quarters(const std::function<void()>& draw) {
        plat::GlDevice* device = gGraphicsDevice.GetDevice();
        EXPECT_TRUE(gGraphicsDevice.BeginScene());
        // Each picture starts from opaque black, so one call's result cannot leak into the next
        // comparison.
        ClearTo(0xFF000000u);
        draw();
        // The samples are taken before EndScene, while the scene is still open. Their order is top
        // left, top right, bottom left, bottom right, the same order in which DrawQuarters fills.
        std::vector<std::uint32_t> q = {Pixel(160, 120), Pixel(480, 120), Pixel(160, 360), Pixel(480, 360)};
        device->EndScene();
        return q;
    }
};

TEST_F(ScreenLayersTest, InvertingTwiceGivesThePictureBack) {
    VisualInvert invert;
    EXPECT_EQ(invert.groupMask, kVisualGroupInGame);
    const std::vector<std::uint32_t> plain = Quarters(DrawQuarters);
    const std::vector<std::uint32_t> once = Quarters([&] {
        DrawQuarters();
        EXPECT_TRUE(invert.Draw());
    });
    const std::vector<std::uint32_t> twice = Quarters([&] {
        DrawQuarters();
        invert.Draw();
        invert.Draw();
    });
    for (size_t i = 0; i < 4; ++i) {
        // The complement also flips the alpha byte, so it is put back: red 0xFFFF0000 becomes
        // 0x0000FFFF and then 0xFF00FFFF, cyan. One step per channel is allowed for blending.
        EXPECT_TRUE(RgbNear(once[i], ~plain[i] | 0xFF000000u, 1)) << i << std::hex << " " << once[i];
        EXPECT_TRUE(RgbNear(twice[i], plain[i], 1)) << i << std::hex << " " << twice[i];
    }
    // Nothing but the clear lies under the layer here, which shows that it works on what is
    // already on the screen.
    const std::vector<std::uint32_t> black = Quarters([&] { invert.Draw(); });
    EXPECT_EQ(black[0], 0xFFFFFFFFu) << "black turns white";
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    // After the inversions the device must be back at ordinary alpha blending with depth testing
    // on, or layers drawn later would blend wrongly.
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::SrcBlend), plat::kGlBlendSrcAlpha);
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::DestBlend), plat::kGlBlendInvSrcAlpha);
    EXPECT_EQ(device->GetRenderState(plat::GlRenderState::ZEnable), 1u);
}

TEST_F(ScreenLayersTest, TheEmptyLayerDrawsNothing) {
    VisualEmpty empty;
    EXPECT_EQ(empty.groupMask, kVisualGroupInGame);
    const std::vector<std::uint32_t> plain = Quarters(DrawQuarters);
    // Starts as true so that the false expected below has to come from Draw.
    bool drew = true;
    const std::vector<std::uint32_t> after = Quarters([&] {
        DrawQuarters();
        drew = empty.Draw();
    });
    EXPECT_FALSE(drew);
    // Compared exactly, without the tolerance of the inversion test, because no pixel may change.
    EXPECT_EQ(after, plain);
}

// A stage visual that offers a texture for the capture, as a stage script would make it.
class FakeCaptureTarget : public Visual, public VisualCaptureTarget {
public:
    FakeCaptureTarget() {
        name = Txt(txt::VisualNameCaptureTarget);
        // The texture belongs to this object, and its destructor releases it, so the object has to
        // be destroyed while the device still runs.
        slot = gGraphicsDevice.CreateRenderTexture(-1);
    }
    ~FakeCaptureTarget() override { gGraphicsDevice.ReleaseTexture(slot); }
    TextureRef GetCaptureSurface() override {
        // Counts how often a copy was asked for, which lets the tests tell one capture from two.
        ++surfacesTaken;
        return gGraphicsDevice.GetTexture(slot);
    }
    void GetCaptureSize(std::int32_t* width, std::int32_t* height) override {
        *width = 64;
        *height = 48;
    }
    // The captured picture, read from the texture.
    std::vector<std::uint32_t> Picture() const {
        std::vector<std::uint32_t> px;
        // The texture is bound as render target to be read, which opens a scene of its own; the
        // tests call this after manager.Draw has returned.
        EXPECT_TRUE(gGraphicsDevice.BeginRenderToTexture(gGraphicsDevice.GetTexture(slot)));
        gGraphicsDevice.GetDevice()->ReadRenderTarget(0, 0, 64, 48, &px);
        gGraphicsDevice.EndScene();
        return px;
    }

    TextureSlot slot = -1;
    int surfacesTaken = 0;
};

// Fills the lower half of the screen while drawing.
class LowerHalfVisual : public Visual {
public:
    LowerHalfVisual() {
        name = "lower";
        active = true;
        // Comes after the red layer (1) and the capture (2), so green in the captured picture
        // would mean the copy was taken too late.
        order = 3;
    }
    bool Draw() override {
        TriangleBatch::FillRectNow(0, 240, 640, 480, kGreen, 1.0f, 0.5f);
        return true;
    }
};

class CaptureTest : public ScreenLayersTest {
protected:
    void SetUp() override {
        ScreenLayersTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Slots 0 and 1 are claimed first for the two passes the manager renders into textures;
        // the target's own texture then gets another slot.
        ASSERT_EQ(gGraphicsDevice.CreateRenderTexture(-1), 0);
        ASSERT_EQ(gGraphicsDevice.CreateRenderTexture(-1), 1);
        auto made = std::make_unique<FakeCaptureTarget>();
        // gVisualManager owns the target from the next line on; this pointer is borrowed and ends
        // with the Remove call.
        target = made.get();
        ASSERT_TRUE(gVisualManager.Add(std::move(made)));
    }
    void TearDown() override {
        // The layers go first, then the target, whose destructor needs the device, and the device
        // last.
        manager.Shutdown();
        gVisualManager.Remove(Txt(txt::VisualNameCaptureTarget));
        ScreenLayersTest::TearDown();
    }
    // A manager that draws red, then the capture layer, then green over the lower half.
    VisualCapture* Build() {
        auto red = std::make_unique<RecordingVisual>(nullptr, "red", 0, true);
        red->fillRgb = kRed;
        red->order = 1;
        manager.Add(std::move(red));
        auto capture = std::make_unique<VisualCapture>();
        capture->name = Txt(txt::VisualNameCapture);
        capture->active = true;
        capture->order = 2;
        // Borrowed for the caller, as the manager takes ownership on the next line.
        VisualCapture* raw = capture.get();
        manager.Add(std::move(capture));
        manager.Add(std::make_unique<LowerHalfVisual>());
        return raw;
    }

    VisualManager manager;
    FakeCaptureTarget* target = nullptr;
};

TEST_F(CaptureTest, TwoCaptureCommandsCaptureOnce) {
    VisualCapture* capture = Build();
    EXPECT_EQ(capture->groupMask, 0) << "not part of the in-game group";
    const std::string keyword = Txt(txt::VisualCaptureKeyword);
    // The first word names the visual and the rest is its command.
    ASSERT_TRUE(manager.SendCommand(std::string(Txt(txt::VisualNameCapture)) + " " + keyword));
    ASSERT_TRUE(manager.SendCommand(std::string(Txt(txt::VisualNameCapture)) + " " + keyword));
    // The request is a flag and not a count, so the second command adds nothing.
    EXPECT_EQ(capture->capturePending, 1);
    EXPECT_FALSE(capture->Command({Txt(txt::VisualNameCapture), "nonsense"}));
    ASSERT_TRUE(manager.Draw(true, true));
    EXPECT_EQ(target->surfacesTaken, 1);
    EXPECT_EQ(capture->capturePending, 0);
    ASSERT_TRUE(manager.Draw(true, true));
    EXPECT_EQ(target->surfacesTaken, 1) << "nothing pending, nothing copied";
}

// The first frame renders both passes into their textures: the capture copies the pass being drawn
// (the red picture so far) and the rest of the pass (the green half) goes on into the same texture,
// so the composed frame shows both.
TEST_F(CaptureTest, TheCaptureCopiesThePassBeingDrawnAndDrawingGoesOnThere) {
    VisualCapture* capture = Build();
    capture->capturePending = 1;
    ASSERT_TRUE(manager.Draw(true, true));
    ASSERT_EQ(target->surfacesTaken, 1);
    const std::vector<std::uint32_t> captured = target->Picture();
    ASSERT_EQ(captured.size(), 64u * 48u);
    // First, middle and last pixel of 64 x 48, stored row by row: 64 * 24 + 32 is column 32 of row
    // 24. The last two lie in the lower half, which the green layer covers later.
    for (size_t i : {size_t{0}, size_t{64 * 24 + 32}, size_t{64 * 48 - 1}})
        EXPECT_TRUE(RgbNear(captured[i], 0xFFFF0000u)) << i << std::hex << " " << captured[i];
    EXPECT_TRUE(RgbNear(Pixel(320, 100), 0xFFFF0000u)) << std::hex << Pixel(320, 100);
    EXPECT_TRUE(RgbNear(Pixel(320, 400), 0xFF00FF00u)) << std::hex << Pixel(320, 400);

    // Straight to the back buffer (textures valid, no fade): the same.
    capture->capturePending = 1;
    ASSERT_TRUE(manager.Draw(true, true));
    EXPECT_EQ(target->surfacesTaken, 2);
    EXPECT_TRUE(RgbNear(target->Picture()[64 * 24 + 32], 0xFFFF0000u));
    pixels.clear();
    EXPECT_TRUE(RgbNear(Pixel(320, 400), 0xFF00FF00u)) << std::hex << Pixel(320, 400);
}

TEST_F(CaptureTest, WithoutATargetTheCaptureIsDropped) {
    VisualCapture* capture = Build();
    // From here the fixture's target pointer must not be used. TearDown removes the same name
    // again and finds nothing.
    gVisualManager.Remove(Txt(txt::VisualNameCaptureTarget));
    capture->capturePending = 1;
    ASSERT_TRUE(manager.Draw(true, true));
    // The request is used up even without a copy, so it does not wait for a target that appears
    // later.
    EXPECT_EQ(capture->capturePending, 0);
}

} // namespace
