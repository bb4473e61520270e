#pragma once
// The built game for benchmarks that start it as a process of its own, in a fresh folder.
#include <filesystem>

// The folder of the game and its archives: QF_BIN_DIR, else this program's own folder.
std::filesystem::path GameBinaryFolder();
// True when the game and its default archives are in the folder.
bool HasGameAndArchives(const std::filesystem::path& folder);

// A fresh folder with links to the default archives, the current directory while it lives.
class GameRunFolder {
public:
    explicit GameRunFolder(const std::filesystem::path& bin);
    ~GameRunFolder();
    GameRunFolder(const GameRunFolder&) = delete;
    GameRunFolder& operator=(const GameRunFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path old_;
    std::filesystem::path path_;
};
