/*
 * Draws frames through VisualManager on a test device and checks them by pixels, draw counters and
 * a log of visual events. The fixture puts a red visual in pass 0 and a blue one in pass 1, so the
 * colour read back tells which pass is on screen. What carries over from frame to frame is the
 * shown pass, a running fade and passTexturesValid, which decides whether both passes are rendered
 * again or the old textures are composed. The last test has no device and covers the frame that
 * cannot begin.
 */
#include "Visual/VisualManager.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/TriangleBatch.h"
#include "Support/BatchTestDevice.h"
#include "Support/VisualRecording.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Fill colours carry no alpha, while the pixels read back have 0xFF in the top byte: kRed is
// expected as 0xFFFF0000.
constexpr std::uint32_t kRed = 0xFF0000u;
constexpr std::uint32_t kGreen = 0x00FF00u;
constexpr std::uint32_t kBlue = 0x0000FFu;

// Fills the upper half of the logical screen, so a composed picture shows which way up it is.
class UpperHalfVisual : public Visual {
public:
    explicit UpperHalfVisual(const char* visualName) {
        name = visualName;
        active = true;
    }
    bool Draw() override {
        TriangleBatch::FillRectNow(0, 0, 640, 240, kRed, 1.0f, 0.5f);
        return true;
    }
};

// A recording visual that says its drawing replaces its whole pass.
class CoveringVisual : public RecordingVisual {
public:
    using RecordingVisual::RecordingVisual;
    // Held in a field so that a test can also have an active visual of this type that covers
    // nothing.
    bool CoversTarget() const override { return covers; }
    bool covers = true;
};

// A manager with a game-picture visual (pass 0) and a system-screen visual (pass 1) on the test
// device, whose first two texture slots hold the pass render targets as in the game.
class VisualManagerDraw : public BatchTestDevice {
protected:
    void SetUp() override {
        BatchTestDevice::SetUp();
        // The base fixture may have skipped or failed, and a return from its SetUp does not end
        // this one. Without the check the lines below would run with no usable device.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The slot numbers are asserted because the pass targets have to be textures 0 and 1; a
        // texture created earlier would shift them.
        ASSERT_EQ(gGraphicsDevice.CreateRenderTexture(-1), 0);
        ASSERT_EQ(gGraphicsDevice.CreateRenderTexture(-1), 1);
        game = Make(manager, "game", 0, kRed);
        screen = Make(manager, "screen", 1, kBlue);
    }
    void TearDown() override {
        // Both managers let their visuals go while the device still exists. One test has already
        // shut down `other` by then, so Shutdown has to bear a second call.
        manager.Shutdown();
        other.Shutdown();
        BatchTestDevice::TearDown();
    }

    // The manager owns the visual; the returned pointer is for reading counters and changing
    // fields, and dies with the visual on Remove or Shutdown. A name already taken in that manager
    // fails the test through the EXPECT.
    RecordingVisual* Make(VisualManager& owner, const std::string& name, std::int32_t pass, std::uint32_t rgb,
                          bool active = true) {
        auto visual = std::make_unique<RecordingVisual>(&log, name, 0, active);
        visual->pass = pass;
        visual->fillRgb = rgb;
        RecordingVisual* raw = visual.get();
        EXPECT_TRUE(owner.Add(std::move(visual)));
        return raw;
    }
    // Draws one frame; the pixels are read again afterwards.
    bool Frame(bool draw, bool active) {
        pixels.clear();
        return manager.Draw(draw, active);
    }
    std::uint32_t Centre() { return Pixel(320, 240); }

    // The visuals write to this log through a pointer. It is declared before the managers and so
    // is destroyed after them.
    std::vector<std::string> log;
    VisualManager manager;
    VisualManager other;
    RecordingVisual* game = nullptr;
    RecordingVisual* screen = nullptr;
};

// The steps run on one manager and build on each other, so their order matters: "valid, active"
// relies on the first frame having filled the textures, and "fading, inactive" on the fade begun
// one step earlier.
TEST_F(VisualManagerDraw, DrawsBothPassesOnlyWhenTheTexturesMustBeRenewed) {
    // The two counts are draws added by this step, not totals.
    struct Step {
        const char* what;
        void (*before)(VisualManager&);
        bool draw;
        bool active;
        int gameDraws;
        int screenDraws;
    };
    // A lambda without captures converts to the plain function pointer in Step; one that captured
    // something would not.
    const auto nothing = [](VisualManager&) {};
    const Step steps[] = {
        {"first frame", nothing, true, true, 1, 1},
        {"valid, active: shown pass only", nothing, true, true, 1, 0},
        {"inactive: last textures composed", nothing, true, false, 0, 0},
        {"fading, active",
         [](VisualManager& m) {
             m.FadeToPass(1, 3);
             m.Update(true, 0);
         },
         true, true, 1, 1},
        {"fading, inactive", nothing, true, false, 0, 0},
        {"invalidated, inactive", [](VisualManager& m) { m.InvalidatePassTextures(); }, true, false, 1, 1},
        {"skipped frame", [](VisualManager& m) { m.InvalidatePassTextures(); }, false, true, 0, 0},
    };
    for (const Step& s : steps) {
        s.before(manager);
        // The counters run on through all steps, so each step compares against the values taken
        // just before its frame.
        const int gameBefore = game->draws;
        const int screenBefore = screen->draws;
        EXPECT_TRUE(Frame(s.draw, s.active)) << s.what;
        EXPECT_EQ(game->draws - gameBefore, s.gameDraws) << s.what;
        EXPECT_EQ(screen->draws - screenBefore, s.screenDraws) << s.what;
    }
    // The skipped frame left the textures invalid.
    EXPECT_FALSE(manager.passTexturesValid);
}

TEST_F(VisualManagerDraw, AnImmediateSwitchShowsTheOtherPassDirectly) {
    // A fade over zero frames changes the shown pass at once. The first frame still renders both
    // passes because the textures are not yet valid, the second just pass 1, which gives 2 draws
    // for the screen and 1 for the game.
    manager.FadeToPass(1, 0);
    ASSERT_TRUE(Frame(true, true));
    EXPECT_TRUE(RgbNear(Centre(), 0xFF0000FFu)) << std::hex << Centre();
    ASSERT_TRUE(Frame(true, true));
    EXPECT_EQ(screen->draws, 2);
    EXPECT_EQ(game->draws, 1);
    EXPECT_TRUE(RgbNear(Centre(), 0xFF0000FFu)) << std::hex << Centre();
    EXPECT_TRUE(RgbNear(Pixel(639, 479), 0xFF0000FFu)) << std::hex << Pixel(639, 479);
}

TEST_F(VisualManagerDraw, ACrossFadeComposesBothPassTexturesUpright) {
    // The game visual fills all of pass 0 with red and would hide which half is the upper one.
    game->active = false;
    manager.Add(std::make_unique<UpperHalfVisual>("upper"));
    manager.FadeToPass(1, 4);
    // One update of a fade over four frames: 1 - 1/4 = 0.75 for the old pass.
    manager.Update(true, 0);
    ASSERT_FLOAT_EQ(manager.fadeAlpha, 0.75f);
    ASSERT_TRUE(Frame(true, true));
    // Pass 0 at 0.75 over black, then pass 1 at 0.25 over that.
    const std::uint32_t upper = 0xFF000000u | (143u << 16) | 64u;
    // Below the middle pass 0 is black, which leaves blue 255 * 0.25 = 63.75, or 0x40. In the
    // upper half red is 255 * 0.75 = 191.25 after pass 0 and 191.25 * 0.75 = 143.4 once pass 1
    // lies over it.
    const std::uint32_t lower = 0xFF000040u;
    // Columns 0 and 639 are the outermost ones, so a composed rectangle one pixel too narrow shows
    // up. The tolerance of 4 absorbs rounding in the two blends.
    for (int x : {0, 10, 320, 600, 639}) {
        EXPECT_TRUE(RgbNear(Pixel(x, 60), upper, 4)) << x << " " << std::hex << Pixel(x, 60);
        EXPECT_TRUE(RgbNear(Pixel(x, 420), lower, 4)) << x << " " << std::hex << Pixel(x, 420);
        // The composed rectangle reaches the last row and column.
        EXPECT_TRUE(RgbNear(Pixel(x, 479), lower, 4)) << x << " " << std::hex << Pixel(x, 479);
    }
}

TEST_F(VisualManagerDraw, AnInactiveApplicationFreezesThePicture) {
    ASSERT_TRUE(Frame(true, true));
    // Losing the focus invalidates the textures: they are drawn once more, then only composed.
    manager.InvalidatePassTextures();
    ASSERT_TRUE(Frame(true, false));
    EXPECT_TRUE(RgbNear(Centre(), 0xFFFF0000u)) << std::hex << Centre();
    // The new colour is the probe: red on the next frame means the stored texture was composed,
    // green would mean the visual had been drawn again.
    game->fillRgb = kGreen;
    const int drawsBefore = game->draws;
    ASSERT_TRUE(Frame(true, false));
    EXPECT_EQ(game->draws, drawsBefore);
    EXPECT_TRUE(RgbNear(Centre(), 0xFFFF0000u)) << std::hex << Centre();
    // Active again, the shown pass is drawn as it is now.
    ASSERT_TRUE(Frame(true, true));
    EXPECT_TRUE(RgbNear(Centre(), 0xFF00FF00u)) << std::hex << Centre();
}

TEST_F(VisualManagerDraw, SkippedFramesStillEmptyTheFrameLayers) {
    struct Case {
        const char* what;
        bool texturesValid;
        bool active;
        bool frameLayersCleared;
    };
    // Valid textures in an inactive application leave nothing to render, so in the second case
    // layers 0 and 8 keep their content. Layer 9 is emptied in both cases.
    const Case cases[] = {
        {"a pass would be drawn", false, true, true},
        {"nothing would be drawn", true, false, false},
    };
    for (const Case& c : cases) {
        // Layers 0 and 8 stand for the frame layers, 9 is the overlay and 12 lies beyond what the
        // manager empties. Each gets one item in all three kinds of batch.
        for (RenderLayer layer : {0, 8, 9, 12}) {
            gGraphicsDevice.GetTriangleBatch(layer)->AddRect(0, 0, 10, 10, kRed, 1.0f, 0.5f);
            gGraphicsDevice.GetLineBatch(layer)->AddLine(0, 0, 10, 10, kRed, 1.0f, 0xFFFFFFFFu, -1.0f, 0, 0);
            gGraphicsDevice.GetSpriteBatch(layer)->AddSpriteRect(0, 0, 0, 8, 8, 0, 0, 1, 1, 0, 0, 0, 1.0f,
                                                                 kColorWhite, 0, 0);
        }
        manager.passTexturesValid = c.texturesValid;
        EXPECT_TRUE(Frame(false, c.active)) << c.what;
        // A skipped frame renders nothing into the textures, so it must not change whether they
        // count as valid.
        EXPECT_EQ(manager.passTexturesValid, c.texturesValid) << c.what;
        for (RenderLayer layer : {0, 8}) {
            const int expected = c.frameLayersCleared ? 0 : 1;
            // A rectangle is stored as two triangles, while the line and the sprite each count
            // once: a kept layer holds 2, 1 and 1.
            EXPECT_EQ(gGraphicsDevice.GetTriangleBatch(layer)->Count(), expected * 2) << c.what << layer;
            EXPECT_EQ(gGraphicsDevice.GetLineBatch(layer)->Count(), expected) << c.what << layer;
            EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(layer)->GroupCount(), expected) << c.what << layer;
        }
        EXPECT_EQ(gGraphicsDevice.GetTriangleBatch(9)->Count(), 0) << c.what;
        EXPECT_EQ(gGraphicsDevice.GetLineBatch(9)->Count(), 0) << c.what;
        EXPECT_EQ(gGraphicsDevice.GetSpriteBatch(9)->GroupCount(), 0) << c.what;
        // Layers beyond 9 belong to whoever fills them.
        EXPECT_GT(gGraphicsDevice.GetTriangleBatch(12)->Count(), 0) << c.what;
        // Layer 12 keeps its items in both cases and layers 0 and 8 in the second. They are
        // emptied here so that each case counts from zero and nothing is left for other tests.
        for (RenderLayer layer : {0, 8, 12}) {
            gGraphicsDevice.GetTriangleBatch(layer)->Clear();
            gGraphicsDevice.GetLineBatch(layer)->Clear();
            gGraphicsDevice.GetSpriteBatch(layer)->Clear();
        }
    }
}

TEST_F(VisualManagerDraw, AFullScreenSwitchReachesEveryVisualInListOrder) {
    // An inactive visual is not drawn but may still hold device resources, so it has to get both
    // notices as well.
    Make(manager, "hidden", 1, kGreen, false);
    manager.RegisterDeviceListener();
    ASSERT_TRUE(Frame(true, true));

    log.clear();
    ASSERT_TRUE(gGraphicsDevice.Reset(true));
    // All visuals are told of the loss before the first one is told to restore.
    EXPECT_EQ(log, (std::vector<std::string>{"game.lost", "screen.lost", "hidden.lost", "game.restored",
                                             "screen.restored", "hidden.restored"}));
    // The pass targets are back in their slots: the next frames draw and compose.
    manager.InvalidatePassTextures();
    ASSERT_TRUE(Frame(true, true));
    // The shown pass is still 0, so the picture is the red one.
    EXPECT_TRUE(RgbNear(Centre(), 0xFFFF0000u)) << std::hex << Centre();

    // A second registration replaces the first listener of the type.
    Make(other, "elsewhere", 0, kGreen);
    other.RegisterDeviceListener();
    log.clear();
    ASSERT_TRUE(gGraphicsDevice.Reset(true));
    // The log holds nothing from the first manager's visuals although they still exist: its
    // listener was replaced, not joined.
    EXPECT_EQ(log, (std::vector<std::string>{"elsewhere.lost", "elsewhere.restored"}));

    // Shutdown takes the listener away before the visuals go.
    other.Shutdown();
    log.clear();
    ASSERT_TRUE(gGraphicsDevice.Reset(false));
    EXPECT_TRUE(log.empty());
}

TEST_F(VisualManagerDraw, AVisualThatCoversItsPassLeavesTheVisualsBeforeItInThatPassUndrawn) {
    // The list: game (pass 0), screen (pass 1), the cover, then a visual after it in pass 0. Each
    // pass draws its visuals in list order, the game pass first.
    struct Case {
        const char* what;
        std::int32_t coverPass;
        bool coverActive;
        bool covers;
        std::vector<std::string> drawn;
    };
    // In the first case "game" is in the cover's pass and before it, so it is dropped; "after" is
    // drawn on top of the cover and "screen" is untouched in its own pass. In the last case the
    // cover drops "screen" and the game pass stays whole.
    const Case cases[] = {
        {"covering the game pass", 0, true, true, {"cover.draw", "after.draw", "screen.draw"}},
        {"covering but inactive", 0, false, true, {"game.draw", "after.draw", "screen.draw"}},
        {"drawn in part", 0, true, false, {"game.draw", "cover.draw", "after.draw", "screen.draw"}},
        {"covering the other pass", 1, true, true, {"game.draw", "after.draw", "cover.draw"}},
    };
    for (const Case& c : cases) {
        // A new manager for each case, so the same names can be registered again and the list
        // order starts afresh.
        VisualManager own;
        log.clear();
        Make(own, "game", 0, kRed);
        Make(own, "screen", 1, kBlue);
        // Make builds plain recording visuals, so the cover is put together by hand.
        auto cover = std::make_unique<CoveringVisual>(&log, "cover", 0, c.coverActive);
        cover->pass = c.coverPass;
        cover->fillRgb = kGreen;
        cover->covers = c.covers;
        ASSERT_TRUE(own.Add(std::move(cover)));
        ASSERT_TRUE(own.Add(std::make_unique<RecordingVisual>(&log, "after", 0, true)));
        ASSERT_TRUE(own.DrawPasses(true)) << c.what;
        EXPECT_EQ(log, c.drawn) << c.what;
        own.Shutdown();
    }
}

// The hook lambdas capture nothing and reach these two directly. They outlive a test, so the test
// empties the list and sets the flag before each frame.
std::vector<std::string> gSections;
bool gOverlayShown = false;

TEST_F(VisualManagerDraw, TheOverlayLayerIsDrawnLastWhenShownAndTheFrameIsTimed) {
    gSections.clear();
    manager.hooks.beginSection = [](const char* name) { gSections.push_back(std::string("+") + name); };
    manager.hooks.endSection = [](const char* name) { gSections.push_back(std::string("-") + name); };
    manager.hooks.overlayShown = [] { return gOverlayShown; };

    for (bool shown : {false, true}) {
        gOverlayShown = shown;
        // Added anew for each round because a frame empties layer 9 even when the overlay is
        // hidden. The rectangle spans columns 0 to 319: column 100 shows the overlay, column 500
        // the game behind it.
        gGraphicsDevice.GetTriangleBatch(9)->AddRect(0, 0, 320, 480, kGreen, 1.0f, 0.5f);
        ASSERT_TRUE(Frame(true, true));
        EXPECT_TRUE(RgbNear(Pixel(100, 240), shown ? 0xFF00FF00u : 0xFFFF0000u))
            << std::hex << Pixel(100, 240);
        EXPECT_TRUE(RgbNear(Pixel(500, 240), 0xFFFF0000u)) << std::hex << Pixel(500, 240);
        EXPECT_EQ(gGraphicsDevice.GetTriangleBatch(9)->Count(), 0);
    }
    const std::string draw = Txt(txt::VisualProfileDraw);
    const std::string present = Txt(txt::VisualProfilePresent);
    const std::vector<std::string> frame = {"+" + draw, "-" + draw, "+" + present, "-" + present};
    // Two frames with four entries each. The size is asserted first because the ranges below step
    // four entries into the list. The drawing section must close before the presenting one opens.
    ASSERT_EQ(gSections.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(gSections.begin(), gSections.begin() + 4), frame);
    EXPECT_EQ(std::vector<std::string>(gSections.begin() + 4, gSections.end()), frame);
}

// No device is started here, so the frame cannot begin. Both starting values of the flag have to
// end up false.
TEST(VisualManagerNoDevice, AFrameThatCannotBeginFailsAndRendersTheTexturesNextTime) {
    // A lost device loses what the pass textures held, so a failed frame renews them next time.
    for (bool valid : {false, true}) {
        VisualManager manager;
        manager.passTexturesValid = valid;
        EXPECT_FALSE(manager.Draw(true, true)) << valid;
        EXPECT_FALSE(manager.passTexturesValid) << valid;
    }
}

} // namespace
