// A one-hour replay (216,000 input words at 60 frames a second): recording it, encoding it to
// file bytes, and decoding those bytes back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Game/Replay.h"

namespace {

constexpr std::uint32_t kFrames = 216000;

// Play-like input: the stick and buttons hold for a few to a few dozen frames at a time.
std::uint32_t InputAt(std::uint32_t frame) {
    std::uint32_t run = frame / 23;
    run = run * 1103515245u + 12345u;
    return (run >> 8) & 0x03FF00FFu;
}

void FillHour(Replay& replay) {
    replay.Reset();
    replay.header->outcome = 0;
    replay.SelectSection(replay.AddSection());
    ReplaySection& s = *replay.CurrentSection();
    s.x = 40.0f;
    s.y = 240.0f;
    s.history.assign(179, 0);
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        replay.RecordInput(InputAt(i));
    }
}

void BM_RecordOneHour(benchmark::State& state) {
    for (auto _ : state) {
        Replay replay;
        replay.SelectSection(replay.AddSection());
        for (std::uint32_t i = 0; i < kFrames; ++i) {
            replay.RecordInput(InputAt(i));
        }
        benchmark::DoNotOptimize(replay.CurrentSection()->inputs.data());
    }
}
BENCHMARK(BM_RecordOneHour)->Unit(benchmark::kMillisecond);

void BM_EncodeOneHour(benchmark::State& state) {
    Replay replay;
    FillHour(replay);
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        if (replay.Encode(bytes) != 0) {
            state.SkipWithError("encode failed");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_EncodeOneHour)->Unit(benchmark::kMillisecond);

void BM_LoadOneHour(benchmark::State& state) {
    Replay replay;
    FillHour(replay);
    std::vector<std::uint8_t> bytes;
    if (replay.Encode(bytes) != 0) {
        state.SkipWithError("encode failed");
        return;
    }
    for (auto _ : state) {
        Replay loaded;
        if (loaded.Decode(bytes.data(), bytes.size()) != 0) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(loaded.sections.data());
    }
}
BENCHMARK(BM_LoadOneHour)->Unit(benchmark::kMillisecond);

} // namespace
