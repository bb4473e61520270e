// Arbitrary bytes as a replay file, loaded by path, and as the deciphered payload inside one.
#include "Game/Replay.h"
#include "Game/ReplayFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzScratchFile.h"

namespace {

using fuzz::ScratchPath;
using fuzz::WriteScratch;

// What the session relies on after a successful load.
void CheckLoaded(Replay& replay) {
    if (replay.SectionCount() < 1 || replay.SectionCount() > 10 || replay.current != 0) {
        std::abort();
    }
    for (int i = 0; i < replay.SectionCount(); ++i) {
        replay.SelectSection(i);
        std::uint32_t word = 0;
        std::size_t words = 0;
        while (replay.NextInput(&word)) {
            ++words;
        }
        if (words != replay.CurrentSection()->inputs.size()) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    Replay replay;
    if (data[0] & 1) {
        // The payload path: wrapped as our writer wraps it, so the parser sees the bytes as given.
        std::vector<std::uint8_t> payload(data + 1, data + size);
        std::vector<std::uint8_t> file;
        if (replay_file::Wrap(payload, Replay::kKind, file) == 0 &&
            replay.Decode(file.data(), file.size()) == 0) {
            CheckLoaded(replay);
        }
        return 0;
    }
    if (!WriteScratch(data + 1, size - 1)) {
        return 0;
    }
    if (replay.Load(ScratchPath()) == 0) {
        CheckLoaded(replay);
    }
    return 0;
}
