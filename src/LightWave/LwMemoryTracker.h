// Allocation tracker that every object and scene record carries; its entry tables are allocated
// on first use so that records which never track a block stay small.
#pragma once

#include <cstddef>

constexpr int kLwTrackerEntries = 32768;

struct LwMemoryTracker {
    int debug = 0;
    int entryCount = 0;
    long long byteTotal = 0;
    int* sizes = nullptr; // kLwTrackerEntries slots, created lazily
    void** pointers = nullptr;
    void* (*alloc)(LwMemoryTracker*, int) = nullptr;
    void* (*realloc)(LwMemoryTracker*, void*, int) = nullptr;
    void (*free)(LwMemoryTracker*, void*) = nullptr;
};

LwMemoryTracker* lw_memtrack_create();
void lw_memtrack_destroy(LwMemoryTracker** tracker);
void* lw_memtrack_alloc(LwMemoryTracker* t, int size);
void* lw_memtrack_realloc(LwMemoryTracker* t, void* block, int size);
void lw_memtrack_free(LwMemoryTracker* t, void* block);
