#include "Data/PackArchive.h"

#include <cstring>
#include <deque>
#include <new>
#include <unordered_map>
#include <vector>

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/FileRead.h"
#include "Platform/Path.h"

namespace {

struct BlockInfo {
    PackArchiveHeader header;
    uint64_t start = 0;
    uint64_t dataOffset = 0; // after the header and the extra header
    bool usable = false;
};

struct WaitingEntry {
    PackFile* directory = nullptr;
    std::string name;
    uint32_t size = 0;
    int depth = 0; // folders between the archive and the entry
};

// Every node carries its full name, so deep nesting or long names under many entries would cost
// memory far beyond the archive's own size. The game's data nests a few folders deep.
constexpr int kMaxFolderDepth = 32;
constexpr std::size_t kMaxMemberNameLength = 1024;

using WaitingList = std::unordered_map<uint32_t, std::deque<WaitingEntry>>;

uint32_t ReadU32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

enum class HeaderRead { Block, End, Damaged };

// End only exactly at the end of the file: anything else that is not a whole block (a short
// header, a wrong magic, a length shorter than its own headers or reaching past the end) means
// the archive was cut or overwritten.
HeaderRead ReadBlockHeader(std::FILE* stream, uint64_t fileSize, uint64_t start, BlockInfo& block) {
    if (start == fileSize) {
        return HeaderRead::End;
    }
    uint8_t raw[kPackHeaderSize];
    if (start + kPackHeaderSize > fileSize || plat::ReadAt(stream, start, raw, sizeof(raw)) != sizeof(raw)) {
        return HeaderRead::Damaged;
    }
    if (std::memcmp(raw, kPackMagic, sizeof(kPackMagic)) != 0) {
        return HeaderRead::Damaged;
    }
    PackArchiveHeader& h = block.header;
    h.blockLength = ReadU32(raw + 8);
    h.id = ReadU32(raw + 12);
    h.type = ReadU16(raw + 16);
    h.subtype = ReadU16(raw + 18);
    h.salt[0] = raw[20];
    h.salt[1] = raw[21];
    h.extraLength = ReadU16(raw + 22);
    if (h.blockLength < kPackHeaderSize + h.extraLength || start + h.blockLength > fileSize) {
        return HeaderRead::Damaged;
    }
    block.start = start;
    block.dataOffset = start + kPackHeaderSize + h.extraLength;
    block.usable =
        h.type == kPackBlockType && (h.subtype == kPackSubtypeBody || h.subtype == kPackSubtypeDirectory);
    return HeaderRead::Block;
}

uint32_t BodyLength(const PackArchiveHeader& h) {
    return h.blockLength - static_cast<uint32_t>(kPackHeaderSize) - h.extraLength;
}

PackFileState* NewMemberState(PackFileSystem* context, const BlockInfo& block, uint32_t size,
                              PackFile* archive) {
    PackFileState* state = new (std::nothrow) PackFileState;
    if (state == nullptr) {
        return nullptr;
    }
    state->flags = pack_should_cache(context, size) ? kPackCacheOnRead : 0;
    state->size = size;
    state->archiveNode = archive;
    state->dataOffset = block.dataOffset;
    state->storedLength = BodyLength(block.header);
    state->salt[0] = block.header.salt[0];
    state->salt[1] = block.header.salt[1];
    state->inArchive = true;
    return state;
}

bool DecipherDirectory(PackFileSystem* context, const BlockInfo& block, const uint8_t* key,
                       std::size_t keyLength, uint8_t* body, std::size_t length) {
    if (keyLength == 0) {
        return true;
    }
    if (context->directoryCipher != nullptr) {
        context->directoryCipher->Restart();
    } else {
        std::vector<uint8_t> material(key, key + keyLength);
        material.push_back(block.header.salt[0]);
        material.push_back(block.header.salt[1]);
        StreamCipher* cipher = new (std::nothrow) StreamCipher;
        const bool keyed = cipher != nullptr && cipher->SetArchiveKey(material.data(), material.size()) != 0;
        std::fill(material.begin(), material.end(), uint8_t{0});
        if (!keyed) {
            delete cipher;
            return false;
        }
        context->directoryCipher = cipher;
    }
    context->directoryCipher->ApplyArchive(body, length);
    return true;
}

// Reads a directory block's body into `node` (`depth` folders below the archive) and queues its
// entries. False when the directory could not be made or does not hold what it claims.
bool ReadDirectory(PackFileSystem* context, PackFile* node, int depth, const BlockInfo& block,
                   std::FILE* stream, const uint8_t* key, std::size_t keyLength, WaitingList& waiting) {
    const uint32_t length = BodyLength(block.header);
    std::vector<uint8_t> body;
    try {
        body.resize(length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (plat::ReadAt(stream, block.dataOffset, body.data(), length) != length) {
        return false;
    }
    if (!DecipherDirectory(context, block, key, keyLength, body.data(), length)) {
        return false;
    }
    if (length < 4) {
        return false;
    }
    const uint32_t count = ReadU32(body.data());
    // Each entry takes at least 11 bytes, so a count the body cannot hold is refused before
    // anything is reserved for it.
    if (count > (length - 4) / 11) {
        return false;
    }
    const std::size_t prefixLength = node->name.size() - node->state->archiveNode->name.size();
    std::vector<PackDirectoryEntry> entries;
    entries.reserve(count);
    std::size_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        if (length - at < 10) {
            return false;
        }
        PackDirectoryEntry entry;
        entry.id = ReadU32(body.data() + at);
        entry.size = ReadU32(body.data() + at + 4);
        const uint16_t nameLength = ReadU16(body.data() + at + 8);
        if (nameLength == 0 || length - at - 10 < nameLength ||
            prefixLength + 1 + nameLength > kMaxMemberNameLength) {
            return false;
        }
        entry.name.assign(reinterpret_cast<const char*>(body.data() + at + 10), nameLength);
        at += 10 + nameLength;
        entries.push_back(std::move(entry));
    }
    PackDirectory* directory = new (std::nothrow) PackDirectory;
    if (directory == nullptr) {
        return false;
    }
    directory->owner = node;
    directory->children.reserve(entries.size());
    node->directory = directory;
    for (PackDirectoryEntry& entry : entries) {
        waiting[entry.id].push_back(WaitingEntry{node, node->name + '\\' + entry.name, entry.size, depth + 1});
    }
    return true;
}

// The node for a block's waiting entry, or null when nothing waits for it. `failed` reports a
// block that belongs to an entry but cannot stand for it.
PackFile* RegisterBlock(PackFileSystem* context, const BlockInfo& block, WaitingList& waiting, int& depth,
                        bool& failed) {
    failed = false;
    const auto it = waiting.find(block.header.id);
    if (it == waiting.end() || it->second.empty()) {
        return nullptr;
    }
    WaitingEntry entry = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty()) {
        waiting.erase(it);
    }
    failed = true;
    const bool isDirectory = block.header.subtype == kPackSubtypeDirectory;
    // A body shorter than its entry's size lost bytes; a folder deeper than the limit is refused.
    if ((!isDirectory && BodyLength(block.header) < entry.size) || (isDirectory && entry.depth > kMaxFolderDepth)) {
        return nullptr;
    }
    PackFile* archive = entry.directory->state->archiveNode;
    PackFileState* state = NewMemberState(context, block, entry.size, archive);
    if (state == nullptr) {
        return nullptr;
    }
    PackFile* node = pack_node_new(context, std::move(entry.name), entry.directory);
    if (node == nullptr) {
        delete state;
        return nullptr;
    }
    node->state = state;
    depth = entry.depth;
    failed = false;
    return node;
}

} // namespace

PackFile* pack_archive_open(PackFileSystem* context, const std::string& path, const uint8_t* key,
                            std::size_t keyLength) {
    const std::size_t suffix = std::strlen(Txt(txt::PackArchiveSuffix));
    if (path.size() < suffix) {
        return nullptr;
    }
    PackFile* archive = pack_node_new(context, path.substr(0, path.size() - suffix), nullptr);
    if (archive == nullptr) {
        return nullptr;
    }
    archive->state = new (std::nothrow) PackFileState;
    if (archive->state == nullptr) {
        pack_node_free(archive);
        return nullptr;
    }
    PackFileState& state = *archive->state;
    state.archiveNode = archive;
    state.inArchive = true;
    state.stream = plat::PathOpenRead(path);
    std::FILE* stream = state.stream;
    if (stream == nullptr || fseeko(stream, 0, SEEK_END) != 0) {
        pack_node_free(archive);
        return nullptr;
    }
    const off_t end = ftello(stream);
    if (end < 0) {
        pack_node_free(archive);
        return nullptr;
    }
    const uint64_t fileSize = static_cast<uint64_t>(end);

    BlockInfo block;
    if (ReadBlockHeader(stream, fileSize, 0, block) != HeaderRead::Block || !block.usable) {
        pack_node_free(archive);
        return nullptr;
    }
    if (block.header.subtype == kPackSubtypeBody) {
        const uint32_t size = BodyLength(block.header);
        state.flags = pack_should_cache(context, size) ? kPackCacheOnRead : 0;
        state.size = size;
        state.storedLength = size;
        state.dataOffset = block.dataOffset;
        state.archiveNode = nullptr;
        state.salt[0] = block.header.salt[0];
        state.salt[1] = block.header.salt[1];
        return archive;
    }

    WaitingList waiting;
    if (!ReadDirectory(context, archive, 0, block, stream, key, keyLength, waiting)) {
        pack_node_free(archive);
        return nullptr;
    }
    // The format has no checksum. What it can show is checked: the blocks run to the end of the
    // file, every entry meets its block and every body holds the bytes its entry claims. An
    // archive failing any of these is refused whole rather than served with members missing.
    bool damaged = false;
    uint64_t next = block.start + block.header.blockLength;
    HeaderRead read = HeaderRead::End;
    while (!damaged && (read = ReadBlockHeader(stream, fileSize, next, block)) == HeaderRead::Block) {
        if (block.usable) {
            int depth = 0;
            bool failed = false;
            PackFile* node = RegisterBlock(context, block, waiting, depth, failed);
            damaged = failed || (node != nullptr && block.header.subtype == kPackSubtypeDirectory &&
                                 !ReadDirectory(context, node, depth, block, stream, key, keyLength, waiting));
        }
        next = block.start + block.header.blockLength;
    }
    if (damaged || read == HeaderRead::Damaged || !waiting.empty()) {
        pack_node_free(archive);
        return nullptr;
    }
    return archive;
}
