/*
 * Builds surface bodies with LwoWriter, parses them through Parse and checks which fields come out
 * filled. A body is a run of sub-chunks, so a test writes the ones it needs and expects others to
 * stay unset. Image layers nest their sub-chunks inside a BLOK, and the lookup by channel works on
 * the parsed blocks. The last test cuts a body short to see what becomes of the missing bytes.
 */
#include "LightWave/LwSurface2.h"
#include "Support/LwoWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::unique_ptr<LwSurface> Parse(const std::vector<uint8_t>& area) {
    // An exactly-sized heap copy so a sanitizer sees any read past the area.
    uint8_t* copy = static_cast<uint8_t*>(malloc(area.size() ? area.size() : 1));
    if (!area.empty())
        memcpy(copy, area.data(), area.size());
    // With a null result argument the reader allocates the surface, which the unique_ptr then
    // owns. The area is freed before a test looks at the surface, so strings such as the VCOL name
    // must be copies.
    std::unique_ptr<LwSurface> s(lw_read_surf2(nullptr, area.size(), copy, nullptr));
    free(copy);
    return s;
}

TEST(LwSurface2, ColourOnlyArea) {
    LwoWriter w;
    w.BeginSub("COLR").Vec(0.5f, 0.25f, 1).Vx(0).End();
    auto s = Parse(w.Bytes());
    ASSERT_TRUE(s->colour);
    // Three 4-byte floats and a 2-byte index.
    EXPECT_EQ(s->colour->size, 14);
    EXPECT_FLOAT_EQ(s->colour->rgb[1], 0.25f);
    EXPECT_FALSE(s->diffuse);
    EXPECT_FALSE(s->sidedness);
    EXPECT_TRUE(s->blocks.empty());
}

TEST(LwSurface2, SubChunksAreReadByTheirDeclaredSize) {
    LwoWriter w;
    // SIDE has two bytes beyond its value; unless they are skipped by the declared size, LINE is
    // not found. LINE holds only its flags, so the line size stays 0.
    w.BeginSub("SIDE").U2(3).U2(0xBEEF).End();
    w.BeginSub("LINE").U2(5).End();
    // An index of 0xFF00 or more is stored in four bytes instead of two.
    w.BeginSub("DIFF").F4(0.75f).Vx(0x12345).End();
    w.BeginSub("VCOL").F4(1).Vx(0).Id("RGBA").S0("paint").End();
    auto s = Parse(w.Bytes());
    ASSERT_TRUE(s->sidedness);
    EXPECT_EQ(s->sidedness->value, 3);
    ASSERT_TRUE(s->line);
    EXPECT_EQ(s->line->flags, 5);
    EXPECT_EQ(s->line->lineSize, 0);
    ASSERT_TRUE(s->diffuse);
    EXPECT_FLOAT_EQ(s->diffuse->value, 0.75f);
    EXPECT_EQ(s->diffuse->envelope, 0x12345u);
    ASSERT_TRUE(s->vertexColour);
    EXPECT_EQ(s->vertexColour->name, "paint");
    EXPECT_EQ(s->vertexColour->type, lw_id("RGBA"));
}

TEST(LwSurface2, ImageBlocksByChannel) {
    LwoWriter w;
    auto block = [&w](const char* channel, int image) {
        w.BeginSub("BLOK");
        w.BeginSub("IMAP")
            .S0("\x80")
            .BeginSub("CHAN")
            .Id(channel)
            .End()
            .BeginSub("OPAC")
            .U2(0)
            .F4(0.5f)
            .Vx(0)
            .End()
            .End();
        w.BeginSub("TMAP")
            .BeginSub("SIZE")
            .Vec(2, 2, 2)
            .Vx(0)
            .End()
            .BeginSub("OREF")
            .S0("(none)")
            .End()
            .End();
        if (image >= 0)
            w.BeginSub("IMAG").Vx(uint32_t(image)).End();
        w.BeginSub("WRAP").U2(1).U2(2).End();
        w.BeginSub("VALU").F4(1).F4(2).F4(3).End();
        w.End();
    };
    block("COLR", 1);
    block("COLR", -1);
    block("DIFF", 2);
    block("COLR", 3);
    auto s = Parse(w.Bytes());
    ASSERT_EQ(s->blocks.size(), 4u);
    EXPECT_EQ(s->blocks[0].headerKind, lw_id("IMAP"));
    EXPECT_FLOAT_EQ(s->blocks[0].header->opacity->intensity, 0.5f);
    EXPECT_FLOAT_EQ(s->blocks[0].mapping->scale->rgb[2], 2);
    EXPECT_EQ(*s->blocks[0].mapping->referenceObject, "(none)");
    EXPECT_EQ(s->blocks[0].wrap->second, 2);
    EXPECT_EQ(s->blocks[0].values->size(), 3u);
    // Counting only COLR layers with an image, index 0 is block 0 and index 1 is block 3.
    const LwTextureBlock* second = lw_surf2_image_block(nullptr, s.get(), lw_id("COLR"), 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second->image, 3u) << "the layer without an image is passed over";
    EXPECT_EQ(lw_surf2_image_block(nullptr, s.get(), lw_id("COLR"), 2), nullptr);
    EXPECT_EQ(lw_surf2_image_block(nullptr, s.get(), lw_id("BUMP"), 0), nullptr);
}

TEST(LwSurface2, TruncatedLastSubChunkStaysInside) {
    LwoWriter w;
    w.BeginSub("SMAN").F4(1).End();
    w.BeginSub("COLR").Vec(1, 1, 1).Vx(0).End();
    auto bytes = w.Bytes();
    // The COLR body is 14 bytes and still says so, but 4 remain: red is whole, and blue reads as
    // 0.
    bytes.resize(bytes.size() - 10);
    auto s = Parse(bytes);
    ASSERT_TRUE(s->colour);
    EXPECT_FLOAT_EQ(s->colour->rgb[0], 1);
    EXPECT_FLOAT_EQ(s->colour->rgb[2], 0);
    EXPECT_FLOAT_EQ(*s->smoothing, 1);
    // This empties the surface but leaves the struct to the unique_ptr, so it can still be
    // inspected.
    lw_free_surf2(nullptr, s.get());
    EXPECT_FALSE(s->colour);
}

} // namespace
