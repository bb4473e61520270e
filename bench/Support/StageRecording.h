#pragma once
// A stage recorded on the hardest difficulty by the autopilot that cannot be hurt, from the same
// seeds in every process and build, and played back, each in a process of its own: every run meets
// the heap, the caches and the GL driver as the first game of a program does, and the benchmark's
// own process never opens a window.
#include "Support/StageOneRun.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct StageFrameSample {
    // The thread CPU time of the session's update.
    double seconds = 0.0;
    std::size_t load = 0;
    std::int32_t scriptTime = 0;
    std::int32_t stage = 0;
    std::uint64_t digest = 0;
};

inline constexpr std::int32_t kHardestDifficulty = 3;
inline constexpr std::size_t kMinuteFrames = 60 * 60;

// Runs `body` in a child process and returns what it wrote; false when the child failed.
bool InChildProcess(const std::function<bool(std::vector<std::uint8_t>&)>& body, std::vector<std::uint8_t>& out);

// Frames of the run until it leaves its stage or the game its scene (or a bound far past any
// stage's length).
void RunStageFrames(StageOneRun& run, std::vector<StageFrameSample>& frames);

struct StageRecording {
    // The encoded replay and the frames as recorded.
    std::vector<std::uint8_t> file;
    std::vector<StageFrameSample> frames;
    // The frames played in the stage the run began at.
    std::size_t stageFrames = 0;
};

// Records the stage (an index) in a child process; false with no archives or GL window here.
bool RecordStage(std::int32_t stage, StageRecording& out);

// The first frame of the minute with the most objects on the field among the first `count`
// (at least a minute's worth), and the objects summed over it.
std::size_t DensestMinute(const std::vector<StageFrameSample>& frames, std::size_t count, std::size_t* objects);

// The samples as bytes for a child's pipe, and back.
void PutFrames(const std::vector<StageFrameSample>& frames, std::vector<std::uint8_t>& bytes);
std::vector<StageFrameSample> TakeFrames(const std::uint8_t* data, std::size_t size);
