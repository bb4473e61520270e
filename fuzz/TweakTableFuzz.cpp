// Arbitrary bytes as a tuning file, read line by line through the archive file system.
#include "Data/PackFileSystem.h"
#include "Data/TweakTables.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "FuzzScratchFile.h"

namespace {

using fuzz::ScratchPath;
using fuzz::WriteScratch;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteScratch(data, size)) {
        return 0;
    }

    // A new context for each input, so no archive state carries over to the next one.
    PackFileSystem* context = pack_create_context();
    if (!context) {
        return 0;
    }
    TweakTables tables;
    // The file is closed before its context is destroyed. The tables are declared outside this
    // block because they are queried after both are gone.
    if (PackFile* file = pack_open(context, ScratchPath().c_str(), nullptr, 0)) {
        tables.ParseStream(file);
        pack_close(file);
    }
    pack_destroy_context(context);

    for (const auto& [name, table] : tables.Sections()) {
        for (const auto& [key, v] : table.ints) {
            // Each integer key is also read as a float and as a string. The remainder keeps the
            // difficulty in 0 to 4; a size of 7 asks for 2.
            table.GetIntForDifficulty(key, static_cast<int>(size % 5));
            table.GetFloat(key);
            table.GetString(key);
        }
    }
    TweakTable* defaults = tables.DefaultTable();
    if (defaults) {
        defaults->GetVec2("v");
        defaults->GetVec3("v");
    }
    return 0;
}
