#include "Platform/HeapWarmer.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define QF_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_ASAN 1
#endif
#endif

#ifdef QF_ASAN
extern "C" void __sanitizer_purge_allocator();
#endif

namespace {

// Under AddressSanitizer the blocks earlier tests freed wait in its quarantine, and making room
// there hands pages back to the system while a test measures; emptied first, it holds the warmed
// blocks without giving anything back.
void SettleAllocator() {
#ifdef QF_ASAN
    __sanitizer_purge_allocator();
#endif
}

// Resident bytes of this process.
std::size_t ResidentBytes() {
    std::size_t pages = 0;
    std::size_t resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(HeapWarmerTest, WarmedMemoryStaysResidentWithTheAllocator) {
    constexpr std::size_t kBytes = std::size_t(24) << 20;
    SettleAllocator();
    const std::size_t residentBefore = ResidentBytes();
    plat::HeapWarmer warmer;
    ASSERT_TRUE(warmer.Start(kBytes));
    EXPECT_FALSE(warmer.Start(kBytes)) << "a second start while the first runs";
    warmer.Wait();
    warmer.Wait();
    // Every page was touched and, freed to the allocator rather than the system, stays resident
    // (a sanitizer's allocator holds freed blocks back as well). Some pages may have been resident
    // free heap already.
    EXPECT_GE(ResidentBytes(), residentBefore + kBytes * 3 / 4);
    if (plat::KeepFreedMemory()) {
        // The tuned heap holds it free for what follows.
        EXPECT_GE(mallinfo2().fordblks, kBytes);
    }
    // A large block is served afterwards and is whole.
    auto* block = static_cast<unsigned char*>(std::malloc(kBytes / 2));
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, kBytes / 2);
    EXPECT_EQ(block[kBytes / 2 - 1], 0x5A);
    std::free(block);
}

TEST(HeapWarmerTest, NothingToWarmStartsNothing) {
    plat::HeapWarmer warmer;
    EXPECT_FALSE(warmer.Start(0));
}

} // namespace
