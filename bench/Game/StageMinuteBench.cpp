// The densest minute of each built stage on the hardest difficulty (BM_StageDensestMinute/N, N the
// player's number), headless, from a recorded input: in the setup a new game begun at the stage is
// played by the autopilot that cannot be hurt, through the game's own replay recorder, until the
// run leaves the stage; the recording is then played back through the game's replay
// playback, and of the minute with the most objects on the field the CPU time of each frame's game
// update is taken. Each playback has a process of its own, so that it meets the heap and the caches
// as the first game of a program does. The headline, worst_one_pass_ms, is what a player feels: the
// worst update of one playback (the median over the playbacks of each one's own worst; the target
// is at most 2 ms on one core). Beside it, each frame's least time over the playbacks, which leaves
// out what other programs on the machine cost a frame (median, 99.9th percentile and worst). Every
// playback must repeat the recorded game frame by frame (the state digests agree). Needs the built
// archives in the current folder and a GL window.
#include "Support/StageRecording.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kPlaybacks = 5;
constexpr double kTargetMs = 2.0;

// The stages built so far, by the player's number.
constexpr int kBuiltStages[] = {1, 2, 3, 4, 5, 6, 7, 8};

bool PlayBack(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& bytes) {
    Replay replay;
    if (replay.Decode(file.data(), file.size()) != 0)
        return false;
    std::vector<StageFrameSample> frames;
    {
        StageOneRun run;
        if (!run.StartPlayback(replay))
            return false;
        RunStageFrames(run, frames);
    }
    PutFrames(frames, bytes);
    return true;
}

void BM_StageDensestMinute(benchmark::State& state) {
    const auto stage = static_cast<std::int32_t>(state.range(0) - 1);
    StageRecording recording;
    if (!RecordStage(stage, recording)) {
        state.SkipWithError("no built archives or no GL window here, or the recording failed");
        return;
    }
    const std::vector<std::uint8_t>& file = recording.file;
    const std::vector<StageFrameSample>& recorded = recording.frames;
    const std::size_t stageFrames = recording.stageFrames;
    if (stageFrames < kMinuteFrames) {
        state.SkipWithError("the stage ended within a minute");
        return;
    }
    std::size_t objects = 0;
    const std::size_t first = DensestMinute(recorded, stageFrames, &objects);
    const std::size_t end = first + kMinuteFrames;
    std::vector<std::uint8_t> bytes;

    for (auto _ : state) {
        // Each frame's least time over the playbacks, for the whole stage.
        std::vector<double> least(recorded.size(), std::numeric_limits<double>::infinity());
        std::size_t frames = recorded.size();
        std::vector<double> passWorst;
        std::vector<double> passWorstAt;
        for (int pass = 0; pass < kPlaybacks; ++pass) {
            const auto body = [&file](std::vector<std::uint8_t>& out) { return PlayBack(file, out); };
            if (!InChildProcess(body, bytes)) {
                state.SkipWithError("the recording does not play back");
                return;
            }
            const std::vector<StageFrameSample> played = TakeFrames(bytes.data(), bytes.size());
            // A playback leaves on the frame its input runs out, which may be the last or the one before.
            frames = std::min(frames, played.size());
            if (frames < end) {
                state.SkipWithError("the playback ended before the densest minute did");
                return;
            }
            for (std::size_t i = 0; i < frames; ++i) {
                if (played[i].digest != recorded[i].digest) {
                    state.SkipWithError(
                        ("the playback left the recording at frame " + std::to_string(i + 1)).c_str());
                    return;
                }
                least[i] = std::min(least[i], played[i].seconds);
            }
            std::size_t at = first;
            for (std::size_t i = first; i < end; ++i)
                at = played[i].seconds > played[at].seconds ? i : at;
            passWorst.push_back(played[at].seconds);
            passWorstAt.push_back(recorded[at].scriptTime);
        }
        const auto minuteBegin = least.begin() + static_cast<std::ptrdiff_t>(first);
        const auto minuteEnd = least.begin() + static_cast<std::ptrdiff_t>(end);
        const auto worst = static_cast<std::size_t>(std::max_element(minuteBegin, minuteEnd) - least.begin());
        const auto stageWorst = static_cast<std::size_t>(
            std::max_element(least.begin(),
                             least.begin() + static_cast<std::ptrdiff_t>(std::min(frames, stageFrames))) -
            least.begin());
        double total = 0.0;
        for (auto t = minuteBegin; t != minuteEnd; ++t)
            total += *t;
        std::vector<double> times(minuteBegin, minuteEnd);
        std::sort(times.begin(), times.end());
        state.SetIterationTime(total);
        state.counters["median_ms"] = times[times.size() / 2] * 1e3;
        state.counters["p999_ms"] = times[times.size() - 1 - times.size() / 1000] * 1e3;
        state.counters["worst_ms"] = times.back() * 1e3;
        // The playback of the median worst, and where its worst frame was.
        std::vector<std::size_t> order(passWorst.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return passWorst[a] < passWorst[b]; });
        const std::size_t medianPass = order[order.size() / 2];
        state.counters["worst_one_pass_ms"] = passWorst[medianPass] * 1e3;
        state.counters["worst_one_pass_at_script_time"] = passWorstAt[medianPass];
        state.counters["x_target_2ms"] = passWorst[medianPass] * 1e3 / kTargetMs;
        state.counters["mean_ms"] = total / static_cast<double>(times.size()) * 1e3;
        state.counters["mean_objects"] = static_cast<double>(objects) / static_cast<double>(kMinuteFrames);
        state.counters["from_script_time"] = recorded[first].scriptTime;
        state.counters["worst_at_script_time"] = recorded[worst].scriptTime;
        state.counters["stage_frames"] = static_cast<double>(stageFrames);
        // Outside the minute too: the stage's start, the middle enemy, the boss's entry, the end.
        state.counters["stage_worst_ms"] = least[stageWorst] * 1e3;
        state.counters["stage_worst_at_script_time"] = recorded[stageWorst].scriptTime;
    }
}
BENCHMARK(BM_StageDensestMinute)
    ->Apply([](benchmark::internal::Benchmark* b) {
        for (int stage : kBuiltStages)
            b->Arg(stage);
    })
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

} // namespace
