/*
 * Plays a list of game runs in child processes of this same program, at most `jobs` at a time, and
 * merges what they counted into one report. Each child's standard output goes to a temporary file;
 * the parent waits for any child to end, reads and deletes its file, then starts the next waiting
 * run. Progress and failures go to standard error, apart from the report lines handed to `print`.
 * The exit status joins the merged report with one flag, which a run that fails to start or to
 * finish clears.
 */
#include "CensusRunner.h"

#include "Autopilot.h"
#include "Census.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kDifficulties = 4;
// The first difficulty on which the autopilot keeps its distance from a timed foe unless told.
constexpr int kFirstFarDifficulty = kLastCloseDifficulty + 1;

struct Run {
    int difficulty = 0;
    int stage = 1;
    bool close = false;
    std::string output;
    pid_t pid = -1;
};

// Starts one run with its output in a file of its own; false when it cannot be started.
bool Start(const std::string& program, Run& run) {
    char pattern[] = "/tmp/qfdemo-census-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0)
        return false;
    // Stored before the spawn, so that the caller can delete the file even when the spawn fails.
    run.output = pattern;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these actions in the order they are added: the file must become standard
    // output before its first descriptor is closed.
    posix_spawn_file_actions_adddup2(&actions, fd, STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fd);
    std::string difficulty = std::to_string(run.difficulty);
    std::string stage = std::to_string(run.stage);
    std::string option = kCensusRunOption;
    std::string close = kCensusCloseOption;
    std::string name = program;
    // Without the close option the fifth entry is already the null that ends the list.
    char* argv[] = {name.data(), option.data(), difficulty.data(), stage.data(),
                    run.close ? close.data() : nullptr, nullptr};
    const int status = ::posix_spawn(&run.pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fd);
    return status == 0;
}

} // namespace

int RunCensus(const char* self, int stages, int jobs, const std::function<void(const std::string&)>& print) {
    // The program itself, wherever it was started from.
    std::string program = "/proc/self/exe";
    std::vector<char> resolved(4096);
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = ::readlink(program.c_str(), resolved.data(), resolved.size() - 1);
    program = length > 0 ? std::string(resolved.data(), static_cast<std::size_t>(length)) : std::string(self);

    // The runs as the stage checks play them, then those of the harder difficulties again with the
    // autopilot going in close, as it does on the easier ones: only a foe brought down often enough
    // sends all it has (the rival's last lives on hard and lunatic).
    std::vector<Run> pending;
    // With 8 stages the first pass queues 8 * 4 = 32 runs; the second begins each stage at
    // kFirstFarDifficulty.
    for (const bool close : {false, true})
        for (int stage = 1; stage <= stages; ++stage)
            for (int difficulty = close ? kFirstFarDifficulty : 0; difficulty < kDifficulties; ++difficulty)
                pending.push_back({difficulty, stage, close, {}, -1});

    CensusCounts total;
    bool allPlayed = true;
    std::map<pid_t, Run> running;
    std::size_t next = 0;
    while (next < pending.size() || !running.empty()) {
        while (next < pending.size() && static_cast<int>(running.size()) < jobs) {
            Run run = pending[next++];
            if (!Start(program, run)) {
                std::fprintf(stderr, "qfdemo: the census run of stage %d at difficulty %d%s cannot start\n",
                             run.stage, run.difficulty, run.close ? " (going in close)" : "");
                if (!run.output.empty())
                    std::remove(run.output.c_str());
                allPlayed = false;
                continue;
            }
            running.emplace(run.pid, run);
        }
        if (running.empty())
            break;
        int status = 0;
        // Takes whichever child ends first; its process id finds the run in the map.
        const pid_t done = ::waitpid(-1, &status, 0);
        if (done < 0)
            break;
        const auto it = running.find(done);
        if (it == running.end())
            continue;
        const Run run = it->second;
        running.erase(it);
        CensusCounts counts;
        std::ifstream in(run.output);
        std::string line;
        std::string stageLine;
        // Record lines go into the counts; of the others, the last that begins with "stage " is
        // kept for the progress message.
        while (std::getline(in, line))
            if (!ReadCensusRecordLine(line, counts) && line.rfind("stage ", 0) == 0)
                stageLine = line;
        in.close();
        std::remove(run.output.c_str());
        total.Add(counts);
        // A child ended by a signal has no exit code, and one whose stage was not cleared exits
        // with 1: both count as not played, though their counts are already in the total.
        const bool played = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        allPlayed = allPlayed && played;
        std::fprintf(stderr, "census run, difficulty %d%s: %s%s\n", run.difficulty,
                     run.close ? ", going in close" : "",
                     stageLine.empty() ? ("stage " + std::to_string(run.stage) + ": no result").c_str()
                                       : stageLine.c_str(),
                     played ? "" : " (the run failed)");
    }
    // Runs are left in the map only when waiting failed; their counts were not read.
    allPlayed = allPlayed && running.empty();

    const CensusReport report = MakeCensusReport(total);
    for (const std::string& line : report.lines)
        print(line);
    // Only reported: a kind that was not built leaves the exit status as it is.
    for (const auto& [key, made] : total.kinds)
        if (made == 0)
            std::fprintf(stderr, "kind not built: %s\n", key.c_str());
    if (!allPlayed)
        std::fprintf(stderr, "qfdemo: not every census run was played to its end\n");
    return report.neverMet == 0 && allPlayed ? 0 : 1;
}
