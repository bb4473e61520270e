// The frames around each stage change (BM_StageChange/N: from the player's stage N to N + 1) in
// the frame loop as the game runs it headless: the session's update, the visuals' update and the
// drawing. The change loads the next stage's setup script, models, scenes and pictures inside one
// frame; the figures are the longest frame around it (longest_ms), how far from the change it
// fell (at_frame, 0 the frame that changed the stage), whether the picture was in motion just
// before it (moving: the two frames before differ), and how much the fader covered then
// (fader_alpha, 1 fully covered). A frozen moving picture of more than 100 ms is a visible stall.
// Each change runs in a process of its own on the hardest difficulty, from 240 frames before the
// time of the stage script's NextStage. Needs the built archives in the current folder and a GL
// window.
#include "Support/StageRecording.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kLeadFrames = 240;
constexpr int kAfterFrames = 120;
// Both endings seen: the hardest difficulty then takes the extra route past the sixth stage.
constexpr std::uint32_t kEndingsSeen = 3;

struct ChangeFigures {
    double longestMs = 0.0;
    std::int32_t atFrame = 0;
    std::int32_t moving = 0;
    float faderAlpha = 0.0f;
    std::int32_t changed = 0;
};

std::uint64_t PictureHash() {
    std::vector<std::uint32_t> pixels;
    plat::GlDevice* device = gGraphicsDevice.GetDevice();
    if (device == nullptr || device->ReadBackBuffer(&pixels) != plat::kGlOk)
        return 0;
    std::uint64_t h = 1469598103934665603ull;
    for (const std::uint32_t p : pixels)
        h = (h ^ p) * 1099511628211ull;
    return h;
}

float FaderAlpha() {
    const auto* fader = dynamic_cast<const VisualFader*>(gVisualManager.Find(Txt(txt::VisualNameFader)));
    return fader != nullptr && fader->active ? fader->alpha : 0.0f;
}

bool MeasureChange(std::int32_t stage, ChangeFigures& out) {
    StageOneRun run;
    run.SetEndingsSeen(kEndingsSeen);
    if (!run.Start(kHardestDifficulty, nullptr, stage))
        return false;
    std::int32_t change = -1;
    for (const ScriptEvent& event : run.session.script.Events())
        if (event.kind == kScriptNextStage)
            change = event.time;
    if (change < kLeadFrames)
        return false;
    run.session.SetScriptTime(change - kLeadFrames);
    std::vector<double> ms;
    std::vector<std::uint64_t> hashes;
    std::vector<float> alphas;
    std::int32_t changedAt = -1;
    for (int f = 0; f < kLeadFrames * 2 + kAfterFrames; ++f) {
        const auto begin = std::chrono::steady_clock::now();
        const int result = run.Frame();
        run.Draw();
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
        hashes.push_back(PictureHash());
        alphas.push_back(FaderAlpha());
        if (changedAt < 0 && run.session.stage != stage)
            changedAt = f;
        if (result != -1 || (changedAt >= 0 && f >= changedAt + kAfterFrames))
            break;
    }
    // The first frames draw a stage set up a moment ago; they say nothing of the change.
    std::size_t worst = 2;
    for (std::size_t f = 2; f < ms.size(); ++f)
        if (ms[f] > ms[worst])
            worst = f;
    out.longestMs = ms[worst];
    out.atFrame = changedAt >= 0 ? static_cast<std::int32_t>(worst) - changedAt : -1;
    out.moving = hashes[worst - 1] != hashes[worst - 2] ? 1 : 0;
    out.faderAlpha = alphas[worst - 1];
    out.changed = changedAt >= 0 ? 1 : 0;
    return true;
}

void BM_StageChange(benchmark::State& state) {
    const auto stage = static_cast<std::int32_t>(state.range(0) - 1);
    ChangeFigures figures;
    const auto body = [stage](std::vector<std::uint8_t>& bytes) {
        ChangeFigures measured;
        if (!MeasureChange(stage, measured))
            return false;
        bytes.resize(sizeof measured);
        std::memcpy(bytes.data(), &measured, sizeof measured);
        return true;
    };
    std::vector<std::uint8_t> bytes;
    if (!InChildProcess(body, bytes) || bytes.size() != sizeof figures) {
        state.SkipWithError("no built archives or no GL window here, or the stage has no change");
        return;
    }
    std::memcpy(&figures, bytes.data(), sizeof figures);
    for (auto _ : state) {
    }
    state.counters["longest_ms"] = figures.longestMs;
    state.counters["at_frame"] = figures.atFrame;
    state.counters["moving"] = figures.moving;
    state.counters["fader_alpha"] = figures.faderAlpha;
    state.counters["changed"] = figures.changed;
    std::printf("stage %d -> %d: longest frame %.1f ms at %+d frames from the change; picture %s, fader %.2f%s\n",
                static_cast<int>(stage + 1), static_cast<int>(stage + 2), figures.longestMs,
                static_cast<int>(figures.atFrame), figures.moving ? "moving" : "still",
                static_cast<double>(figures.faderAlpha), figures.changed ? "" : " (no change within the frames)");
}
BENCHMARK(BM_StageChange)->DenseRange(1, 7)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
