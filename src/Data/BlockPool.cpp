/*
 * Hands out equal blocks from a stack of free pointers and adds a slab when the stack runs empty.
 * Slabs are freed only with the pool, so blocks must not be used after it. In address sanitizer
 * builds free blocks are poisoned, which exposes use after Release.
 */
#include "Data/BlockPool.h"

#include <algorithm>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define QF_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define QF_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define QF_POISON(p, n) ((void)(p), (void)(n))
#define QF_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Growth when a burst outruns the reserve.
constexpr std::size_t kSlabBlocks = 256;
constexpr std::size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;

std::size_t RoundedSize(std::size_t size) {
    const std::size_t at_least = std::max<std::size_t>(size, 1);
    // Rounds up to whole alignment units so that each block in a slab is aligned: with kAlign 16,
    // 40 becomes 48 and 0 becomes 16.
    return (at_least + kAlign - 1) / kAlign * kAlign;
}

} // namespace

BlockPool::BlockPool(std::size_t blockSize) : blockSize_(RoundedSize(blockSize)) {}

BlockPool::~BlockPool() = default;

void* BlockPool::Allocate() {
    if (free_.empty())
        AddSlab(kSlabBlocks);
    void* block = free_.back();
    free_.pop_back();
    QF_UNPOISON(block, blockSize_);
    return block;
}

void BlockPool::Release(void* block) {
    if (block == nullptr)
        return;
    QF_POISON(block, blockSize_);
    free_.push_back(block);
}

void BlockPool::Reserve(std::size_t count) {
    if (free_.size() < count)
        AddSlab(count - free_.size());
}

void BlockPool::AddSlab(std::size_t blocks) {
    const std::size_t bytes = blocks * blockSize_;
    auto slab = std::make_unique_for_overwrite<std::byte[]>(bytes);
    std::byte* base = slab.get();
    // Every page of the slab is written now, not in a later frame.
    std::memset(base, 0, bytes);
    // Room for every block of the pool, so Release does not reallocate the stack.
    free_.reserve(capacity_ + blocks);
    // Handed out from the start of the slab first.
    for (std::size_t i = blocks; i-- > 0;)
        free_.push_back(base + i * blockSize_);
    // Comes after the memset, which would trip over poisoned memory.
    QF_POISON(base, bytes);
    slabs_.push_back(std::move(slab));
    capacity_ += blocks;
}
