// A 100,000-quad LightWave object, generated here, through the project's two ways in:
// - BM_QfdataLwo runs `qfdata lwo FILE` (load and triangulation, a process per run) and, when the
//   `assimp` command is on the PATH, its raw import of the same file (`assimp info FILE -r`), for
//   the ratio between the two (the target is at least 3);
// - BM_GameLoadLwo loads the object as the game does (normals, UVs, triangulation, sorting and
//   the mesh node), timed against the same assimp figure.
// Both check that the triangles out are the ones the library's triangulation makes.
#include "../LightWave/LwBench.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LwObjectNode.h"
#include "LightWave/LwFileOpen.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwTriangulate.h"
#include "Support/GlTestContext.h"
#include "Support/LwDiskOpener.h"
#include "Support/LwoWriter.h"
#include "Support/GameRunFolder.h"
#include "Support/ToolRunner.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kAcross = 400;
constexpr int kDown = 250; // 100,000 quads
constexpr long kQuads = long(kAcross) * kDown;
constexpr double kTargetRatio = 3.0;

// A gently curved grid, so the smoothing has angles to weigh, under one smoothed surface.
std::vector<uint8_t> QuadGrid() {
    LwoWriter w;
    w.Begin("TAGS").S0("Grid").End();
    w.Begin("LAYR").U2(0).U2(0).Vec(0, 0, 0).S0("").End();
    w.Begin("PNTS");
    for (int y = 0; y <= kDown; ++y)
        for (int x = 0; x <= kAcross; ++x)
            w.Vec(float(x), float(y), float((x * 7 + y * 3) % 5) * 0.1f);
    w.End();
    w.Begin("POLS").Id("FACE");
    for (int y = 0; y < kDown; ++y)
        for (int x = 0; x < kAcross; ++x) {
            const auto p = uint32_t(y * (kAcross + 1) + x);
            w.U2(4).Vx(p).Vx(p + 1).Vx(p + kAcross + 2).Vx(p + kAcross + 1);
        }
    w.End();
    w.Begin("PTAG").Id("SURF");
    for (uint32_t i = 0; i < uint32_t(kQuads); ++i)
        w.Vx(i).U2(0);
    w.End();
    w.Begin("SURF").S0("Grid").S0("");
    w.BeginSub("COLR").Vec(0.8f, 0.7f, 0.6f).Vx(0).End();
    w.BeginSub("SMAN").F4(1.2f).End();
    w.End();
    return LwoForm("LWO2", w.Bytes());
}

// The object's file, written once per run.
const std::string& GridFile() {
    static BenchScratchFolder folder;
    static const std::string path = [] {
        if (folder.Path().empty())
            return std::string();
        const std::string file = (std::filesystem::path(folder.Path()) / "grid.lwo").string();
        return LwoWriteFile(file, QuadGrid()) ? file : std::string();
    }();
    return path;
}

struct ProcessRun {
    bool ok = false;
    double wall = 0;
    double cpu = 0;
    std::string out;
};

// Runs a program with its output in a file and measures its elapsed and CPU time (user and
// system, the steadier figure on a busy machine).
ProcessRun RunTimed(const std::string& program, const std::vector<std::string>& args) {
    ProcessRun run;
    const std::string outPath = GridFile() + ".out";
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.out = ReadWholeFile(outPath);
    return run;
}

// The number after `key` at the start of a line of `text`, -1 when there is none.
long NumberAfter(const std::string& text, const std::string& key) {
    size_t at = 0;
    while ((at = text.find(key, at)) != std::string::npos) {
        if (at == 0 || text[at - 1] == '\n')
            return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
        at += key.size();
    }
    return -1;
}

bool HasAssimp() {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "assimp";
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// The least elapsed and CPU times of `runs` runs of assimp's raw import; zeros when it is absent
// or fails.
ProcessRun AssimpBest(int runs) {
    ProcessRun best;
    if (!HasAssimp())
        return best;
    for (int i = 0; i < runs; ++i) {
        const ProcessRun run = RunTimed("assimp", {"info", GridFile(), "-r"});
        if (!run.ok)
            return ProcessRun{};
        best.wall = best.ok ? std::min(best.wall, run.wall) : run.wall;
        best.cpu = best.ok ? std::min(best.cpu, run.cpu) : run.cpu;
        best.ok = true;
    }
    return best;
}

// Our CPU time is compared only when it is a process's, as assimp's is.
void ReportAssimp(benchmark::State& state, double oursWall, double oursCpu) {
    const ProcessRun assimp = AssimpBest(3);
    if (!assimp.ok)
        return;
    state.counters["assimp_ms"] = assimp.wall * 1000;
    state.counters["assimp_cpu_ms"] = assimp.cpu * 1000;
    state.counters["x_faster_than_assimp"] = assimp.wall / oursWall;
    if (oursCpu > 0)
        state.counters["x_faster_cpu"] = assimp.cpu / oursCpu;
    state.counters["target_x"] = kTargetRatio;
}

using Triangle = std::array<float, 9>;

// A triangle's corners turned so that the least comes first: the same triangle with the same
// winding compares equal whichever corner a path starts from.
Triangle Normalised(Triangle t) {
    auto corner = [&t](int c) { return std::array<float, 3>{t[size_t(3 * c)], t[size_t(3 * c + 1)], t[size_t(3 * c + 2)]}; };
    int first = 0;
    for (int c = 1; c < 3; ++c)
        if (corner(c) < corner(first))
            first = c;
    Triangle r;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            r[size_t(3 * c + k)] = t[size_t(3 * ((first + c) % 3) + k)];
    return r;
}

// The triangles the library makes of the file, as `qfdata lwo` triangulates it, sorted.
std::vector<Triangle> LibraryTriangles() {
    std::vector<Triangle> out;
    lw_set_file_opener(lw_open_disk_file);
    LwObjectDatabase* o = lw_object_load(GridFile().c_str(), nullptr);
    if (o != nullptr) {
        lw_layer_select(o, 0);
        lw_layer_select_kind(o, kLwKindFace);
        lw_triangulate(o, 0);
        for (const LwPolygon& p : o->firstLayer->Polygons()) {
            if (p.CornerCount() != 3)
                continue;
            Triangle t;
            for (size_t c = 0; c < 3; ++c) {
                const LwPoint& q = o->firstLayer->points[size_t(p.points[c])];
                t[3 * c] = float(q.x);
                t[3 * c + 1] = float(q.y);
                t[3 * c + 2] = float(q.z);
            }
            out.push_back(Normalised(t));
        }
        lw_object_free(&o);
    }
    lw_set_file_opener(nullptr);
    std::sort(out.begin(), out.end());
    return out;
}

void BM_QfdataLwo(benchmark::State& state) {
    if (GridFile().empty()) {
        state.SkipWithError("cannot write the object");
        return;
    }
    const std::string qfdata = (GameBinaryFolder() / "qfdata").string();
    if (access(qfdata.c_str(), X_OK) != 0) {
        state.SkipWithError("qfdata is not beside the benchmark (set QF_BIN_DIR)");
        return;
    }
    double bestWall = 0, bestCpu = 0;
    long triangles = -1;
    for (auto _ : state) {
        const ProcessRun run = RunTimed(qfdata, {"lwo", GridFile()});
        if (!run.ok) {
            state.SkipWithError("qfdata lwo failed");
            return;
        }
        state.SetIterationTime(run.wall);
        bestWall = bestWall == 0 ? run.wall : std::min(bestWall, run.wall);
        bestCpu = bestCpu == 0 ? run.cpu : std::min(bestCpu, run.cpu);
        triangles = NumberAfter(run.out, "triangles ");
    }
    if (triangles != long(LibraryTriangles().size()) || triangles != 2 * kQuads) {
        state.SkipWithError("qfdata lwo reports other triangles than the library makes");
        return;
    }
    state.counters["triangles"] = double(triangles);
    state.counters["best_ms"] = bestWall * 1000;
    state.counters["best_cpu_ms"] = bestCpu * 1000;
    ReportAssimp(state, bestWall, bestCpu);
}
BENCHMARK(BM_QfdataLwo)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GameLoadLwo(benchmark::State& state) {
    const std::string& file = GridFile();
    if (file.empty()) {
        state.SkipWithError("cannot write the object");
        return;
    }
    if (!gGraphicsDevice.Init(640, 480)) {
        state.SkipWithError("no graphics device");
        return;
    }
    if (SDL_Window* window = GlTestContext::Window()) {
        DisplaySettings display;
        display.window = window;
        display.width = 640;
        display.height = 480;
        gGraphicsDevice.CreateDevice(display);
    }
    const std::filesystem::path path(file);
    lw_set_file_opener(LwTestDiskOpen);
    std::vector<Triangle> game;
    double best = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int id = gGraphicsDevice.LoadModel(path.filename().c_str(), path.parent_path().c_str());
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto* node = id >= 0 ? dynamic_cast<MeshNode*>(gGraphicsDevice.GetNode(id)) : nullptr;
        if (node == nullptr) {
            state.SkipWithError("the object did not load");
            break;
        }
        state.SetIterationTime(seconds);
        best = best == 0 ? seconds : std::min(best, seconds);
        // Every triangle has three vertices of its own, in the order the triangles were made.
        state.PauseTiming();
        game.clear();
        const std::vector<MeshVertex>& v = node->Vertices();
        for (size_t i = 0; i + 2 < v.size(); i += 3)
            game.push_back(Normalised({v[i].x, v[i].y, v[i].z, v[i + 1].x, v[i + 1].y, v[i + 1].z, v[i + 2].x,
                                       v[i + 2].y, v[i + 2].z}));
        state.ResumeTiming();
        gGraphicsDevice.DestroyNodeTree(node);
    }
    lw_set_file_opener(nullptr);
    gGraphicsDevice.Shutdown();
    if (state.error_occurred())
        return;
    std::sort(game.begin(), game.end());
    if (game != LibraryTriangles()) {
        state.SkipWithError("the game's triangles differ from the library's triangulation");
        return;
    }
    state.counters["triangles"] = double(game.size());
    state.counters["best_ms"] = best * 1000;
    ReportAssimp(state, best, 0);
}
BENCHMARK(BM_GameLoadLwo)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
