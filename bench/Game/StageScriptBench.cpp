// The stage timeline under load: a burst of scheduled commands in one frame, the per-frame lookup,
// and a fast-forward through a long stage.
#include <benchmark/benchmark.h>

#include <string>

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Game/StageScript.h"

namespace {

constexpr int kTimelineEvents = 3000;
constexpr int kStageFrames = 5000;
constexpr int kStormInserts = 250;

// kTimelineEvents events spread over the stage, a few per marker, as stage files are written.
std::string StageText() {
    std::string text;
    for (int i = 0; i < kTimelineEvents; ++i) {
        if (i % 3 == 0) {
            text += "At " + std::to_string(i * kStageFrames / kTimelineEvents) + "\n";
        }
        text +=
            (i % 2 == 0 ? "SetCounter c" + std::to_string(i % 17) + " " + std::to_string(i) : "Nop wave") +
            "\n";
    }
    return text;
}

// An enemy's death scheduling its escorts: 250 spawn requests at staggered delays while the
// frame's events run.
void BM_InsertCommandStorm(benchmark::State& state) {
    StageScript script;
    script.LoadText(StageText(), "bench.txt", 0);
    const std::vector<std::string> command = {Txt(txt::ScriptKeywordSpawn), "swarm", "escort", "1", "60"};
    const std::int32_t now = kStageFrames / 2;
    for (auto _ : state) {
        script.NextEventAt(now, -1);
        for (int i = 0; i < kStormInserts; ++i) {
            script.InsertCommand(1 + (i * 7) % 180, command, 1);
        }
        benchmark::DoNotOptimize(script.NextEventAt(now, -1));
        state.PauseTiming();
        script.RemoveInserted();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kStormInserts);
}
BENCHMARK(BM_InsertCommandStorm)->Unit(benchmark::kMicrosecond);

// What every frame asks of the timeline: the events of the next time.
void BM_FrameLookup(benchmark::State& state) {
    StageScript script;
    script.LoadText(StageText(), "bench.txt", 0);
    std::int32_t time = 0;
    for (auto _ : state) {
        time = time % kStageFrames + 1;
        for (ScriptEvent e = script.NextEventAt(time, -1); e.kind != 0; e = script.NextEventAt(time, -1)) {
            benchmark::DoNotOptimize(e);
        }
    }
}
BENCHMARK(BM_FrameLookup)->Unit(benchmark::kNanosecond);

// A practice retry or a section jump: the stage rebuilt up to frame 5000.
void BM_FastForward(benchmark::State& state) {
    GameSession* previous = gGameSession;
    GameSession session;
    gGameSession = &session;
    session.script.LoadText(StageText(), "bench.txt", 0);
    for (auto _ : state) {
        state.PauseTiming();
        session.scriptTime = 0;
        session.counters.Clear();
        state.ResumeTiming();
        session.FastForward(kStageFrames, false, true);
        benchmark::DoNotOptimize(session.scriptTime);
    }
    state.SetItemsProcessed(state.iterations() * kStageFrames);
    gGameSession = previous;
}
BENCHMARK(BM_FastForward)->Unit(benchmark::kMillisecond);

} // namespace
