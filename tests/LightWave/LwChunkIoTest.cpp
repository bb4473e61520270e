/*
 * Tests the readers and writers for big-endian chunk data, and the tracker that records memory
 * blocks. Most stream tests compare exact bytes and the returned sizes, which include padding,
 * then read the bytes back. The remaining ones cover the measuring pass, input that ends too early
 * and strings too long for their buffer. The tracker tests watch its entry and byte counters
 * through allocation, resizing and release.
 */
#include "LightWave/LwChunkIo.h"
#include "LightWave/LwMemoryTracker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Returns just the bytes written, by cutting the buffer to the returned length. The 0xEE filler
// keeps a byte that was skipped from passing as a written zero.
std::vector<uint8_t> WriteVx(uint32_t v) {
    std::vector<uint8_t> buf(8, 0xEE);
    LwMemStream s;
    lw_mem_stream_init_write(&s, buf.data(), buf.size());
    int n = lw_mput_vx(v, &s);
    buf.resize(size_t(n));
    return buf;
}

struct VxCase {
    uint32_t value;
    std::vector<uint8_t> bytes;
};

TEST(LwChunkIo, VxEncodesShortAndLongForms) {
    // Values up to 0xFEFF take two bytes. From 0xFF00 on the first byte would be 0xFF, which marks
    // the long form of that byte and three value bytes.
    const VxCase cases[] = {
        {0xFEFF, {0xFE, 0xFF}},
        {0xFF00, {0xFF, 0x00, 0xFF, 0x00}},
        {0x123456, {0xFF, 0x12, 0x34, 0x56}},
        {0, {0x00, 0x00}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WriteVx(c.value), c.bytes) << c.value;
        EXPECT_EQ(lw_vx_size(c.value), int(c.bytes.size()));
        LwMemStream s;
        lw_mem_stream_init(&s, c.bytes.data(), c.bytes.size());
        uint32_t back = 0;
        EXPECT_EQ(lw_mget_vx(&back, &s), int(c.bytes.size()));
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(s.error, 0);
    }
}

TEST(LwChunkIo, S0IsTerminatedAndPaddedToEvenLength) {
    // The terminator counts towards the even length: "ab" needs three bytes and gets a fourth,
    // while "abc" fills four exactly.
    const struct {
        const char* text;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"", {0, 0}},
        {"a", {'a', 0}},
        {"ab", {'a', 'b', 0, 0}},
        {"abc", {'a', 'b', 'c', 0}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> buf(8, 0xEE);
        LwMemStream w;
        lw_mem_stream_init_write(&w, buf.data(), buf.size());
        int n = lw_mput_s0(c.text, &w);
        EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + n), c.bytes) << c.text;
        EXPECT_EQ(lw_s0_size(c.text), int(c.bytes.size()));
        LwMemStream r;
        lw_mem_stream_init(&r, c.bytes.data(), c.bytes.size());
        char text[16];
        EXPECT_EQ(lw_mget_s0(text, sizeof text, &r), int(c.bytes.size()));
        EXPECT_STREQ(text, c.text);
    }
}

TEST(LwChunkIo, Id4ReadsAsTextAndAsValue) {
    const uint8_t bytes[] = {0x4C, 0x57, 0x4F, 0x32};
    LwMemStream s;
    lw_mem_stream_init(&s, bytes, 4);
    char id[5];
    EXPECT_EQ(lw_mget_id4(id, &s), 4);
    EXPECT_STREQ(id, "LWO2");
    lw_mem_stream_init(&s, bytes, 4);
    EXPECT_EQ(lw_mread_u4(&s), 0x4C574F32u);
    EXPECT_EQ(lw_id("LWO2"), 0x4C574F32u);
}

TEST(LwChunkIo, MeasuringWriterCountsThenRefusesTheWritePass) {
    LwFileStream s;
    // A stream without a file only counts. The three items take 4 bytes each, "ab" having a
    // terminator and a pad byte, which makes 12.
    lw_file_stream_init(&s, nullptr);
    uint32_t v = 7;
    EXPECT_EQ(lw_fput_id4(lw_id("FORM"), &s), 1);
    EXPECT_EQ(lw_fput_u4(&v, 1, &s), 1);
    EXPECT_EQ(lw_fput_s0("ab", &s), 1);
    EXPECT_EQ(s.count, 12);
    EXPECT_EQ(s.error, 0);
    // Pass 1 is the writing pass, which must fail here because there is no file, and the count
    // then stays as measured.
    s.pass = 1;
    EXPECT_EQ(lw_fput_bytes(&v, 0, &s), 0);
    EXPECT_EQ(s.error, 0) << "an empty item raises nothing";
    EXPECT_EQ(lw_fput_id4(lw_id("FORM"), &s), 0);
    EXPECT_EQ(s.error, 1);
    EXPECT_EQ(s.count, 12);
}

TEST(LwChunkIo, ReadsPastTheEndYieldZerosAndStayInsideTheBuffer) {
    // Exactly-sized heap buffer so that a sanitizer sees any overrun.
    auto* buf = static_cast<uint8_t*>(malloc(3));
    buf[0] = 0x12;
    buf[1] = 0x34;
    buf[2] = 0x56;
    LwMemStream s;
    lw_mem_stream_init(&s, buf, 3);
    uint32_t v[2] = {1, 1};
    EXPECT_EQ(lw_mget_u4(v, 2, &s), 8);
    // The three bytes present fill the high end of the first value, and the missing fourth reads
    // as zero.
    EXPECT_EQ(v[0], 0x12345600u);
    EXPECT_EQ(v[1], 0u);
    EXPECT_EQ(s.error, 1);
    EXPECT_EQ(s.count, 8u) << "the count advances so body loops end";
    EXPECT_EQ(lw_mem_left(&s), 0u);
    char text[8];
    lw_mem_stream_init(&s, buf, 3);
    // The missing terminator is read as zero, so the text still ends properly and the size is 4,
    // but the error is set.
    EXPECT_EQ(lw_mget_s0(text, sizeof text, &s), 4);
    EXPECT_STREQ(text, "\x12\x34\x56");
    EXPECT_EQ(s.error, 1);
    free(buf);
}

TEST(LwChunkIo, LongStringsAreCutToTheBuffer) {
    std::vector<uint8_t> bytes(300, 'x');
    bytes.push_back(0);
    bytes.push_back(0);
    LwMemStream s;
    lw_mem_stream_init(&s, bytes.data(), bytes.size());
    char text[256];
    // The whole item of 300 characters, terminator and pad byte is consumed, although only 255
    // characters and a terminator fit into the text. The next read therefore starts at the right
    // place.
    EXPECT_EQ(lw_mget_s0(text, sizeof text, &s), 302);
    EXPECT_EQ(strlen(text), 255u);
    EXPECT_EQ(lw_mem_left(&s), 0u);
}

TEST(LwMemoryTracker, KeepsAllocatingWhenTheTableIsFull) {
    LwMemoryTracker* t = lw_memtrack_create();
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 32767; ++i)
        ASSERT_NE(t->alloc(t, 1), nullptr);
    EXPECT_EQ(t->entryCount, 32767);
    EXPECT_EQ(t->byteTotal, 32767);
    void* extra = t->alloc(t, 10);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(t->entryCount, 32767);
    // The byte total grows by 10 even though the full table has no entry for the block.
    EXPECT_EQ(t->byteTotal, 32777);
    free(extra); // not recorded, so its owner releases it
    lw_memtrack_destroy(&t);
    EXPECT_EQ(t, nullptr);
}

TEST(LwMemoryTracker, FreeingAnUnrecordedBlockChangesNothing) {
    LwMemoryTracker* t = lw_memtrack_create();
    void* mine = malloc(16);
    void* tracked = t->alloc(t, 8);
    EXPECT_EQ(t->alloc(t, 0), nullptr);
    t->free(t, mine);
    EXPECT_EQ(t->byteTotal, 8);
    t->free(t, tracked);
    EXPECT_EQ(t->byteTotal, 0);
    // Releasing a block lowers the byte total but not the entry count, and the request for zero
    // bytes added no entry.
    EXPECT_EQ(t->entryCount, 1);
    // Resizing from null acts as an allocation, and the next resize replaces 4 bytes by 12 in the
    // total instead of adding to it.
    void* grown = t->realloc(t, nullptr, 4);
    grown = t->realloc(t, grown, 12);
    EXPECT_EQ(t->byteTotal, 12);
    free(mine);
    lw_memtrack_destroy(&t);
    // The first call set the pointer to null, and destroying a null tracker is allowed.
    lw_memtrack_destroy(&t);
}

} // namespace
