#pragma once
// Runs a field's frames as a benchmark: a few frames first so that the batches and hit areas have
// their room, then the measured frames, reporting the allocations per frame and the count.
#include "Support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cstdint>

template <class Field> void RunFieldFrames(benchmark::State& state, Field& field, int count) {
    for (int i = 0; i < 3; ++i)
        field.Frame();
    const std::uint64_t before = AllocationCount();
    std::int64_t frames = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(field.Frame());
        ++frames;
    }
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before) / static_cast<double>(frames));
    state.counters["bullets"] = count;
    state.SetItemsProcessed(frames * count);
}
