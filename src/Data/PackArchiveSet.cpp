/*
 * Opens game data by path from a numbered set of archives, each with its own context in a fixed
 * slot. Init must succeed first: it checks the version text in each requested archive and only
 * then sets the count and the flag that the other methods test. Open searches those archives from
 * the highest index down, building the key for the call and wiping it before returning. Preload
 * can hand each context its whole archive file as a memory image, which FreePreloaded drops again.
 */
#include "Data/PackArchiveSet.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/Path.h"

namespace {

// Every member is held whole from its first read. Reads take no lock, so this is also what keeps
// two threads from sharing the archive stream's position.
constexpr uint32_t kCacheEverything = 0xFFFFFFFFu;

std::string FormatIndexed(TextId format, int index, const char* rest = nullptr) {
    char buffer[64];
    const int length = rest == nullptr ? std::snprintf(buffer, sizeof(buffer), Txt(format), index)
                                       : std::snprintf(buffer, sizeof(buffer), Txt(format), index, "");
    std::string out(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    // Joined outside the fixed buffer, so a long member path is not cut to 64 bytes.
    if (rest != nullptr) {
        out += rest;
    }
    return out;
}

} // namespace

PackArchiveSet::PackArchiveSet() {
    contexts_ = new PackFileSystem*[kArchiveSlots];
    for (int i = 0; i < kArchiveSlots; ++i) {
        contexts_[i] = pack_create_context();
        // A context that could not be made stays null in its slot, so each loop over the slots
        // tests for it.
        if (contexts_[i] != nullptr) {
            contexts_[i]->cacheThreshold = kCacheEverything;
            contexts_[i]->autoFree = 0;
        }
    }
}

PackArchiveSet::~PackArchiveSet() {
    for (int i = 0; i < kArchiveSlots; ++i) {
        if (contexts_[i] != nullptr) {
            pack_destroy_context(contexts_[i]);
        }
    }
    delete[] contexts_;
}

bool PackArchiveSet::Init(int count) {
    ownerThread_ = std::this_thread::get_id();
    if (count < 1 || count > kArchiveCount) {
        return false;
    }
    uint8_t key[kArchiveKeyLength];
    BuildArchiveKey(key);
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) {
        // Cleared at the start of each pass, so every break below counts as failure; only a
        // matching version sets it again.
        ok = false;
        PackFileSystem* context = contexts_[i];
        assert(context == nullptr || context->cacheThreshold == kCacheEverything);
        if (context == nullptr) {
            break;
        }
        const std::string member = FormatIndexed(txt::ArchiveVersionMemberFormat, i);
        PackFile* file = pack_open(context, member.c_str(), key, sizeof(key));
        if (file == nullptr) {
            break;
        }
        char line[20] = {};
        if (pack_set_key(file, key, sizeof(key)) != 0 && pack_gets(line, sizeof(line), file) > 0) {
            char expected[16];
            std::snprintf(expected, sizeof(expected), Txt(txt::ArchiveVersionFormat), i,
                          kArchiveVersionMinor[i]);
            // Only the first kArchiveVersionLength characters count; whatever follows them in the
            // line is ignored.
            ok = std::strncmp(line, expected, kArchiveVersionLength) == 0;
        }
        pack_close(file);
    }
    // Failures in the loop break instead of returning, so the key is wiped on those paths too.
    WipeArchiveKey(key);
    if (!ok) {
        return false;
    }
    count_ = count;
    initialised_ = true;
    return true;
}

PackFile* PackArchiveSet::Open(const char* path) {
    if (!initialised_ || path == nullptr) {
        return nullptr;
    }
    // A path without the prefix names nothing in the archives.
    const char* prefix = Txt(txt::ArchiveDataPrefix);
    // The prefix may stand anywhere in the path; what comes before its first occurrence is
    // dropped.
    const char* found = std::strstr(path, prefix);
    if (found == nullptr) {
        return nullptr;
    }
    const char* rest = found + std::strlen(prefix);

    uint8_t key[kArchiveKeyLength];
    BuildArchiveKey(key);
    PackFile* result = nullptr;
    // With three archives the order is 2, 1, 0, so a member in a later archive hides one of the
    // same name in an earlier one.
    for (int i = count_ - 1; i >= 0 && result == nullptr; --i) {
        if (contexts_[i] == nullptr) {
            continue;
        }
        const std::string name = FormatIndexed(txt::ArchiveMemberFormat, i, rest);
        PackFile* file = pack_open(contexts_[i], name.c_str(), key, sizeof(key));
        if (file == nullptr) {
            continue;
        }
        if (pack_set_key(file, key, sizeof(key)) != 0) {
            result = file;
        } else {
            // A member that refuses the key is closed and the search goes on in the lower
            // archives.
            pack_close(file);
        }
    }
    WipeArchiveKey(key);
    return result;
}

void PackArchiveSet::Preload() {
    if (!initialised_) {
        return;
    }
    for (int i = 0; i < count_; ++i) {
        if (contexts_[i] == nullptr) {
            continue;
        }
        const std::string name = FormatIndexed(txt::ArchiveFileFormat, i);
        std::FILE* stream = plat::PathOpenRead(name);
        // A file that cannot be opened ends the whole preload, while images already loaded stay in
        // place.
        if (stream == nullptr) {
            return;
        }
        std::size_t size = 0;
        if (fseeko(stream, 0, SEEK_END) == 0) {
            const off_t end = ftello(stream);
            size = end > 0 ? static_cast<std::size_t>(end) : 0;
        }
        // Reads are clamped to the bytes that actually arrived.
        plat::FileImage image = plat::FileImage::Load(stream, size);
        std::fclose(stream);
        // An empty image is not stored, so the context keeps what it had.
        if (!image.Empty()) {
            contexts_[i]->preloadedImage = std::move(image);
        }
    }
}

void PackArchiveSet::FreePreloaded() {
    if (!initialised_) {
        return;
    }
    // Goes over all the slots, not just the first count_, so no context keeps an image.
    for (int i = 0; i < kArchiveSlots; ++i) {
        PackFileSystem* context = contexts_[i];
        if (context != nullptr) {
            context->preloadedImage.Reset();
        }
    }
}

// Gives null until gPackArchiveSet has been initialised, just as for a path that is not found.
PackFile* pack_open_data(const char* path) {
    return gPackArchiveSet.Open(path);
}
