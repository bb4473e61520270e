// The particle layers under a heavy load: the effects overlay with 2,000 sparks, 200 explosions,
// 100 shards and 100 flashes, 20 bursts and a score sparkle cluster, and the trails with 50
// continuous emitters of 100 particles and 20 bursts of 60. Update and draw are timed apart, per
// frame; the lists are topped up outside the timing so every frame carries the same load. The
// particles are kept small on screen: the software rasteriser of the test machine would otherwise
// time its own fill rate rather than the layers' work. "Queue" is the layers' own part of a draw
// (billboards, meshes, sprites and lines built, nothing handed to the device); "Draw" adds the
// device's work, which on a software rasteriser runs partly on the same core.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/CameraNode.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LineBatch.h"
#include "Graphics/SpriteBatch.h"
#include "Platform/GlDevice.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"
#include "Visual/VisualEffects.h"
#include "Visual/VisualTrails.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kSparks = 2000;
constexpr std::size_t kExplosions = 200;
constexpr std::size_t kShards = 100;
constexpr std::size_t kFlashes = 100;
constexpr std::size_t kBursts = 20;
constexpr int kContinuousTrails = 50;
constexpr int kTrailBursts = 20;
constexpr int kBurstParticles = 60;

class ParticleLoad {
public:
    bool Open() {
        if (GlTestContext::Window() == nullptr)
            return false;
        SceneTestDevice device;
        OpenSceneTestDevice(640, 480, &device, true);
        if (!device.hasDevice)
            return false;
        device.opener->AddData(Txt(txt::VisualEffectsEffectFile), ShippedEffectSource("EffectsShell.fx"));
        gGraphicsDevice.GetNullImage();
        for (TextId name :
             {txt::VisualEffectsBurstTexture, txt::VisualEffectsRingTexture, txt::VisualEffectsSparkleTexture,
              txt::VisualEffectsDarkSparkleTexture, txt::VisualEffectsFlashTexture})
            device.opener->AddTexture(Txt(name), TestDds(128, 128, 1, false, 0x80FFFFFFu));
        device.opener->AddTexture(Txt(txt::VisualEffectsExplosionTexture),
                                  TestDds(512, 512, 1, false, 0x80FFC080u));
        device.opener->AddTexture(Txt(txt::VisualTrailsTexture), TestDds(1024, 128, 1, false, 0x80FFFFFFu));
        fx = std::make_unique<VisualEffects>();
        trails = std::make_unique<VisualTrails>();
        for (int i = 0; i < kContinuousTrails; ++i) {
            TrailElementParams p;
            p.mode = kTrailTrail;
            p.count = 100;
            p.life = 100;
            p.positionA[0] = static_cast<float>(i % 10) * 0.4f - 2.0f;
            p.positionA[1] = static_cast<float>(i / 10) * 0.4f - 1.0f;
            p.positionA[2] = 5.0f;
            p.positionB[2] = 6.0f;
            p.size = 0.2f;
            trails->AddTrail(&p);
        }
        // Continuous emitters fill up over one particle life.
        for (int i = 0; i < 100; ++i)
            trails->Update();
        TopUp();
        return true;
    }
    void Close() {
        fx.reset();
        trails.reset();
        gGraphicsDevice.Shutdown();
    }

    // Brings every list back to its full load.
    void TopUp() {
        while (fx->sparks.size() < kSparks)
            fx->EmitArcBurst(50, 0xFFFFC040u, 320, 240, 40, 0.5f, 2.0f, 4.0f, 2.0f);
        while (fx->explosions.size() < kExplosions)
            fx->EmitExplosion(10, 0.0f, 0.0f, 3.0f, 1, 0.1f);
        while (fx->shards.size() < kShards)
            fx->EmitShards(10, 320, 240, 0xFF80C0FFu);
        while (fx->flashes.size() < kFlashes)
            fx->AddFlash(2, 320, 240, 0, -1);
        while (fx->bursts.size() < kBursts) {
            BurstParams b;
            b.x = 100.0f + 20.0f * static_cast<float>(fx->bursts.size());
            fx->AddBurst(&b);
        }
        if (fx->scoreSparkles.empty())
            fx->EmitScoreSparkles(10, 320, 240, &kColorWhite);
        int alive = 0;
        for (const auto& e : trails->elements)
            alive += e && e->params.mode == kTrailPointBurst ? 1 : 0;
        for (; alive < kTrailBursts; ++alive) {
            TrailElementParams p;
            p.mode = kTrailPointBurst;
            p.count = kBurstParticles;
            p.positionA[2] = 4.0f;
            p.size = 0.2f;
            trails->AddTrail(&p);
        }
    }
    std::size_t Count() const {
        std::size_t n = fx->sparks.size() + fx->explosions.size() + fx->shards.size() + fx->flashes.size() +
                        fx->bursts.size() + fx->scoreSparkles.size();
        for (const auto& e : trails->elements)
            n += e ? e->particles.size() : 0;
        return n;
    }
    void Update() {
        fx->Update();
        trails->Update();
    }
    // Everything a draw builds, then dropped as the device would consume it.
    void Queue() {
        trails->QueueBillboards();
        const float alpha = fx->AlphaFactor();
        fx->QueueSparkLines(alpha);
        fx->QueueRings(alpha);
        fx->QueueBursts(alpha);
        fx->QueueScoreSparkles(fx->sparkleTexture, alpha);
        fx->QueueExplosions(alpha);
        fx->RebuildMeshes(alpha);
        for (CameraNode* camera : {trails->GetOwnCamera(), fx->GetOwnCamera()})
            for (const auto& group : camera->BillboardGroups())
                group.second->FreeBlocks();
        for (RenderLayer layer : {fx->spriteLayer, VisualEffects::kSharedBurstLayer})
            gGraphicsDevice.GetSpriteBatch(layer)->Clear();
        gGraphicsDevice.GetLineBatch(VisualEffects::kSparkLineLayer)->Clear();
    }
    void Draw() {
        plat::GlDevice* dev = gGraphicsDevice.GetDevice();
        dev->BeginScene();
        dev->Clear(plat::kGlClearTarget | plat::kGlClearZBuffer, 0xFF000000u, 1.0f, 0);
        trails->Draw();
        fx->Draw();
        dev->EndScene();
        // What the frame clears (the overlay's spark lines), and what the bullets layer draws.
        gGraphicsDevice.GetLineBatch(VisualEffects::kSparkLineLayer)->Clear();
        gGraphicsDevice.GetSpriteBatch(VisualEffects::kSharedBurstLayer)->Clear();
    }

    std::unique_ptr<VisualEffects> fx;
    std::unique_ptr<VisualTrails> trails;
};

// Each iteration prepares a frame outside the timing, then times one part of it.
template <typename Untimed, typename Timed>
void RunFrames(benchmark::State& state, Untimed untimed, Timed timed) {
    ParticleLoad load;
    if (!load.Open()) {
        state.SkipWithError("no window or effect sources");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        untimed(load);
        state.ResumeTiming();
        timed(load);
    }
    state.counters["particles"] = static_cast<double>(load.Count());
    load.Close();
}

void TopUp(ParticleLoad& load) {
    load.TopUp();
}

void TopUpAndUpdate(ParticleLoad& load) {
    load.TopUp();
    load.Update();
}

void BM_ParticleLayersUpdate(benchmark::State& state) {
    RunFrames(state, TopUp, [](ParticleLoad& load) { load.Update(); });
}
BENCHMARK(BM_ParticleLayersUpdate)->Unit(benchmark::kMicrosecond);

void BM_ParticleLayersQueue(benchmark::State& state) {
    RunFrames(state, TopUpAndUpdate, [](ParticleLoad& load) { load.Queue(); });
}
BENCHMARK(BM_ParticleLayersQueue)->Unit(benchmark::kMicrosecond);

void BM_ParticleLayersDraw(benchmark::State& state) {
    RunFrames(state, TopUpAndUpdate, [](ParticleLoad& load) { load.Draw(); });
}
BENCHMARK(BM_ParticleLayersDraw)->Unit(benchmark::kMicrosecond);

void BM_ParticleLayersFrame(benchmark::State& state) {
    RunFrames(state, TopUp, [](ParticleLoad& load) {
        load.Update();
        load.Draw();
    });
}
BENCHMARK(BM_ParticleLayersFrame)->Unit(benchmark::kMicrosecond);

} // namespace
