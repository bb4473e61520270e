// Loading every texture of the default archives into a fresh device, as the loading steps do
// (compressed where the device allows): one by one on this thread, and as one batch whose files
// are decoded on worker threads. The archives are preloaded as during loading; the device is
// made again, untimed, before every pass so that no texture comes from its cache.

#include "Data/PackArchiveSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Support/GlTestContext.h"
#include "Support/ShippedArchives.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

bool RestartDevice(SDL_Window* window) {
    gGraphicsDevice.Shutdown();
    if (!gGraphicsDevice.Init(640, 480))
        return false;
    DisplaySettings display;
    display.window = window;
    display.width = 640;
    display.height = 480;
    return gGraphicsDevice.CreateDevice(display);
}

void BM_LoadShippedTextures(benchmark::State& state) {
    const bool batched = state.range(0) != 0;
    const std::vector<std::string> names = OpenShippedMembers(state, {"dds", "png"}, "textures");
    if (names.empty())
        return;
    // Read from memory, as during loading.
    gPackArchiveSet.Preload();
    SDL_Window* window = GlTestContext::Window();
    if (window == nullptr) {
        state.SkipWithError("no window");
        return;
    }
    int loaded = 0;
    for (auto _ : state) {
        if (!RestartDevice(window)) {
            state.SkipWithError("no graphics device");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        loaded = 0;
        if (batched)
            gGraphicsDevice.BeginTextureBatch();
        std::vector<TextureSlot> slots;
        for (const std::string& name : names)
            slots.push_back(gGraphicsDevice.LoadTexture(name, true));
        if (batched)
            gGraphicsDevice.EndTextureBatch();
        for (TextureSlot slot : slots)
            loaded += gGraphicsDevice.GetTexture(slot).IsEmpty() ? 0 : 1;
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["files"] = static_cast<double>(names.size());
    state.counters["loaded"] = loaded;
    gGraphicsDevice.Shutdown();
}
BENCHMARK(BM_LoadShippedTextures)
    ->ArgName("batched")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
