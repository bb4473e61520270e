// Loading LightWave models into mesh nodes: every object and scene of the
// default archives (as LoadModel reads them, with triangulation, normals and
// the device mesh), and one 20,000-triangle object. Reports the time per
// pass, the nodes made and the process's peak resident memory.

#include "Data/PackArchiveSet.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/LwObjectNode.h"
#include "LightWave/LwFileOpen.h"
#include "Support/GlTestContext.h"
#include "Support/LwDiskOpener.h"
#include "Support/LwoWriter.h"
#include "Support/PlatformTestFolder.h"
#include "Support/ShippedArchives.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Measures how long LightWave files take to become node trees, and how much memory the process
// needed at its peak. Both benchmarks start the global graphics device, load through LoadModel,
// destroy each tree inside the timed loop so that nodes do not pile up, and shut the device down
// at the end. One walks the shipped archive members; the other writes a generated grid to a
// scratch folder and reads it through a disk opener.
double PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux this is already in kilobytes. It is the highest mark since the process began, so
    // earlier benchmarks in the same run count towards it.
    return static_cast<double>(usage.ru_maxrss);
}

// A device when the machine has a window; models load without one too (the
// nodes then keep their own drawing path).
bool StartDevice() {
    if (!gGraphicsDevice.Init(640, 480))
        return false;
    // With no window the device is left uncreated and the function still returns true.
    if (SDL_Window* window = GlTestContext::Window()) {
        DisplaySettings display;
        display.window = window;
        display.width = 640;
        display.height = 480;
        gGraphicsDevice.CreateDevice(display);
    }
    return true;
}

int CountTree(SceneNode* node) {
    // Counts the node itself, then its descendants: a root with two leaves gives 3. The node must
    // not be null.
    int n = 1;
    for (SceneNode* c : node->GetChildren())
        n += CountTree(c);
    return n;
}

void BM_LoadShippedModels(benchmark::State& state) {
    const std::vector<std::string> paths = OpenShippedMembers(state, {"lwo", "lws"}, "models");
    if (paths.empty())
        return;
    if (!StartDevice()) {
        state.SkipWithError("no graphics device");
        return;
    }
    int nodes = 0, failed = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counters show one pass and not the sum over all iterations.
        nodes = failed = 0;
        for (const std::string& path : paths) {
            const int id = gGraphicsDevice.LoadModel(path.c_str(), "");
            if (id < 0) {
                ++failed;
                continue;
            }
            SceneNode* root = gGraphicsDevice.GetNode(id);
            nodes += CountTree(root);
            gGraphicsDevice.DestroyNodeTree(root);
        }
    }
    state.counters["files"] = static_cast<double>(paths.size());
    state.counters["failed"] = failed;
    state.counters["nodes"] = nodes;
    state.counters["peak_rss_kb"] = PeakResidentKb();
    gGraphicsDevice.Shutdown();
}
BENCHMARK(BM_LoadShippedModels)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> Grid(int cells) {
    LwoWriter w;
    w.Begin("TAGS").S0("S").End();
    w.Begin("LAYR").U2(0).U2(0).Vec(0, 0, 0).S0("").End();
    w.Begin("PNTS");
    // Points go out row by row, cells + 1 to a row, and the polygons below depend on that order.
    // The height cycles through 0, 1 and 2, so the surface is not flat.
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
            w.Vec(static_cast<float>(x), static_cast<float>(y), static_cast<float>((x * y) % 3));
    w.End();
    w.Begin("POLS").Id("FACE");
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) {
            // The lower corner of the cell. With 100 cells, x = 2 and y = 1 give p = 103 and the
            // corners 103, 104, 205, 204.
            const auto p = static_cast<uint32_t>(y * (cells + 1) + x);
            w.U2(4)
                .Vx(p)
                .Vx(p + 1)
                .Vx(p + static_cast<uint32_t>(cells) + 2)
                .Vx(p + static_cast<uint32_t>(cells) + 1);
        }
    w.End();
    w.Begin("PTAG").Id("SURF");
    // Gives each polygon tag 0, the name "S" that the surface below carries.
    for (uint32_t i = 0; i < static_cast<uint32_t>(cells * cells); ++i)
        w.Vx(i).U2(0);
    w.End();
    w.Begin("SURF").S0("S").S0("").BeginSub("SMAN").F4(1.0f).End().End();
    return LwoForm("LWO2", w.Bytes());
}

// 100 x 100 quads: 20,000 triangles, 60,000 unshared corners.
void BM_LoadLargeObject(benchmark::State& state) {
    // The file is written by its bare name and loaded from this folder's path, so the folder must
    // exist before the write and last until the loop ends.
    PlatformTestFolder folder;
    if (!LwoWriteFile("grid.lwo", Grid(100))) {
        state.SkipWithError("cannot write the object");
        return;
    }
    if (!StartDevice()) {
        state.SkipWithError("no graphics device");
        return;
    }
    lw_set_file_opener(LwTestDiskOpen);
    for (auto _ : state) {
        const int id = gGraphicsDevice.LoadModel("grid.lwo", folder.Path().c_str());
        if (id < 0) {
            state.SkipWithError("the object did not load");
            // Leaves the loop without returning, so the opener is still taken out and the device
            // shut down.
            break;
        }
        gGraphicsDevice.DestroyNodeTree(gGraphicsDevice.GetNode(id));
    }
    lw_set_file_opener(nullptr);
    // Worked out from the grid, 100 x 100 x 2, not counted from the loaded node.
    state.counters["triangles"] = 20000;
    state.counters["peak_rss_kb"] = PeakResidentKb();
    gGraphicsDevice.Shutdown();
}
BENCHMARK(BM_LoadLargeObject)->Unit(benchmark::kMillisecond);

} // namespace
