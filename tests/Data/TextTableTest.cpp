#include "Data/TextScramble.h"
#include "Data/TextTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Entries() {
    std::vector<std::string> texts;
    for (std::size_t offset = 0; offset < TextTable::Size();) {
        const char* text = Txt(static_cast<TextId>(offset));
        texts.emplace_back(text);
        offset += std::strlen(text) + 1;
    }
    return texts;
}

} // namespace

TEST(TextTable, ReadableAfterStartUpAndSecondCallChangesNothing) {
    TextTable::Unscramble();
    ASSERT_TRUE(TextTable::IsReadable());
    ASSERT_NE(gTextTable, nullptr);
    EXPECT_STREQ(Txt(0), "");
    const std::vector<std::string> before = Entries();
    TextTable::Unscramble();
    EXPECT_EQ(Entries(), before);
}

TEST(TextTable, ScrambleRoundTripsAndHidesText) {
    const std::string plain = std::string("alpha.qmb") + '\0' + "beta gamma";
    std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    textscramble::Apply(bytes.data(), bytes.size(), true);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("qmb"), std::string::npos);
    textscramble::Apply(bytes.data(), bytes.size(), false);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), plain);
}

// A text may also stand in the program as an ordinary literal, but a run of the table that spans
// the end of one entry and the start of the next can only come from the table itself.
TEST(TextTable, TheTableIsNotStoredReadable) {
    std::ifstream exe("/proc/self/exe", std::ios::binary);
    ASSERT_TRUE(exe);
    const std::string image((std::istreambuf_iterator<char>(exe)), std::istreambuf_iterator<char>());
    const std::string table(gTextTable, TextTable::Size());
    constexpr std::size_t kWindow = 24;
    int checked = 0;
    for (std::size_t nul = table.find('\0', kWindow / 2); nul != std::string::npos && nul + kWindow / 2 < table.size();
         nul = table.find('\0', nul + kWindow)) {
        const std::string window = table.substr(nul - kWindow / 2, kWindow);
        ++checked;
        EXPECT_EQ(image.find(window), std::string::npos) << "table bytes near offset " << nul;
    }
    if (checked == 0) {
        GTEST_SKIP() << "table too small to look for";
    }
}
