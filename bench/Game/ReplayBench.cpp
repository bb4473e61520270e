// A one-hour replay (216,000 input words at 60 frames a second): recording it, encoding it to
// file bytes, and decoding those bytes back.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Data/SaveStream.h"
#include "Game/Replay.h"
#include "Game/ReplayFile.h"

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

// The worst a file can ask of the loader: the longest stream the container allows, which
// inflates past the payload cap (all zeros), read from memory. The loader keeps the window
// drawing while a file loads, so this is time off the screen only where a game loads its replay
// at once.
void BM_LoadCompressedBomb(benchmark::State& state) {
    std::vector<std::uint8_t> zeros(replay_file::kMaxPayloadLength + 1, 0);
    std::vector<std::uint8_t> stream;
    save_stream::Deflate(zeros.data(), zeros.size(), stream);
    zeros = {};
    const std::uint32_t kindWord = replay_file::MakeKindWord(Replay::kKind);
    std::uint8_t key[save_stream::kKeySize];
    replay_file::BuildKey(kindWord, Replay::kKind, key);
    save_stream::ApplyCipher(stream.data(), stream.size(), key, true);
    std::vector<std::uint8_t> file(replay_file::kPrefixSize);
    replay_file::BuildSignature(file.data());
    const std::uint32_t lengthWord = replay_file::LengthWord(static_cast<std::uint32_t>(stream.size()), kindWord);
    for (int i = 0; i < 4; ++i) {
        file[replay_file::kSignatureSize + i] = static_cast<std::uint8_t>(kindWord >> (8 * i));
        file[replay_file::kSignatureSize + 4 + i] = static_cast<std::uint8_t>(lengthWord >> (8 * i));
    }
    file.insert(file.end(), stream.begin(), stream.end());
    for (auto _ : state) {
        Replay loaded;
        benchmark::DoNotOptimize(loaded.Decode(file.data(), file.size()));
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_LoadCompressedBomb)->Unit(benchmark::kMillisecond);

} // namespace
