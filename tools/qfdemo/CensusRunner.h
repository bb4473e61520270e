#pragma once
// Runs a census: every stage at every difficulty with the untouchable autopilot, and every stage on
// hard and lunatic again with the autopilot going in close to timed foes, each run a child process
// of this program (started with kCensusRunOption DIFFICULTY STAGE [kCensusCloseOption] [OUT.qfrep],
// which plays the stage alone, untouchable, prints its stage line and its counts, and keeps its
// recording when a file is named), a number of them at once; adds up the counts they print and
// hands each census line to `print`. Returns the exit status: 0 only when nothing was never met and
// every run was played to its end.
#include <functional>
#include <string>

inline constexpr const char* kCensusRunOption = "--census-run";
inline constexpr const char* kCensusCloseOption = "--close";
inline constexpr int kMaxCensusJobs = 64;

int RunCensus(const char* self, int stages, int jobs, const std::function<void(const std::string&)>& print);
