#include "Platform/HeapWarmer.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QF_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QF_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace plat {

namespace {

constexpr std::size_t kBlock = std::size_t(8) << 20;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
// The allocator's own ceiling for serving blocks from the heap instead of fresh mappings.
constexpr int kLargestHeapBlock = 32 << 20;

void MakeResident(uint8_t* block, std::size_t size) {
    AdviseHugePages(block, size);
    const long page = sysconf(_SC_PAGESIZE);
    const std::size_t step = page > 0 ? static_cast<std::size_t>(page) : 4096;
    for (std::size_t offset = 0; offset < size; offset += step) {
        reinterpret_cast<volatile uint8_t*>(block)[offset] = 0;
    }
}

} // namespace

void AdviseHugePages(void* block, std::size_t size) {
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHugePage - 1);
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
}

bool KeepFreedMemory() {
#ifdef QF_SANITIZER_ALLOCATOR
    return false;
#else
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    return true;
#endif
}

void ReturnFreedMemory() {
#ifndef QF_SANITIZER_ALLOCATOR
    malloc_trim(0);
#endif
}

HeapWarmer::~HeapWarmer() { Wait(); }

bool HeapWarmer::Start(std::size_t bytes) {
    if (thread_.joinable() || bytes == 0) {
        return false;
    }
    // A sanitizer's allocator takes no tuning; the warming itself runs the same there.
    KeepFreedMemory();
    // Taken here so that the blocks come from the heap this thread's later allocations use.
    std::vector<uint8_t*> blocks;
    for (std::size_t taken = 0; taken < bytes; taken += kBlock) {
        auto* block = static_cast<uint8_t*>(std::malloc(kBlock));
        if (block == nullptr) {
            break;
        }
        blocks.push_back(block);
    }
    if (blocks.empty()) {
        return false;
    }
    thread_ = std::thread([blocks = std::move(blocks)] {
        // Each block is given back as soon as it is warm, so allocations that come before the
        // whole amount is done already find some of it.
        for (uint8_t* block : blocks) {
            MakeResident(block, kBlock);
            std::free(block);
        }
    });
    return true;
}

void HeapWarmer::Wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

} // namespace plat
