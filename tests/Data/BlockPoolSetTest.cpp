// Block pools by size class: sizes share a class up to the next step, a class past its reserve
// grows, counts of blocks in use follow allocations, and sizes past the largest class come from
// the heap.
#include "Data/BlockPoolSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

TEST(BlockPoolSet, SizesShareAClassUpToTheNextStep) {
    BlockPoolSet pools;
    const struct {
        std::size_t a;
        std::size_t b;
        bool shared;
    } cases[] = {{1, 16, true}, {16, 17, false}, {17, 32, true}, {0, 1, true}, {1009, 1024, true}, {1008, 1009, false}};
    for (const auto& c : cases) {
        void* block = pools.Allocate(c.a);
        EXPECT_EQ(pools.InUse(c.b) == 1, c.shared) << c.a << " and " << c.b;
        pools.Release(block, c.a);
        EXPECT_EQ(pools.InUse(c.a), 0u);
    }
}

TEST(BlockPoolSet, AClassPastItsReserveGrowsAndCountsWhatIsInUse) {
    BlockPoolSet pools;
    pools.Reserve(200, 4);
    std::vector<void*> blocks;
    for (int i = 0; i < 1000; ++i) {
        blocks.push_back(pools.Allocate(200));
        std::memset(blocks.back(), i, 200);
    }
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
    EXPECT_EQ(pools.InUse(200), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(*static_cast<unsigned char*>(blocks[i]), static_cast<unsigned char>(i));
    for (void* block : blocks)
        pools.Release(block, 200);
    EXPECT_EQ(pools.InUse(200), 0u);
    EXPECT_EQ(pools.MostInUse(200), 1000u);
}

TEST(BlockPoolSet, SizesPastTheLargestClassComeFromTheHeap) {
    BlockPoolSet pools;
    pools.Reserve(BlockPoolSet::kLargest + 1, 10);
    void* large = pools.Allocate(BlockPoolSet::kLargest + 1);
    std::memset(large, 1, BlockPoolSet::kLargest + 1);
    EXPECT_EQ(pools.InUse(BlockPoolSet::kLargest + 1), 0u);
    pools.Release(large, BlockPoolSet::kLargest + 1);
    pools.Release(nullptr, 64);
    EXPECT_EQ(pools.InUse(64), 0u);
}

} // namespace
