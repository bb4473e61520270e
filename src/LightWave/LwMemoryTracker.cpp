/*
 * Hands out heap blocks and records their addresses and sizes in two parallel tables, so that
 * destroying the tracker can release the recorded blocks still in use. Its three function pointers
 * lead to the functions here, and byteTotal follows the requested sizes.
 */
#include "LightWave/LwMemoryTracker.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// At most this many blocks are ever recorded; one slot stays unused.
static constexpr int kRecordLimit = kLwTrackerEntries - 1;

LwMemoryTracker* lw_memtrack_create() {
    auto* t = static_cast<LwMemoryTracker*>(calloc(1, sizeof(LwMemoryTracker)));
    if (!t)
        return nullptr;
    t->alloc = lw_memtrack_alloc;
    t->realloc = lw_memtrack_realloc;
    t->free = lw_memtrack_free;
    return t;
}

// Allocates the tables on first use. Both are dropped if either fails, because a non-null
// `pointers` alone signals that the pair exists.
static bool ensure_tables(LwMemoryTracker* t) {
    if (t->pointers)
        return true;
    t->sizes = static_cast<int*>(calloc(kLwTrackerEntries, sizeof(int)));
    t->pointers = static_cast<void**>(calloc(kLwTrackerEntries, sizeof(void*)));
    if (t->sizes && t->pointers)
        return true;
    ::free(t->sizes);
    ::free(t->pointers);
    t->sizes = nullptr;
    t->pointers = nullptr;
    return false;
}

// Slots are not reused after a free, so entryCount only grows.
static void record(LwMemoryTracker* t, void* block, int size) {
    if (t->entryCount < kRecordLimit && ensure_tables(t)) {
        t->sizes[t->entryCount] = size;
        t->pointers[t->entryCount] = block;
        ++t->entryCount;
    }
}

static int find(const LwMemoryTracker* t, const void* block) {
    if (!t->pointers)
        return -1;
    for (int i = 0; i < t->entryCount; ++i)
        if (t->pointers[i] == block)
            return i;
    return -1;
}

void* lw_memtrack_alloc(LwMemoryTracker* t, int size) {
    if (!t || size < 1)
        return nullptr;
    void* block = calloc(1, size_t(size));
    if (block)
        record(t, block, size);
    t->byteTotal += size;
    return block;
}

void* lw_memtrack_realloc(LwMemoryTracker* t, void* block, int size) {
    if (!t || size < 1)
        return nullptr;
    if (!block)
        return lw_memtrack_alloc(t, size);
    void* grown = ::realloc(block, size_t(size));
    // On failure the old block stays valid and its record unchanged.
    if (!grown)
        return nullptr;
    int e = find(t, block);
    if (e >= 0) {
        // Growing from 100 to 160 bytes adds 60. Unlike a fresh block, the added bytes are not
        // zeroed.
        t->byteTotal += size - t->sizes[e];
        t->sizes[e] = size;
        t->pointers[e] = grown;
    } else {
        record(t, grown, size);
        t->byteTotal += size;
    }
    return grown;
}

void lw_memtrack_free(LwMemoryTracker* t, void* block) {
    if (!t || !block)
        return;
    int e = find(t, block);
    if (e < 0)
        return;
    ::free(block);
    // The recorded size is needed here, before the slot is cleared.
    t->byteTotal -= t->sizes[e];
    t->sizes[e] = 0;
    t->pointers[e] = nullptr;
}

void lw_memtrack_destroy(LwMemoryTracker** tracker) {
    if (!tracker || !*tracker)
        return;
    LwMemoryTracker* t = *tracker;
    // In debug mode the log file is created or emptied, and nothing is written to it.
    FILE* log = t->debug ? fopen(Txt(txt::LwTrackerLogName), "wt") : nullptr;
    // Slots of blocks already freed hold null, which free ignores.
    if (t->pointers)
        for (int i = 0; i < t->entryCount; ++i)
            ::free(t->pointers[i]);
    ::free(t->sizes);
    ::free(t->pointers);
    ::free(t);
    if (log)
        fclose(log);
    *tracker = nullptr;
}
