// pack, list and extract: make an archive from a folder and look into one.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "ArchivePacker.h"
#include "Commands.h"
#include "Data/ArchiveVersions.h"
#include "Data/PackArchive.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/Path.h"

namespace fs = std::filesystem;

namespace {

// Reports a command that could not do its work. Exit status 1 keeps this apart from wrong
// arguments, which give 2.
int Fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "qfdata %s: %s\n", command, message.c_str());
    return 1;
}

// A member name as printed: control bytes would move the terminal's cursor or hide text.
std::string Printable(const std::string& name) {
    std::string out;
    for (const char c : name) {
        // Plain char may be signed. Without the cast, bytes from 0x80 up would be negative, pass
        // the test for control bytes and be escaped; as it is, they are printed unchanged.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            // Room for a backslash, the x, two hex digits and the closing null. Byte 0x1B comes
            // out as \x1B.
            char escaped[5];
            std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// Whether the file starts like an archive, to tell a damaged one from something else.
bool HasArchiveMagic(const std::string& path) {
    std::FILE* in = std::fopen(plat::PathToDisk(path).c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    uint8_t magic[sizeof(kPackMagic)] = {};
    // A file shorter than the magic counts as something else, not as a damaged archive.
    const bool read = std::fread(magic, 1, sizeof(magic), in) == sizeof(magic);
    std::fclose(in);
    return read && std::memcmp(magic, kPackMagic, sizeof(magic)) == 0;
}

// Returns 2, the exit status for wrong arguments.
int Usage(const char* command, const char* usage) {
    std::fprintf(stderr, "usage: qfdata %s %s\n", command, usage);
    return 2;
}

// One file in an archive under two names. The full name is the one to open it by; the relative one
// lacks the archive's own name and the backslash after it, and serves for printing, matching and
// output paths.
struct MemberInfo {
    std::string fullName; // node name, as the file system knows it
    std::string relative; // inside the archive
    uint32_t size = 0;
};

// An archive opened for reading its members. Members stay registered after closing.
class OpenArchive {
public:
    // The root was opened in the context, so it is closed first. The null checks cover an Open
    // that stopped part way.
    ~OpenArchive() {
        if (root_ != nullptr) {
            pack_close(root_);
        }
        if (context_ != nullptr) {
            pack_destroy_context(context_);
        }
    }

    // Must succeed before Members or Read, which use the root without checking it. On failure the
    // error text is set, and whatever was already created is left to the destructor.
    bool Open(const std::string& path, std::string& error) {
        if (plat::PathGetKind(plat::PathToDisk(path)) != plat::PathKind::File) {
            error = "'" + path + "' is not a file";
            return false;
        }
        if (!plat::PathEqualNoCase(plat::PathExtension(path), Txt(txt::PackArchiveExtension))) {
            error = "'" + path + "' is not named *.qmb";
            return false;
        }
        context_ = pack_create_context();
        if (context_ == nullptr) {
            error = "out of memory";
            return false;
        }
        context_->autoFree = 0;
        context_->cacheThreshold = 0;
        // The key stays in the object because Read needs it again for each member.
        BuildArchiveKey(key_);
        root_ = pack_open(context_, path.c_str(), key_, sizeof(key_));
        if (root_ == nullptr) {
            // The reader gives no reason for a refusal, so the first bytes decide which message
            // fits.
            error = HasArchiveMagic(path)
                        ? "'" + path + "' is damaged (cut short, or a member's bytes are missing)"
                        : "'" + path + "' is not a readable archive";
            return false;
        }
        return true;
    }

    // Lists the files in stored order, walking the folders depth first with a stack instead of
    // recursion.
    std::vector<MemberInfo> Members() const {
        std::vector<MemberInfo> out;
        const std::string prefix = root_->name + '\\';
        // An archive without a directory holds a single body. The root is then the one member and
        // takes the archive's file name.
        if (root_->directory == nullptr) {
            out.push_back(MemberInfo{root_->name, fs::path(plat::PathToDisk(root_->name)).filename().string(),
                                     root_->state->size});
            return out;
        }
        // Children go on the stack in reverse, because the last one pushed is taken first. With a
        // folder A holding x and y, followed by a file B, the stack is B, A; A is replaced by y,
        // x; the result is x, y, B.
        std::vector<PackFile*> pending(root_->directory->children.rbegin(),
                                       root_->directory->children.rend());
        while (!pending.empty()) {
            PackFile* node = pending.back();
            pending.pop_back();
            if (node->directory != nullptr) {
                pending.insert(pending.end(), node->directory->children.rbegin(),
                               node->directory->children.rend());
                continue;
            }
            // Cutting by length relies on every node below the root having a name that starts with
            // the prefix.
            out.push_back(MemberInfo{node->name, node->name.substr(prefix.size()), node->state->size});
        }
        return out;
    }

    // The member's plain bytes, or false.
    bool Read(const MemberInfo& member, std::vector<uint8_t>& bytes) {
        // The root is already open when it is the member itself. It is used as it stands and must
        // not be closed below, since the destructor does that.
        PackFile* file =
            member.fullName == root_->name ? root_ : pack_open(context_, member.fullName.c_str(), key_, 2);
        if (file == nullptr) {
            return false;
        }
        // The reader refuses archives whose bodies are shorter than their entries; checked again
        // here because the size is about to be allocated.
        bool ok = pack_set_key(file, key_, sizeof(key_)) != 0 && file->state->storedLength >= member.size;
        // The caller reuses one buffer, so it is resized and zeroed for each member. If the check
        // failed it is left empty and nothing is read.
        bytes.assign(ok ? member.size : 0, 0);
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
            // One call may return less than asked, so reading goes on from where it stopped. For
            // 100 bytes, 60 and then 40 is fine, but 60 and then 0 fails. An empty member succeeds
            // without a read.
            const int64_t got = pack_read(bytes.data() + done, 1, bytes.size() - done, file);
            if (got <= 0) {
                ok = false;
            } else {
                done += static_cast<std::size_t>(got);
            }
        }
        if (file != root_) {
            pack_close(file);
        }
        return ok;
    }

private:
    PackFileSystem* context_ = nullptr;
    PackFile* root_ = nullptr;
    uint8_t key_[kArchiveKeyLength] = {};
};

// A relative member name split into its parts, or false when it would leave the output folder.
bool SafeRelativeParts(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    std::size_t start = 0;
    // The loop also runs when start equals the size, so an empty name or a trailing backslash
    // yields an empty part and is refused. "data\a.txt" gives "data" and "a.txt".
    while (start <= name.size()) {
        std::size_t end = name.find('\\', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        std::string part = name.substr(start, end - start);
        // A slash inside a part would act as a further separator on disk, and ".." would climb out
        // of the folder. A leading backslash shows up here as an empty first part.
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) {
            return false;
        }
        parts.push_back(std::move(part));
        start = end + 1;
    }
    return !parts.empty();
}

// Writes a member under the output folder one level at a time, never through a symbolic link
// that is already there: a link planted in the folder must not carry the bytes elsewhere.
bool WriteUnder(const fs::path& folder, const std::vector<std::string>& parts, const std::vector<uint8_t>& bytes,
                std::string& error) {
    // The output folder itself is the user's choice and may be a link; O_NOFOLLOW applies to what
    // lies below it.
    int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) {
        error = "cannot open '" + folder.string() + "': " + std::strerror(errno);
        return false;
    }
    fs::path shown = folder;
    // Every part but the last is a folder. Each is created and opened relative to the descriptor
    // of the one above, not by its full path, so a change higher up cannot redirect the later
    // steps.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        shown /= parts[i];
        // An existing entry is fine here, since members often share folders. The open that follows
        // finds out whether it really is a folder.
        if (::mkdirat(directory, parts[i].c_str(), 0777) != 0 && errno != EEXIST) {
            error = "cannot create '" + shown.string() + "': " + std::strerror(errno);
            ::close(directory);
            return false;
        }
        const int inner = ::openat(directory, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(directory);
        // The outer descriptor is already closed by now, so returning here leaks nothing.
        if (inner < 0) {
            error = "cannot enter '" + shown.string() + "' (a link or not a folder)";
            return false;
        }
        directory = inner;
    }
    // This path appears in messages; the file is opened through the descriptor.
    shown /= parts.back();
    // An existing file is emptied and overwritten, while a link in its place makes the open fail.
    const int out = ::openat(directory, parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    ::close(directory);
    if (out < 0) {
        error = "cannot create '" + shown.string() + "' (" + std::strerror(errno) + ")";
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take part of the bytes or be interrupted by a signal. The loop continues
        // after both and stops on other errors.
        const ssize_t wrote = ::write(out, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            break;
        }
        done += static_cast<std::size_t>(wrote);
    }
    // Closing comes first in the condition, so it happens even after a short write. Its result
    // counts because some file systems report a write error that late.
    if (::close(out) != 0 || done != bytes.size()) {
        error = "cannot write '" + shown.string() + "'";
        return false;
    }
    return true;
}

} // namespace

// The arguments start after the command name, so argv[0] is the folder. Writing is skipped when
// collecting fails, and both report through the same error text.
int QfdataPack(int argc, char** argv) {
    if (argc != 2) {
        return Usage("pack", "FOLDER ARCHIVE");
    }
    std::vector<PackerMember> members;
    std::string error;
    if (!PackerCollect(argv[0], members, error) || !PackerWrite(argv[1], members, error)) {
        return Fail("pack", error);
    }
    return 0;
}

int QfdataList(int argc, char** argv) {
    if (argc != 1) {
        return Usage("list", "ARCHIVE");
    }
    OpenArchive archive;
    std::string error;
    if (!archive.Open(argv[0], error)) {
        return Fail("list", error);
    }
    for (const MemberInfo& member : archive.Members()) {
        std::printf("%10u  %s\n", member.size, Printable(member.relative).c_str());
    }
    return 0;
}

// Everything about the choice of members is settled before the output folder is made. After that,
// members are written one by one, and the first failure stops the command and leaves the earlier
// files in place.
int QfdataExtract(int argc, char** argv) {
    if (argc < 2) {
        return Usage("extract", "ARCHIVE FOLDER [MEMBER...]");
    }
    OpenArchive archive;
    std::string error;
    if (!archive.Open(argv[0], error)) {
        return Fail("extract", error);
    }
    const fs::path folder = argv[1];
    std::vector<MemberInfo> members = archive.Members();
    std::vector<MemberInfo> chosen;
    // Without member names the whole archive is extracted.
    if (argc == 2) {
        chosen = members;
    }
    for (int i = 2; i < argc; ++i) {
        std::string wanted = argv[i];
        // Names in the archive use backslashes, so a name typed as data/a.txt is turned into
        // data\a.txt before comparing.
        for (char& c : wanted) {
            if (c == '/') {
                c = '\\';
            }
        }
        bool found = false;
        for (const MemberInfo& member : members) {
            if (plat::PathEqualNoCase(member.relative, wanted)) {
                chosen.push_back(member);
                found = true;
                // The first match in archive order wins.
                break;
            }
        }
        if (!found) {
            return Fail("extract", "no member '" + std::string(argv[i]) + "' in '" + argv[0] + "'");
        }
    }
    // Members are read by name, and names are found ignoring case: two names that differ only
    // in case would both give the first one's bytes.
    std::unordered_map<std::string, const MemberInfo*> seen;
    // The map points into the chosen list, which must not change from here on. Asking for a.txt
    // and A.TXT finds the same member both times and ends in the "appears twice" message; the
    // other message needs two members whose stored names differ.
    for (const MemberInfo& member : chosen) {
        const auto [it, inserted] = seen.emplace(plat::PathLower(member.fullName), &member);
        if (!inserted && it->second->fullName != member.fullName) {
            return Fail("extract", "members '" + Printable(it->second->relative) + "' and '" +
                                       Printable(member.relative) + "' differ only in case");
        }
        if (!inserted) {
            return Fail("extract", "member '" + Printable(member.relative) + "' appears twice");
        }
    }
    std::error_code ec;
    // A folder that already exists is not an error.
    fs::create_directories(folder, ec);
    if (ec) {
        return Fail("extract", "cannot create '" + folder.string() + "': " + ec.message());
    }
    std::vector<uint8_t> bytes;
    std::vector<std::string> parts;
    for (const MemberInfo& member : chosen) {
        if (!SafeRelativeParts(member.relative, parts)) {
            return Fail("extract",
                        "refusing member name '" + Printable(member.relative) + "' (it leaves the folder)");
        }
        // The member is read completely before its file is opened, so an unreadable one does not
        // empty an existing file.
        if (!archive.Read(member, bytes)) {
            return Fail("extract", "cannot read member '" + Printable(member.relative) + "'");
        }
        if (!WriteUnder(folder, parts, bytes, error)) {
            return Fail("extract", error);
        }
    }
    return 0;
}
