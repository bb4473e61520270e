// The game's own screens from the default archives, drawn offscreen by the real frame loop: the
// title with its menu and the system screens, at each of the six window sizes, and again after a
// full-screen switch. Set QF_SCREEN_DUMP to a folder to get the checked frames as PNG files.
#include "App/GameMainFakes.h"
#include "App/SceneEnding.h"
#include "App/SceneTitle.h"
#include "Data/PackArchiveSet.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/GlTestContext.h"
#include "Visual/VisualGameStart.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualTitle.h"

#include <SDL.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kGridX = 16;
constexpr int kGridY = 12;
constexpr int kInputStart = 4;

// The mean colour of each cell of a 16 x 12 grid laid over the frame: the same picture drawn at
// another size from the 640 x 480 field gives nearly the same grid.
using Grid = std::array<std::array<float, 3>, kGridX * kGridY>;

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;

    std::uint32_t At(int x, int y) const { return argb[static_cast<size_t>(y) * width + x]; }

    // Pixel (x, y) of the logical field, read at the matching place of this frame.
    std::uint32_t AtField(int x, int y) const { return At(x * width / 640, y * height / 480); }

    Grid Cells() const {
        Grid grid{};
        for (int cy = 0; cy < kGridY; ++cy) {
            for (int cx = 0; cx < kGridX; ++cx) {
                double sum[3] = {0, 0, 0};
                int count = 0;
                for (int y = cy * height / kGridY; y < (cy + 1) * height / kGridY; ++y) {
                    for (int x = cx * width / kGridX; x < (cx + 1) * width / kGridX; ++x) {
                        const std::uint32_t p = At(x, y);
                        sum[0] += (p >> 16) & 0xFF;
                        sum[1] += (p >> 8) & 0xFF;
                        sum[2] += p & 0xFF;
                        ++count;
                    }
                }
                for (int c = 0; c < 3; ++c) {
                    grid[cy * kGridX + cx][c] = static_cast<float>(sum[c] / count);
                }
            }
        }
        return grid;
    }

    // Distinct colours in a region of the logical field: flat fills give one or two, drawn
    // pictures and text many.
    size_t ColoursIn(int x0, int y0, int x1, int y1) const {
        std::set<std::uint32_t> colours;
        for (int y = y0 * height / 480; y < y1 * height / 480; ++y) {
            for (int x = x0 * width / 640; x < x1 * width / 640; ++x) {
                colours.insert(At(x, y));
            }
        }
        return colours.size();
    }
};

// The largest mean channel difference between two grids.
float GridDistance(const Grid& a, const Grid& b) {
    float worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            worst = std::max(worst, std::fabs(a[i][c] - b[i][c]));
        }
    }
    return worst;
}

void Dump(const Frame& frame, const std::string& name) {
    const char* folder = std::getenv("QF_SCREEN_DUMP");
    if (folder == nullptr) {
        return;
    }
    std::vector<std::uint8_t> rgb;
    rgb.reserve(frame.argb.size() * 3);
    for (std::uint32_t p : frame.argb) {
        rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb.push_back(static_cast<std::uint8_t>(p));
    }
    const std::string path = std::string(folder) + "/" + name + ".png";
    stbi_write_png(path.c_str(), frame.width, frame.height, 3, rgb.data(), frame.width * 3);
}

// The frame loop on the global device and visual manager; input and sound are stand-ins so the
// test can press buttons and stays silent.
struct ScreensRig {
    ScreensRig() : profiler(clock), game(GameMain::Services{&clock, &profiler, &input, &sound, &gVisualManager}) {
        SceneTitle::Services services;
        services.input = &input;
        services.sound = &sound;
        services.visuals = &gVisualManager;
        services.session = &game.Session();
        auto scene = std::make_unique<SceneTitle>(&game.GetSettings(), services);
        title = scene.get();
        game.SetSceneTitle(std::move(scene));
    }

    void Ticks(int count) {
        for (int i = 0; i < count; ++i) {
            clock.now = game.NextFrameTime() + GameMain::kFramePeriod;
            game.Frame();
        }
    }

    // One tick with the button newly pressed, then one with it released.
    void Press(int button) {
        input.Hold(button);
        input.ports[0].triggered[button] = 1;
        Ticks(1);
        input.Hold(button, false);
        input.ports[0].triggered[button] = 0;
        Ticks(1);
    }

    Frame Read() const {
        Frame frame;
        frame.width = gGraphicsDevice.GetBackBufferWidth();
        frame.height = gGraphicsDevice.GetBackBufferHeight();
        EXPECT_EQ(plat::kGlOk, gGraphicsDevice.GetDevice()->ReadBackBuffer(&frame.argb));
        return frame;
    }

    FakeClock clock;
    FrameProfiler profiler;
    ScriptedInput input;
    RecordingSound sound;
    GameMain game;
    SceneTitle* title = nullptr;
};

struct WindowSize {
    int width;
    int height;
};

class GameScreens : public ::testing::TestWithParam<WindowSize> {
protected:
    void SetUp() override {
        const char* binDir = std::getenv("QF_BIN_DIR");
        bin_ = binDir != nullptr ? binDir : ".";
        if (!std::filesystem::exists(bin_ / "data02.qmb")) {
            GTEST_SKIP() << "default archives not built here";
        }
        if (GlTestContext::Window() == nullptr) {
            GTEST_SKIP() << "no window";
        }
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(bin_);
        ASSERT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
        ASSERT_FALSE(gGraphicsDevice.IsReady());
        ASSERT_TRUE(gGraphicsDevice.Init(640, 480));
        DisplaySettings s;
        s.window = GlTestContext::Window();
        s.width = static_cast<std::uint32_t>(GetParam().width);
        s.height = static_cast<std::uint32_t>(GetParam().height);
        ASSERT_TRUE(gGraphicsDevice.CreateDevice(s)) << SDL_GetError();
        gVisualManager.RegisterDeviceListener();
        opened_ = true;
    }

    void TearDown() override {
        if (!opened_) {
            return;
        }
        gVisualManager.Shutdown();
        gGraphicsDevice.Shutdown();
        gFontSet.Clear();
        std::filesystem::current_path(previous_);
    }

    std::string Name(const char* screen) const {
        return std::string(screen) + "_" + std::to_string(GetParam().width);
    }

    std::filesystem::path bin_;
    std::filesystem::path previous_;
    bool opened_ = false;
};

// Reference grids at 640 x 480, made by the first size that runs them.
Grid gTitleReference;
Grid gMenuReference;
bool gHaveReference = false;

TEST_P(GameScreens, TitleAndSystemScreensDrawAtTheWindowSizeAndAfterAFullScreenSwitch) {
    ScreensRig rig;
    rig.game.PrepareLoading();
    bool loaded = false;
    for (int call = 0; call < 200 && !loaded; ++call) {
        rig.game.DrawLoadingScreen();
        loaded = rig.game.LoadStep();
    }
    ASSERT_TRUE(loaded);
    ASSERT_EQ(rig.game.CurrentScene(), 0);

    // The title: the fader uncovers it over 100 frames; the start button finishes the logo's
    // transition at once and fades the menu in.
    rig.Ticks(120);
    rig.Press(kInputStart);
    rig.Ticks(30);
    auto* title = dynamic_cast<VisualTitle*>(gVisualManager.Find(Txt(txt::VisualNameTitle)));
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->active);
    EXPECT_EQ(title->menuFade, 15);
    const Frame titleFrame = rig.Read();
    Dump(titleFrame, Name("title"));
    // Logo pictures with their blur and the menu items.
    EXPECT_GT(titleFrame.ColoursIn(150, 340, 630, 470), 30u);
    EXPECT_GT(titleFrame.ColoursIn(440, 210, 640, 350), 20u);
    // The version caption in the top-left corner is bitmap text.
    EXPECT_GT(titleFrame.ColoursIn(0, 0, 200, 24), 4u);

    // The game-start screen over the system background: panels, bars, text and pictures.
    rig.Press(kInputStart); // "game start" is the first item
    rig.Ticks(260);
    ASSERT_EQ(rig.game.CurrentScene(), 1);
    auto* gameStart = dynamic_cast<VisualGameStart*>(gVisualManager.Find(Txt(txt::VisualNameGameStart)));
    ASSERT_NE(gameStart, nullptr);
    EXPECT_TRUE(gameStart->active);
    EXPECT_EQ(gVisualManager.shownPass, 1);
    const Frame menuFrame = rig.Read();
    Dump(menuFrame, Name("gamestart"));
    EXPECT_GT(menuFrame.ColoursIn(0, 0, 640, 480), 200u);

    if (GetParam().width == 640) {
        gTitleReference = titleFrame.Cells();
        gMenuReference = menuFrame.Cells();
        gHaveReference = true;
    }
    if (gHaveReference) {
        // Every size shows the same field, scaled; the animated backdrop moves a little.
        EXPECT_LT(GridDistance(menuFrame.Cells(), gMenuReference), 40.0f);
    }

    // The window/full-screen switch resets the device; the screens draw on as before.
    ASSERT_TRUE(gGraphicsDevice.Reset(true));
    rig.Ticks(2);
    const Frame afterSwitch = rig.Read();
    Dump(afterSwitch, Name("gamestart_switched"));
    EXPECT_EQ(afterSwitch.width, menuFrame.width);
    EXPECT_LT(GridDistance(afterSwitch.Cells(), menuFrame.Cells()), 40.0f);
    ASSERT_TRUE(gGraphicsDevice.Reset(true));
    rig.Ticks(2);
    EXPECT_LT(GridDistance(rig.Read().Cells(), menuFrame.Cells()), 40.0f);

    // The second ending scrolls its picture strips as textured polygons across the letterbox.
    rig.game.GetSceneEnding().endingKind = true;
    ASSERT_TRUE(rig.game.SwitchScene(3));
    rig.Ticks(200);
    ASSERT_TRUE(gVisualManager.Find(Txt(txt::VisualNameEnding))->active);
    const Frame endingFrame = rig.Read();
    Dump(endingFrame, Name("ending"));
    EXPECT_GT(endingFrame.ColoursIn(64, 64, 576, 124), 10u);
    EXPECT_GT(endingFrame.ColoursIn(64, 388, 576, 420), 10u);
}

// 640 x 480 first: it makes the reference the other sizes are compared with.
INSTANTIATE_TEST_SUITE_P(SixWindowSizes, GameScreens,
                         ::testing::Values(WindowSize{640, 480}, WindowSize{320, 240}, WindowSize{800, 600},
                                           WindowSize{1024, 768}, WindowSize{1280, 960},
                                           WindowSize{1600, 1200}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                             return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

} // namespace
