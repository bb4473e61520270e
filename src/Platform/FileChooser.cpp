/*
 * Offers the plain files of one folder in a dialog and returns the absolute path of the one
 * picked. ChooseFileToOpen builds a FileChooserDialog and runs it modally; each command comes back
 * through OnCommand, which relists the folder, ends the dialog or stores the chosen path. Names
 * are checked both when they are listed and again when one is opened, since the folder can change
 * while the dialog is up.
 */
#include "Platform/FileChooser.h"

#include "Platform/Log.h"
#include "Platform/DialogWindow.h"
#include "Platform/MessageBox.h"


#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace plat {
namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Walks both strings once and remembers only the last star, going back to it on a mismatch. Name
// "aab" against "*ab": the star first takes nothing, 'a' matches, then 'a' fails against 'b'; the
// star takes one character and "ab" matches the rest.
bool WildcardMatches(std::string_view name, std::string_view pattern) {
    size_t n = 0;
    size_t p = 0;
    size_t starP = std::string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            // Let the last star swallow one more character and try again.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so whatever is left of the pattern must be stars, which may stand for
    // nothing.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool SafeName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    // The explicit length 3 keeps the NUL in the set; read as a C string the set would end before
    // it.
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

} // namespace

bool FileNameMatches(std::string_view name, std::string_view patterns) {
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string_view::npos) {
            end = patterns.size();
        }
        const std::string_view pattern = patterns.substr(start, end - start);
        if (!pattern.empty() && WildcardMatches(name, pattern)) {
            return true;
        }
        // For the last piece end is the size, so start passes it and the loop stops. Empty pieces,
        // as in "*.a;;*.b", match nothing, and so does an empty list.
        start = end + 1;
    }
    return false;
}

std::vector<std::string> ListFolderFiles(const std::string& folder, std::string_view patterns) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    // The error code forms do not throw: a folder that cannot be opened gives an empty list, and
    // an error midway keeps the names found so far.
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code statError;
        // Links are left out: their target may lie outside the folder.
        const fs::file_status status = it->symlink_status(statError);
        if (statError || !fs::is_regular_file(status)) {
            continue;
        }
        std::string name = it->path().filename().string();
        if (SafeName(name) && FileNameMatches(name, patterns)) {
            names.push_back(std::move(name));
        }
    }
    // Directory order is unspecified, so sorting is what gives the list a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

int NewestFile(const std::string& folder, const std::vector<std::string>& names) {
    namespace fs = std::filesystem;
    int newest = -1;
    fs::file_time_type newestTime{};
    for (size_t i = 0; i < names.size(); ++i) {
        std::error_code ec;
        const fs::file_time_type written = fs::last_write_time(fs::path(folder) / names[i], ec);
        if (ec) {
            continue;
        }
        // The first readable file is taken whatever its time, because file times may lie before
        // the clock's epoch and so below newestTime's starting value. After that, >= lets the
        // later of two equal times win.
        if (newest < 0 || written >= newestTime) {
            newest = static_cast<int>(i);
            newestTime = written;
        }
    }
    return newest;
}

bool PathInsideFolder(const std::string& folder, std::string_view name, std::string& out) {
    if (folder.empty() || !SafeName(name)) {
        return false;
    }
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::absolute(folder, ec);
    if (ec) {
        return false;
    }
    // Appending an absolute path would replace the base, which SafeName has ruled out by refusing
    // separators. The file itself need not exist, and out is left alone on every false return.
    out = (base.lexically_normal() / std::filesystem::path(std::string(name))).string();
    return true;
}

FileChooserDialog::FileChooserDialog(FileChooserRequest request) : request_(std::move(request)) {
    caption = request_.title;
    owner = request_.owner;

    DialogControl folderText;
    folderText.id = kFolderText;
    folderText.kind = ControlKind::Text;
    folderText.text = request_.folder;
    AddControl(folderText);

    DialogControl files;
    files.id = kFileList;
    files.kind = ControlKind::ComboBox;
    AddControl(files);

    DialogControl filters;
    filters.id = kFilterList;
    filters.kind = ControlKind::ComboBox;
    for (size_t i = 0; i < request_.filters.size(); ++i) {
        filters.items.push_back({request_.filters[i].description, static_cast<int>(i)});
    }
    // The request counts from 1, so filterIndex 2 selects item 1. An index out of range falls back
    // to the first filter, or to -1 when there are none.
    const int index = request_.filterIndex - 1;
    filters.selection = (index >= 0 && index < static_cast<int>(filters.items.size())) ? index
                        : filters.items.empty()                                        ? -1
                                                                                       : 0;
    AddControl(filters);

    // Return opens the selected file; a chooser never runs headless, where the default button
    // would be pressed for nobody.
    DialogControl open;
    open.id = kOpen;
    open.kind = ControlKind::DefaultButton;
    open.text = request_.japanese ? "開く" : "Open";
    AddControl(open);

    DialogControl cancel;
    cancel.id = kCancel;
    cancel.kind = ControlKind::PushButton;
    cancel.text = request_.japanese ? "キャンセル" : "Cancel";
    AddControl(cancel);

    // Must come after the controls are added, as it finds them by id and fills the file list.
    Refill();
}

void FileChooserDialog::Refill() {
    DialogControl* filters = Find(kFilterList);
    DialogControl* files = Find(kFileList);
    const int filter = filters ? filters->selection : -1;
    const std::string patterns = (filter >= 0 && filter < static_cast<int>(request_.filters.size()))
                                     ? request_.filters[filter].patterns
                                     : std::string("*");
    files->items.clear();
    const std::vector<std::string> names = ListFolderFiles(request_.folder, patterns);
    int data = 0;
    for (const std::string& name : names) {
        files->items.push_back({name, data++});
    }
    // The newest is the one a player most likely wants: the game just saved.
    files->selection = NewestFile(request_.folder, names);
    // No file's time could be read, yet there are files: select the first so that Open has
    // something to act on.
    if (files->selection < 0 && !files->items.empty()) {
        files->selection = 0;
    }
    Enable(kOpen, !files->items.empty());
    SetFocus(kFileList);
}

void FileChooserDialog::OnCommand(int id) {
    switch (id) {
    case kOpen: {
        const DialogControl* files = Find(kFileList);
        if (files == nullptr || files->selection < 0 ||
            files->selection >= static_cast<int>(files->items.size())) {
            return;
        }
        std::string path;
        std::error_code ec;
        // The file must still be there and still a plain file.
        if (!PathInsideFolder(request_.folder, files->items[files->selection].text, path) ||
            !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) {
            // The file has gone or changed its kind since it was listed: show the folder as it is
            // now and keep the dialog open.
            Refill();
            return;
        }
        chosen_ = std::move(path);
        EndDialog(kOpen);
        break;
    }
    case kCancel:
        chosen_.clear();
        EndDialog(kCancel);
        break;
    case kFilterList:
        Refill();
        break;
    default:
        break;
    }
}

bool ChooseFileToOpen(const FileChooserRequest& request, std::string& path) {
    if (IsHeadless()) {
        log_notice("file chooser \"%s\" runs without a display: cancelled", request.title.c_str());
        return false;
    }
    FileChooserDialog dialog(request);
    const int answer = RunDialogModal(dialog, request.japanese);
    if (answer != FileChooserDialog::kOpen || dialog.ChosenPath().empty()) {
        return false;
    }
    path = dialog.ChosenPath();
    return true;
}

} // namespace plat
