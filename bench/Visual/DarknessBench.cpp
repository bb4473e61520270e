// The darkness layer: one update with 1, 10 and 50 lights of radius 80 (the stamping of the mask),
// and one draw (the mask's upload and the full-screen effect pass, waited for) at 640 x 480 and
// 1600 x 1200.

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualDarkness.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Times the layer's two halves apart. Update runs without opening a window or device, taking its
// light count from the benchmark argument; Draw takes a window size instead, brings up the global
// graphics device through Screen, fills the mask once and times only the drawing.
void Update(benchmark::State& state) {
    VisualDarkness darkness({});
    const auto lights = static_cast<int>(state.range(0));
    // The steps 97 and 61 scatter the centres the same way on every run, with x in 40..599 and y
    // in 40..439: light 6 lands at 62, 406. The last argument alternates between 0 and 1.
    for (int i = 0; i < lights; ++i)
        darkness.AddLight(static_cast<float>(40 + (i * 97) % 560), static_cast<float>(40 + (i * 61) % 400), 80.0f,
                          static_cast<std::uint8_t>(i % 2));
    for (auto _ : state) {
        darkness.Update();
        benchmark::DoNotOptimize(darkness.mask.data());
    }
}
BENCHMARK(Update)->Arg(1)->Arg(10)->Arg(50);

struct Screen {
    SDL_Window* window = nullptr;

    bool Open(int width, int height) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        window = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        // Init gets 640 x 480 whatever the window's size; the real width and height reach the
        // device only through the settings below.
        if (window == nullptr || !gGraphicsDevice.Init(640, 480))
            return false;
        DisplaySettings settings;
        settings.window = window;
        settings.width = width;
        settings.height = height;
        if (!gGraphicsDevice.CreateDevice(settings))
            return false;
        auto files = std::make_unique<MemoryFileOpener>();
        files->AddData(Txt(txt::VisualDarknessEffectFile), ShippedEffectSource("XELDarkness2.fx"));
        gGraphicsDevice.SetTextureFileOpener(std::move(files));
        return true;
    }
    // Also runs after an Open that stopped halfway, so the window may still be null. The device is
    // shut down before its window goes.
    ~Screen() {
        gGraphicsDevice.Shutdown();
        if (window != nullptr)
            SDL_DestroyWindow(window);
    }
};

void Draw(benchmark::State& state) {
    // Declared before the layer, so it is destroyed after it and the device outlives the layer.
    Screen screen;
    if (!screen.Open(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    VisualDarkness darkness({});
    // Centres 60 apart with radius 80 overlap, forming one band from x = 0 to 540 at mid-height.
    for (int i = 0; i < 10; ++i)
        darkness.AddLight(static_cast<float>(60 * i), 240.0f, 80.0f, 1);
    // Done once outside the loop, so the stamping stays out of the draw's time.
    darkness.Update();
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    std::vector<std::uint32_t> pixel;
    for (auto _ : state) {
        darkness.Draw();
        // Reading a pixel waits for the pass, so the fill of the screen is counted too.
        device->ReadRenderTarget(0, 0, 1, 1, &pixel);
    }
}
BENCHMARK(Draw)->Args({640, 480})->Args({1600, 1200})->Unit(benchmark::kMicrosecond);

} // namespace
