// Arbitrary bytes as an archive file, opened through the file system; every member is opened,
// read, sought and read by lines.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Data/ArchiveVersions.h"
#include "Data/PackFileSystem.h"

namespace {

// Each input is written to one temporary file, opened as an archive with the built key, and its
// tree is walked for the names of its leaves. Every name is then opened afresh through the same
// context and put through Exercise; a root that has no directory is exercised itself. The
// directory is made once per process and the file is overwritten by each input.
const std::string& ArchivePath() {
    static const std::string path = [] {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/qf-packfuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        if (dir == nullptr) {
            std::abort();
        }
        return std::string(dir) + "/f.qmb";
    }();
    return path;
}

// The order matters: the reads run to the end first, then the seeks move about, and the last reads
// repeat with the cache filled and after it is dropped.
void Exercise(PackFile* file) {
    char buffer[300];
    while (pack_read(buffer, 3, 100, file) > 0) {
    }
    pack_seek(file, 0, 2);
    pack_seek(file, 5, 0);
    pack_seek(file, -2, 1);
    pack_getc(file);
    while (pack_gets(buffer, static_cast<int>(sizeof(buffer)), file) > 0) {
    }
    // An offset of 1 GiB, far beyond ordinary inputs, followed at once by a read from there.
    pack_seek(file, 1u << 30, 0);
    pack_read(buffer, 1, sizeof(buffer), file);
    pack_cache(file);
    pack_seek(file, 1, 0);
    pack_read(buffer, 7, 3, file);
    pack_uncache(file);
    // The loaded block belongs to the caller; free accepts null too.
    std::free(pack_load_all(file));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ArchivePath();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return 0;
    }
    if (size > 0) {
        std::fwrite(data, 1, size, out);
    }
    // Closing flushes the bytes before the archive is opened by path.
    std::fclose(out);

    // The input's last byte picks the cache threshold and whether a (possibly short) preloaded
    // image stands in for the file.
    const uint8_t mode = size > 0 ? data[size - 1] : 0;
    PackFileSystem* context = pack_create_context();
    if (context == nullptr) {
        return 0;
    }
    context->autoFree = 0;
    // Bit 0 wins over bit 1: mode 3 gives the largest threshold, mode 2 gives 16 and mode 0 gives
    // 0.
    context->cacheThreshold = (mode & 1) ? 0xFFFFFFFFu : ((mode & 2) ? 16 : 0);
    if ((mode & 4) && size > 0) {
        // With mode 12 a 100-byte input preloads only its first 50 bytes, while the file on disk
        // keeps all 100.
        const std::size_t imageSize = (mode & 8) ? size / 2 : size;
        context->preloadedImage = plat::FileImage::Copy(data, imageSize);
    }

    uint8_t key[kArchiveKeyLength];
    BuildArchiveKey(key);
    PackFile* root = pack_open(context, path.c_str(), key, sizeof(key));
    if (root != nullptr) {
        std::vector<std::string> names;
        // An explicit stack replaces recursion, so deep nesting costs heap rather than call stack.
        // Names are copied out, and members are opened only once the walk is over.
        std::vector<PackFile*> pending{root};
        while (!pending.empty()) {
            PackFile* node = pending.back();
            pending.pop_back();
            if (node->directory != nullptr) {
                pending.insert(pending.end(), node->directory->children.begin(),
                               node->directory->children.end());
            } else if (node != root) {
                names.push_back(node->name);
            }
        }
        if (root->directory == nullptr) {
            pack_set_key(root, key, sizeof(key));
            Exercise(root);
        }
        for (const std::string& name : names) {
            PackFile* member = pack_open(context, name.c_str(), key, sizeof(key));
            // A listed name may still fail to open; the others are tried all the same.
            if (member == nullptr) {
                continue;
            }
            pack_set_key(member, key, sizeof(key));
            Exercise(member);
            pack_close(member);
        }
        // The root stays open until every member is closed, and the context goes last.
        pack_close(root);
    }
    pack_destroy_context(context);
    return 0;
}
