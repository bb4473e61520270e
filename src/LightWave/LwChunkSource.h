// Where an object reader takes its bytes from: an open file or a buffer in memory.
#pragma once

#include "Data/PackFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

// Bytes come either from an open file or from memory; the chunk loop is the same.
struct LwChunkSource {
    PackFile* file = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;

    bool Read(void* dst, size_t n) {
        if (n == 0)
            return true;
        if (file)
            return pack_read(dst, 1, n, file) == int64_t(n);
        if (n > size - pos)
            return false;
        memcpy(dst, data + pos, n);
        pos += n;
        return true;
    }

    // The next n bytes: in place when the source is memory, otherwise read into `buffer` in pieces,
    // so that a size field far beyond the data never allocates more than the data actually holds.
    // Empty with false when they are not all there.
    bool ReadBody(std::vector<uint8_t>& buffer, uint32_t n, std::span<const uint8_t>& body) {
        body = {};
        if (!file) {
            if (n > size - pos)
                return false;
            body = {data + pos, n};
            pos += n;
            return true;
        }
        if (!ReadBody(buffer, n))
            return false;
        body = buffer;
        return true;
    }

    bool ReadBody(std::vector<uint8_t>& body, uint32_t n) {
        body.clear();
        constexpr size_t kPiece = 65536;
        size_t done = 0;
        while (done < n) {
            size_t piece = std::min<size_t>(kPiece, n - done);
            body.resize(done + piece);
            if (!Read(body.data() + done, piece))
                return false;
            done += piece;
        }
        return true;
    }
};

inline uint32_t lw_be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct LwObjectDatabase;
using LwObjectReader = int (*)(LwObjectDatabase* o, LwChunkSource& src);

// Opens an object file through the library's opener and runs a format's reader over it; the path
// is kept for messages. The open error when the file cannot be had.
int lw_read_object_file(LwObjectDatabase* o, const char* path, LwObjectReader read);
