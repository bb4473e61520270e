// Frames of 1,000 to 40,000 sprites in one layer: queued (a sine and cosine each), grouped by
// texture and drawn; main-thread CPU per frame, draw calls, heap allocations and vertex-buffer
// reallocations per frame in the steady state.
//
// The GL driver's own work counts too: run with GALLIUM_NOOP=1 to take Mesa's drawing out (the
// target: 10,000 sprites in at most 0.5 ms), and without it for llvmpipe's figure. The label
// names the renderer that ran.

#include "Support/AllocationCounter.h"

#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlBuffer.h"
#include "Platform/GlDevice.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <string>

namespace {

constexpr double kTargetMilliseconds = 0.5;
constexpr int kTargetSprites = 10000;

struct Scene {
    SDL_Window* window = nullptr;
    TextureSlot textures[3] = {-1, -1, -1};
    std::string renderer;

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        window = SDL_CreateWindow("bench", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window == nullptr || !gGraphicsDevice.Init(640, 480))
            return false;
        DisplaySettings settings;
        settings.window = window;
        if (!gGraphicsDevice.CreateDevice(settings))
            return false;
        for (TextureSlot& t : textures) {
            t = gGraphicsDevice.LoadTextureEx(std::string(), plat::GlFormat::A8R8G8B8, 0,
                                              plat::GlPool::Managed, 16, 16, 1);
            if (t < 0)
                return false;
        }
        const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        renderer = name != nullptr ? name : "unknown renderer";
        return true;
    }
    ~Scene() {
        gGraphicsDevice.Shutdown();
        if (window != nullptr)
            SDL_DestroyWindow(window);
    }
};

Scene* Shared() {
    static Scene scene;
    static bool ok = scene.Open();
    return ok ? &scene : nullptr;
}

void Frame(Scene& s, SpriteBatch& batch, int sprites, int textures, int run) {
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    device->BeginScene();
    for (int i = 0; i < sprites; ++i) {
        TextureSlot t = s.textures[(i / run) % textures];
        float x = static_cast<float>(i % 100) * 6.4f;
        float y = static_cast<float>((i / 100) % 100) * 4.8f;
        batch.AddSprite(TextureRegion(t, 0, 0, 16, 16), x, y, 1.0f, 1.0f, static_cast<float>(i) * 0.01f, 0.5f,
                        kColorWhite, 0, 0);
    }
    batch.Draw();
    batch.Clear();
    device->EndScene();
}

// textures: how many textures the sprites cycle through in runs of `run`.
void RunFrames(benchmark::State& state, int textures, int run) {
    Scene* s = Shared();
    if (s == nullptr) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    const int sprites = static_cast<int>(state.range(0));
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(0);
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    // The first frames grow the queue and settle the vertex ring; what follows is the steady state.
    for (int warm = 0; warm < 4; ++warm)
        Frame(*s, *batch, sprites, textures, run);
    const uint32_t drawCalls = device->DrawCallCount();
    const uint32_t orphans = gSpriteVertexBuffer ? gSpriteVertexBuffer->OrphanCount() : 0;
    const std::uint64_t allocations = AllocationCount();
    for (auto _ : state)
        Frame(*s, *batch, sprites, textures, run);
    const double frames = static_cast<double>(state.iterations());
    state.counters["draw_calls_per_frame"] =
        static_cast<double>(device->DrawCallCount() - drawCalls) / frames;
    state.counters["allocations_per_frame"] = static_cast<double>(AllocationCount() - allocations) / frames;
    state.counters["buffer_reallocations_per_frame"] =
        static_cast<double>((gSpriteVertexBuffer ? gSpriteVertexBuffer->OrphanCount() : 0) - orphans) /
        frames;
    // CPU per 1,000 sprites, constant when the cost is linear; and the 10,000-sprite frame
    // against its target (the counter is divided by the CPU time per frame).
    const auto kPerCpuTime = benchmark::Counter::kIsRate | benchmark::Counter::kInvert;
    state.counters["cpu_us_per_1000_sprites"] = benchmark::Counter(frames * sprites / 1e9, kPerCpuTime);
    if (sprites == kTargetSprites)
        state.counters["x_target_0.5ms"] =
            benchmark::Counter(frames * kTargetMilliseconds / 1e3, kPerCpuTime);
    state.SetLabel(s->renderer);
}

void BM_SpritesOneTexture(benchmark::State& state) {
    RunFrames(state, 1, kTargetSprites * 4);
}
BENCHMARK(BM_SpritesOneTexture)->Arg(1000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

void BM_SpritesThreeTexturesInRuns(benchmark::State& state) {
    RunFrames(state, 3, 1000);
}
BENCHMARK(BM_SpritesThreeTexturesInRuns)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_SpritesAlternatingTextures(benchmark::State& state) {
    RunFrames(state, 2, 1);
}
BENCHMARK(BM_SpritesAlternatingTextures)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
