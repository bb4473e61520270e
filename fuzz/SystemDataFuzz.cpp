// Arbitrary bytes as the system data file, and as the decompressed record list inside it.
#include "App/Settings.h"
#include "App/SystemDataFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "FuzzScratchFile.h"

namespace {

using fuzz::ScratchPath;
using fuzz::WriteScratch;

// Takes record bytes from either route and checks what the rest of the program may assume after
// parsing: the consumed count stays within the input even on failure, and clamping leaves the demo
// counter and menu choice in range for every result. The best stages are checked only after
// kLoaded.
void Parse(const uint8_t* data, size_t size) {
    Settings settings;
    std::size_t consumed = 0;
    const int result = SystemDataFile::ParseRecords(settings, data, size, consumed);
    if (consumed > size) {
        std::abort();
    }
    settings.ClampLoadedValues();
    if (result == SystemDataFile::kLoaded) {
        for (int m = 0; m < Settings::kModes; ++m) {
            if (settings.bestStage[m] < 0 || settings.bestStage[m] > Settings::kMaxStage) {
                std::abort();
            }
        }
    }
    if (settings.demoCounter < 0 || settings.demoCounter >= Settings::kDemoCounterCycle ||
        settings.menuChoice < 0 || settings.menuChoice >= Settings::kMenuChoices) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // The low bit of the first byte picks the route: 0x01 goes straight to the record parser, 0x02
    // through a file and ReadBody. The byte itself is not passed on, so a one-byte input tests
    // empty data.
    if (data[0] & 1) {
        Parse(data + 1, size - 1);
        return 0;
    }
    if (!WriteScratch(data + 1, size - 1)) {
        return 0;
    }
    std::vector<uint8_t> body;
    if (SystemDataFile::ReadBody(ScratchPath(), 0, body) == SystemDataFile::kLoaded) {
        Parse(body.data(), body.size());
    }
    return 0;
}
