/*
 * Drives the game on a fake clock and turns the back buffer into numbers that a test can compare.
 * ScreensDevice opens the global graphics device that the rig's Read copies from, so it has to be
 * open first. ScreensRig then puts its own game behind the global settings and view, Load runs the
 * loader, and Ticks or Press move the game on frame by frame. Frame scales its regions from the
 * 640 x 480 field to the real size, so one test can serve several back-buffer sizes.
 */
#include "ScreensRig.h"

#include "Data/PackArchiveSet.h"
#include "Data/RandomGenerator.h"
#include "Data/TweakTables.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/GlTestContext.h"
#include "Visual/VisualManager.h"

#include <SDL.h>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

namespace {
// Fixed so that the randomly placed backdrop is the same in each run.
constexpr std::uint32_t kEffectSeed = 20261215;
}  // namespace

// Averages red, green and blue per cell and ignores alpha. The frame must be at least 16 by 12
// pixels, so that each cell has a pixel to divide by.
Grid Frame::Cells() const {
    Grid grid{};
    for (int cy = 0; cy < kGridY; ++cy) {
        for (int cx = 0; cx < kGridX; ++cx) {
            double sum[3] = {0, 0, 0};
            int count = 0;
            // A cell ends where the next begins, so rounding leaves no gap or overlap: at height
            // 600 row 1 covers y 50 to 99.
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

// The right and bottom edges are excluded. Whole ARGB values are compared, so pixels that differ
// only in alpha count as two colours.
size_t Frame::ColoursIn(int x0, int y0, int x1, int y1) const {
    std::set<std::uint32_t> colours;
    for (int y = y0 * height / 480; y < y1 * height / 480; ++y) {
        for (int x = x0 * width / 640; x < x1 * width / 640; ++x) {
            colours.insert(At(x, y));
        }
    }
    return colours.size();
}

// Takes the worst cell instead of an average, so a change in one small part of the screen is not
// diluted by the rest.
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
        // PNG data is wanted as red, green, blue bytes, so the alpha byte is dropped.
        rgb.push_back(static_cast<std::uint8_t>(p >> 16));
        rgb.push_back(static_cast<std::uint8_t>(p >> 8));
        rgb.push_back(static_cast<std::uint8_t>(p));
    }
    const std::string path = std::string(folder) + "/" + name + ".png";
    stbi_write_png(path.c_str(), frame.width, frame.height, 3, rgb.data(), frame.width * 3);
}

ScreensRig::ScreensRig()
    : profiler(clock), game(GameMain::Services{&clock, &profiler, &input, &sound, &gVisualManager}) {
    SceneTitle::Services services;
    services.input = &input;
    services.sound = &sound;
    services.visuals = &gVisualManager;
    services.session = &game.Session();
    auto scene = std::make_unique<SceneTitle>(&game.GetSettings(), services);
    // The raw pointer is kept for tests because ownership moves to the game on the next line.
    title = scene.get();
    game.SetSceneTitle(std::move(scene));
    programSettings_ = gSettings;
    gSettings = &game.GetSettings();
    programView_ = gAppView;
    gAppView = &view_;
}

// This body runs before the members are destroyed, so the globals stop pointing at the rig's game
// and view while both still exist.
ScreensRig::~ScreensRig() {
    gAppView = programView_;
    gSettings = programSettings_;
}

void ScreensRig::Ticks(int count) {
    for (int i = 0; i < count; ++i) {
        // Sets the time one period past the next due frame, so no real waiting is needed.
        clock.now = game.NextFrameTime() + GameMain::kFramePeriod;
        game.Frame();
    }
}

void ScreensRig::Press(int button) {
    input.Hold(button);
    // The newly pressed flag is set by hand beside the held state and cleared before the second
    // tick, so that tick sees a release.
    input.ports[0].triggered[button] = 1;
    Ticks(1);
    input.Hold(button, false);
    input.ports[0].triggered[button] = 0;
    Ticks(1);
}

bool ScreensRig::Load() {
    // What the loading thread reads before the loader runs.
    gTweakTables.ReloadAll();
    // The backdrop starts its scroll and ticker at random places, and the generator is seeded from
    // the clock at start-up: a fixed seed makes every run see the same backdrop under the texts.
    // QF_SCREEN_SEED tries another backdrop.
    const char* seed = std::getenv("QF_SCREEN_SEED");
    gEffectRandom.Seed(seed != nullptr ? static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)) : kEffectSeed);
    game.PrepareLoading();
    // The limit turns a loader that never finishes into a false result instead of an endless loop.
    for (int call = 0; call < 200; ++call) {
        game.DrawLoadingScreen();
        if (game.LoadStep()) {
            // The walks reach every layer without the title's frames that would make the rest.
            game.MakeAllLaterVisuals();
            return true;
        }
    }
    return false;
}

Frame ScreensRig::Read() const {
    Frame frame;
    frame.width = gGraphicsDevice.GetBackBufferWidth();
    frame.height = gGraphicsDevice.GetBackBufferHeight();
    EXPECT_EQ(plat::kGlOk, gGraphicsDevice.GetDevice()->ReadBackBuffer(&frame.argb));
    return frame;
}

std::string ScreensDevice::Open(int width, int height) {
    const char* binDir = std::getenv("QF_BIN_DIR");
    const std::filesystem::path bin = binDir != nullptr ? binDir : ".";
    if (!std::filesystem::exists(bin / "data02.qmb")) {
        return "default archives not built here";
    }
    if (GlTestContext::Window() == nullptr) {
        return "no window";
    }
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(bin);
    // Set before the device steps, so Close also undoes an opening that failed halfway. The early
    // returns above leave it false and change nothing.
    opened_ = true;
    // Close leaves the archives initialised, so a later Open finds them ready.
    EXPECT_TRUE(gPackArchiveSet.IsInitialised() || gPackArchiveSet.Init(4));
    EXPECT_FALSE(gGraphicsDevice.IsReady());
    EXPECT_TRUE(gGraphicsDevice.Init(640, 480));
    DisplaySettings s;
    s.window = GlTestContext::Window();
    s.width = static_cast<std::uint32_t>(width);
    s.height = static_cast<std::uint32_t>(height);
    EXPECT_TRUE(gGraphicsDevice.CreateDevice(s)) << SDL_GetError();
    gVisualManager.RegisterDeviceListener();
    return ::testing::Test::HasFailure() ? "the device could not be opened" : "";
}

void ScreensDevice::Close() {
    if (!opened_) {
        return;
    }
    // The visual manager registered as a device listener in Open, so it shuts down before the
    // device does.
    gVisualManager.Shutdown();
    gGraphicsDevice.Shutdown();
    gFontSet.Clear();
    std::filesystem::current_path(previous_);
    opened_ = false;
}
