// Loading and post-processing a large object; envelope evaluation far into play; triangulating one
// big concave polygon.
#include "LightWave/LwEnvelope.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwTriangulate.h"
#include "LwBench.h"
#include "Support/LwoWriter.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// A grid of quads (every tenth a pentagon with a notch) with UV and colour maps, written once.
const std::string& LargeObject() {
    // The lambda runs on the first call only, so both argument sets of BM_LoadLargeObject load the
    // same file, and writing it stays outside the timed loop.
    static const std::string path = [] {
        constexpr int kSide = 317; // 317 x 316 quads ~ 100,000 polygons
        LwoWriter w;
        w.Begin("TAGS").S0("Skin").End();
        w.Begin("LAYR").U2(1).U2(0).Vec(0, 0, 0).S0("").End();
        w.Begin("PNTS");
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                w.Vec(float(x), float(y), float(std::sin(x * 0.1) * std::cos(y * 0.1)));
        w.End();
        w.Begin("VMAP").Id("TXUV").U2(2).S0("uv");
        // The remainder gives the column and the integer division the row: point 318 is column 1,
        // row 1, so both its coordinates are 1/317.
        for (int i = 0; i < kSide * kSide; ++i)
            w.Vx(uint32_t(i)).F4(float(i % kSide) / kSide).F4(float(i / kSide) / kSide);
        w.End();
        w.Begin("VMAP").Id("RGBA").U2(4).S0("paint");
        for (int i = 0; i < kSide * kSide; ++i)
            w.Vx(uint32_t(i)).F4(1).F4(0.5f).F4(0.25f).F4(0.75f);
        w.End();
        w.Begin("POLS").Id("FACE");
        int polygons = 0;
        // 317 points a side leave 316 x 316 = 99,856 quads, which is below the cap of 100000.
        for (int y = 0; y + 1 < kSide; ++y)
            for (int x = 0; x + 1 < kSide && polygons < 100000; ++x, ++polygons) {
                // The corners go round the cell: for x = 2, y = 1 they are points 319, 320, 637
                // and 636.
                const uint32_t a = uint32_t(y * kSide + x);
                w.U2(4).Vx(a).Vx(a + 1).Vx(a + 1 + kSide).Vx(a + kSide);
            }
        w.End();
        w.Begin("PTAG").Id("SURF");
        // PTAG needs one entry for each polygon really written, hence the count kept from the loop
        // above. Tag 0 is "Skin", the name the SURF chunk also carries.
        for (int i = 0; i < polygons; ++i)
            w.Vx(uint32_t(i)).U2(0);
        w.End();
        w.Begin("SURF").S0("Skin").S0("");
        w.BeginSub("COLR").Vec(1, 1, 1).Vx(0).End();
        w.BeginSub("SMAN").F4(1.2f).End();
        // The type and name must match the RGBA map "paint" written above, just as "uv" further
        // down must match the TXUV map.
        w.BeginSub("VCOL").F4(1).Vx(0).Id("RGBA").S0("paint").End();
        w.BeginSub("BLOK");
        w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End().End();
        w.BeginSub("PROJ").U2(5).End();
        w.BeginSub("VMAP").S0("uv").End();
        w.End();
        w.End();
        const std::string file = BenchInputPath("large.lwo");
        LwoWriteFile(file, LwoForm("LWO2", w.Bytes()));
        return file;
    }();
    return path;
}

void BM_LoadLargeObject(benchmark::State& state) {
    const std::string& path = LargeObject();
    LwLoadOptions options;
    options.flags = uint32_t(state.range(0));
    options.normalFlags = uint32_t(state.range(1));
    options.channelMask = 3;
    options.projectionFlags = 2;
    options.colourFlags = 0x03;
    MeasureLoads(state, "load failed", [&path, &options] {
        LwObjectDatabase* o = lw_object_load(path.c_str(), &options);
        // The result is taken before the free, which receives the address of the pointer. Freeing
        // is part of the measured time.
        const bool loaded = o != nullptr;
        lw_object_free(&o);
        return loaded;
    });
}
// The second run sets bit 0x20 on top of 0x0F and passes 4 as the normal flags.
BENCHMARK(BM_LoadLargeObject)->Args({0x0F, 0})->Args({0x2F, 4})->Unit(benchmark::kMillisecond);

void BM_EvaluateChannels(benchmark::State& state) {
    // 100 items x 9 channels of 100 keys each, repeating.
    std::vector<LwChannel> channels(900);
    for (size_t c = 0; c < channels.size(); ++c) {
        channels[c].pre = channels[c].post = kLwBehaviourRepeat;
        // The keys span 0 to 99/30 = 3.3 seconds, so the argument 600 lies about 181 whole repeats
        // past the first key.
        for (int k = 0; k < 100; ++k) {
            LwKeyValues key;
            key.time = k / 30.0;
            key.value = std::sin(double(k + c));
            key.shape = kLwShapeTcb;
            channels[c].keys.push_back(key);
        }
    }
    // The extra 0.01 below puts the time between two keys: keys 0 and 1 for argument 0, keys 81
    // and 82 of the repeated span for 600.
    const double t = double(state.range(0));
    for (auto _ : state) {
        double sum = 0;
        for (const auto& ch : channels)
            sum += lw_eval_envelope(&ch, t + 0.01);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EvaluateChannels)->Arg(0)->Arg(600);

void BM_TriangulateConcave(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        // Triangulation works on the object itself, so each iteration builds a new one with the
        // clock stopped.
        state.PauseTiming();
        LwObjectDatabase* o = lw_object_create(0);
        lw_layer_create(o, "");
        std::vector<int32_t> corners;
        // A star: alternate outer and inner radius.
        for (int i = 0; i < n; ++i) {
            // Alternation closes only for an even n; with an odd one the first and last corners
            // would both be outer. 1000 gives 500 tips and 500 notches.
            const double a = 2 * M_PI * i / n, r = i % 2 ? 0.5 : 1.0;
            corners.push_back(lw_point_add(o, r * std::cos(a), r * std::sin(a), 0));
        }
        lw_polygon_add(o, n, corners.data(), nullptr);
        state.ResumeTiming();
        lw_triangulate(o, 0);
        state.PauseTiming();
        lw_object_free(&o);
        // The clock must run again here, because the next iteration starts by pausing it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TriangulateConcave)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
