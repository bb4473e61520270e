// qfdemo: plays the game with an autopilot, or plays a replay back, with the game's own code in
// the folder that holds the archives. Run it headless (SDL_VIDEODRIVER=offscreen,
// SDL_AUDIODRIVER=dummy).
#include "Autopilot.h"
#include "Census.h"
#include "CensusRunner.h"
#include "DemoRecorder.h"
#include "HeadlessGame.h"
#include "ReplayVerifier.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kMaxSeconds = 600;
// Stages are numbered 1 to 8 on the command line and 0 to 7 in a DemoRequest; Parse converts
// between the two.
constexpr int kStages = 8;

// Goes to standard output when help was asked for and to standard error after a bad command line.
// The numbers at the end fill the %d places in order: the two limits of SECONDS, then the highest
// stage.
void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: qfdemo DIFFICULTY SECONDS OUT.qfrep\n"
                 "       qfdemo --stage DIFFICULTY OUT.qfrep [--start N] [--through N] [--untouchable]\n"
                 "       qfdemo --verify FILE.qfrep [--untouchable]\n"
                 "       qfdemo --census [--jobs N]\n\n"
                 "DIFFICULTY is 0 easy, 1 normal, 2 hard or 3 lunatic.\n"
                 "The first form records a demonstration: a new game of stage 1 played by the autopilot\n"
                 "until SECONDS of play are recorded (%d..%d), ended as a lost run.\n"
                 "--stage plays from stage N (1..%d, 1 by default) along the run's route until the run\n"
                 "ends (from normal on the route goes on past stage 6, as after an ending), writes the\n"
                 "whole run and prints a line for each stage left:\n"
                 "  stage N: cleared at frame F, score S\n"
                 "  stage N: not cleared (REASON) at frame F\n"
                 "It exits with 0 only when every stage played was cleared.\n"
                 "--through N ends the run, as a lost run ends, once stage N is left (N at least the start).\n"
                 "--untouchable keeps the ship from being hurt, renewing its untouchable time every frame\n"
                 "within what a replay section carries; a recording made so is verified with it too.\n"
                 "--verify plays a replay back through the game's playback, prints the game's check of\n"
                 "each section (\"replay section N: score S matches\" or \"differs\") and exits with 0 only\n"
                 "when every section matches.\n"
                 "--census plays every stage at every difficulty with the untouchable autopilot, and the\n"
                 "stages again on hard and lunatic with an autopilot that also takes the charged shot to a\n"
                 "timed foe from close by, as it does on easy and normal (so the rival falls there as often\n"
                 "as it can), N runs at once (4 by default), and prints a line for each enemy class and each stage visual's\n"
                 "creation and command word: \"NAME: met COUNT\" or \"NAME: never met\". It exits with 0\n"
                 "only when everything was met and every run was played to its end.\n"
                 "The archives data00.qmb .. data03.qmb are read from the current folder.\n",
                 kDemoMinSeconds, kMaxSeconds, kStages);
}

// Accepts a decimal number only when it takes up the whole text and lies within low..high: "12x"
// and "" are refused. A number too large for long comes back from strtol as the largest long,
// which the range check then refuses. `out` is written only on success, so a caller's default
// survives a refusal.
bool ParseInt(const char* text, int low, int high, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool WriteFile(const char* path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose writes out what is still buffered, so its failure counts as a failed write. It stands
    // first in the condition so that the file is closed even after a short write.
    return std::fclose(file) == 0 && written;
}

// The parsed command line. `file` is the replay to write or to read; it stays null for a census,
// and for a census run that keeps no recording.
struct Command {
    enum Kind { Demo, Stage, Verify, Census, CensusRun } kind = Demo;
    DemoRequest request;
    const char* file = nullptr;
    int jobs = 4;
    // A census run whose autopilot goes in close on every difficulty.
    bool close = false;
};

// The options after a form's fixed arguments; `start` and `through` null where --start and
// --through are not taken. A stage option given twice is refused.
bool ParseOptions(int argc, char** argv, int first, bool& untouchable, int* start, int* through) {
    bool startGiven = false;
    bool throughGiven = false;
    // Tests whether argument i is the named option with a valid value after it, and stores that
    // value. It does not move i; the loop below steps over the value once either option has
    // matched.
    const auto stageOption = [&](int i, const char* name, int* value, bool& given) {
        if (value == nullptr || given || std::strcmp(argv[i], name) != 0 || i + 1 >= argc ||
            !ParseInt(argv[i + 1], 1, kStages, *value))
            return false;
        given = true;
        return true;
    };
    for (int i = first; i < argc; ++i) {
        // A second --untouchable fails this test, matches neither stage option and so ends in the
        // refusal.
        if (std::strcmp(argv[i], "--untouchable") == 0 && !untouchable) {
            untouchable = true;
        } else if (stageOption(i, "--start", start, startGiven) ||
                   stageOption(i, "--through", through, throughGiven)) {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

// Chooses the form by its first argument; whatever matches no option is tried as a demonstration.
// On false the command may be partly filled in, so the caller must not use it.
bool Parse(int argc, char** argv, Command& command) {
    DemoRequest& request = command.request;
    if (argc >= 2 && std::strcmp(argv[1], "--census") == 0) {
        command.kind = Command::Census;
        return argc == 2 || (argc == 4 && std::strcmp(argv[2], "--jobs") == 0 &&
                             ParseInt(argv[3], 1, kMaxCensusJobs, command.jobs));
    }
    // One run of a census, as the census starts it: the stage alone, untouchable, the autopilot
    // going in close on every difficulty if asked, its counts printed for the census to read.
    if (argc >= 4 && argc <= 6 && std::strcmp(argv[1], kCensusRunOption) == 0) {
        command.kind = Command::CensusRun;
        // `next` is the first argument not yet used. For "--census-run 2 3 --close out.qfrep" argc
        // is 6 and `next` goes 4, 5, 6, which passes the check below. Without --close, two
        // trailing arguments leave it at 5 of 6, and the line is refused.
        int next = 4;
        command.close = argc > next && std::strcmp(argv[next], kCensusCloseOption) == 0;
        if (command.close)
            ++next;
        command.file = argc > next ? argv[next++] : nullptr;
        int stage = 1;
        request.wholeRun = true;
        request.untouchable = true;
        const bool valid = next == argc && ParseInt(argv[2], 0, 3, request.difficulty) &&
                           ParseInt(argv[3], 1, kStages, stage);
        // First and last stage are the same, so RecordDemo ends the run as soon as this stage is
        // left.
        request.startStage = stage - 1;
        request.lastStage = stage - 1;
        return valid;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--verify") == 0) {
        command.kind = Command::Verify;
        command.file = argv[2];
        // The null pointers make --start and --through count as unknown options here.
        return ParseOptions(argc, argv, 3, request.untouchable, nullptr, nullptr);
    }
    if (argc >= 4 && std::strcmp(argv[1], "--stage") == 0) {
        command.kind = Command::Stage;
        command.file = argv[3];
        request.wholeRun = true;
        // The defaults play from the first stage to the last, indexes 0 to 7. "--start 3 --through
        // 5" gives indexes 2 to 4, while a `through` below `start` is refused at the end, once
        // both are known.
        int start = 1;
        int through = kStages;
        const bool valid = ParseInt(argv[2], 0, 3, request.difficulty) &&
                           ParseOptions(argc, argv, 4, request.untouchable, &start, &through);
        request.startStage = start - 1;
        request.lastStage = through - 1;
        return valid && through >= start;
    }
    command.file = argc == 4 ? argv[3] : nullptr;
    return argc == 4 && ParseInt(argv[1], 0, 3, request.difficulty) &&
           ParseInt(argv[2], kDemoMinSeconds, kMaxSeconds, request.seconds);
}

void PrintLine(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Flushed line by line: output to a file is otherwise held in a buffer, and a census run that
    // crashed would lose the lines it had already printed.
    std::fflush(stdout);
}

int Verify(HeadlessGame& game, const Command& command) {
    const VerifyResult result = VerifyReplay(game, command.file, PrintLine);
    if (!result.error.empty()) {
        std::fprintf(stderr, "qfdemo: %s\n", result.error.c_str());
        return 1;
    }
    // Sections that were neither matched nor found to differ went unchecked, so the shortfall is
    // reported.
    if (result.matched + result.differed != result.sections)
        std::fprintf(stderr, "qfdemo: %d of %d sections were checked\n", result.matched + result.differed,
                     result.sections);
    return result.AllMatch() ? 0 : 1;
}

// A census run prints its stage line and its counts; its recording is kept only when a file is
// named for it.
int CensusRun(HeadlessGame& game, Autopilot& pilot, const Command& command) {
    // The counts belong to the whole process, so what was counted before the run, while the game
    // was opened, is dropped first.
    ClearCensusCounts();
    const DemoResult result = RecordDemo(game, pilot, command.request, PrintLine);
    // Printed before the error check: RunCensus adds up the counts of a failed run too.
    for (const std::string& line : CensusRecordLines(CurrentCensusCounts()))
        PrintLine(line);
    if (!result.error.empty()) {
        std::fprintf(stderr, "qfdemo: %s\n", result.error.c_str());
        return 1;
    }
    if (command.file != nullptr && !WriteFile(command.file, result.bytes)) {
        std::fprintf(stderr, "qfdemo: %s cannot be written\n", command.file);
        std::remove(command.file);
        return 1;
    }
    // The recording has been written by now; a stage that was not cleared only changes the exit
    // status, which RunCensus reads as a run not played to its end.
    for (const StageOutcome& outcome : result.stages)
        if (!outcome.cleared)
            return 1;
    return 0;
}

int Record(HeadlessGame& game, Autopilot& pilot, const Command& command) {
    const bool stage = command.kind == Command::Stage;
    ClearCensusCounts();
    // The null becomes an empty function, which RecordDemo tests for before it reports: a
    // demonstration prints no stage lines.
    const DemoResult result = RecordDemo(game, pilot, command.request, stage ? PrintLine : nullptr);
    if (!result.error.empty()) {
        std::fprintf(stderr, "qfdemo: %s\n", result.error.c_str());
        return 1;
    }
    if (!WriteFile(command.file, result.bytes)) {
        std::fprintf(stderr, "qfdemo: %s cannot be written\n", command.file);
        std::remove(command.file);
        return 1;
    }
    std::printf("%s: difficulty %d, %zu frames, score %lld, hit points left %d\n", command.file,
                command.request.difficulty, result.frames, static_cast<long long>(result.score),
                result.hitPoints);
    if (stage)
        for (const auto& [key, made] : CurrentCensusCounts().kinds)
            if (made == 0)
                std::printf("kind not built: %s\n", key.c_str());
    // A demonstration cut at its full length has no stage outcome and returns 0. One whose ship
    // was lost after kDemoMinSeconds is still written, but its outcome is not cleared, so it
    // returns 1.
    for (const StageOutcome& outcome : result.stages)
        if (!outcome.cleared)
            return 1;
    return 0;
}

} // namespace

// Exits with 2 for a command line that cannot be parsed and with 1 for a failure after that. Help
// is handled first because Parse knows no such form.
int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    Command command;
    if (!Parse(argc, argv, command)) {
        PrintUsage(stderr);
        return 2;
    }
    // The census plays nothing itself: each of its runs is a process of its own.
    if (command.kind == Command::Census)
        return RunCensus(argv[0], kStages, command.jobs, PrintLine);

    // The autopilot is the keyboard the game polls. Declared before the game, it is destroyed
    // after it, so it still exists when the game's destructor detaches the input devices.
    Autopilot pilot;
    HeadlessGame game;
    const std::string error = game.Open(&pilot);
    if (!error.empty()) {
        std::fprintf(stderr, "qfdemo: %s\n", error.c_str());
        return 1;
    }
    if (command.kind == Command::Verify) {
        // Playback does not pass through RecordDemo, which sets this from the request for the
        // other kinds, so it has to be set here.
        game.SetShipUntouchable(command.request.untouchable);
        return Verify(game, command);
    }
    if (command.kind == Command::CensusRun) {
        // Has to be set before the run starts, since RecordDemo asks the autopilot for a decision
        // on every tick.
        pilot.GoCloseOnEveryDifficulty(command.close);
        return CensusRun(game, pilot, command);
    }
    return Record(game, pilot, command);
}
