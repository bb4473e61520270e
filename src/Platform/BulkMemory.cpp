#include "Platform/BulkMemory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace plat {

namespace {
constexpr std::size_t kHugePage = std::size_t(2) << 20;
} // namespace

void* AllocateBulk(std::size_t size) {
    if (size == 0) {
        return nullptr;
    }
    if (size < kHugePage) {
        return std::malloc(size);
    }
    if (size > static_cast<std::size_t>(-1) - kHugePage) {
        return nullptr;
    }
    const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (block != nullptr) {
        // Only advice: without huge pages the block is still ordinary memory.
        madvise(block, rounded, MADV_HUGEPAGE);
    }
    return block;
}

} // namespace plat
