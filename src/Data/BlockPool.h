#pragma once
// Fixed-size blocks for objects made and dropped in bursts (hundreds in one frame): blocks come
// from slabs that are kept for reuse, and a reserve made ahead of time (the slab's pages touched
// then) lets a burst run without the heap growing or the pages faulting in during the frame.
#include <cstddef>
#include <memory>
#include <vector>

class BlockPool {
public:
    explicit BlockPool(std::size_t blockSize);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // A block of BlockSize() bytes, aligned as operator new aligns; a new slab when none is free.
    void* Allocate();
    // A block this pool gave out.
    void Release(void* block);
    // At least `count` blocks free without another slab.
    void Reserve(std::size_t count);

    std::size_t BlockSize() const { return blockSize_; }
    std::size_t FreeCount() const { return free_.size(); }
    // All blocks of all slabs, given out or free.
    std::size_t Capacity() const { return capacity_; }

private:
    void AddSlab(std::size_t blocks);

    std::size_t blockSize_;
    std::size_t capacity_ = 0;
    std::vector<std::unique_ptr<std::byte[]>> slabs_;
    // Free blocks as a stack: the most recently released is given out first, while still cached.
    std::vector<void*> free_;
};
