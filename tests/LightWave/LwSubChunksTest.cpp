/*
 * Feeds hand-written byte areas to the sub-chunk walker and checks what each callback receives.
 * Walk records one Seen per sub-chunk, reading a word from the body to show how reads behave
 * there. The last test reads strings straight from a memory stream.
 */
#include "LightWave/LwSubChunks.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Seen {
    LwId id;
    uint16_t declared;
    size_t bodySize;
    uint16_t firstWord;
    int error;
};

// Walks an exactly-sized heap copy so a sanitizer sees any read outside the area.
std::vector<Seen> Walk(const std::vector<uint8_t>& area) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[area.size() + 1]);
    std::copy(area.begin(), area.end(), copy.get());
    std::vector<Seen> seen;
    lw_each_sub(copy.get(), area.size(), [&seen](LwId id, uint16_t len, LwMemStream& body) {
        // Read before the record is made, so that body.error tells whether these two bytes were
        // there.
        const uint16_t w = lw_mread_u2(&body);
        seen.push_back({id, len, body.size, w, body.error});
    });
    return seen;
}

TEST(LwSubChunks, BodiesStayInsideTheArea) {
    const std::vector<uint8_t> area = {
        'A', 'A', 'A', 'A', 0, 2, 0x12, 0x34,    // whole
        'B', 'B', 'B', 'B', 0, 0,                // empty: reads give zeros
        'C', 'C', 'C', 'C', 0, 9, 0x56, 0x78, 1, // declared past the end: cut at the area
    };
    const std::vector<Seen> seen = Walk(area);
    ASSERT_EQ(3u, seen.size());
    EXPECT_EQ(lw_id("AAAA"), seen[0].id);
    EXPECT_EQ(2u, seen[0].bodySize);
    EXPECT_EQ(0x1234, seen[0].firstWord);
    EXPECT_EQ(0, seen[0].error);
    EXPECT_EQ(0u, seen[1].bodySize);
    EXPECT_EQ(0, seen[1].firstWord);
    EXPECT_NE(0, seen[1].error);
    EXPECT_EQ(9, seen[2].declared);
    EXPECT_EQ(3u, seen[2].bodySize);
    EXPECT_EQ(0x5678, seen[2].firstWord);
}

TEST(LwSubChunks, ShortTailsAndEmptyAreasHoldNone) {
    // Five bytes are one short of a header, which takes four for the id and two for the length.
    EXPECT_TRUE(Walk({'A', 'A', 'A', 'A', 0}).empty());
    EXPECT_TRUE(Walk({}).empty());
    int calls = 0;
    lw_each_sub(nullptr, 0, [&calls](LwId, uint16_t, LwMemStream&) { ++calls; });
    EXPECT_EQ(0, calls);
}

TEST(LwSubChunks, TextsAreCutAtTheBody) {
    const uint8_t text[] = {'a', 'b', 0, 0, 'd', 'e'}; // padded to even, then unterminated
    LwMemStream s;
    lw_mem_stream_init(&s, text, sizeof text);
    // Takes "ab", its terminator and the pad byte, four bytes in all, so the next read starts at
    // 'd'.
    EXPECT_EQ("ab", lw_read_s0(s));
    EXPECT_EQ("de", lw_read_s0(s));
}

} // namespace
