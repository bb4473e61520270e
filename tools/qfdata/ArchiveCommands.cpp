// pack, list and extract: make an archive from a folder and look into one.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ArchivePacker.h"
#include "Commands.h"
#include "Data/ArchiveVersions.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/Path.h"

namespace fs = std::filesystem;

namespace {

int Fail(const char* command, const std::string& message) {
    std::fprintf(stderr, "qfdata %s: %s\n", command, message.c_str());
    return 1;
}

int Usage(const char* command, const char* usage) {
    std::fprintf(stderr, "usage: qfdata %s %s\n", command, usage);
    return 2;
}

struct MemberInfo {
    std::string fullName; // node name, as the file system knows it
    std::string relative; // inside the archive
    uint32_t size = 0;
};

// An archive opened for reading its members. Members stay registered after closing.
class OpenArchive {
public:
    ~OpenArchive() {
        if (root_ != nullptr) {
            pack_close(root_);
        }
        if (context_ != nullptr) {
            pack_destroy_context(context_);
        }
    }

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
        BuildArchiveKey(key_);
        root_ = pack_open(context_, path.c_str(), key_, sizeof(key_));
        if (root_ == nullptr) {
            error = "'" + path + "' is not a readable archive";
            return false;
        }
        return true;
    }

    std::vector<MemberInfo> Members() const {
        std::vector<MemberInfo> out;
        const std::string prefix = root_->name + '\\';
        if (root_->directory == nullptr) {
            out.push_back(MemberInfo{root_->name, fs::path(plat::PathToDisk(root_->name)).filename().string(),
                                     root_->state->size});
            return out;
        }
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
            out.push_back(MemberInfo{node->name, node->name.substr(prefix.size()), node->state->size});
        }
        return out;
    }

    // The member's plain bytes, or false.
    bool Read(const MemberInfo& member, std::vector<uint8_t>& bytes) {
        PackFile* file =
            member.fullName == root_->name ? root_ : pack_open(context_, member.fullName.c_str(), key_, 2);
        if (file == nullptr) {
            return false;
        }
        bool ok = pack_set_key(file, key_, sizeof(key_)) != 0;
        bytes.assign(member.size, 0);
        std::size_t done = 0;
        while (ok && done < bytes.size()) {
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

// A relative member name as a path under the output folder, or false when it would leave it.
bool SafeRelativePath(const std::string& name, fs::path& out) {
    out.clear();
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('\\', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find('/') != std::string::npos) {
            return false;
        }
        out /= part;
        start = end + 1;
    }
    return !out.empty();
}

} // namespace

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
        std::printf("%10u  %s\n", member.size, member.relative.c_str());
    }
    return 0;
}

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
    if (argc == 2) {
        chosen = members;
    }
    for (int i = 2; i < argc; ++i) {
        std::string wanted = argv[i];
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
                break;
            }
        }
        if (!found) {
            return Fail("extract", "no member '" + std::string(argv[i]) + "' in '" + argv[0] + "'");
        }
    }
    std::vector<uint8_t> bytes;
    for (const MemberInfo& member : chosen) {
        fs::path relative;
        if (!SafeRelativePath(member.relative, relative)) {
            return Fail("extract", "refusing member name '" + member.relative + "' (it leaves the folder)");
        }
        if (!archive.Read(member, bytes)) {
            return Fail("extract", "cannot read member '" + member.relative + "'");
        }
        const fs::path target = folder / relative;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            return Fail("extract", "cannot create '" + target.parent_path().string() + "': " + ec.message());
        }
        std::FILE* out = std::fopen(target.c_str(), "wb");
        if (out == nullptr) {
            return Fail("extract", "cannot create '" + target.string() + "'");
        }
        const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
        if (std::fclose(out) != 0 || !wrote) {
            return Fail("extract", "cannot write '" + target.string() + "'");
        }
    }
    return 0;
}
