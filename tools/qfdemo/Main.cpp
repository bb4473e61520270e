// qfdemo: records a demonstration replay of the first stage with the game's own code, played by
// an autopilot, in the folder that holds the archives. Run it headless (SDL_VIDEODRIVER=offscreen,
// SDL_AUDIODRIVER=dummy).
#include "Autopilot.h"
#include "DemoRecorder.h"
#include "HeadlessGame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kMaxSeconds = 600;

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "usage: qfdemo DIFFICULTY SECONDS OUT.qfrep\n"
                 "       qfdemo --stage DIFFICULTY OUT.qfrep\n\n"
                 "Plays a new game of stage 1 at DIFFICULTY (0 easy, 1 normal, 2 hard, 3 lunatic) with the\n"
                 "autopilot until SECONDS of play are recorded (%d..%d), ends it as a lost run and writes the\n"
                 "replay file. With --stage the autopilot plays on until the run ends by itself (the stage\n"
                 "cleared or the game over, at most %d seconds) and the whole run is written.\n"
                 "The archives data00.qmb .. data03.qmb are read from the current folder.\n",
                 kDemoMinSeconds, kMaxSeconds, kMaxSeconds);
}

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
    return std::fclose(file) == 0 && written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    DemoRequest request;
    request.wholeStage = argc == 4 && std::strcmp(argv[1], "--stage") == 0;
    bool valid = false;
    if (request.wholeStage) {
        request.seconds = kMaxSeconds;
        valid = ParseInt(argv[2], 0, 3, request.difficulty);
    } else {
        valid = argc == 4 && ParseInt(argv[1], 0, 3, request.difficulty) &&
                ParseInt(argv[2], kDemoMinSeconds, kMaxSeconds, request.seconds);
    }
    if (!valid) {
        PrintUsage(stderr);
        return 2;
    }
    const char* out = argv[3];

    Autopilot pilot;
    HeadlessGame game;
    const std::string error = game.Open(&pilot);
    if (!error.empty()) {
        std::fprintf(stderr, "qfdemo: %s\n", error.c_str());
        return 1;
    }
    const DemoResult result = RecordDemo(game, pilot, request);
    if (!result.error.empty()) {
        std::fprintf(stderr, "qfdemo: %s\n", result.error.c_str());
        return 1;
    }
    if (!WriteFile(out, result.bytes)) {
        std::fprintf(stderr, "qfdemo: %s cannot be written\n", out);
        std::remove(out);
        return 1;
    }
    std::printf("%s: difficulty %d, %zu frames, score %lld, hit points left %d\n", out, request.difficulty,
                result.frames, static_cast<long long>(result.score), result.hitPoints);
    return 0;
}
