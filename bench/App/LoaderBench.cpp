// Loading on the default data set: the loading thread's work, then the incremental loader with its
// loading-screen frames, up to the title scene. Reports the whole time and the longest single
// loader call (the loading screen's worst stall).
#include "App/GameLoadingSteps.h"
#include "App/GameMain.h"
#include "Data/PackArchiveSet.h"
#include "Data/PerfClock.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/GlTestContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

void BM_LoadingToTitle(benchmark::State& state) {
    const char* binDir = std::getenv("QF_BIN_DIR");
    std::filesystem::current_path(binDir != nullptr ? binDir : ".");
    if (!gPackArchiveSet.IsInitialised() && !gPackArchiveSet.Init(4)) {
        state.SkipWithError("the default archives are not in the current folder (set QF_BIN_DIR)");
        return;
    }
    SDL_Window* window = GlTestContext::Window();
    if (window == nullptr || !gGraphicsDevice.Init(640, 480)) {
        state.SkipWithError("no OpenGL window");
        return;
    }
    DisplaySettings display;
    display.window = window;
    display.width = 640;
    display.height = 480;
    if (!gGraphicsDevice.CreateDevice(display)) {
        state.SkipWithError("no device");
        return;
    }
    std::int64_t longest = 0;
    int frames = 0;
    for (auto _ : state) {
        const std::int64_t start = PerfClock::Now();
        GameLoadingSteps steps;
        benchmark::DoNotOptimize(loading_thread_main(steps));
        gGameMain.PrepareLoading();
        for (;;) {
            const std::int64_t callStart = PerfClock::Now();
            const bool done = gGameMain.LoadStep();
            longest = std::max(longest, PerfClock::Now() - callStart);
            if (done) {
                break;
            }
            gGameMain.DrawLoadingScreen();
            ++frames;
        }
        state.SetIterationTime(static_cast<double>(PerfClock::Now() - start) / 1e6);
    }
    state.counters["longest_call_ms"] = static_cast<double>(longest) / 1000.0;
    state.counters["loading_frames"] = frames;
    gGraphicsDevice.Shutdown();
    gFontSet.Clear();
}

// The loader's position only moves forward, so one run is all a process can measure.
BENCHMARK(BM_LoadingToTitle)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
