#pragma once

// The container reader and the node bookkeeping it shares with the file system.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Data/PackFileSystem.h"

inline constexpr std::size_t kPackHeaderSize = 24;
inline constexpr uint8_t kPackMagic[8] = {'Q', 'm', 'b', 'o', '.', '.', '.', 0};
inline constexpr uint16_t kPackBlockType = 2;
inline constexpr uint16_t kPackSubtypeBody = 0;
inline constexpr uint16_t kPackSubtypeDirectory = 1;

struct PackArchiveHeader {
    uint32_t blockLength = 0;
    uint32_t id = 0;
    uint16_t type = 0;
    uint16_t subtype = 0;
    uint8_t salt[2] = {};
    uint16_t extraLength = 0;
};

struct PackDirectoryEntry {
    uint32_t id = 0;
    uint32_t size = 0;
    std::string name;
};

// Creates a node named `name` under `parent` (or at the front of the top list) and indexes it.
PackFile* pack_node_new(PackFileSystem* context, std::string name, PackFile* parent);
// Unlinks a node from its parent or the top list and frees it with everything under it.
void pack_node_free(PackFile* node);
// Whether a file of this size is read whole at its first read.
bool pack_should_cache(const PackFileSystem* context, uint32_t size);

// Parses the archive at `path` (ending in ".qmb") into the context: the archive node (named
// without the extension) or null. Registered members wait unopened, reference count 0.
PackFile* pack_archive_open(PackFileSystem* context, const std::string& path, const uint8_t* key,
                            std::size_t keyLength);
