/*
 * Checks that FormatString expands printf-style arguments and returns output of no characters or
 * of thousands whole.
 */
#include "Data/StringFormat.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringFormatTest, FormatsArguments) {
    EXPECT_EQ(FormatString("PL%d.%04d %s", 1, 23, "ok"), "PL1.0023 ok");
}

TEST(StringFormatTest, EmptyOutputGivesEmptyString) {
    EXPECT_EQ(FormatString("%s", ""), "");
}

TEST(StringFormatTest, LongOutputIsNotTruncated) {
    const std::string part(1000, 'x');
    const std::string text = FormatString("<%s|%s>", part.c_str(), part.c_str());
    // Two parts of 1000 plus three literal characters, with the bar at 1 + 1000.
    ASSERT_EQ(text.size(), 2003u);
    EXPECT_EQ(text.front(), '<');
    EXPECT_EQ(text[1001], '|');
    EXPECT_EQ(text.back(), '>');
}
