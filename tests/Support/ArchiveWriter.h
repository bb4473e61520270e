#pragma once

// Builds archive files for tests, block by block, including damaged ones. It spells out the
// container layout on its own so that a fault in the game's reader or in the packer tool is not
// mirrored here; only the cipher is shared.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Salt = std::array<uint8_t, 2>;

struct ArchiveEntry {
    uint32_t id = 0;
    uint32_t size = 0;
    std::string name;
};

struct RawBlockHeader {
    std::array<uint8_t, 8> magic = {'Q', 'm', 'b', 'o', '.', '.', '.', 0};
    std::optional<uint32_t> blockLength; // default: 24 + extra + body
    uint32_t id = 0;
    uint16_t type = 2;
    uint16_t subtype = 0;
    Salt salt = {0, 0};
    uint16_t extraLength = 0;
};

class ArchiveWriter {
public:
    // The game's archive key (the same two bytes every archive uses).
    static std::vector<uint8_t> GameKey();

    explicit ArchiveWriter(std::vector<uint8_t> key = GameKey()) : key_(std::move(key)) {}

    // A directory block. Its body is enciphered with `cipherSalt` (default: the header's salt)
    // from its first byte; `count` overrides the stored entry count.
    ArchiveWriter& Directory(uint32_t id, Salt salt, const std::vector<ArchiveEntry>& entries,
                             std::optional<Salt> cipherSalt = std::nullopt,
                             std::optional<uint32_t> count = std::nullopt);
    // A member body block enciphered under the key and its salt.
    ArchiveWriter& Member(uint32_t id, Salt salt, std::string_view bytes, uint16_t extraLength = 0);
    // Any block, with the body stored exactly as given.
    ArchiveWriter& Block(const RawBlockHeader& header, std::string_view body);
    ArchiveWriter& Raw(std::string_view bytes);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    // Writes to a disk path; false on failure.
    bool Save(const std::string& path) const;

    static std::vector<uint8_t> DirectoryBody(const std::vector<ArchiveEntry>& entries,
                                              std::optional<uint32_t> count = std::nullopt);
    // Bytes as a member keyed with `key` + `salt` stores them.
    static std::string Encipher(const std::vector<uint8_t>& key, Salt salt, std::string_view plain);

private:
    std::vector<uint8_t> key_;
    std::vector<uint8_t> bytes_;
};

// A fresh temporary folder made the current directory for the object's lifetime (the archive
// set and relative archive paths resolve against it); removed with its contents afterwards.
class ArchiveTestDir {
public:
    ArchiveTestDir();
    ~ArchiveTestDir();
    ArchiveTestDir(const ArchiveTestDir&) = delete;
    ArchiveTestDir& operator=(const ArchiveTestDir&) = delete;

    const std::string& Path() const { return path_; }
    // Writes a file (creating folders) under the directory; `relative` uses '/'.
    void WriteFile(const std::string& relative, std::string_view bytes) const;

private:
    std::string path_;
    std::string previous_;
};

class PackArchiveSet;
// Puts a set back into its freshly constructed state (the global one included), so a test can
// point it at archives in a new current directory.
void ResetArchiveSet(PackArchiveSet& set);
