#include "Data/TextScramble.h"
#include "Data/TextTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <unordered_map>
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

std::uint64_t Prefix(const char* bytes) {
    std::uint64_t prefix = 0;
    std::memcpy(&prefix, bytes, sizeof prefix);
    return prefix;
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
    std::ifstream exe("/proc/self/exe", std::ios::binary | std::ios::ate);
    ASSERT_TRUE(exe);
    std::string image(static_cast<std::size_t>(exe.tellg()), '\0');
    exe.seekg(0);
    ASSERT_TRUE(exe.read(image.data(), static_cast<std::streamsize>(image.size())));
    const std::string table(gTextTable, TextTable::Size());
    constexpr std::size_t kWindow = 24;
    // Windows by their first eight bytes; the program is scanned once against all of them, since
    // a search of its hundred megabytes per window takes minutes.
    std::unordered_multimap<std::uint64_t, std::size_t> windowAt;
    for (std::size_t nul = table.find('\0', kWindow / 2); nul != std::string::npos && nul + kWindow / 2 < table.size();
         nul = table.find('\0', nul + kWindow))
        windowAt.emplace(Prefix(table.data() + nul - kWindow / 2), nul);
    if (windowAt.empty()) {
        GTEST_SKIP() << "table too small to look for";
    }
    std::vector<bool> maybe(std::size_t{1} << 20);
    const auto slot = [&](std::uint64_t prefix) { return (prefix * 0x9E3779B97F4A7C15ull) >> 44; };
    for (const auto& [prefix, nul] : windowAt)
        maybe[slot(prefix)] = true;
    std::set<std::size_t> found;
    for (std::size_t at = 0; at + kWindow <= image.size(); ++at) {
        const std::uint64_t prefix = Prefix(image.data() + at);
        if (!maybe[slot(prefix)])
            continue;
        const auto [first, last] = windowAt.equal_range(prefix);
        for (auto it = first; it != last; ++it)
            if (image.compare(at, kWindow, table, it->second - kWindow / 2, kWindow) == 0)
                found.insert(it->second);
    }
    for (const std::size_t nul : found)
        ADD_FAILURE() << "table bytes near offset " << nul << " stand readable in the program";
}
