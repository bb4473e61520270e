/*
 * Prepares a benchmark's input: the directory change comes first because the listing reads ".",
 * and only a list with names leads to opening the shared archive set. Failures return an empty
 * list.
 */
#include "Support/ShippedArchives.h"

#include "Data/PackArchiveSet.h"
#include "Support/ShippedModels.h"

#include <cstdlib>
#include <filesystem>

std::vector<std::string> OpenShippedMembers(benchmark::State& state, const std::vector<std::string>& extensions,
                                            const char* what) {
    const char* binDir = std::getenv("QF_BIN_DIR");
    std::filesystem::current_path(binDir != nullptr ? binDir : ".");
    std::vector<std::string> names = ShippedMemberPaths(".", extensions);
    if (names.empty()) {
        state.SkipWithError(("no " + std::string(what) + " in the default archives here (set QF_BIN_DIR)").c_str());
        return names;
    }
    // A set opened by an earlier benchmark is used again.
    if (!gPackArchiveSet.IsInitialised() && !gPackArchiveSet.Init(4)) {
        state.SkipWithError("the default archives do not open");
        names.clear();
    }
    return names;
}
