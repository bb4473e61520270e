// The block pool: blocks are distinct, aligned and reused; a reserve is served without a new slab;
// a burst past the reserve grows the pool instead of failing.
#include "Data/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

TEST(BlockPool, BlockSizesAreRoundedToTheNewAlignment) {
    const struct {
        std::size_t asked;
        std::size_t size;
    } cases[] = {{0, 16}, {1, 16}, {16, 16}, {17, 32}, {488, 496}};
    for (const auto& c : cases)
        EXPECT_EQ(BlockPool(c.asked).BlockSize(), c.size) << c.asked;
}

TEST(BlockPool, AReserveIsServedWithoutGrowingAndBlocksAreDistinctAndAligned) {
    BlockPool pool(40);
    pool.Reserve(100);
    ASSERT_EQ(pool.Capacity(), 100u);
    std::vector<void*> blocks;
    std::set<std::uintptr_t> seen;
    for (int i = 0; i < 100; ++i) {
        void* block = pool.Allocate();
        // Every byte is writable without touching a neighbour.
        std::memset(block, i, pool.BlockSize());
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % __STDCPP_DEFAULT_NEW_ALIGNMENT__, 0u);
        EXPECT_TRUE(seen.insert(reinterpret_cast<std::uintptr_t>(block)).second);
        blocks.push_back(block);
    }
    EXPECT_EQ(pool.Capacity(), 100u);
    EXPECT_EQ(pool.FreeCount(), 0u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(*static_cast<unsigned char*>(blocks[i]), static_cast<unsigned char>(i));
    for (void* block : blocks)
        pool.Release(block);
    EXPECT_EQ(pool.FreeCount(), 100u);
    // A reserve already met adds nothing.
    pool.Reserve(60);
    EXPECT_EQ(pool.Capacity(), 100u);
}

TEST(BlockPool, AReleasedBlockIsTheNextGivenOut) {
    BlockPool pool(64);
    void* a = pool.Allocate();
    void* b = pool.Allocate();
    EXPECT_NE(a, b);
    pool.Release(a);
    EXPECT_EQ(pool.Allocate(), a);
    pool.Release(nullptr);
    pool.Release(a);
    pool.Release(b);
}

TEST(BlockPool, ABurstPastTheReserveGrowsThePool) {
    BlockPool pool(32);
    pool.Reserve(3);
    std::vector<void*> blocks;
    for (int i = 0; i < 10; ++i)
        blocks.push_back(pool.Allocate());
    EXPECT_GE(pool.Capacity(), 10u);
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), 10u);
    // Topping up counts only the free blocks.
    pool.Reserve(pool.FreeCount() + 5);
    const std::size_t grown = pool.Capacity();
    for (void* block : blocks)
        pool.Release(block);
    EXPECT_EQ(pool.FreeCount(), grown);
}

} // namespace
