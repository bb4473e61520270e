// The densest minute of stage 1 on the hardest difficulty, headless: the shipped stage is played
// from its start with the autopilot that cannot be hurt, and of the minute with the most objects
// on the field the CPU time of each frame's game update is taken (median and worst; the target is
// at most 2 ms worst on one core). Needs the built archives in the current folder and a GL window.
#include "Support/StageOneRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

constexpr std::int32_t kHardest = 3;
constexpr std::size_t kMinute = 60 * 60;
// Far more than the stage lasts with its boss's time limit.
constexpr int kMostFrames = 40000;

struct FrameSample {
    double seconds = 0.0;
    std::size_t load = 0;
    std::int32_t scriptTime = 0;
};

void BM_StageOneDensestMinute(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<FrameSample> frames;
        {
            StageOneRun run;
            if (!run.Start(kHardest)) {
                state.SkipWithError("no built archives or no GL window here");
                return;
            }
            int result = -1;
            for (int f = 0; f < kMostFrames && result == -1; ++f) {
                FrameSample sample;
                result = run.Frame(&sample.seconds);
                sample.load = run.Load();
                sample.scriptTime = run.session.scriptTime;
                frames.push_back(sample);
            }
        }
        if (frames.size() < kMinute) {
            state.SkipWithError("the stage ended within a minute");
            return;
        }
        // The minute with the most objects on the field, frame by frame.
        std::size_t sum = 0;
        for (std::size_t i = 0; i < kMinute; ++i)
            sum += frames[i].load;
        std::size_t best = sum;
        std::size_t first = 0;
        for (std::size_t i = kMinute; i < frames.size(); ++i) {
            sum += frames[i].load;
            sum -= frames[i - kMinute].load;
            if (sum > best) {
                best = sum;
                first = i + 1 - kMinute;
            }
        }
        std::vector<double> times;
        double total = 0.0;
        std::size_t worst = first;
        for (std::size_t i = first; i < first + kMinute; ++i) {
            times.push_back(frames[i].seconds);
            total += frames[i].seconds;
            if (frames[i].seconds > frames[worst].seconds)
                worst = i;
        }
        std::sort(times.begin(), times.end());
        state.SetIterationTime(total);
        state.counters["median_ms"] = times[times.size() / 2] * 1e3;
        state.counters["worst_ms"] = times.back() * 1e3;
        // Without the few frames that make something for the first time (textures, models).
        state.counters["p999_ms"] = times[times.size() - 1 - times.size() / 1000] * 1e3;
        state.counters["mean_ms"] = total / static_cast<double>(times.size()) * 1e3;
        state.counters["mean_objects"] = static_cast<double>(best) / static_cast<double>(kMinute);
        state.counters["from_script_time"] = frames[first].scriptTime;
        state.counters["worst_at_script_time"] = frames[worst].scriptTime;
        state.counters["stage_frames"] = static_cast<double>(frames.size());
    }
}
BENCHMARK(BM_StageOneDensestMinute)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace
