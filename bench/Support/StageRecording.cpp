#include "Support/StageRecording.h"

#include "Game/Replay.h"
#include "Support/GameStateDigest.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Far more than a stage lasts with its boss's time limit.
constexpr int kMostFrames = 40000;
// How a replay records a run that ends there.
constexpr std::int32_t kOutcomeGameOver = 0;
// Dates the recording and seeds its sections: the wall clock would give every process a run of its
// own, and the figures of two builds would not be of the same play.
constexpr std::uint32_t kRecordingClock = 1767225600;

} // namespace

bool InChildProcess(const std::function<bool(std::vector<std::uint8_t>&)>& body, std::vector<std::uint8_t>& out) {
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

void RunStageFrames(StageOneRun& run, std::vector<StageFrameSample>& frames) {
    int result = -1;
    const std::int32_t stage = run.session.stage;
    // The frame that moves the run to the next stage is the last.
    for (int f = 0; f < kMostFrames && result == -1 && (frames.empty() || frames.back().stage == stage); ++f) {
        StageFrameSample sample;
        result = run.Frame(&sample.seconds);
        sample.load = run.Load();
        sample.scriptTime = run.session.scriptTime;
        sample.stage = run.session.stage;
        sample.digest = GameStateDigest(run.session);
        frames.push_back(sample);
    }
}

void PutFrames(const std::vector<StageFrameSample>& frames, std::vector<std::uint8_t>& bytes) {
    const std::size_t at = bytes.size();
    bytes.resize(at + frames.size() * sizeof(StageFrameSample));
    std::memcpy(bytes.data() + at, frames.data(), frames.size() * sizeof(StageFrameSample));
}

std::vector<StageFrameSample> TakeFrames(const std::uint8_t* data, std::size_t size) {
    std::vector<StageFrameSample> frames(size / sizeof(StageFrameSample));
    std::memcpy(frames.data(), data, frames.size() * sizeof(StageFrameSample));
    return frames;
}

bool RecordStage(std::int32_t stage, StageRecording& out) {
    const auto body = [stage](std::vector<std::uint8_t>& bytes) {
        Replay replay;
        replay.FixClock(kRecordingClock);
        std::vector<StageFrameSample> frames;
        {
            StageOneRun run;
            if (!run.Start(kHardestDifficulty, &replay, stage))
                return false;
            RunStageFrames(run, frames);
            // The recording ends with the stage, as a run lost there ends; a run that the stage's
            // script ended has stored its outcome, which decides the route its playback takes.
            if (run.session.mode == GameMode::Play)
                run.session.RecordOutcome(kOutcomeGameOver);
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
    };
    std::vector<std::uint8_t> bytes;
    std::uint64_t length = 0;
    if (!InChildProcess(body, bytes) || bytes.size() < sizeof length)
        return false;
    std::memcpy(&length, bytes.data(), sizeof length);
    if (length > bytes.size() - sizeof length)
        return false;
    out.file.assign(bytes.begin() + sizeof length, bytes.begin() + static_cast<std::ptrdiff_t>(sizeof length + length));
    const std::size_t framesAt = sizeof length + length;
    out.frames = TakeFrames(bytes.data() + framesAt, bytes.size() - framesAt);
    const auto other = std::find_if(out.frames.begin(), out.frames.end(), [&](const StageFrameSample& f) {
        return f.stage != out.frames.front().stage;
    });
    out.stageFrames = static_cast<std::size_t>(other - out.frames.begin());
    return true;
}

std::size_t DensestMinute(const std::vector<StageFrameSample>& frames, std::size_t count, std::size_t* objects) {
    std::size_t sum = 0;
    for (std::size_t i = 0; i < kMinuteFrames; ++i)
        sum += frames[i].load;
    std::size_t best = sum;
    std::size_t first = 0;
    for (std::size_t i = kMinuteFrames; i < count; ++i) {
        sum += frames[i].load;
        sum -= frames[i - kMinuteFrames].load;
        if (sum > best) {
            best = sum;
            first = i + 1 - kMinuteFrames;
        }
    }
    *objects = best;
    return first;
}
