/*
 * Checks the text returned as one NumberText object is asked for changing numbers and formats.
 */
#include "Visual/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(NumberText, FormatsAgainOnlyWhenTheNumberOrTheFormatChanges) {
    NumberText<int> text;
    const char* plain = "%d";
    const char* padded = "%05d";
    struct Step {
        const char* format;
        int value;
        const char* expected;
    };
    // Format and value change one at a time, so a cache keyed on just one of them would return
    // stale text.
    const Step steps[] = {
        {plain, 0, "0"},   {plain, 0, "0"},       {plain, 1234, "1234"},
        {padded, 1234, "01234"}, {padded, -7, "-0007"}, {plain, -7, "-7"},
    };
    for (const Step& step : steps)
        EXPECT_EQ(std::string(text.Of(step.format, step.value)), step.expected) << step.value;
}

TEST(NumberText, FloatingValuesCompareBitForBit) {
    NumberText<double> text;
    EXPECT_EQ(std::string(text.Of("%.1f", 59.96)), "60.0");
    EXPECT_EQ(std::string(text.Of("%.1f", 59.94)), "59.9");
    EXPECT_EQ(std::string(text.Of("%.1f", std::nan(""))), "nan");
    EXPECT_EQ(std::string(text.Of("%.1f", -0.0)), "-0.0");
    // 0.0 equals -0.0 under ==, so comparing by value would give back the "-0.0" kept from the
    // call before.
    EXPECT_EQ(std::string(text.Of("%.1f", 0.0)), "0.0");
}

} // namespace
