// Start-up on the default data set. Loading only moves forward and fills process-wide state, so
// every measured run is a process of its own:
// - BM_StartToTitle starts the game itself, headless, in a fresh folder and times it from the
//   start of the process to the title (its "main loop started" line); the headline is the
//   median of five runs, with the load average beside it, and the median to the title's first
//   frame shown (its "first frame shown" line) beside that;
// - BM_GlFloorToFirstPresent is the floor under both: a process of this program that only starts
//   SDL's video, makes the drawing context the game asks for and presents one cleared frame;
// - BM_LoadingToTitle forks, and the child does the loading thread's work, then the incremental
//   loader with its loading-screen frames up to the title scene; it also reports the longest
//   single loader call (the loading screen's worst stall).
#include "App/GameLoadingSteps.h"
#include "App/GameMain.h"
#include "Data/PackArchiveSet.h"
#include "Data/PerfClock.h"
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/VideoCheck.h"
#include "Support/GameProcess.h"
#include "Support/GameRunFolder.h"
#include "Support/GlTestContext.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The target for the start to the title, offscreen.
constexpr double kTitleTargetSeconds = 0.35;

void BM_StartToTitle(benchmark::State& state) {
    const fs::path bin = GameBinaryFolder();
    if (!HasGameAndArchives(bin)) {
        state.SkipWithError(
            "the game and its default archives are not beside the benchmark (set QF_BIN_DIR)");
        return;
    }
    setenv("QF_BIN_DIR", bin.c_str(), 1);
    std::vector<double> walls;
    std::vector<double> shown;
    double cpu = 0.0;
    double mainCpu = 0.0;
    for (auto _ : state) {
        GameRunFolder folder(bin);
        if (!folder.Made()) {
            state.SkipWithError("no temporary folder");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        GameProcess game("C");
        const bool reached = game.Started() && game.ReadUntil("main loop started");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double used = game.CpuSeconds();
        const double mainUsed = game.MainThreadCpuSeconds();
        if (reached && game.ReadUntil("first frame shown")) {
            shown.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        game.Terminate();
        const int code = game.Finish();
        if (!reached || code != 0) {
            state.SkipWithError("the game did not reach the title and quit cleanly");
            return;
        }
        state.SetIterationTime(seconds);
        walls.push_back(seconds);
        cpu += used;
        mainCpu += mainUsed;
    }
    if (walls.empty()) {
        return;
    }
    const double runs = static_cast<double>(walls.size());
    std::sort(walls.begin(), walls.end());
    // The median: one run that met a busy moment of a shared machine does not move it.
    const double median = walls[walls.size() / 2];
    state.counters["median_s"] = median;
    if (!shown.empty()) {
        std::sort(shown.begin(), shown.end());
        state.counters["first_frame_median_s"] = shown[shown.size() / 2];
    }
    state.counters["process_cpu_s"] = cpu / runs;
    // Steadier than the elapsed time on a busy machine.
    state.counters["main_thread_cpu_s"] = mainCpu / runs;
    state.counters["x_target_0.35s"] = median / kTitleTargetSeconds;
    double load[1] = {0.0};
    if (getloadavg(load, 1) == 1) {
        state.counters["load_avg"] = load[0];
    }
}
BENCHMARK(BM_StartToTitle)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The floor's child side: this program started again with kFloorChild set runs only this, from
// its static initialisation, and ends there.
constexpr const char* kFloorChild = "QF_BENCH_GL_FLOOR_CHILD";

int PresentOneFrame() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    plat::RequestDrawingContextAttributes();
    SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        return 1;
    }
    auto clearColor = reinterpret_cast<void (*)(float, float, float, float)>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<void (*)(unsigned)>(SDL_GL_GetProcAddress("glClear"));
    auto finish = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    if (clearColor == nullptr || clear == nullptr || finish == nullptr) {
        return 1;
    }
    clearColor(0, 0, 0, 1);
    clear(0x00004000); // the colour buffer
    SDL_GL_SwapWindow(window);
    finish();
    std::fputs("presented\n", stderr);
    std::fflush(stderr);
    return 0;
}

const bool gFloorChildRan = [] {
    if (std::getenv(kFloorChild) != nullptr) {
        _exit(PresentOneFrame());
    }
    return false;
}();

void BM_GlFloorToFirstPresent(benchmark::State& state) {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        state.SkipWithError("this program cannot find itself");
        return;
    }
    std::vector<double> walls;
    for (auto _ : state) {
        std::vector<std::string> env = {std::string(kFloorChild) + "=1", "SDL_VIDEODRIVER=offscreen"};
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0) {
                env.emplace_back(*e);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string program = self.string();
        char* argv[] = {program.data(), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string output;
        char buffer[256];
        ssize_t got = 0;
        while (spawned && output.find("presented") == std::string::npos &&
               (got = read(fds[0], buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<size_t>(got));
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        close(fds[0]);
        int status = 0;
        if (spawned) {
            waitpid(pid, &status, 0);
        }
        if (output.find("presented") == std::string::npos) {
            state.SkipWithError("the drawing context could not be made");
            return;
        }
        state.SetIterationTime(seconds);
        walls.push_back(seconds);
    }
    std::sort(walls.begin(), walls.end());
    state.counters["median_s"] = walls[walls.size() / 2];
    double load[1] = {0.0};
    if (getloadavg(load, 1) == 1) {
        state.counters["load_avg"] = load[0];
    }
}
BENCHMARK(BM_GlFloorToFirstPresent)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

struct LoadFigures {
    std::int64_t total = -1;
    std::int64_t longest = 0;
    std::int32_t frames = 0;
};

// The child's side: one whole load in this process, -1 in total when it could not run.
LoadFigures LoadOnce(const fs::path& bin) {
    LoadFigures figures;
    std::error_code ec;
    fs::current_path(bin, ec);
    if (ec || !gPackArchiveSet.Init(4)) {
        return figures;
    }
    SDL_Window* window = GlTestContext::Window();
    if (window == nullptr || !gGraphicsDevice.Init(640, 480)) {
        return figures;
    }
    DisplaySettings display;
    display.window = window;
    display.width = 640;
    display.height = 480;
    if (!gGraphicsDevice.CreateDevice(display)) {
        return figures;
    }
    const std::int64_t start = PerfClock::Now();
    GameLoadingSteps steps;
    benchmark::DoNotOptimize(loading_thread_main(steps));
    gGameMain.PrepareLoading();
    for (;;) {
        const std::int64_t callStart = PerfClock::Now();
        const bool done = gGameMain.LoadStep();
        figures.longest = std::max(figures.longest, PerfClock::Now() - callStart);
        if (done) {
            break;
        }
        gGameMain.DrawLoadingScreen();
        ++figures.frames;
    }
    figures.total = PerfClock::Now() - start;
    return figures;
}

void BM_LoadingToTitle(benchmark::State& state) {
    const fs::path bin = GameBinaryFolder();
    if (!HasGameAndArchives(bin)) {
        state.SkipWithError("the default archives are not beside the benchmark (set QF_BIN_DIR)");
        return;
    }
    std::int64_t longest = 0;
    std::int32_t frames = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            const LoadFigures figures = LoadOnce(bin);
            const ssize_t written = write(fds[1], &figures, sizeof figures);
            _exit(written == static_cast<ssize_t>(sizeof figures) ? 0 : 1);
        }
        close(fds[1]);
        LoadFigures figures;
        const bool got =
            child > 0 && read(fds[0], &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures);
        close(fds[0]);
        int status = 0;
        if (child > 0) {
            waitpid(child, &status, 0);
        }
        if (!got || figures.total < 0) {
            state.SkipWithError("the loading run failed (no OpenGL window or no archives)");
            return;
        }
        state.SetIterationTime(static_cast<double>(figures.total) / 1e6);
        longest = std::max(longest, figures.longest);
        frames = figures.frames;
    }
    state.counters["longest_call_ms"] = static_cast<double>(longest) / 1000.0;
    state.counters["loading_frames"] = frames;
}
BENCHMARK(BM_LoadingToTitle)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
