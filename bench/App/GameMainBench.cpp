// Per-tick cost of the frame loop without pacing waits: the frame-rate meter, three profiler
// sections and seven scene updates over the services' thin forms.
#include "App/FrameClock.h"
#include "App/FrameProfiler.h"
#include "App/GameMain.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualManager.h"

#include <benchmark/benchmark.h>

namespace {

class SteppedClock : public FrameClock {
public:
    std::int64_t Now() override { return now; }
    void SleepOneMillisecond() override { now += 1000; }
    void SpinPause() override { ++now; }
    LocalTime LocalTimeNow() override { return LocalTime{}; }

    std::int64_t now = 0;
};

void BM_FrameTick(benchmark::State& state) {
    SteppedClock clock;
    FrameProfiler profiler(clock);
    InputManager input;
    SoundManager sound;
    VisualManager visuals;
    GameMain game(GameMain::Services{&clock, &profiler, &input, &sound, &visuals});
    for (auto _ : state) {
        clock.now = game.NextFrameTime() + GameMain::kFramePeriod;
        benchmark::DoNotOptimize(game.Frame());
    }
}
BENCHMARK(BM_FrameTick);

void BM_ProfilerSection(benchmark::State& state) {
    SteppedClock clock;
    FrameProfiler profiler(clock);
    for (auto _ : state) {
        profiler.Begin("scene");
        ++clock.now;
        profiler.End("scene");
    }
}
BENCHMARK(BM_ProfilerSection);

} // namespace
