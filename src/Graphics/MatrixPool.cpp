/*
 * Hands out matrix blocks from a free list that is filled by carving up memory-mapped chunks.
 * Alloc takes the last entry and goes through Refill when there is none; Free puts a block back on
 * the end, so it is the next to go out. Both vectors are made on first need, and chunks are
 * recorded apart from blocks because ReleaseAll unmaps whole chunks.
 */
#include "Graphics/MatrixPool.h"

#include <sys/mman.h>

#include <new>
#include <vector>

namespace {
// Constant-initialised, so the pool is usable from any constructor.
std::vector<plat::Matrix*>* gMatrixPoolFreeList = nullptr;
std::vector<void*>* gMatrixPoolChunks = nullptr;
} // namespace

namespace MatrixPool {

void Refill() {
    if (gMatrixPoolFreeList == nullptr)
        gMatrixPoolFreeList = new std::vector<plat::Matrix*>();
    if (gMatrixPoolChunks == nullptr)
        gMatrixPoolChunks = new std::vector<void*>();
    void* chunk = mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (chunk == MAP_FAILED)
        throw std::bad_alloc();
    // Recorded before the list grows, so ReleaseAll still unmaps the chunk if the reserve below
    // throws.
    gMatrixPoolChunks->push_back(chunk);
    auto* blocks = static_cast<plat::Matrix*>(chunk);
    gMatrixPoolFreeList->reserve(gMatrixPoolFreeList->size() + kBlocksPerChunk);
    // Pushed from the last block down, so allocations run in address order.
    for (std::size_t i = kBlocksPerChunk; i-- > 0;)
        gMatrixPoolFreeList->push_back(blocks + i);
}

plat::Matrix* Alloc() {
    if (gMatrixPoolFreeList == nullptr || gMatrixPoolFreeList->empty())
        Refill();
    plat::Matrix* block = gMatrixPoolFreeList->back();
    gMatrixPoolFreeList->pop_back();
    return block;
}

void Free(plat::Matrix* block) {
    if (gMatrixPoolFreeList == nullptr)
        gMatrixPoolFreeList = new std::vector<plat::Matrix*>();
    gMatrixPoolFreeList->push_back(block);
}

void ReleaseAll() {
    if (gMatrixPoolChunks != nullptr) {
        for (void* chunk : *gMatrixPoolChunks)
            munmap(chunk, kChunkBytes);
        delete gMatrixPoolChunks;
        gMatrixPoolChunks = nullptr;
    }
    // The listed blocks lay in the chunks just unmapped, so the list goes too; with both pointers
    // null, the next Alloc starts again with Refill.
    delete gMatrixPoolFreeList;
    gMatrixPoolFreeList = nullptr;
}

std::size_t ChunkCount() {
    return gMatrixPoolChunks == nullptr ? 0 : gMatrixPoolChunks->size();
}

std::size_t FreeCount() {
    return gMatrixPoolFreeList == nullptr ? 0 : gMatrixPoolFreeList->size();
}

} // namespace MatrixPool
