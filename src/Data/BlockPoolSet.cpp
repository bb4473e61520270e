/*
 * Serves sizes up to kLargest from one pool per size class, made on first use, and larger ones
 * from the heap, counting only the pooled blocks.
 */
#include "Data/BlockPoolSet.h"

#include <algorithm>
#include <new>

BlockPool& BlockPoolSet::PoolOf(std::size_t size) {
    SizeClass& c = classes_[ClassOf(size)];
    // Size 17 falls in class 1, whose pool hands out 32-byte blocks; sizes 0 to 16 share class 0.
    if (!c.pool)
        c.pool = std::make_unique<BlockPool>((ClassOf(size) + 1) * kStep);
    return *c.pool;
}

void* BlockPoolSet::Allocate(std::size_t size) {
    if (size > kLargest)
        return ::operator new(size);
    void* block = PoolOf(size).Allocate();
    SizeClass& c = classes_[ClassOf(size)];
    // Counted after the pool has delivered, so an exception there leaves both counters as they
    // were.
    c.mostInUse = std::max(c.mostInUse, ++c.inUse);
    return block;
}

void BlockPoolSet::Release(void* block, std::size_t size) noexcept {
    if (block == nullptr)
        return;
    if (size > kLargest) {
        ::operator delete(block);
        return;
    }
    // A wrong size would pick another class's pool, or a null one.
    SizeClass& c = classes_[ClassOf(size)];
    c.pool->Release(block);
    --c.inUse;
}

void BlockPoolSet::Reserve(std::size_t size, std::size_t count) {
    if (size <= kLargest)
        PoolOf(size).Reserve(count);
}

std::size_t BlockPoolSet::InUse(std::size_t size) const {
    return size > kLargest ? 0 : classes_[ClassOf(size)].inUse;
}

std::size_t BlockPoolSet::MostInUse(std::size_t size) const {
    return size > kLargest ? 0 : classes_[ClassOf(size)].mostInUse;
}

BlockPoolSet& GamePools() {
    static BlockPoolSet* pools = new BlockPoolSet();
    return *pools;
}
