#include "Game/NamedCounters.h"

#include <gtest/gtest.h>

namespace {

TEST(NamedCounters, MissingNameReadsZeroAndSetReplaces) {
    NamedCounters counters;
    EXPECT_EQ(counters.Get("ending1"), 0);
    counters.Set("ending1", 3);
    counters.Set("ending1", -2);
    EXPECT_EQ(counters.Get("ending1"), -2);
    EXPECT_EQ(counters.Get("Ending1"), 0);
    counters.Clear();
    EXPECT_EQ(counters.Get("ending1"), 0);
}

} // namespace
