/*
 * Checks that surfaces survive being written back as sub-chunk bytes, for the lw_surf2 and
 * lw_surf1 calls alike. A sample area built with LwoWriter is parsed into a surface, sized,
 * written and parsed again, so a value has to hold in both directions. The size call must come
 * first, because it sets the length of the output buffer, and the write must then return the same
 * count.
 */
#include "LightWave/LwSurface2.h"
#include "LightWave/LwWriteSurface1.h"
#include "Support/LwoWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// The buffer is exactly as long as lw_surf2_size says, so a size that disagrees with the writer
// shows up in each test that writes through here, as a 0 or as a different count.
std::vector<uint8_t> Write2(LwSurface& s) {
    std::vector<uint8_t> out(size_t(lw_surf2_size(nullptr, &s)));
    EXPECT_EQ(lw_write_surf2(nullptr, out.data(), out.size(), &s), int(out.size()));
    return out;
}

std::vector<uint8_t> Write1(LwSurface1& s) {
    std::vector<uint8_t> out(size_t(lw_surf1_size(nullptr, &s)));
    EXPECT_EQ(lw_write_surf1(nullptr, out.data(), out.size(), &s), int(out.size()));
    return out;
}

LwSurface Parse2(const std::vector<uint8_t>& area) {
    LwSurface s;
    lw_read_surf2(nullptr, area.size(), area.data(), &s);
    return s;
}

LwSurface1 Parse1(const std::vector<uint8_t>& area) {
    LwSurface1 s;
    lw_read_surf1(nullptr, area.size(), area.data(), &s);
    return s;
}

// The ids of the sub-chunks at the top level of an area, in order.
std::vector<std::string> Ids(const std::vector<uint8_t>& area) {
    std::vector<std::string> ids;
    // A header is a 4-byte id and a big-endian 16-bit size that leaves out the 6 header bytes. A
    // COLR with 14 bytes of data has size 0x000E, so the walk steps 6 + 14 = 20. Nested sub-chunks
    // count towards their BLOK's size and are stepped over with it.
    for (size_t at = 0; at + 6 <= area.size();) {
        ids.emplace_back(reinterpret_cast<const char*>(area.data() + at), 4);
        at += 6 + ((size_t(area[at + 4]) << 8) | area[at + 5]);
    }
    return ids;
}

TEST(LwWriteSurface2, SizesFollowTheFieldsNotTheFile) {
    struct Case {
        const char* name;
        std::vector<uint8_t> area;
        int size;
    };
    // A sub-chunk costs 6 header bytes plus its data, so COLR with a two-byte envelope index is 6
    // + 12 + 2 = 20. SIDE carries a second word here, which the expected 6 + 2 bytes leave out.
    LwoWriter colour, side, line, bigEnvelope;
    colour.BeginSub("COLR").Vec(1, 0.5f, 0).Vx(0).End();
    side.BeginSub("SIDE").U2(3).U2(0xBEEF).End().BeginSub("DIFF").F4(0.5f).Vx(0).End();
    line.BeginSub("LINE").U2(1).End();
    // An index below 0xFF00 takes two bytes and one from 0xFF00 up takes four, so this LINE holds
    // 2 + 4 + 4 + 12 + 2 = 24 bytes of data.
    bigEnvelope.BeginSub("LINE").U2(1).F4(2).Vx(0xFF00).Vec(1, 1, 1).Vx(3).End();
    const Case cases[] = {
        {"colour only", colour.Bytes(), 20},
        {"SIDE keeps its word", side.Bytes(), 8 + 12},
        {"LINE written whole", line.Bytes(), 6 + 18 + 2 + 2},
        {"VX of 0xFF00 takes four bytes", bigEnvelope.Bytes(), 6 + 18 + 4 + 2},
    };
    for (const Case& c : cases) {
        LwSurface s = Parse2(c.area);
        EXPECT_EQ(lw_surf2_size(nullptr, &s), c.size) << c.name;
        const std::vector<uint8_t> out = Write2(s);
        LwSurface again = Parse2(out);
        EXPECT_EQ(lw_surf2_size(nullptr, &again), c.size) << c.name;
    }
    LwSurface s = Parse2(line.Bytes());
    Write2(s);
    // The stored size counts the data alone, 22 bytes, without the 6-byte header.
    EXPECT_EQ(s.line->size, 18 + 2 + 2);
}

TEST(LwWriteSurface2, RoundTripKeepsEveryValue) {
    LwoWriter w;
    w.BeginSub("CMNT").S0("note").End();
    w.BeginSub("DIFF").F4(0.8f).Vx(2).End();
    w.BeginSub("COLR").Vec(0.1f, 0.2f, 0.3f).Vx(0x12345).End();
    w.BeginSub("LUMI").F4(0.25f).Vx(0).End();
    w.BeginSub("SMAN").F4(1.56f).End();
    w.BeginSub("GLOW").U2(1).F4(0.5f).Vx(0).F4(4).Vx(1).End();
    w.BeginSub("ALPH").U2(2).F4(0.75f).End();
    w.BeginSub("VCOL").F4(1).Vx(0).Id("RGBA").S0("paint").End();
    w.BeginSub("BLOK");
    w.BeginSub("PROC").S0("\x80").BeginSub("CHAN").Id("BUMP").End().BeginSub("ENAB").U2(1).End().End();
    w.BeginSub("TMAP").BeginSub("CNTR").Vec(1, 2, 3).Vx(0).End();
    w.BeginSub("FALL").U2(1).Vec(4, 5, 6).Vx(0).End().BeginSub("CSYS").U2(1).End().End();
    w.BeginSub("AXIS").U2(2).End().BeginSub("VALU").F4(0.5f).F4(0.25f).End();
    // The integer parameters are signed, so 0xFFFF has to come back as -1.
    w.BeginSub("ITPS").U2(3).U2(0xFFFF).End().BeginSub("ETPS").Vx(1).Vx(0xFF00).End();
    // What follows the name's terminating zero is kept as raw bytes: U4(7) and U1(9) come back as
    // 0, 0, 0, 7, 9.
    w.BeginSub("FUNC").S0("Fractal Noise").U4(7).U1(9).End();
    w.End();
    w.BeginSub("BLOK");
    w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End().End();
    w.BeginSub("PROJ").U2(5).End().BeginSub("IMAG").Vx(3).End().BeginSub("VMAP").S0("uv").End();
    w.BeginSub("WRAP").U2(1).U2(2).End().BeginSub("WRPW").F4(2).Vx(0).End();
    w.End();

    LwSurface a = Parse2(w.Bytes());
    const std::vector<uint8_t> out = Write2(a);
    LwSurface b = Parse2(out);
    ASSERT_TRUE(b.colour && b.diffuse && b.luminosity && b.smoothing && b.glow && b.alpha);
    EXPECT_EQ(b.colour->envelope, 0x12345u);
    EXPECT_FLOAT_EQ(b.colour->rgb[2], 0.3f);
    EXPECT_EQ(b.diffuse->envelope, 2u);
    EXPECT_FLOAT_EQ(*b.smoothing, 1.56f);
    EXPECT_FLOAT_EQ(b.glow->glowSize, 4);
    EXPECT_EQ(b.glow->sizeEnvelope, 1u);
    EXPECT_EQ(b.alpha->mode, 2);
    ASSERT_TRUE(b.comment && b.vertexColour);
    EXPECT_STREQ(b.comment->c_str(), "note");
    EXPECT_EQ(b.vertexColour->name, "paint");
    ASSERT_EQ(b.blocks.size(), 2u);
    const LwTextureBlock& p = b.blocks[0];
    EXPECT_EQ(p.headerKind, lw_id("PROC"));
    EXPECT_EQ(*p.header->channel, lw_id("BUMP"));
    EXPECT_EQ(*p.header->enabled, 1);
    EXPECT_FLOAT_EQ(p.mapping->centre->rgb[1], 2);
    EXPECT_EQ(p.mapping->falloffType, 1);
    EXPECT_FLOAT_EQ(p.mapping->falloff->rgb[2], 6);
    EXPECT_EQ(*p.mapping->coordinateSystem, 1);
    EXPECT_EQ(*p.axis, 2);
    EXPECT_EQ(*p.values, (std::vector<float>{0.5f, 0.25f}));
    EXPECT_EQ(*p.intParams, (std::vector<int16_t>{3, -1}));
    EXPECT_EQ(*p.envelopeParams, (std::vector<uint32_t>{1, 0xFF00}));
    EXPECT_EQ(*p.functionName, "Fractal Noise");
    EXPECT_EQ(p.functionData, (std::vector<uint8_t>{0, 0, 0, 7, 9}));
    const LwTextureBlock& i = b.blocks[1];
    EXPECT_EQ(*i.projection, 5);
    EXPECT_EQ(*i.image, 3u);
    EXPECT_EQ(*i.uvMap, "uv");
    EXPECT_EQ(i.wrap->second, 2);
    EXPECT_FLOAT_EQ(i.wrapWidth->value, 2);
    // Index 0 counts matching blocks only: the PROC block on BUMP is passed over, and the pointer
    // returned leads into b.blocks itself.
    EXPECT_EQ(lw_surf2_image_block(nullptr, &b, lw_id("COLR"), 0), &b.blocks[1]);

    // The writing order, which is not the file's order: blocks before the comment.
    EXPECT_EQ(Ids(out), (std::vector<std::string>{"COLR", "LUMI", "DIFF", "SMAN", "GLOW", "ALPH", "BLOK",
                                                  "BLOK", "CMNT", "VCOL"}));
    // Writing what was read back gives the same bytes.
    EXPECT_EQ(Write2(b), out);
}

TEST(LwWriteSurface2, TooSmallBufferWritesNothing) {
    LwoWriter w;
    w.BeginSub("COLR").Vec(1, 1, 1).Vx(0).End();
    LwSurface s = Parse2(w.Bytes());
    // One byte short of the 20 that COLR needs. The 0xAA fill would reveal a writer that put out
    // part of its data before noticing the lack of room.
    std::vector<uint8_t> buffer(19, 0xAA);
    EXPECT_EQ(lw_write_surf2(nullptr, buffer.data(), buffer.size(), &s), 0);
    EXPECT_EQ(buffer, std::vector<uint8_t>(19, 0xAA));
    EXPECT_EQ(lw_write_surf2(nullptr, nullptr, 100, &s), 0);
    EXPECT_EQ(lw_surf2_size(nullptr, nullptr), 0);
}

// A value made in memory that cannot be held by a 16-bit size is left out rather than wrapped.
TEST(LwWriteSurface2, OversizedSubChunksAreLeftOut) {
    LwSurface s;
    LwSurfColour c;
    s.colour = c;
    LwTextureBlock b;
    b.functionName = "Huge";
    // 70000 is past 65535, the largest value a 16-bit size can hold.
    b.functionData.assign(70000, 1);
    s.blocks.push_back(b);
    LwTextureBlock small;
    small.projection = 2;
    s.blocks.push_back(small);
    const std::vector<uint8_t> out = Write2(s);
    // 20 for COLR, 6 for a BLOK reduced to its header, then 6 for the second BLOK around an 8-byte
    // PROJ. Keeping the empty block holds the second one at index 1.
    EXPECT_EQ(out.size(), 20u + 6 + (6 + 8));
    LwSurface back = Parse2(out);
    ASSERT_EQ(back.blocks.size(), 2u);
    EXPECT_FALSE(back.blocks[0].functionName);
    EXPECT_EQ(*back.blocks[1].projection, 2);
}

TEST(LwWriteSurface1, RoundTripKeepsBytesAndOwnership) {
    LwoWriter w;
    w.BeginSub("COLR").U1(0xC8).U1(0x64).U1(0x32).U1(0).End();
    w.BeginSub("RSAN").F4(0.5f).End();
    w.BeginSub("RIND").F4(1.3f).End();
    w.BeginSub("RIMG").S0("refl.tga").End();
    // Texture sub-chunks belong to the CTEX or BTEX before them, and SDAT to the latest SHDR, so
    // the writer may reorder within a group but not across groups. TFP1 written ahead of BTEX
    // would be read into the CTEX texture.
    w.BeginSub("CTEX").S0("Planar Image Map").End();
    w.BeginSub("TFLG").U2(1).End();
    w.BeginSub("TIMG").S0("wood.tga").End();
    w.BeginSub("IMSQ").U2(1).U2(2).U2(3).End();
    w.BeginSub("TSIZ").Vec(1, 2, 3).End();
    w.BeginSub("TIP2").U2(7).End();
    w.BeginSub("BTEX").S0("Fractal Bumps").End();
    w.BeginSub("TFP1").F4(0.25f).End();
    w.BeginSub("SHDR").S0("first").End();
    w.BeginSub("SHDR").S0("second").End();
    w.BeginSub("SDAT").U4(0xDEADBEEF).End();
    LwSurface1 a = Parse1(w.Bytes());
    const std::vector<uint8_t> out = Write1(a);
    // COLR first, its four bytes as they were.
    ASSERT_GE(out.size(), 10u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 10),
              (std::vector<uint8_t>{'C', 'O', 'L', 'R', 0, 4, 0xC8, 0x64, 0x32, 0}));
    EXPECT_EQ(Ids(out),
              (std::vector<std::string>{"COLR", "RSAN", "RIND", "RIMG", "CTEX", "TFLG", "TSIZ", "TIP2",
                                        "TIMG", "IMSQ", "BTEX", "TFP1", "SHDR", "SHDR", "SDAT"}));
    LwSurface1 b = Parse1(out);
    ASSERT_TRUE(b.refractionIndex && b.reflectionSeam);
    EXPECT_FLOAT_EQ(b.refractionIndex->value, 1.3f);
    EXPECT_FLOAT_EQ(b.reflectionSeam->value, 0.5f);
    ASSERT_EQ(b.textures.size(), 2u);
    EXPECT_EQ(b.textures[0].image->fileName, "wood.tga");
    EXPECT_EQ(b.textures[0].image->sequence->values[2], 3);
    // The digit in the id picks the slot: TIP2 fills slot 2 and TFP1 slot 1.
    EXPECT_EQ(b.textures[0].intParams[2]->value, 7);
    EXPECT_FLOAT_EQ(b.textures[1].floatParams[1]->value, 0.25f);
    ASSERT_EQ(b.shaders.size(), 2u);
    EXPECT_FALSE(b.shaders[0].data);
    EXPECT_EQ(b.shaders[1].data->size(), 4u);
    EXPECT_EQ(Write1(b), out);
}

} // namespace
