#pragma once
// The game's frame loop on the global device and visual manager with the default archives, for
// tests that look at whole screens: stand-ins for input and sound, frames read back as pictures,
// and QF_SCREEN_DUMP (a folder) to keep the frames a test looks at as PNG files.
#include "App/GameMainAppView.h"
#include "App/GameMainFakes.h"
#include "App/SceneTitle.h"
#include "Support/FakeClock.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

constexpr int kGridX = 16;
constexpr int kGridY = 12;
constexpr int kInputStart = 4;
constexpr int kInputDown = 2;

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
    Grid Cells() const;
    // Distinct colours in a region of the logical field: flat fills give one or two, drawn
    // pictures and text many.
    size_t ColoursIn(int x0, int y0, int x1, int y1) const;
};

// The largest mean channel difference between two grids.
float GridDistance(const Grid& a, const Grid& b);
// Writes the frame to QF_SCREEN_DUMP/name.png when that variable is set.
void Dump(const Frame& frame, const std::string& name);

struct ScreensRig {
    // The screens read the program's settings (the language among them), session and replay scene:
    // while the rig lives, its game stands for the program's.
    ScreensRig();
    ~ScreensRig();
    ScreensRig(const ScreensRig&) = delete;
    ScreensRig& operator=(const ScreensRig&) = delete;
    void Ticks(int count);
    // One tick with the button newly pressed, then one with it released.
    void Press(int button);
    // Reads the tuning files and runs the incremental loader to its end; false when it does not finish.
    bool Load();
    Frame Read() const;

    FakeClock clock;
    FrameProfiler profiler;
    ScriptedInput input;
    RecordingSound sound;
    GameMain game;
    SceneTitle* title = nullptr;

private:
    GameMainAppView view_{game};
    Settings* programSettings_ = nullptr;
    const AppView* programView_ = nullptr;
};

// The default archives (from QF_BIN_DIR, else the current folder, which it becomes while open) and
// the global graphics device on the test window at a back-buffer size.
class ScreensDevice {
public:
    // Empty when open; otherwise why the test cannot run here. Fails the test on errors.
    std::string Open(int width, int height);
    void Close();

private:
    std::filesystem::path previous_;
    bool opened_ = false;
};
