/*
 * Checks the score arithmetic on fresh counters: scaling by a rate where 100000 means one times,
 * the split between the total and the categories, and the return to the starting values.
 */
#include "Game/ScoreCounter.h"

#include <gtest/gtest.h>

namespace {

TEST(ScoreCounter, AddScaledTable) {
    struct Row {
        std::int32_t rate;
        std::int64_t value;
        std::int64_t added;
    };
    // The fraction of the rate applies to whole multiples of 100000, rounded down to hundreds.
    const Row rows[] = {
        {100000, 123457, 123457}, {100000, 7, 7},          {150000, 250000, 350000}, {150000, 100, 100},
        {150000, 100000, 150000}, {150000, 199999, 249999}, {99999, 99999, 0},        {99999, 100000, 99900},
        {99999, 250000, 199900},  {250000, 300000, 750000}, {100001, 2000000, 2000000},
    };
    // For 99999 x 250000 the rate has no whole part, so the two full multiples of 100000 give 2 *
    // 99999 = 199998, rounded down to 199900.
    for (const Row& r : rows) {
        ScoreCounter s;
        s.rate = r.rate;
        s.AddScaled(r.value, 2);
        EXPECT_EQ(s.total, r.added) << r.rate << " x " << r.value;
        EXPECT_EQ(s.categories[2], r.added) << r.rate << " x " << r.value;
        EXPECT_EQ(s.categories[0], 0);
    }
}

TEST(ScoreCounter, CategoriesOutsideTheRangeChangeOnlyTheTotal) {
    ScoreCounter s;
    s.AddScaled(500, 3);
    s.AddScaled(200, -1);
    EXPECT_TRUE(s.Add(5, -1));
    EXPECT_EQ(s.total, 705);
    for (std::int64_t c : s.categories)
        EXPECT_EQ(c, 0);
    // The largest unsigned 32-bit amount must widen without a sign: read as signed, it would add
    // -1.
    s.Add(0xFFFFFFFFu, 1);
    EXPECT_EQ(s.categories[1], 4294967295LL);
    s.AddScaled(100, 0);
    EXPECT_EQ(s.categories[0], 100);
    EXPECT_EQ(s.total, 705 + 4294967295LL + 100);
}

TEST(ScoreCounter, ResetRestoresTheRate) {
    ScoreCounter s;
    s.rate = 150000;
    s.Add(9, 0);
    s.Reset();
    EXPECT_EQ(s.total, 0);
    EXPECT_EQ(s.categories[0], 0);
    EXPECT_EQ(s.rate, 100000);
}

} // namespace
