// Drawing on Mesa's software rasteriser (llvmpipe), where a player without a working GPU driver
// plays: stage 1 on the hardest difficulty, recorded by the autopilot (as BM_StageDensestMinute
// records it) and played back from its first frame to its last at a window size (640 x 480 and
// 1600 x 1200), every frame updated as the game's loop updates it and every 6th frame also drawn
// as the loop draws a frame of play, unthrottled. What a frame costs to draw changes far more over
// the stage than with the objects on the field (the city under the first two and a half minutes
// costs more than the boss's crowded fight), so the whole stage is drawn and the minute slowest to
// draw is the figure: a minute chosen for anything else can miss what a player sees.
// Each drawn frame waits for the rasteriser to finish, so that a frame's cost is all of its fill.
// Figures: drawn_fps (frames a second the process can draw) and cpu_ms_per_frame (CPU of every
// thread, the rasteriser's included) over the slowest minute, against 60 frames a second and
// 16 ms at 640 x 480 and 30 frames a second at 1600 x 1200; stage_fps and stage_cpu_ms over the
// whole stage, and densest_fps over its densest minute. Every 10th drawn frame is measured a
// second way, each visual's drawing and the present apart (waiting for the rasteriser around
// each): the cpu_ms_<visual> counters are their mean CPU (all threads) per frame in the slowest
// minute, where the fill goes, and main_cpu_ms_<visual> the drawing thread's part of it; CPU
// rather than elapsed time, so that a busy machine moves them less. draws_<visual>,
// frags_k_<visual>, verts_k_<visual>, prims_k_<visual>, clipped_k_<visual> and passed_k_<visual>
// are the same pieces' draw calls, fragment- and vertex-shader runs, triangles sent to clipping and
// triangles left after it, and pixels that passed the depth test (thousands) per frame, which a
// busy machine does not move at all: frags_k counts what is rasterised, passed_k what is shaded
// and written, so the two apart show the fill that the depth test turns away. main_cpu_ms_per_frame is the
// drawing thread's own share of cpu_ms_per_frame (the driver's vertex work, setup and binning are
// there, and the game's update), and rasteriser_sleeps_per_frame how often the rasteriser's
// threads went to sleep per frame, all of them together (each batch of work wakes every thread,
// and they wait for each other twice in it). stage_main_cpu_ms is the drawing thread's share over
// the whole stage. The rasteriser's threads are 8 unless LP_NUM_THREADS says otherwise. Needs the
// built archives in the current folder (run from build-rel/bin).
//
// BM_MainThreadFrameNoOpDriver plays stage 1's densest minute back at 640 x 480 on Mesa's no-op driver
// (GALLIUM_NOOP=1, set in the child before its window exists), so that what is left of a frame
// is the main thread's own work: visuals_ms is the thread CPU of the visuals' update, drawing and
// present per frame (target 1 ms), update_ms the game's update beside it.
#include "Graphics/GraphicsDevice.h"
#include "Platform/GlDevice.h"
#include "Support/StageRecording.h"
#include "Visual/VisualManager.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kSmallWidth = 640;
constexpr double kSmallTargetFps = 60.0;
constexpr double kSmallTargetCpuMs = 16.0;
constexpr double kLargeTargetFps = 30.0;
constexpr std::size_t kDrawEvery = 6;
constexpr std::size_t kBreakdownEvery = 10;
// A minute's figure needs this many drawn frames (the stage's last minute is cut short).
constexpr std::size_t kLeastMinuteDraws = 100;
constexpr const char* kPresentSection = "present";
// Frames drawn before a timed minute, so that textures and buffers met first are made already.
constexpr std::size_t kWarmUpFrames = 120;
constexpr double kMainThreadTargetMs = 1.0;
// Breakdown entries that are counts per frame rather than CPU seconds.
const std::string kDrawsPrefix = "draws_";
const std::string kFragmentsPrefix = "frags_k_";
const std::string kMainPrefix = "main_";
const std::string kVerticesPrefix = "verts_k_";
const std::string kPrimitivesPrefix = "prims_k_";
const std::string kClippedPrefix = "clipped_k_";
const std::string kPassedPrefix = "passed_k_";

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The per-visual measurement: the rasteriser is drained before and after each piece.
std::map<std::string, double>* gBreakdown = nullptr;
double gPieceStart = 0.0;
double gPieceMainStart = 0.0;
std::uint32_t gPieceDraws = 0;
// Pipeline counts taken where the driver can: the fragment shader's runs (llvmpipe runs it on whole
// 4 x 4 blocks, so small and sliver triangles show here as they cost, not as the pixels they cover),
// the vertex shader's runs, the triangles sent on to clipping and left after it (these three on
// the drawing thread), and the pixels that pass the depth test.
struct PieceCount {
    GLenum target;
    const std::string& prefix;
};
const PieceCount kPieceCounts[] = {{GL_FRAGMENT_SHADER_INVOCATIONS_ARB, kFragmentsPrefix},
                                   {GL_VERTEX_SHADER_INVOCATIONS_ARB, kVerticesPrefix},
                                   {GL_CLIPPING_INPUT_PRIMITIVES_ARB, kPrimitivesPrefix},
                                   {GL_CLIPPING_OUTPUT_PRIMITIVES_ARB, kClippedPrefix},
                                   {GL_SAMPLES_PASSED, kPassedPrefix}};
constexpr std::size_t kPieceCountCount = std::size(kPieceCounts);
GLuint gPieceQueries[kPieceCountCount] = {};
bool gPieceQueriesTried = false;

void BeginPiece() {
    glFinish();
    gPieceDraws = gGraphicsDevice.GetDevice()->DrawCallCount();
    if (!gPieceQueriesTried) {
        gPieceQueriesTried = true;
        if (epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query"))
            glGenQueries(static_cast<GLsizei>(kPieceCountCount), gPieceQueries);
    }
    for (std::size_t i = 0; i < kPieceCountCount; ++i)
        if (gPieceQueries[i] != 0)
            glBeginQuery(kPieceCounts[i].target, gPieceQueries[i]);
    gPieceStart = ProcessSeconds();
    gPieceMainStart = ThreadSeconds();
}

void EndPiece(const std::string& name) {
    glFinish();
    (*gBreakdown)[name] += ProcessSeconds() - gPieceStart;
    (*gBreakdown)[kMainPrefix + name] += ThreadSeconds() - gPieceMainStart;
    (*gBreakdown)[kDrawsPrefix + name] += gGraphicsDevice.GetDevice()->DrawCallCount() - gPieceDraws;
    for (std::size_t i = 0; i < kPieceCountCount; ++i) {
        if (gPieceQueries[i] == 0)
            continue;
        glEndQuery(kPieceCounts[i].target);
        GLuint64 runs = 0;
        glGetQueryObjectui64v(gPieceQueries[i], GL_QUERY_RESULT, &runs);
        (*gBreakdown)[kPieceCounts[i].prefix + name] += static_cast<double>(runs) * 1e-3;
    }
}

void BeginSection(const char* name) {
    if (std::string(name) == kPresentSection)
        BeginPiece();
}

void EndSection(const char* name) {
    if (std::string(name) == kPresentSection)
        EndPiece(name);
}

void BeginVisual(const Visual&) { BeginPiece(); }
void EndVisual(const Visual& visual) { EndPiece(visual.name); }

// How often the rasteriser's threads have gone to sleep so far: every batch of work (a scene) the
// drawing thread hands them wakes each of them and has them wait for each other, which costs kernel
// time on every side.
double RasteriserSleeps() {
    double sleeps = 0.0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || !name.starts_with("llvmpipe"))
            continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("voluntary_ctxt_switches:"))
                sleeps += std::atof(line.c_str() + line.find(':') + 1);
    }
    return sleeps;
}

// What the drawn frames of one minute of the stage cost.
struct MinuteCost {
    std::size_t frames = 0;
    double wall = 0.0;
    double cpu = 0.0;
    // The drawing thread's own CPU, and the rasteriser's sleeps.
    double mainCpu = 0.0;
    double sleeps = 0.0;
    std::size_t sampled = 0;
    std::map<std::string, double> breakdown;

    double Fps() const { return static_cast<double>(frames) / wall; }
    double CpuMs() const { return cpu / static_cast<double>(frames) * 1e3; }
};

void Add(MinuteCost& into, const MinuteCost& part) {
    into.frames += part.frames;
    into.wall += part.wall;
    into.cpu += part.cpu;
    into.mainCpu += part.mainCpu;
    into.sleeps += part.sleeps;
    into.sampled += part.sampled;
    for (const auto& [name, seconds] : part.breakdown)
        into.breakdown[name] += seconds;
}

// In the child: plays the recording back at the size over the whole stage, drawing every few frames.
bool PlayAndDraw(const StageRecording& recording, std::uint32_t width, std::uint32_t height,
                 std::vector<std::uint8_t>& bytes) {
    setenv("LP_NUM_THREADS", "8", 0);
    Replay replay;
    if (replay.Decode(recording.file.data(), recording.file.size()) != 0)
        return false;
    std::vector<MinuteCost> minutes((recording.stageFrames + kMinuteFrames - 1) / kMinuteFrames);
    bool matched = true;
    {
        StageOneRun run;
        run.SetScreenSize(width, height);
        if (!run.StartPlayback(replay))
            return false;
        std::size_t drawn = 0;
        for (std::size_t f = 0; f < recording.stageFrames; ++f) {
            MinuteCost& minute = minutes[f / kMinuteFrames];
            const bool draw = f % kDrawEvery == 0;
            const bool sampled = draw && drawn++ % kBreakdownEvery == 0;
            if (sampled) {
                gBreakdown = &minute.breakdown;
                gVisualManager.hooks.beginVisual = BeginVisual;
                gVisualManager.hooks.endVisual = EndVisual;
                gVisualManager.hooks.beginSection = BeginSection;
                gVisualManager.hooks.endSection = EndSection;
                ++minute.sampled;
            }
            const bool timed = draw && !sampled;
            // Read outside the timed span: the threads are idle between frames.
            const double sleeps = timed ? RasteriserSleeps() : 0.0;
            const double wall = WallSeconds();
            const double cpu = ProcessSeconds();
            const double mainCpu = ThreadSeconds();
            if (run.Frame() != -1)
                return false;
            if (draw) {
                run.Draw();
                glFinish();
            }
            if (timed) {
                minute.mainCpu += ThreadSeconds() - mainCpu;
                minute.wall += WallSeconds() - wall;
                minute.cpu += ProcessSeconds() - cpu;
                minute.sleeps += RasteriserSleeps() - sleeps;
                ++minute.frames;
            }
            gVisualManager.hooks = {};
            matched = matched && run.session.scriptTime == recording.frames[f].scriptTime;
        }
    }
    std::ostringstream out;
    out.precision(17);
    out << (matched ? 1 : 0) << '\n';
    for (const MinuteCost& minute : minutes) {
        out << minute.frames << ' ' << minute.wall << ' ' << minute.cpu << ' ' << minute.mainCpu << ' '
            << minute.sleeps << ' ' << minute.sampled << ' ' << minute.breakdown.size() << '\n';
        for (const auto& [name, seconds] : minute.breakdown)
            out << name << ' ' << seconds << '\n';
    }
    const std::string text = out.str();
    bytes.assign(text.begin(), text.end());
    return true;
}

// The minutes back from the child's text; false when the playback left the recording.
bool ReadMinutes(const std::vector<std::uint8_t>& bytes, std::vector<MinuteCost>& minutes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    int matched = 0;
    in >> matched;
    MinuteCost minute;
    std::size_t pieces = 0;
    while (in >> minute.frames >> minute.wall >> minute.cpu >> minute.mainCpu >> minute.sleeps >>
           minute.sampled >> pieces) {
        minute.breakdown.clear();
        std::string name;
        double seconds = 0.0;
        for (std::size_t i = 0; i < pieces && in >> name >> seconds; ++i)
            minute.breakdown[name] = seconds;
        minutes.push_back(minute);
    }
    return matched != 0 && !minutes.empty();
}

const StageRecording* StageOneRecording() {
    static StageRecording recording;
    static bool tried = false;
    static bool made = false;
    if (!tried) {
        tried = true;
        made = RecordStage(0, recording) && recording.stageFrames >= kMinuteFrames;
    }
    return made ? &recording : nullptr;
}

struct MainThreadFigures {
    std::size_t frames = 0;
    double update = 0.0;
    double visuals = 0.0;
    double worstVisuals = 0.0;
    bool matched = true;
};

// In the child: the minute played back and drawn on the no-op driver, the main thread timed.
bool PlayOnNoOpDriver(const StageRecording& recording, std::size_t first, std::size_t end,
                      std::vector<std::uint8_t>& bytes) {
    setenv("GALLIUM_NOOP", "1", 1);
    setenv("GALLIUM_THREAD", "0", 1);
    Replay replay;
    if (replay.Decode(recording.file.data(), recording.file.size()) != 0)
        return false;
    MainThreadFigures figures;
    {
        StageOneRun run;
        if (!run.StartPlayback(replay))
            return false;
        const std::size_t drawFrom = first > kWarmUpFrames ? first - kWarmUpFrames : 0;
        for (std::size_t f = 0; f < end; ++f) {
            const double before = ThreadSeconds();
            double update = 0.0;
            if (run.Frame(&update) != -1)
                return false;
            if (f >= drawFrom)
                run.Draw();
            if (f >= first) {
                const double visuals = ThreadSeconds() - before - update;
                figures.update += update;
                figures.visuals += visuals;
                figures.worstVisuals = std::max(figures.worstVisuals, visuals);
                ++figures.frames;
            }
            figures.matched = figures.matched && run.session.scriptTime == recording.frames[f].scriptTime;
        }
    }
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&figures);
    bytes.assign(raw, raw + sizeof figures);
    return true;
}

void BM_MainThreadFrameNoOpDriver(benchmark::State& state) {
    const StageRecording* recording = StageOneRecording();
    if (recording == nullptr) {
        state.SkipWithError("no built archives or no GL window here, or the recording failed");
        return;
    }
    std::size_t objects = 0;
    const std::size_t first = DensestMinute(recording->frames, recording->stageFrames, &objects);
    const std::size_t end = first + kMinuteFrames;
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        const auto body = [&](std::vector<std::uint8_t>& out) {
            return PlayOnNoOpDriver(*recording, first, end, out);
        };
        MainThreadFigures figures;
        if (!InChildProcess(body, bytes) || bytes.size() != sizeof figures) {
            state.SkipWithError("the recording does not play back on the no-op driver here");
            return;
        }
        std::memcpy(&figures, bytes.data(), sizeof figures);
        if (!figures.matched || figures.frames == 0) {
            state.SkipWithError("the playback left the recording");
            return;
        }
        const double frames = static_cast<double>(figures.frames);
        state.SetIterationTime(figures.visuals + figures.update);
        state.counters["visuals_ms"] = figures.visuals / frames * 1e3;
        state.counters["worst_visuals_ms"] = figures.worstVisuals * 1e3;
        state.counters["update_ms"] = figures.update / frames * 1e3;
        state.counters["x_target_1ms"] = figures.visuals / frames * 1e3 / kMainThreadTargetMs;
        double load[1] = {0.0};
        if (getloadavg(load, 1) == 1)
            state.counters["load_avg"] = load[0];
    }
}
BENCHMARK(BM_MainThreadFrameNoOpDriver)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SoftwareDrawDensestMinute(benchmark::State& state) {
    const auto width = static_cast<std::uint32_t>(state.range(0));
    const std::uint32_t height = width * 3 / 4;
    const StageRecording* recording = StageOneRecording();
    if (recording == nullptr) {
        state.SkipWithError("no built archives or no GL window here, or the recording failed");
        return;
    }
    std::size_t objects = 0;
    const std::size_t densest = DensestMinute(recording->frames, recording->stageFrames, &objects);
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        const auto body = [&](std::vector<std::uint8_t>& out) {
            return PlayAndDraw(*recording, width, height, out);
        };
        if (!InChildProcess(body, bytes)) {
            state.SkipWithError("the recording does not play back and draw here");
            return;
        }
        std::vector<MinuteCost> minutes;
        if (!ReadMinutes(bytes, minutes)) {
            state.SkipWithError("the playback left the recording");
            return;
        }
        MinuteCost stage;
        std::size_t slowest = 0;
        for (std::size_t m = 0; m < minutes.size(); ++m) {
            Add(stage, minutes[m]);
            const bool counts = minutes[m].frames >= kLeastMinuteDraws;
            if (counts && (minutes[slowest].frames < kLeastMinuteDraws || minutes[m].Fps() < minutes[slowest].Fps()))
                slowest = m;
        }
        const MinuteCost& worst = minutes[slowest];
        if (worst.frames == 0 || stage.frames == 0) {
            state.SkipWithError("no frame was drawn");
            return;
        }
        // The densest minute rarely starts on a minute's edge: the drawn frames of the two minutes it spans.
        MinuteCost dense = minutes[std::min(densest / kMinuteFrames, minutes.size() - 1)];
        if (densest / kMinuteFrames + 1 < minutes.size())
            Add(dense, minutes[densest / kMinuteFrames + 1]);
        state.SetIterationTime(stage.wall);
        const double fps = worst.Fps();
        const double cpuMs = worst.CpuMs();
        state.counters["drawn_fps"] = fps;
        state.counters["cpu_ms_per_frame"] = cpuMs;
        state.counters["main_cpu_ms_per_frame"] = worst.mainCpu / static_cast<double>(worst.frames) * 1e3;
        state.counters["rasteriser_sleeps_per_frame"] = worst.sleeps / static_cast<double>(worst.frames);
        state.counters["wall_ms_per_frame"] = 1e3 / fps;
        state.counters["slowest_minute"] = static_cast<double>(slowest);
        state.counters["stage_fps"] = stage.Fps();
        state.counters["stage_cpu_ms"] = stage.CpuMs();
        state.counters["stage_main_cpu_ms"] = stage.mainCpu / static_cast<double>(stage.frames) * 1e3;
        state.counters["densest_fps"] = dense.Fps();
        if (width <= kSmallWidth) {
            state.counters["x_target_60fps"] = kSmallTargetFps / fps;
            state.counters["x_target_16ms"] = cpuMs / kSmallTargetCpuMs;
        } else {
            state.counters["x_target_30fps"] = kLargeTargetFps / fps;
        }
        if (worst.sampled != 0)
            for (const auto& [piece, total] : worst.breakdown) {
                const bool count =
                    piece.starts_with(kDrawsPrefix) ||
                    std::any_of(std::begin(kPieceCounts), std::end(kPieceCounts),
                                [&piece](const PieceCount& c) { return piece.starts_with(c.prefix); });
                const bool main = piece.starts_with(kMainPrefix);
                state.counters[count ? piece
                                     : (main ? "main_cpu_ms_" + piece.substr(kMainPrefix.size())
                                             : "cpu_ms_" + piece)] =
                    total / static_cast<double>(worst.sampled) * (count ? 1.0 : 1e3);
            }
        state.counters["mean_objects"] = static_cast<double>(objects) / static_cast<double>(kMinuteFrames);
        const char* threads = std::getenv("LP_NUM_THREADS");
        state.counters["lp_threads"] = threads != nullptr ? std::atof(threads) : 8.0;
    }
}
BENCHMARK(BM_SoftwareDrawDensestMinute)
    ->Arg(640)
    ->Arg(1600)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
