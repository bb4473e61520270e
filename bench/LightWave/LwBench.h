#pragma once
// What the LightWave benchmarks share: a scratch folder for their inputs and timed loading.
#include "LightWave/LwFileOpen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <sys/resource.h>

// A path for an input file named `name` in a fresh folder of its own.
inline std::string BenchInputPath(const char* name) {
    char pattern[] = "/tmp/lwbenchXXXXXX";
    const std::string dir = mkdtemp(pattern) ? pattern : "/tmp";
    return dir + "/" + name;
}

inline double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Runs `load` (true when it worked) once an iteration with files read from disk; the peak memory
// goes into the counters.
template <class Load> void MeasureLoads(benchmark::State& state, const char* failure, Load&& load) {
    lw_set_file_opener(lw_open_disk_file);
    for (auto _ : state)
        if (!load())
            state.SkipWithError(failure);
    lw_set_file_opener(nullptr);
    state.counters["peak_MB"] = PeakMegabytes();
}
