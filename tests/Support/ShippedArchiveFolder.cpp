/*
 * Makes the folder of the built archives current while the object lives; if data00.qmb is not
 * there, the directory stays as it was.
 */
#include "Support/ShippedArchiveFolder.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

ShippedArchiveFolder::ShippedArchiveFolder() {
    const char* bin = std::getenv("QF_BIN_DIR");
    if (bin == nullptr || !std::filesystem::exists(std::filesystem::path(bin) / "data00.qmb")) {
        return;
    }
    // The old folder must be read before chdir changes it.
    entered_ = ::getcwd(oldCwd_, sizeof oldCwd_) != nullptr && ::chdir(bin) == 0;
}

ShippedArchiveFolder::~ShippedArchiveFolder() {
    if (entered_) {
        [[maybe_unused]] const int rc = ::chdir(oldCwd_);
    }
}
