// Peak memory in play: the game starts headless in a fresh folder at a window size (640 x 480 and
// 1600 x 1200), idles at the title until its demonstration starts (1,800 title frames), and plays
// it for a while. The figure is the process's peak resident memory (VmHWM, its own and Mesa's);
// title_mb is the peak when the title first shows. Targets: 200 MB at 640 x 480, 220 MB at
// 1600 x 1200. QF_PLAY_SECONDS sets how long after the title the peak is watched (default 150).
#include "Support/GameProcess.h"
#include "Support/GameRunFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kSmallWidth = 640;
constexpr double kSmallTargetMb = 200.0;
constexpr double kLargeTargetMb = 220.0;
// The title's idle time before its demonstration, with room for a slower frame rate.
constexpr double kDefaultPlaySeconds = 150.0;

// The window sizes the settings file chooses among.
int SizeIndex(int width) {
    constexpr int kWidths[] = {320, 640, 800, 1024, 1280, 1600};
    const int* found = std::find(std::begin(kWidths), std::end(kWidths), width);
    return found == std::end(kWidths) ? 1 : static_cast<int>(found - std::begin(kWidths));
}

double PlaySeconds() {
    const char* text = std::getenv("QF_PLAY_SECONDS");
    const double seconds = text != nullptr ? std::atof(text) : 0.0;
    return seconds > 0.0 ? seconds : kDefaultPlaySeconds;
}

void BM_PeakMemoryInPlay(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const std::filesystem::path bin = GameBinaryFolder();
    if (!HasGameAndArchives(bin)) {
        state.SkipWithError("the game and its default archives are not beside the benchmark (set QF_BIN_DIR)");
        return;
    }
    setenv("QF_BIN_DIR", bin.c_str(), 1);
    const double playSeconds = PlaySeconds();
    long titleKb = 0;
    long peakKb = 0;
    for (auto _ : state) {
        GameRunFolder folder(bin);
        if (!folder.Made()) {
            state.SkipWithError("no temporary folder");
            return;
        }
        std::ofstream(folder.Path() / "QUILLFIRE#.ini")
            << "[Screen]\nFullScreen=0\nScreenSize=" << SizeIndex(width) << "\n";
        GameProcess game("C");
        if (!game.Started() || !game.ReadUntil("main loop started")) {
            state.SkipWithError("the game did not reach the title");
            return;
        }
        titleKb = game.PeakResidentKb();
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(playSeconds);
        bool running = true;
        while (running && std::chrono::steady_clock::now() < end) {
            running = game.ReadFor(250);
            peakKb = std::max(peakKb, game.PeakResidentKb());
        }
        game.Terminate();
        const int code = game.Finish();
        if (!running || code != 0) {
            state.SkipWithError("the game ended before the watch did, or did not quit cleanly");
            return;
        }
    }
    const double peakMb = static_cast<double>(peakKb) / 1024.0;
    const double target = width <= kSmallWidth ? kSmallTargetMb : kLargeTargetMb;
    state.counters["title_mb"] = static_cast<double>(titleKb) / 1024.0;
    state.counters["peak_mb"] = peakMb;
    state.counters[width <= kSmallWidth ? "x_target_200mb" : "x_target_220mb"] = peakMb / target;
}
BENCHMARK(BM_PeakMemoryInPlay)->Arg(640)->Arg(1600)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
