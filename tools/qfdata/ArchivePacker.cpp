/*
 * Builds an archive from a folder in two steps. PackerCollect turns the files into a checked,
 * sorted member list, and PackerWrite writes that list as a directory block followed by one body
 * block per member. Every block is a plain header and a body enciphered with the archive key plus
 * a salt taken from the archive's file name. Directory and bodies are tied together by ids counted
 * from 1 in list order, so the list must stay the same throughout the write.
 */
#include "ArchivePacker.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "Data/ArchiveVersions.h"
#include "Data/PackArchive.h"
#include "Data/StreamCipher.h"
#include "Platform/Path.h"

namespace fs = std::filesystem;

namespace {

// A header's 32-bit length counts the header as well, so a body must leave room for it.
constexpr uint64_t kMaxBody = 0xFFFFFFFFull - kPackHeaderSize;

// Highest byte first: 0x01020304 is stored as 01 02 03 04.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// The order of the calls is the layout on disk. The salt goes in unenciphered, and the length
// covers header and body.
std::vector<uint8_t> Header(uint32_t bodyLength, uint32_t id, uint16_t subtype, const uint8_t (&salt)[2]) {
    std::vector<uint8_t> out(kPackMagic, kPackMagic + sizeof(kPackMagic));
    PutU32(out, static_cast<uint32_t>(kPackHeaderSize) + bodyLength);
    PutU32(out, id);
    PutU16(out, kPackBlockType);
    PutU16(out, subtype);
    out.push_back(salt[0]);
    out.push_back(salt[1]);
    PutU16(out, 0);
    return out;
}

// An encipherer for one block: the archive key followed by the block's salt.
StreamCipher BlockEncipherer(const uint8_t (&salt)[2]) {
    uint8_t key[kArchiveKeyLength];
    BuildArchiveKey(key);
    uint8_t material[kArchiveKeyLength + 2];
    std::copy(key, key + kArchiveKeyLength, material);
    material[kArchiveKeyLength] = salt[0];
    material[kArchiveKeyLength + 1] = salt[1];
    // Both key copies on the stack are wiped as soon as they have been used.
    WipeArchiveKey(key);
    StreamCipher cipher;
    cipher.SetArchiveKey(material, sizeof(material));
    std::fill(std::begin(material), std::end(material), uint8_t{0});
    cipher.Reverse();
    return cipher;
}

// Accepts 0x20 to 0x7E. The cast keeps bytes from 0x80 up from turning negative.
bool IsAsciiName(const std::string& name) {
    return std::all_of(name.begin(), name.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F;
    });
}

} // namespace

// Fills the list sorted by name. On false the list may be partly filled and must not be used.
bool PackerCollect(const fs::path& folder, std::vector<PackerMember>& members, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "'" + folder.string() + "' is not a folder";
        return false;
    }
    members.clear();
    fs::recursive_directory_iterator it(folder, ec);
    if (ec) {
        error = "cannot read folder '" + folder.string() + "': " + ec.message();
        return false;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) {
            error = "cannot read folder '" + folder.string() + "': " + ec.message();
            return false;
        }
        // Folders are passed over, so an empty one leaves no trace in the archive.
        if (!it->is_regular_file(ec)) {
            continue;
        }
        const fs::path relative = fs::relative(it->path(), folder, ec);
        std::string name;
        // The parts are joined with backslashes, the separator inside archives: data/a.txt becomes
        // data\a.txt.
        for (const fs::path& part : relative) {
            if (!name.empty()) {
                name += '\\';
            }
            name += part.string();
        }
        // A file name may itself begin with a backslash on POSIX systems; it would read as an
        // empty first part.
        if (!IsAsciiName(name) || name.find('\\') == 0) {
            error = "member name '" + name + "' must be printable ASCII";
            return false;
        }
        // The directory stores the name's length in 16 bits.
        if (name.size() > 0xFFFF) {
            error = "member name '" + name + "' is too long";
            return false;
        }
        const uintmax_t size = it->file_size(ec);
        if (ec || size > kMaxBody) {
            error = "file '" + it->path().string() + "' is unreadable or too large";
            return false;
        }
        members.push_back(PackerMember{name, it->path(), static_cast<uint32_t>(size)});
    }
    // Folder iteration has no fixed order. Sorting makes the ids and the layout depend on the
    // names alone.
    std::sort(members.begin(), members.end(),
              [](const PackerMember& a, const PackerMember& b) { return a.name < b.name; });
    // The game finds names ignoring case, so two such names would hide one another.
    std::unordered_map<std::string, const std::string*> seen;
    for (const PackerMember& member : members) {
        const auto [it, inserted] = seen.emplace(plat::PathLower(member.name), &member.name);
        if (!inserted) {
            // The map's pointers lead into the list, which no longer changes after the sort.
            error = "members '" + *it->second + "' and '" + member.name + "' differ only in case";
            return false;
        }
    }
    return true;
}

// An FNV-1a hash of the lowercased file name without folder or extension, cut to its low 16 bits.
// Data.qmb and data.qmb therefore get the same salt, and a hash ending in 0x1234 gives 0x12, 0x34.
void PackerSalt(const fs::path& archive, uint8_t (&salt)[2]) {
    uint32_t hash = 2166136261u;
    for (char c : plat::PathLower(archive.stem().string())) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    salt[0] = static_cast<uint8_t>(hash >> 8);
    salt[1] = static_cast<uint8_t>(hash);
}

bool PackerWrite(const fs::path& archive, const std::vector<PackerMember>& members, std::string& error) {
    uint8_t salt[2];
    PackerSalt(archive, salt);

    std::vector<uint8_t> directory;
    PutU32(directory, static_cast<uint32_t>(members.size()));
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Ids start at 1 because 0 marks the directory block. An entry is id, size, name length
        // and name, so "a.txt" takes 4 + 4 + 2 + 5 = 15 bytes.
        PutU32(directory, static_cast<uint32_t>(i + 1));
        PutU32(directory, members[i].size);
        PutU16(directory, static_cast<uint16_t>(members[i].name.size()));
        directory.insert(directory.end(), members[i].name.begin(), members[i].name.end());
    }
    if (directory.size() > kMaxBody) {
        error = "too many members for one directory";
        return false;
    }

    // The temporary file lies beside the archive, so the rename stays on one file system and an
    // existing archive is replaced after everything has been written.
    const fs::path temporary = fs::path(archive.string() + ".tmp");
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) {
        error = "cannot create '" + temporary.string() + "'";
        return false;
    }
    bool ok = true;
    // An empty vector may hold no buffer at all, and fwrite takes no null pointer.
    auto write = [&](const std::vector<uint8_t>& bytes) {
        // Once a write has failed, later calls do nothing and the failure stands.
        ok = ok && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size());
    };

    StreamCipher cipher = BlockEncipherer(salt);
    // Enciphered in place, which keeps the length the header states.
    cipher.ApplyArchive(directory.data(), directory.size());
    write(Header(static_cast<uint32_t>(directory.size()), 0, kPackSubtypeDirectory, salt));
    write(directory);

    std::vector<uint8_t> body;
    for (std::size_t i = 0; ok && i < members.size(); ++i) {
        std::ifstream in(members[i].source, std::ios::binary);
        body.assign(members[i].size, 0);
        // Exactly the collected size is read, because the directory already on disk states it. A
        // file that has become shorter since then is an error.
        if (!in || (!body.empty() && !in.read(reinterpret_cast<char*>(body.data()),
                                              static_cast<std::streamsize>(body.size())))) {
            error = "cannot read '" + members[i].source.string() + "'";
            ok = false;
            break;
        }
        // Each block starts its own cipher, so a member does not depend on the ones before it.
        cipher = BlockEncipherer(salt);
        cipher.ApplyArchive(body.data(), body.size());
        write(Header(members[i].size, static_cast<uint32_t>(i + 1), kPackSubtypeBody, salt));
        write(body);
    }
    cipher.Clear();
    // Closing flushes buffered bytes, so a full disk may show up here.
    if (std::fclose(out) != 0) {
        ok = false;
    }
    if (ok) {
        std::error_code ec;
        fs::rename(temporary, archive, ec);
        if (ec) {
            error = "cannot replace '" + archive.string() + "': " + ec.message();
            ok = false;
        }
    } else if (error.empty()) {
        // A read error has already set its own message, which is kept.
        error = "cannot write '" + temporary.string() + "'";
    }
    if (!ok) {
        // The result of the removal is ignored, so the caller sees the original error.
        std::error_code ignored;
        fs::remove(temporary, ignored);
    }
    return ok;
}
