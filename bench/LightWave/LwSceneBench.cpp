// Loading a scene of 100 animated items (9 channels of 100 keys each) and evaluating every item's
// motion through the scene database, early and far into play.
#include "LightWave/LwScene.h"
#include "LwBench.h"

#include <cstdio>
#include <string>

namespace {

constexpr int kItems = 100;
constexpr int kKeys = 100;

const std::string& AnimatedScene() {
    static const std::string path = [] {
        std::string text = "LWSC\n3\n\nFirstFrame 0\nLastFrame 3000\nFramesPerSecond 30\n";
        char line[160];
        for (int i = 0; i < kItems; ++i) {
            text += "AddNullObject Item" + std::to_string(i) + "\nObjectMotion\nNumChannels 9\n";
            for (int c = 0; c < 9; ++c) {
                text += "Channel " + std::to_string(c) + "\n{ Envelope\n  " + std::to_string(kKeys) + "\n";
                for (int k = 0; k < kKeys; ++k) {
                    // The value cycles through 0 to 5 in steps of 0.5 and the shape through 0 to
                    // 3. For k = 1, c = 2, i = 3 the value is 16 % 11 * 0.5 = 2.5, at time 1/30
                    // with shape 1.
                    std::snprintf(line, sizeof line, "  Key %g %g %d 0 0 0 0 0 0\n",
                                  (k * 7 + c * 3 + i) % 11 * 0.5, k / 30.0, k % 4);
                    text += line;
                }
                text += "  Behaviors 2 2\n}\n";
            }
            // Item 0 stays without a parent; the other 99 all name the same one, so the hierarchy
            // is one level deep.
            if (i > 0)
                text += "ParentItem 10000000\n";
        }
        const std::string file = BenchInputPath("animated.lws");
        if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return file;
    }();
    return path;
}

void BM_LoadAnimatedScene(benchmark::State& state) {
    const std::string& path = AnimatedScene();
    MeasureLoads(state, "scene did not load", [&path] {
        LwScene* s = lw_scene_load(path.c_str(), 0, nullptr);
        // A scene can come back with an error set, so a pointer alone is not enough; the item
        // count also catches a partly read file.
        const bool loaded = s && s->error == kLwOk && s->itemCount == kItems;
        lw_scene_free(&s);
        return loaded;
    });
}
BENCHMARK(BM_LoadAnimatedScene)->Unit(benchmark::kMillisecond);

// One frame: position, rotation and scale of every item; the argument is the play time in seconds.
void BM_EvaluateSceneMotion(benchmark::State& state) {
    lw_set_file_opener(lw_open_disk_file);
    LwScene* s = lw_scene_load(AnimatedScene().c_str(), 0, nullptr);
    // Cleared before the check below, so that the early return does not leave the opener
    // installed.
    lw_set_file_opener(nullptr);
    if (!s || s->error != kLwOk) {
        state.SkipWithError("scene did not load");
        lw_scene_free(&s);
        return;
    }
    double t = double(state.range(0));
    for (auto _ : state) {
        double sum = 0, x, y, z;
        // Three kinds for 100 items make 300 evaluations an iteration, covering all nine channels
        // of each item.
        for (LwSceneItem* i = s->items; i; i = i->next)
            for (int32_t kind : {kLwParamPosition, kLwParamRotation, kLwParamScale}) {
                lw_scene_eval_param(s, i, kind, t, &x, &y, &z);
                sum += x + y + z;
            }
        benchmark::DoNotOptimize(sum);
        // Each iteration is the next frame. The keys end at 3.3 seconds, so even the run that
        // starts at 0 is past them after 100 iterations.
        t += 1.0 / 30;
    }
    lw_scene_free(&s);
}
BENCHMARK(BM_EvaluateSceneMotion)->Arg(0)->Arg(600)->Unit(benchmark::kMicrosecond);

} // namespace
