/*
 * Checks that TokenList turns text and numbers into string tokens in call order, with number
 * formatting independent of the global locale.
 */
#include "Game/TokenList.h"

#include <gtest/gtest.h>

#include <locale>
#include <string>
#include <vector>

namespace {

// A locale that writes a decimal comma and groups thousands.
struct CommaPunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

TEST(TokenList, AddersFormatAndChain) {
    // Floats keep six significant digits without trailing zeros, so 1234567 becomes 1.23457e+06; a
    // null text becomes an empty token.
    TokenList t;
    t.AddText("EnemyA").AddString("escort").AddFloat(0.5f).AddFloat(100.0f).AddFloat(1234567.0f).AddFloat(-2.25f)
        .AddFloat(0.1f).AddInt(-7).AddInt(12345).AddText(nullptr);
    const std::vector<std::string> expected = {"EnemyA", "escort", "0.5", "100",   "1.23457e+06",
                                               "-2.25",  "0.1",    "-7",  "12345", ""};
    EXPECT_EQ(t.tokens, expected);
}

TEST(TokenList, NumbersIgnoreTheGlobalLocale) {
    // The locale owns the new facet and deletes it.
    const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    TokenList t;
    t.AddFloat(0.5f).AddFloat(1234.5f).AddInt(12345);
    // Restored before the check, so later tests see the old locale.
    std::locale::global(saved);
    EXPECT_EQ(t.tokens, (std::vector<std::string>{"0.5", "1234.5", "12345"}));
}

} // namespace
