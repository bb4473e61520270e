#pragma once
// A modal chooser of one existing file inside one folder. It lists the folder's files that match
// a filter and lets the player pick one or cancel; it never navigates elsewhere, and the path it
// returns always names a file directly inside the folder.
#include "Platform/Dialog.h"

#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;

namespace plat {

struct FileFilter {
    std::string description;
    // Wildcard patterns ('*', '?') separated by ';', compared ignoring ASCII case: "*.qfrep;*.rep".
    std::string patterns;
};

// True when the name matches one of the ';'-separated patterns.
bool FileNameMatches(std::string_view name, std::string_view patterns);

// The regular files directly inside the folder whose names match, sorted. Folders, links and
// names that could not be handed back safely are left out.
std::vector<std::string> ListFolderFiles(const std::string& folder, std::string_view patterns);

// The index of the most recently written of the files (names inside the folder); of files written
// at the same time the last; -1 for none.
int NewestFile(const std::string& folder, const std::vector<std::string>& names);

// The absolute path of the file `name` inside `folder`; false for an empty name, "." or "..", a
// name with a separator or a NUL, and so for anything that would lead out of the folder.
bool PathInsideFolder(const std::string& folder, std::string_view name, std::string& out);

struct FileChooserRequest {
    std::string title;
    // Relative to the current directory or absolute.
    std::string folder;
    std::vector<FileFilter> filters;
    // 1-based, as the first filter is 1.
    int filterIndex = 1;
    // The window the chooser is placed over; may be null.
    SDL_Window* owner = nullptr;
    bool japanese = false;
};

class FileChooserDialog : public Dialog {
public:
    static constexpr int kOpen = 1;
    static constexpr int kCancel = 2;
    static constexpr int kFileList = 1001;
    static constexpr int kFilterList = 1002;
    static constexpr int kFolderText = 1003;

    explicit FileChooserDialog(FileChooserRequest request);

    void OnCommand(int id) override;

    // The chosen file's path once the dialog ended with kOpen.
    const std::string& ChosenPath() const { return chosen_; }

private:
    // Lists the folder again under the selected filter, the newest file selected.
    void Refill();

    FileChooserRequest request_;
    std::string chosen_;
};

// Runs the chooser; true with the path of the chosen file, false when cancelled. Headless nobody
// can choose, so it cancels at once.
bool ChooseFileToOpen(const FileChooserRequest& request, std::string& path);

} // namespace plat
