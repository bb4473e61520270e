#pragma once

// A small procedural file system: opens a path as a plain disk file or as a member of a packed
// archive found among its parent folders, deciphers members and offers fread-like operations.
// Every operation reports failure only through its result (0, -1 or null).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Data/StreamCipher.h"
#include "Platform/FileImage.h"

struct PackFile;

// PackFileState::flags
inline constexpr uint32_t kPackCipherMask = 0x0F; // 0 none, 1 the archive cipher
inline constexpr uint32_t kPackCipherNone = 0;
inline constexpr uint32_t kPackCipherArchive = 1;
inline constexpr uint32_t kPackCacheOnRead = 0x10; // read the whole file at the first read
inline constexpr uint32_t kPackPlain = 0x20;       // bytes are plain: seeks may jump

struct PackFileSystem {
    PackFile* topFirst = nullptr; // newest first
    int autoFree = 1;
    uint32_t cacheThreshold = 65536;   // 0 never, 0xFFFFFFFF always
    plat::FileImage preloadedImage; // the whole archive file's bytes, or empty
    StreamCipher* directoryCipher = nullptr;
    // The last member key's freshly keyed schedule, copied while members keep its seed.
    StreamCipher* memberCipher = nullptr;
    std::recursive_mutex* lock = nullptr; // null for the static default record: takes no lock
    // Lower-cased full name -> nodes with that name, in registration order.
    std::unordered_map<std::string, std::vector<PackFile*>> index;
};

// A keyed member's cipher: as keyed, and as far as the member has been read.
struct PackMemberCipher {
    StreamCipher initial;
    StreamCipher running;
};

struct PackFileState {
    uint32_t flags = 0;
    // Only while the member is keyed: an archive's directory holds a state for every member, and
    // their ciphers (some 7 KB each) would otherwise all be resident from the start.
    PackMemberCipher* cipher = nullptr;
    uint8_t salt[2] = {};
    uint32_t size = 0;
    uint32_t position = 0;
    uint8_t* cached = nullptr; // malloc'd plain copy of the whole file
    std::FILE* stream = nullptr;
    PackFile* archiveNode = nullptr;
    uint64_t dataOffset = 0;
    uint32_t rawPosition = 0;
    uint32_t storedLength = 0;
    // Set for bytes that live in an archive file (a preloaded image may serve them).
    bool inArchive = false;
};

struct PackDirectory {
    uint32_t count = 0;
    std::vector<PackFile*> children; // capacity reserved from the directory's entry count
    PackFile* owner = nullptr;
};

struct PackFile {
    std::string name;
    PackFileSystem* context = nullptr;
    PackFileState* state = nullptr;
    PackDirectory* directory = nullptr;
    PackFile* parent = nullptr;
    int refCount = 0;
    // Links of the context's top list.
    PackFile* topPrev = nullptr;
    PackFile* topNext = nullptr;
};

PackFileSystem* pack_create_context();
int pack_destroy_context(PackFileSystem* context);
PackFileSystem* pack_default_context();

PackFile* pack_open(PackFileSystem* context, const char* path, const void* key, std::size_t keyLength);
int pack_set_key(PackFile* file, const void* key, std::size_t keyLength);
int pack_close(PackFile* file);

// fread argument order; whole elements read, 0 when size or count is 0, -1 for a bad handle.
int64_t pack_read(void* destination, std::size_t elementSize, std::size_t count, PackFile* file);
int pack_getc(PackFile* file);
int pack_gets(char* buffer, int n, PackFile* file);
// whence 0 from the start, 1 from the current position, 2: the target is size minus offset.
int pack_seek(PackFile* file, int64_t offset, int whence);
int64_t pack_tell(PackFile* file);
void pack_rewind(PackFile* file);

// A malloc'd buffer holding the whole plain file (release it with std::free), or null. Leaves
// the file's caching as it was.
uint8_t* pack_load_all(PackFile* file);
int pack_cache(PackFile* file);
void pack_uncache(PackFile* file);

// The absolute, normalised node name for a path ('\' separated), or false when it is invalid.
bool pack_full_path(const char* path, std::string& out);
