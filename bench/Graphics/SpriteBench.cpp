// A frame of 10,000 sprites in one layer: queued (a sine and cosine each),
// grouped by texture and drawn; CPU time and draw calls per frame.

#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"

#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSprites = 10000;

struct Scene {
    SDL_Window* window = nullptr;
    TextureSlot textures[3] = {-1, -1, -1};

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

// textures: how many textures the sprites cycle through in runs of `run`.
void RunFrames(benchmark::State& state, int textures, int run) {
    Scene* s = Shared();
    if (s == nullptr) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    RefPtr<SpriteBatch> batch = gGraphicsDevice.GetSpriteBatch(0);
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    uint32_t before = device->DrawCallCount();
    for (auto _ : state) {
        device->BeginScene();
        for (int i = 0; i < kSprites; ++i) {
            TextureSlot t = s->textures[(i / run) % textures];
            float x = static_cast<float>(i % 100) * 6.4f;
            float y = static_cast<float>(i / 100) * 4.8f;
            batch->AddSprite(TextureRegion(t, 0, 0, 16, 16), x, y, 1.0f, 1.0f, static_cast<float>(i) * 0.01f,
                             0.5f, kColorWhite, 0, 0);
        }
        batch->Draw();
        batch->Clear();
        device->EndScene();
    }
    state.counters["draw_calls_per_frame"] =
        static_cast<double>(device->DrawCallCount() - before) / static_cast<double>(state.iterations());
}

void BM_TenThousandSpritesOneTexture(benchmark::State& state) {
    RunFrames(state, 1, kSprites);
}
BENCHMARK(BM_TenThousandSpritesOneTexture)->Unit(benchmark::kMicrosecond);

void BM_TenThousandSpritesThreeTexturesInRuns(benchmark::State& state) {
    RunFrames(state, 3, 1000);
}
BENCHMARK(BM_TenThousandSpritesThreeTexturesInRuns)->Unit(benchmark::kMicrosecond);

void BM_TenThousandSpritesAlternatingTextures(benchmark::State& state) {
    RunFrames(state, 2, 1);
}
BENCHMARK(BM_TenThousandSpritesAlternatingTextures)->Unit(benchmark::kMicrosecond);

} // namespace
