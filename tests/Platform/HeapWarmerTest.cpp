#include "Platform/HeapWarmer.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(HeapWarmerTest, WarmedMemoryStaysWithTheAllocator) {
    constexpr std::size_t kBytes = std::size_t(24) << 20;
    plat::HeapWarmer warmer;
    if (!warmer.Start(kBytes)) {
        GTEST_SKIP() << "a sanitizer owns the allocator";
    }
    EXPECT_FALSE(warmer.Start(kBytes)) << "a second start while the first runs";
    warmer.Wait();
    warmer.Wait();
    // Given back, not returned to the system: the heap holds it free for what follows.
    EXPECT_GE(mallinfo2().fordblks, kBytes);
    // A large block is served from it and is whole.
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
