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
    const std::string plain = "data%02d.qmb\0QUILLFIRE#.qfsys";
    std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    textscramble::Apply(bytes.data(), bytes.size(), true);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("qmb"), std::string::npos);
    textscramble::Apply(bytes.data(), bytes.size(), false);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), plain);
}

TEST(TextTable, LongEntriesDoNotAppearReadableInTheProgramFile) {
    std::ifstream exe("/proc/self/exe", std::ios::binary);
    ASSERT_TRUE(exe);
    const std::string image((std::istreambuf_iterator<char>(exe)), std::istreambuf_iterator<char>());
    int checked = 0;
    for (const std::string& text : Entries()) {
        if (text.size() < 12) {
            continue;
        }
        ++checked;
        EXPECT_EQ(image.find(text), std::string::npos) << text;
    }
    if (checked == 0) {
        GTEST_SKIP() << "no entry long enough to look for";
    }
}
