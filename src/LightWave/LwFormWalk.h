// The chunk loop shared by the object formats.
#pragma once

#include "LightWave/LwChunkIo.h"
#include "LightWave/LwChunkSource.h"
#include "LightWave/LwObject.h"

#include <new>
#include <vector>

// Walks the chunks of a form of formSize bytes (counted from its type id), handing each id and
// whole body to onChunk (a view valid during the call). An odd-sized body is followed by a pad
// byte that the size does not count, as LightWave writes it. Stops at the end of the form, on an
// error (kept in the object), or when onChunk returns false.
template <class OnChunk>
void lw_walk_form(LwObjectDatabase* o, LwChunkSource& src, uint64_t formSize, OnChunk onChunk) {
    uint64_t offset = 4;
    std::vector<uint8_t> buffer;
    std::span<const uint8_t> body;
    while (offset < formSize) {
        uint8_t chunk[8];
        if (formSize - offset < 8) {
            o->error = kLwErrFormat;
            return;
        }
        if (!src.Read(chunk, 8)) {
            o->error = kLwErrRead;
            return;
        }
        offset += 8;
        const uint32_t size = lw_be32(chunk + 4);
        if (size > formSize - offset) {
            o->error = kLwErrFormat;
            return;
        }
        try {
            if (!src.ReadBody(buffer, size, body)) {
                o->error = kLwErrRead;
                return;
            }
        } catch (const std::bad_alloc&) {
            o->error = kLwErrMemory;
            return;
        }
        offset += size;
        if (!onChunk(lw_be32(chunk), body))
            return;
        if ((size & 1) && offset < formSize) {
            uint8_t pad;
            if (!src.Read(&pad, 1)) {
                o->error = kLwErrRead;
                return;
            }
            ++offset;
        }
    }
}
