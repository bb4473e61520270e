#include "Data/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace {

std::string Printed(float v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(v));
    return buffer;
}

std::string Formatted(float v) {
    char out[kGeneral6Room];
    return std::string(out, FormatGeneral6(v, out));
}

bool SameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The text is the C library's "%g" for every float: spot values, then bit patterns spread over
// every exponent, and an output stream's text for some of them.
TEST(NumberText, FormatGeneral6IsPrintfsG) {
    const float spots[] = {0.0f, -0.0f, 0.5f, 100.0f, 1234.5f, 123456.0f, 1234567.0f, 999999.5f, 9999995.0f,
                           1e-5f, 0.0001f, 1.5e-45f, 3.4028235e38f, -2.5f, 0.1f, 1.0f / 3.0f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
    for (const float v : spots)
        EXPECT_EQ(Formatted(v), Printed(v)) << Printed(v);
    std::uint32_t bits = 1;
    for (int i = 0; i < 400000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof v);
        ASSERT_EQ(Formatted(v), Printed(v)) << bits;
        if (i % 1000 == 0) {
            std::ostringstream stream;
            stream.imbue(std::locale::classic());
            stream << v;
            ASSERT_EQ(Formatted(v), stream.str()) << bits;
        }
    }
}

// Reading gives what atof and atoi give, for numbers with their leftovers and for texts that are
// no number at all.
TEST(NumberText, ReadsAsAtofAndAtoi) {
    const char* texts[] = {"", " ", "0", "-0", "+5", "-5", "+-5", "--5", " \t\n42abc", "3.75", ".5", "5.", ".", "-.",
                           "1e5", "1e", "1e+", "1E-3x", "  -12.5e2 ", "inf", "-Infinity", "nan", "-nan", "NaN(12)",
                           "0x10", "0x1p3", "-0X1.8P1", "0x", "0xg", "1e400", "-1e400", "1e-400", "4.9e-324",
                           "2.5e-310", "123456789012", "2147483647", "2147483648", "-2147483648", "-2147483649",
                           "9223372036854775807", "9223372036854775808", "-9223372036854775808",
                           "-9223372036854775809", "99999999999999999999999", "12,5", "1_000", "abc", "e5",
                           "0.1000000000000000055511151231257827", "00012", "+.e1", "7 8"};
    for (const char* t : texts) {
        EXPECT_TRUE(SameDouble(ReadLeadingDouble(t), std::atof(t))) << '"' << t << '"';
        EXPECT_EQ(ReadLeadingInt(t), std::atoi(t)) << '"' << t << '"';
    }
    // The text need not end where the number does: only the view is read.
    EXPECT_EQ(ReadLeadingDouble(std::string_view("12345", 2)), 12.0);
    EXPECT_EQ(ReadLeadingInt(std::string_view("-98765", 3)), -98);
}

// A formatted float reads back as atof reads the same text, so a spawn argument means the same
// whichever way it went.
TEST(NumberText, FormattedFloatsReadBackAsAtofReadsThem) {
    std::uint32_t bits = 99;
    for (int i = 0; i < 100000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float v = 0.0f;
        std::memcpy(&v, &bits, sizeof v);
        const std::string text = Formatted(v);
        ASSERT_TRUE(SameDouble(ReadLeadingDouble(text), std::atof(text.c_str()))) << text;
    }
}

} // namespace
