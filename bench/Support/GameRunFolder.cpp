/*
 * Locates the built game and gives it a temporary working folder. The constructor remembers the
 * current directory, links the archives into the new folder and moves there. The destructor moves
 * back before it deletes the folder.
 */
#include "Support/GameRunFolder.h"

#include <cstdlib>
#include <string>

#include <stdlib.h>

namespace fs = std::filesystem;

fs::path GameBinaryFolder() {
    const char* binDir = std::getenv("QF_BIN_DIR");
    if (binDir != nullptr) {
        return binDir;
    }
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

bool HasGameAndArchives(const fs::path& folder) {
    return fs::exists(folder / "data00.qmb") && fs::exists(folder / "quillfire");
}

GameRunFolder::GameRunFolder(const fs::path& bin) : old_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "qf-gamerun-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    path_ = pattern;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(bin, ec)) {
        if (entry.path().extension() == ".qmb") {
            // The link keeps the path as given, so `bin` must be absolute to resolve from the new
            // folder.
            fs::create_symlink(entry.path(), path_ / entry.path().filename(), ec);
        }
    }
    fs::current_path(path_, ec);
}

GameRunFolder::~GameRunFolder() {
    std::error_code ec;
    fs::current_path(old_, ec);
    if (!path_.empty()) {
        fs::remove_all(path_, ec);
    }
}
