/*
 * Checks that plat::AllocateBulk returns writable blocks around the 2 MiB mark that std::free can
 * release, and null for sizes it cannot serve.
 */
#include "Platform/BulkMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

TEST(BulkMemoryTest, BlocksOfEverySizeAreWholeAndFreeable) {
    const std::size_t sizes[] = {1, 4096, (2u << 20) - 1, 2u << 20, (2u << 20) + 1, 41u << 20};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        auto* block = static_cast<uint8_t*>(plat::AllocateBulk(size));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0xA5, size);
        EXPECT_EQ(block[0], 0xA5);
        EXPECT_EQ(block[size - 1], 0xA5);
        std::free(block);
    }
}

TEST(BulkMemoryTest, NothingAndTheImpossibleGiveNull) {
    EXPECT_EQ(plat::AllocateBulk(0), nullptr);
    EXPECT_EQ(plat::AllocateBulk(static_cast<std::size_t>(-1)), nullptr);
    // This lies 1 MiB below the top of the range, where rounding up to a multiple of 2 MiB would
    // wrap to 0.
    EXPECT_EQ(plat::AllocateBulk(static_cast<std::size_t>(-1) - (1u << 20)), nullptr);
}

} // namespace
