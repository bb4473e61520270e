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
#include "Support/GameStateDigest.h"
#include "Support/StageOneRun.h"

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t kHardest = 3;
constexpr std::size_t kMinute = 60 * 60;
// Far more than the stage lasts with its boss's time limit.
constexpr int kMostFrames = 40000;
constexpr int kPlaybacks = 5;
constexpr double kTargetMs = 2.0;

// The stages built so far, by the player's number.
constexpr int kBuiltStages[] = {1, 2, 3, 4, 5};

struct FrameSample {
    double seconds = 0.0;
    std::size_t load = 0;
    std::int32_t scriptTime = 0;
    std::int32_t stage = 0;
    std::uint64_t digest = 0;
};

// Runs until the game leaves its scene (or the bound).
void RunFrames(StageOneRun& run, std::vector<FrameSample>& frames) {
    int result = -1;
    for (int f = 0; f < kMostFrames && result == -1; ++f) {
        FrameSample sample;
        result = run.Frame(&sample.seconds);
        sample.load = run.Load();
        sample.scriptTime = run.session.scriptTime;
        sample.stage = run.session.stage;
        sample.digest = GameStateDigest(run.session);
        frames.push_back(sample);
    }
}

// The frames played in the stage the run began at.
std::size_t StageFrames(const std::vector<FrameSample>& frames) {
    const auto other = std::find_if(frames.begin(), frames.end(),
                                    [&](const FrameSample& f) { return f.stage != frames.front().stage; });
    return static_cast<std::size_t>(other - frames.begin());
}

// Runs `body` in a child process and returns what it wrote; false when the child failed. The
// parent never opens a window, so each child starts from the same fresh process.
bool InChild(const std::function<bool(std::vector<std::uint8_t>&)>& body, std::vector<std::uint8_t>& out) {
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        std::vector<std::uint8_t> bytes;
        bool ok = body(bytes);
        for (std::size_t done = 0; ok && done < bytes.size();) {
            const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
            ok = n > 0;
            done += ok ? static_cast<std::size_t>(n) : 0;
        }
        _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    out.clear();
    std::uint8_t buffer[65536];
    for (ssize_t n = 0; child > 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.insert(out.end(), buffer, buffer + n);
    close(fds[0]);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PutFrames(const std::vector<FrameSample>& frames, std::vector<std::uint8_t>& bytes) {
    const std::size_t at = bytes.size();
    bytes.resize(at + frames.size() * sizeof(FrameSample));
    std::memcpy(bytes.data() + at, frames.data(), frames.size() * sizeof(FrameSample));
}

std::vector<FrameSample> TakeFrames(const std::uint8_t* data, std::size_t size) {
    std::vector<FrameSample> frames(size / sizeof(FrameSample));
    std::memcpy(frames.data(), data, frames.size() * sizeof(FrameSample));
    return frames;
}

// The encoded recording (after its length) and the recorded frames of a run begun at `stage` (an
// index).
bool Record(std::int32_t stage, std::vector<std::uint8_t>& bytes) {
    Replay replay;
    std::vector<FrameSample> frames;
    {
        StageOneRun run;
        if (!run.Start(kHardest, &replay, stage))
            return false;
        RunFrames(run, frames);
    }
    std::vector<std::uint8_t> file;
    if (replay.Encode(file) != 0)
        return false;
    const std::uint64_t length = file.size();
    bytes.resize(sizeof length);
    std::memcpy(bytes.data(), &length, sizeof length);
    bytes.insert(bytes.end(), file.begin(), file.end());
    PutFrames(frames, bytes);
    return true;
}

bool PlayBack(const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& bytes) {
    Replay replay;
    if (replay.Decode(file.data(), file.size()) != 0)
        return false;
    std::vector<FrameSample> frames;
    {
        StageOneRun run;
        if (!run.StartPlayback(replay))
            return false;
        RunFrames(run, frames);
    }
    PutFrames(frames, bytes);
    return true;
}

// The first frame of the minute with the most objects on the field among the first `count`, frame by
// frame.
std::size_t DensestMinute(const std::vector<FrameSample>& frames, std::size_t count, std::size_t* objects) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < kMinute; ++i)
        sum += frames[i].load;
    std::size_t best = sum;
    std::size_t first = 0;
    for (std::size_t i = kMinute; i < count; ++i) {
        sum += frames[i].load;
        sum -= frames[i - kMinute].load;
        if (sum > best) {
            best = sum;
            first = i + 1 - kMinute;
        }
    }
    *objects = best;
    return first;
}

void BM_StageDensestMinute(benchmark::State& state) {
    const auto stage = static_cast<std::int32_t>(state.range(0) - 1);
    std::vector<std::uint8_t> bytes;
    std::uint64_t length = 0;
    const auto record = [stage](std::vector<std::uint8_t>& out) { return Record(stage, out); };
    if (!InChild(record, bytes) || bytes.size() < sizeof length) {
        state.SkipWithError("no built archives or no GL window here, or the recording failed");
        return;
    }
    std::memcpy(&length, bytes.data(), sizeof length);
    if (length > bytes.size() - sizeof length) {
        state.SkipWithError("the recording came back cut short");
        return;
    }
    const std::vector<std::uint8_t> file(bytes.begin() + sizeof length,
                                         bytes.begin() + sizeof length + length);
    const std::size_t framesAt = sizeof length + length;
    const std::vector<FrameSample> recorded = TakeFrames(bytes.data() + framesAt, bytes.size() - framesAt);
    const std::size_t stageFrames = recorded.empty() ? 0 : StageFrames(recorded);
    if (stageFrames < kMinute) {
        state.SkipWithError("the stage ended within a minute");
        return;
    }
    std::size_t objects = 0;
    const std::size_t first = DensestMinute(recorded, stageFrames, &objects);
    const std::size_t end = first + kMinute;

    for (auto _ : state) {
        // Each frame's least time over the playbacks, for the whole stage.
        std::vector<double> least(recorded.size(), std::numeric_limits<double>::infinity());
        std::size_t frames = recorded.size();
        std::vector<double> passWorst;
        std::vector<double> passWorstAt;
        for (int pass = 0; pass < kPlaybacks; ++pass) {
            const auto body = [&file](std::vector<std::uint8_t>& out) { return PlayBack(file, out); };
            if (!InChild(body, bytes)) {
                state.SkipWithError("the recording does not play back");
                return;
            }
            const std::vector<FrameSample> played = TakeFrames(bytes.data(), bytes.size());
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
        state.counters["mean_objects"] = static_cast<double>(objects) / static_cast<double>(kMinute);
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
