/*
 * Checks that LwCornerArray behaves like a vector of int32_t whether its entries sit inside the
 * record or in a separate block. One test copies, assigns and moves arrays of several lengths, the
 * other changes a single array step by step, so each of its checks depends on the calls before it.
 */
#include "LightWave/LwCornerArray.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<int32_t> Values(const LwCornerArray& a) {
    return a.ToVector();
}

// Arrays in the record and in a block of their own, through every way a value can change hands.
TEST(LwCornerArray, KeepsItsEntriesInAndOutOfTheRecord) {
    for (int count : {0, 3, 4, 5, 9}) {
        std::vector<int32_t> expected;
        LwCornerArray a;
        for (int i = 0; i < count; ++i) {
            a.push_back(10 * i);
            expected.push_back(10 * i);
        }
        SCOPED_TRACE(count);
        EXPECT_EQ(Values(a), expected);
        LwCornerArray copy(a);
        EXPECT_EQ(Values(copy), expected);
        // Starts with entries of its own, so the assignment has to replace them and not add to
        // them.
        LwCornerArray assigned{7, 8};
        assigned = copy;
        EXPECT_EQ(Values(assigned), expected);
        LwCornerArray moved(std::move(copy));
        EXPECT_EQ(Values(moved), expected);
        EXPECT_TRUE(copy.empty());
        LwCornerArray target{1, 2, 3, 4, 5, 6};
        target = std::move(moved);
        EXPECT_EQ(Values(target), expected);
        // Moved-from arrays are empty and usable again.
        moved.push_back(42);
        EXPECT_EQ(Values(moved), (std::vector<int32_t>{42}));
    }
}

TEST(LwCornerArray, AssignResizeAndShrinkKeepWhatTheySay) {
    LwCornerArray a;
    const int32_t six[6] = {1, 2, 3, 4, 5, 6};
    a.assign(six, six + 6);
    EXPECT_EQ(a.size(), 6u);
    a.assign(six + 3, six + 6);
    EXPECT_EQ(Values(a), (std::vector<int32_t>{4, 5, 6})) << "a shorter range in the block it has";
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), size_t(LwCornerArray::kInline));
    EXPECT_EQ(Values(a), (std::vector<int32_t>{4, 5, 6}));
    // Only the two new places get -1; the three entries already there stay.
    a.resize(5, -1);
    EXPECT_EQ(Values(a), (std::vector<int32_t>{4, 5, 6, -1, -1}));
    // Two integers mean a count and a value here, not a range of iterators.
    a.assign(2, 9);
    EXPECT_EQ(Values(a), (std::vector<int32_t>{9, 9}));
    // An assignment that released its storage before copying would lose both entries here.
    a = a;
    EXPECT_EQ(Values(a), (std::vector<int32_t>{9, 9})) << "assigned to itself";
    EXPECT_TRUE(a == (std::vector<int32_t>{9, 9}));
    EXPECT_FALSE(a == (LwCornerArray{9, 9, 9}));
}

} // namespace
