#pragma once
// What the LightWave benchmarks share: a scratch folder for their inputs and timed loading.
#include "LightWave/LwFileOpen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>

// One scratch folder per run for the generated inputs, removed with everything in it at exit.
class BenchScratchFolder {
public:
    BenchScratchFolder() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "lwbenchXXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~BenchScratchFolder() {
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A path for an input file named `name` in the run's scratch folder.
inline std::string BenchInputPath(const char* name) {
    static BenchScratchFolder folder;
    return (folder.Path().empty() ? std::string("/tmp") : folder.Path()) + "/" + name;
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
