/*
 * Checks a table of integers kept by name: absent names read as zero, arithmetic creates them, and
 * iteration follows name order. A revision number tells when the table has changed.
 */
#include "Game/NamedCounters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(NamedCounters, MissingNameReadsZeroAndSetReplaces) {
    NamedCounters counters;
    EXPECT_EQ(counters.Get("ending1"), 0);
    counters.Set("ending1", 3);
    counters.Set("ending1", -2);
    EXPECT_EQ(counters.Get("ending1"), -2);
    // Names are case-sensitive, so this is a different, absent counter.
    EXPECT_EQ(counters.Get("Ending1"), 0);
    counters.Clear();
    EXPECT_EQ(counters.Get("ending1"), 0);
}

TEST(NamedCounters, ArithmeticOnMissingAndPresentNames) {
    NamedCounters counters;
    counters.Increment("kills");
    EXPECT_EQ(counters.Get("kills"), 1);
    counters.Decrement("lost");
    EXPECT_EQ(counters.Get("lost"), -1);
    counters.Add("kills", 41);
    EXPECT_EQ(counters.Get("kills"), 42);
    // Adding one to the largest int wraps to the smallest rather than stopping there.
    counters.Set("big", INT_MAX);
    counters.Increment("big");
    EXPECT_EQ(counters.Get("big"), INT_MIN);
    counters.Erase("lost");
    // Erasing an absent name is allowed.
    counters.Erase("never set");
    EXPECT_EQ(counters.Get("lost"), 0);
    EXPECT_FALSE(counters.Empty());
}

TEST(NamedCounters, WalkedInNameOrderWhateverTheInsertionOrder) {
    NamedCounters counters;
    for (const char* name : {"zeta", "alpha", "mid", "Beta"})
        counters.Increment(name);
    std::vector<std::string> names;
    for (const auto& [name, value] : counters.Values())
        names.push_back(name);
    // Uppercase letters have lower character codes than lowercase ones, so Beta comes before
    // alpha.
    EXPECT_EQ(names, (std::vector<std::string>{"Beta", "alpha", "mid", "zeta"}));
}

TEST(NamedCounters, TheRevisionMovesWithEveryChangeAndIsNeverShared) {
    NamedCounters a;
    NamedCounters b;
    EXPECT_NE(a.Revision(), b.Revision());
    std::uint64_t seen = a.Revision();
    // Each call compares with the revision seen by the previous call and then remembers the new
    // one, so a check covers just the change before it.
    const auto moved = [&a, &seen] {
        const bool changed = a.Revision() != seen;
        seen = a.Revision();
        return changed;
    };
    a.Set("x", 1);
    EXPECT_TRUE(moved());
    EXPECT_EQ(a.Get("x"), 1);
    EXPECT_FALSE(moved());
    a.Add("x", 2);
    EXPECT_TRUE(moved());
    a.Increment("y");
    EXPECT_TRUE(moved());
    a.Erase("y");
    EXPECT_TRUE(moved());
    a.Clear();
    EXPECT_TRUE(moved());
    b.Set("x", 1);
    EXPECT_NE(a.Revision(), b.Revision());
}

} // namespace
