/*
 * Checks that a clip body read into an LwClip and written out again gives the expected bytes.
 * Parse fills the record from a body built with LwoWriter. Write allocates exactly what
 * lw_clip_size reports and expects lw_write_clip to fill it, so each round trip also checks that
 * the two functions agree.
 */
#include "LightWave/LwWriteClip.h"
#include "Support/LwoWriter.h"

#include <gtest/gtest.h>

namespace {

LwClip Parse(const std::vector<uint8_t>& body) {
    LwClip c;
    lw_read_clip(nullptr, body.size(), body.data(), &c);
    return c;
}

std::vector<uint8_t> Write(LwClip& c) {
    std::vector<uint8_t> out(size_t(lw_clip_size(nullptr, &c)));
    EXPECT_EQ(lw_write_clip(nullptr, out.data(), out.size(), &c), int(out.size()));
    return out;
}

// Every sub-chunk the body can hold, written in table order, comes back byte for byte.
TEST(LwWriteClip, BodyInTableOrderRoundTrips) {
    LwoWriter w;
    w.BeginSub("STIL").S0("images/wood.tga").End();
    w.BeginSub("ISEQ").U1(3).U1(1).I2(-2).I2(0).I2(1).I2(30).S0("seq/frame").S0(".tga").End();
    w.BeginSub("ANIM").S0("anim.avi").S0("server").End();
    w.BeginSub("XREF").U4(4).S0("other").End();
    w.BeginSub("STCC").I2(-1).I2(5).S0("cycle").End();
    w.BeginSub("CONT").F4(0.5f).Vx(0).End();
    // 0xFF00 is the first index that takes the four-byte form, so both index widths occur in this
    // body.
    w.BeginSub("BRIT").F4(0.25f).Vx(0xFF00).End();
    w.BeginSub("SATR").F4(1).Vx(1).End();
    w.BeginSub("HUE ").F4(2).Vx(0).End();
    w.BeginSub("GAMM").F4(2.2f).Vx(0).End();
    w.BeginSub("NEGA").U2(1).End();
    w.BeginSub("CROP").F4(0).F4(0.1f).F4(0.9f).F4(1).End();
    w.BeginSub("ALPH").Vx(2).End();
    w.BeginSub("COMP").Vx(3).F4(0.5f).Vx(0).End();
    w.BeginSub("IFLT").S0("blur").U2(1).U4(0x01020304).End();
    w.BeginSub("PFLT").S0("px").U2(2).End();
    w.BeginSub("FLAG").U4(0xA0B0C0D0).End();
    w.BeginSub("TIME").F4(1).F4(2).F4(3).End();
    w.BeginSub("AMOD").U2(2).End();
    const std::vector<uint8_t>& body = w.Bytes();
    LwClip c = Parse(body);
    EXPECT_EQ(lw_clip_size(nullptr, &c), int(body.size()));
    EXPECT_EQ(Write(c), body);
    ASSERT_TRUE(c.sequence);
    // Two single bytes and four 16-bit numbers make 10, "seq/frame" with its terminator makes 10,
    // and ".tga" with its terminator is 5, padded to 6.
    EXPECT_EQ(c.sequence->size, 10 + 10 + 6);
}

// Sub-chunks come out in table order whatever order the file had; the display name follows the
// order written.
TEST(LwWriteClip, FileOrderBecomesTableOrder) {
    LwoWriter w;
    w.BeginSub("AMOD").U2(1).End();
    w.BeginSub("STIL").S0("a.tga").End();
    LwClip c = Parse(w.Bytes());
    const std::vector<uint8_t> out = Write(c);
    LwoWriter expected;
    expected.BeginSub("STIL").S0("a.tga").End().BeginSub("AMOD").U2(1).End();
    EXPECT_EQ(out, expected.Bytes());
}

TEST(LwWriteClip, RefusesSmallBuffersAndEmptyClips) {
    LwClip empty;
    // Zero serves both as the size of a clip with nothing in it and as the answer for a null clip.
    EXPECT_EQ(lw_clip_size(nullptr, &empty), 0);
    uint8_t buffer[8] = {};
    EXPECT_EQ(lw_write_clip(nullptr, buffer, sizeof buffer, &empty), 0);
    LwoWriter w;
    w.BeginSub("STIL").S0("images/a.tga").End();
    LwClip c = Parse(w.Bytes());
    // The body needs 6 bytes of sub-chunk header and 14 for the padded name, 20 in all, so 8 are
    // too few and nothing is reported as written.
    EXPECT_EQ(lw_write_clip(nullptr, buffer, sizeof buffer, &c), 0);
    EXPECT_EQ(lw_clip_size(nullptr, nullptr), 0);
}

} // namespace
