#include "Graphics/NodeRegistry.h"

#include "Graphics/SceneNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace {

TEST(NodeRegistryTest, HandsOutTheLowestFreeIdAndAppendsWhenNoneIsFree) {
    SceneNode n;
    NodeRegistry reg;
    for (int i = 0; i < 5; ++i)
        reg.Set(reg.Allocate(), &n);
    reg.Release(3);
    reg.Release(1);
    EXPECT_EQ(reg.Get(1), nullptr);
    EXPECT_EQ(reg.Allocate(), 1);
    // Taken at once, though still empty: the next call does not hand it out again.
    EXPECT_EQ(reg.Allocate(), 3);
    EXPECT_EQ(reg.Allocate(), 5);
    EXPECT_EQ(reg.Size(), 6u);
    // Stored far past the end: the entries skipped over are free, lowest first.
    reg.Set(9, &n);
    EXPECT_EQ(reg.Get(9), &n);
    EXPECT_EQ(reg.Allocate(), 6);
    // Ids outside the registry are nobody's.
    reg.Release(-1);
    reg.Release(100);
    EXPECT_EQ(reg.Get(-1), nullptr);
    EXPECT_EQ(reg.Get(100), nullptr);
    reg.Clear();
    EXPECT_EQ(reg.Size(), 0u);
    EXPECT_EQ(reg.Allocate(), 0);
}

// Against a sorted set of the empty entries (the first of them, else a new one at the end) over
// enough entries for three summary levels, taking and freeing in runs and scattered.
TEST(NodeRegistryTest, AgreesWithTheFirstEmptyEntryOfASortedSet) {
    SceneNode n;
    NodeRegistry reg;
    std::set<int> empty;
    int size = 0;
    std::uint32_t lcg = 12345;
    for (int step = 0; step < 60000; ++step) {
        lcg = lcg * 1664525u + 1013904223u;
        const bool grow = step < 9000 || (lcg >> 28) < 9;
        if (grow || size == 0) {
            const int expected = empty.empty() ? size : *empty.begin();
            const int id = reg.Allocate();
            ASSERT_EQ(id, expected) << "step " << step;
            if (id == size)
                ++size;
            empty.erase(id);
            reg.Set(id, &n);
        } else {
            // Mostly near the front, sometimes anywhere, sometimes a run of a hundred at once.
            const int span = (lcg >> 8) % 4 == 0 ? size : std::min(size, 200);
            const int first = static_cast<int>((lcg >> 12) % static_cast<std::uint32_t>(span));
            const int run = (lcg >> 20) % 3 == 0 ? 100 : 1;
            for (int i = first; i < first + run && i < size; ++i) {
                empty.insert(i);
                reg.Release(i);
            }
        }
        ASSERT_EQ(reg.Size(), static_cast<std::size_t>(size));
    }
    for (int i = 0; i < size; ++i)
        ASSERT_EQ(reg.Get(i) == nullptr, empty.count(i) == 1) << i;
}

} // namespace
