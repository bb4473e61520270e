/*
 * Serialises archive blocks into one growing byte buffer, with every number stored high byte
 * first, and saves that buffer to disk. Directory and Member encipher their payload and hand it to
 * Block, which puts the header in front; Block and Raw can also be called directly to store
 * malformed content. Blocks land in the file in the order of the calls, which can be chained. The
 * rest gives tests a temporary working folder and a way to reset an archive set.
 */
#include "Support/ArchiveWriter.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "Data/ArchiveVersions.h"
#include "Data/PackArchiveSet.h"
#include "Data/StreamCipher.h"

namespace {

// Shifting from the top byte down makes the result independent of the host's byte order:
// 0x01020304 is stored as 01 02 03 04.
void Big32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

void Big16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

} // namespace

std::vector<uint8_t> ArchiveWriter::GameKey() {
    uint8_t key[kArchiveKeyLength];
    BuildArchiveKey(key);
    return std::vector<uint8_t>(key, key + kArchiveKeyLength);
}

std::vector<uint8_t> ArchiveWriter::DirectoryBody(const std::vector<ArchiveEntry>& entries,
                                                  std::optional<uint32_t> count) {
    std::vector<uint8_t> body;
    Big32(body, count.value_or(static_cast<uint32_t>(entries.size())));
    // A record is id, size, a 16-bit name length and the name without a terminator, so an entry
    // named "ab" takes 4 + 4 + 2 + 2 = 12 bytes.
    for (const ArchiveEntry& e : entries) {
        Big32(body, e.id);
        Big32(body, e.size);
        Big16(body, static_cast<uint16_t>(e.name.size()));
        body.insert(body.end(), e.name.begin(), e.name.end());
    }
    return body;
}

// The two salt bytes go after a copy of the key to form the block's own key. Each call sets up a
// new cipher, so no stream state carries over from one block to the next.
std::string ArchiveWriter::Encipher(const std::vector<uint8_t>& key, Salt salt, std::string_view plain) {
    std::vector<uint8_t> material = key;
    material.push_back(salt[0]);
    material.push_back(salt[1]);
    StreamCipher cipher;
    cipher.SetArchiveKey(material.data(), material.size());
    cipher.Reverse();
    std::string out(plain);
    cipher.ApplyArchive(reinterpret_cast<uint8_t*>(out.data()), out.size());
    return out;
}

ArchiveWriter& ArchiveWriter::Directory(uint32_t id, Salt salt, const std::vector<ArchiveEntry>& entries,
                                        std::optional<Salt> cipherSalt, std::optional<uint32_t> count) {
    const std::vector<uint8_t> body = DirectoryBody(entries, count);
    RawBlockHeader header;
    header.id = id;
    header.subtype = 1;
    header.salt = salt;
    const std::string plain(body.begin(), body.end());
    // The header keeps `salt` even when `cipherSalt` differs, which yields a directory that does
    // not decipher with the salt it declares.
    return Block(header, Encipher(key_, cipherSalt.value_or(salt), plain));
}

ArchiveWriter& ArchiveWriter::Member(uint32_t id, Salt salt, std::string_view bytes, uint16_t extraLength) {
    RawBlockHeader header;
    header.id = id;
    header.subtype = 0;
    header.salt = salt;
    header.extraLength = extraLength;
    // The extra bytes stay in the clear, and the cipher starts at the first byte after them. Ten
    // member bytes with an extraLength of 4 make a body of 14 and a block length of 38.
    return Block(header, std::string(extraLength, 'x') + Encipher(key_, salt, bytes));
}

ArchiveWriter& ArchiveWriter::Block(const RawBlockHeader& header, std::string_view body) {
    bytes_.insert(bytes_.end(), header.magic.begin(), header.magic.end());
    // The header is 24 bytes: 8 of magic, two 32-bit fields, three 16-bit fields and 2 salt bytes.
    // The body passed in already includes any extra bytes.
    Big32(bytes_, header.blockLength.value_or(static_cast<uint32_t>(24 + body.size())));
    Big32(bytes_, header.id);
    Big16(bytes_, header.type);
    Big16(bytes_, header.subtype);
    bytes_.push_back(header.salt[0]);
    bytes_.push_back(header.salt[1]);
    Big16(bytes_, header.extraLength);
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
}

ArchiveWriter& ArchiveWriter::Raw(std::string_view bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

bool ArchiveWriter::Save(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    return static_cast<bool>(out);
}

ArchiveTestDir::ArchiveTestDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qf-archive-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards the string holds the real folder
    // name.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

ArchiveTestDir::~ArchiveTestDir() {
    std::error_code ec;
    // The old folder is restored before the temporary one is deleted, so the process is not left
    // in a removed directory. The error_code overloads keep the destructor from throwing.
    std::filesystem::current_path(previous_, ec);
    std::filesystem::remove_all(path_, ec);
}

void ArchiveTestDir::WriteFile(const std::string& relative, std::string_view bytes) const {
    const std::filesystem::path target = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The set is rebuilt in the same storage, so references to the object stay usable, but pointers to
// things it owned do not.
void ResetArchiveSet(PackArchiveSet& set) {
    set.~PackArchiveSet();
    new (&set) PackArchiveSet();
}
