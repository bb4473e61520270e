/*
 * Converts stored surfaces between the LWOB and LWO2 layouts and checks the parsed result. A test
 * writes a body in one format, OneSurface stores it in a fresh object, and ToLwo2 or ToLwob
 * converts it and reads the new bytes back into a struct. Round trips write that struct out again
 * and feed it to the opposite conversion. Image textures need a single object for both directions,
 * because LWO2 refers to an image by a clip number that means something only within its object.
 */
#include "LightWave/LwSurfaceConvert.h"
#include "LightWave/LwClip.h"
#include "Support/LwoWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Packs four characters with the first in the highest byte, so "COLR" gives 0x434F4C52. The casts
// to uint8_t keep a character above 0x7F from spreading its sign into the other bytes.
LwId lw_id_of(const char* t) {
    return (LwId(uint8_t(t[0])) << 24) | (LwId(uint8_t(t[1])) << 16) | (LwId(uint8_t(t[2])) << 8) |
           uint8_t(t[3]);
}

// An object of a format holding one stored surface with the given body.
struct OneSurface {
    LwObjectDatabase* o = lw_object_create(0);
    OneSurface(int format, const std::vector<uint8_t>& body) {
        // A conversion call names only the target format, so the format of the stored bytes has to
        // come from the object.
        o->format = format;
        lw_surface_add(o, "S");
        lw_surface_set_data(o, "S", int(body.size()), body.data());
    }
    ~OneSurface() { lw_object_free(&o); }
    LwStoredSurface* Stored() { return lw_surface_find(o, "S"); }
};

// Stores an LWOB body, converts it by name and parses the outcome. The converted bytes and the
// object are both gone when the caller gets the surface, so it must hold its own data. The null
// check is an EXPECT because a fatal ASSERT can be used only in a function returning void.
LwSurface ToLwo2(const std::vector<uint8_t>& lwobBody) {
    OneSurface s(kLwFormatLwob, lwobBody);
    LwConvertedSurface* c = lw_convert_surface_named(s.o, "S", kLwFormatLwo2);
    EXPECT_NE(c, nullptr);
    EXPECT_FALSE(c->Shares());
    LwSurface out;
    lw_read_surf2(s.o, c->size, c->data, &out);
    lw_free_converted_surface(s.o, c);
    return out;
}

// The opposite direction, which finds the surface by index instead of by name so that both lookups
// get used.
LwSurface1 ToLwob(const std::vector<uint8_t>& lwo2Body) {
    OneSurface s(kLwFormatLwo2, lwo2Body);
    LwConvertedSurface* c = lw_convert_surface_at(s.o, 0, kLwFormatLwob);
    EXPECT_NE(c, nullptr);
    LwSurface1 out;
    lw_read_surf1(s.o, c->size, c->data, &out);
    lw_free_converted_surface(s.o, c);
    return out;
}

TEST(LwSurfaceConvert, SameFormatSharesTheBytes) {
    LwoWriter w;
    w.BeginSub("COLR").Vec(1, 0, 0).Vx(0).End();
    OneSurface s(kLwFormatLwo2, w.Bytes());
    LwConvertedSurface* c = lw_convert_surface(s.o, s.Stored(), kLwFormatLwo2);
    ASSERT_NE(c, nullptr);
    // With nothing to convert, the result points straight at the stored chunk. Freeing it must
    // therefore release only the wrapper, which the comparison of the chunk after the free
    // confirms.
    EXPECT_TRUE(c->Shares());
    EXPECT_EQ(c->data, s.Stored()->chunk.data());
    EXPECT_STREQ(c->name, "S");
    lw_free_converted_surface(s.o, c);
    EXPECT_EQ(s.Stored()->chunk, w.Bytes());
    // A null surface, an unknown name and an index one past the only surface all give null.
    EXPECT_EQ(lw_convert_surface(s.o, nullptr, kLwFormatLwob), nullptr);
    EXPECT_EQ(lw_convert_surface_named(s.o, "missing", kLwFormatLwob), nullptr);
    EXPECT_EQ(lw_convert_surface_at(s.o, 1, kLwFormatLwob), nullptr);
}

TEST(LwSurfaceConvert, LwobColourOnlyGetsFullDiffuse) {
    LwoWriter w;
    // An LWOB colour is four bytes, of which the first three are red, green and blue; 255 becomes
    // 1.0.
    w.BeginSub("COLR").U1(255).U1(0).U1(0).U1(0).End();
    LwSurface s = ToLwo2(w.Bytes());
    ASSERT_TRUE(s.colour && s.diffuse);
    EXPECT_FLOAT_EQ(s.colour->rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(s.colour->rgb[1], 0.0f);
    EXPECT_FLOAT_EQ(s.diffuse->value, 1.0f);
    EXPECT_FALSE(s.sidedness);
    EXPECT_FALSE(s.glossiness);
    EXPECT_TRUE(s.blocks.empty());

    // And without COLR the grey default; LWO2 without COLR gives 200s.
    LwSurface grey = ToLwo2({});
    // The two defaults are close but not the same value: 0.78 * 255 is 198.9, while the LWOB
    // default byte is 200.
    EXPECT_FLOAT_EQ(grey.colour->rgb[2], 0.78f);
    EXPECT_EQ(ToLwob({}).colour->bytes[0], 200);
}

TEST(LwSurfaceConvert, GlossinessBothWays) {
    struct ToLwobCase {
        float gloss;
        uint16_t lwob;
    };
    // The expected values follow 2^(10g + 2): 0.4 gives 2^6 = 64, 0.7 gives 2^9 = 512 and 0 gives
    // 4. A glossiness of 2 would give 2^22, which does not fit in 16 bits and is held at 65535.
    for (const ToLwobCase& c : {ToLwobCase{0.4f, 64}, {0.7f, 512}, {0.0f, 4}, {2.0f, 65535}}) {
        LwoWriter w;
        w.BeginSub("GLOS").F4(c.gloss).Vx(0).End();
        LwSurface1 s = ToLwob(w.Bytes());
        ASSERT_TRUE(s.glossiness);
        EXPECT_EQ(s.glossiness->value, c.lwob) << c.gloss;
    }
    struct ToLwo2Case {
        uint16_t lwob;
        float gloss;
    };
    // The inverse is (log2(n) - 2) / 10 using the whole part of the logarithm, so 100 counts as 64
    // and both give 0.4. For 0 the logarithm is taken as 0, which gives -0.2.
    for (const ToLwo2Case& c : {ToLwo2Case{64, 0.4f}, {100, 0.4f}, {1024, 0.8f}, {0, -0.2f}}) {
        LwoWriter w;
        w.BeginSub("GLOS").U2(c.lwob).End();
        LwSurface s = ToLwo2(w.Bytes());
        ASSERT_TRUE(s.glossiness && s.specular);
        EXPECT_NEAR(s.glossiness->value, c.gloss, 1e-6) << c.lwob;
        // Glossiness brings a specular entry with it even though the body has no SPEC, and its
        // level is 0.
        EXPECT_EQ(s.specular->value, 0.0f);
    }
}

TEST(LwSurfaceConvert, FlagsAndLevels) {
    LwoWriter w;
    // In LWOB these bits mean double sided, sharp terminator, colour highlights and outline. They
    // come out as sidedness 3, sharpness, colourHighlights and line flags 1; the colour filter bit
    // is not set, so that field stays empty.
    w.BeginSub("FLAG").U2(0x100 | 0x80 | 0x08 | 0x02).End();
    // Integer levels count 256 as full, so 128 becomes 0.5.
    w.BeginSub("LUMI").U2(128).End();
    // The float VSPC wins over the integer SPEC, although SPEC comes later and would give 1.0.
    w.BeginSub("VSPC").F4(0.3f).End();
    w.BeginSub("SPEC").U2(256).End();
    w.BeginSub("SMAN").F4(1.5f).End();
    // The second number is the alpha value on a scale of 255: 51 / 255 = 0.2, which returns as 51
    // below.
    w.BeginSub("ALPH").U2(1).U2(51).End();
    LwSurface s = ToLwo2(w.Bytes());
    ASSERT_TRUE(s.sidedness && s.sharpness && s.colourHighlights && s.line);
    EXPECT_EQ(s.sidedness->value, 3);
    EXPECT_FALSE(s.colourFilter);
    EXPECT_EQ(s.line->flags, 1);
    // The body has no COLR, so the outline takes the default grey.
    EXPECT_FLOAT_EQ(s.line->rgb[0], 0.78f);
    EXPECT_FLOAT_EQ(s.luminosity->value, 0.5f);
    EXPECT_FLOAT_EQ(s.specular->value, 0.3f);
    EXPECT_FLOAT_EQ(*s.smoothing, 1.5f);
    EXPECT_FLOAT_EQ(s.alpha->value, 0.2f);

    // Back to LWOB: the flags come from the values, with LUMI and SMAN adding their bits.
    std::vector<uint8_t> area(size_t(lw_surf2_size(nullptr, &s)));
    // The buffer has to be sized by lw_surf2_size first. What is written is a bare surface body,
    // which is why it can go straight into ToLwob.
    lw_write_surf2(nullptr, area.data(), area.size(), &s);
    LwSurface1 b = ToLwob(area);
    ASSERT_TRUE(b.flags);
    // 0x01 stands for the luminosity of 0.5 and 0x04 for the smoothing of 1.5; neither bit was in
    // the original FLAG.
    EXPECT_EQ(b.flags->value, 0x100 | 0x80 | 0x08 | 0x02 | 0x01 | 0x04);
    EXPECT_FLOAT_EQ(b.luminosityValue->value, 0.5f);
    // The LWOB body had no diffuse level, so this is the full diffuse filled in on the way to
    // LWO2.
    EXPECT_FLOAT_EQ(b.diffuseValue->value, 1.0f);
    EXPECT_EQ(b.alpha->values[1], 51);
}

// A texture layer of each procedural name on each channel, converted to LWOB.
TEST(LwSurfaceConvert, ProceduralNamesToLwob) {
    struct Case {
        const char* name;
        const char* channel;
        const char* kind; // "" when dropped
        const char* lwobName;
        bool shader; // an untranslated name also becomes a shader
    };
    // The outcome depends on name and channel together. Fractal Noise is renamed only on BUMP,
    // Ripples survives on BUMP but not on COLR, and Wood is lost on TRNL, which has no LWOB
    // texture kind. Plasma has no translation, so it keeps its name and is also added as a shader.
    const Case cases[] = {
        {"Fractal Noise", "BUMP", "BTEX", "Fractal Bumps", false},
        {"Fractal Noise", "COLR", "CTEX", "Fractal Noise", false},
        {"Ripples", "COLR", "", "", false},
        {"Ripples", "BUMP", "BTEX", "Ripples", false},
        {"Bump Array", "BUMP", "", "", false},
        {"Wood", "DIFF", "DTEX", "Wood", false},
        {"Wood", "TRNL", "", "", false},
        {"Plasma", "SPEC", "STEX", "Plasma", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + c.channel);
        LwoWriter w;
        w.BeginSub("BLOK");
        w.BeginSub("PROC").S0("\x80").BeginSub("CHAN").Id(c.channel).End().End();
        w.BeginSub("FUNC").S0(c.name).End();
        w.End();
        LwSurface1 s = ToLwob(w.Bytes());
        // A dropped layer leaves no texture, so the checks on textures[0] must be skipped.
        if (!*c.kind) {
            EXPECT_TRUE(s.textures.empty());
            continue;
        }
        ASSERT_EQ(s.textures.size(), 1u);
        EXPECT_EQ(s.textures[0].kind, lw_id_of(c.kind));
        EXPECT_EQ(s.textures[0].type, c.lwobName);
        EXPECT_EQ(s.shaders.size(), c.shader ? 1u : 0u);
    }
    // Gradients are dropped; a shader layer becomes a shader.
    LwoWriter w;
    w.BeginSub("BLOK").BeginSub("GRAD").S0("\x80").BeginSub("CHAN").Id("COLR").End().End().End();
    w.BeginSub("BLOK").BeginSub("SHDR").S0("\x80").End().BeginSub("FUNC").S0("Toon").U4(9).End().End();
    LwSurface1 s = ToLwob(w.Bytes());
    EXPECT_TRUE(s.textures.empty());
    ASSERT_EQ(s.shaders.size(), 1u);
    EXPECT_EQ(s.shaders[0].name, "Toon");
    // The four bytes after the function name are the U4, carried over as the shader's data.
    EXPECT_EQ(s.shaders[0].data->size(), 4u);
}

TEST(LwSurfaceConvert, NameTables) {
    bool translated = true;
    EXPECT_EQ(lw_proc_name_to_lwo2("Fractal Bumps", &translated), "Fractal Noise");
    EXPECT_TRUE(translated);
    // An unknown name passes through unchanged. The flag was true before this call, so false shows
    // that the function wrote it.
    EXPECT_EQ(lw_proc_name_to_lwo2("Turbulence", &translated), "Turbulence");
    EXPECT_FALSE(translated);
    // The five projection names are complete LWOB texture names, such as "Cylindrical Image Map"
    // for 1. That is why the short "Planar" is not found below, and why a name outside this set
    // counts as procedural.
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(lw_projection_number(lw_projection_name(p)), p);
        EXPECT_EQ(lw_tex1_block_kind(lw_projection_name(p)), lw_id("IMAP"));
    }
    EXPECT_EQ(lw_projection_number("Planar"), -1);
    EXPECT_EQ(lw_tex1_block_kind("Wood"), lw_id("PROC"));
    EXPECT_STREQ(lw_projection_name(5), "");
    EXPECT_EQ(lw_channel_to_tex1_kind(lw_id("TRAN")), lw_id("TTEX"));
    EXPECT_EQ(lw_tex1_kind_to_channel(lw_id("BTEX")), lw_id("BUMP"));
    // Zero means that the channel has no LWOB counterpart.
    EXPECT_EQ(lw_channel_to_tex1_kind(lw_id("TRNL")), 0u);
    // The two formats number the wrap modes differently, LWOB 1 being LWO2 3, but the values 0 to
    // 3 must still map one to one.
    for (int m = 0; m < 4; ++m)
        EXPECT_EQ(lw_wrap_to_lwo2(lw_wrap_to_lwob(m)), m);
    EXPECT_EQ(lw_wrap_to_lwo2(1), 3);
    EXPECT_EQ(lw_wrap_to_lwob(3), 1);
}

// An image texture through both conversions: projection, wrap, mapping, flags and its clip.
TEST(LwSurfaceConvert, ImageTextureRoundTrip) {
    LwoWriter w;
    w.BeginSub("CTEX").S0("Cylindrical Image Map").End();
    // These bits are the Y axis, world coordinates and pixel blending. They turn into axis 1,
    // coordinateSystem 1 and pixelBlending 1.
    w.BeginSub("TFLG").U2(0x02 | 0x08 | 0x20).End();
    w.BeginSub("TSIZ").Vec(2, 3, 4).End();
    w.BeginSub("TCTR").Vec(0.5f, 0, 0).End();
    w.BeginSub("TIMG").S0("images\\wood.tga").End();
    w.BeginSub("TWRP").U2(1).U2(1).End();
    w.BeginSub("TFP0").F4(2).End();
    w.BeginSub("TOPC").F4(0.5f).End();

    OneSurface s(kLwFormatLwob, w.Bytes());
    // The LWO2 block stores a clip number rather than a file name, so the clip is added first and
    // the conversion is expected to find it by name.
    const int clip = lw_clip_add_file(s.o, "images\\wood.tga");
    ASSERT_GT(clip, 0);
    LwConvertedSurface* c = lw_convert_surface_named(s.o, "S", kLwFormatLwo2);
    ASSERT_NE(c, nullptr);
    LwSurface two;
    lw_read_surf2(s.o, c->size, c->data, &two);
    lw_free_converted_surface(s.o, c);
    ASSERT_EQ(two.blocks.size(), 1u);
    const LwTextureBlock& b = two.blocks[0];
    EXPECT_EQ(b.headerKind, lw_id("IMAP"));
    EXPECT_EQ(*b.header->channel, lw_id("COLR"));
    EXPECT_EQ(*b.header->enabled, 1);
    EXPECT_EQ(b.header->ordinal, "\x80");
    EXPECT_FLOAT_EQ(b.header->opacity->intensity, 0.5f);
    EXPECT_EQ(*b.projection, 1);
    EXPECT_EQ(*b.axis, 1);
    EXPECT_EQ(*b.mapping->coordinateSystem, 1);
    EXPECT_FLOAT_EQ(b.mapping->scale->rgb[2], 4);
    EXPECT_FLOAT_EQ(b.mapping->centre->rgb[0], 0.5f);
    EXPECT_EQ(*b.pixelBlending, 1);
    EXPECT_EQ(*b.image, uint32_t(clip));
    EXPECT_EQ(*b.wrap, std::make_pair(uint16_t(3), uint16_t(3)));
    // TFP0 gives the width; TFP1 is absent, so the height falls back to 1.
    EXPECT_FLOAT_EQ(b.wrapWidth->value, 2);
    EXPECT_FLOAT_EQ(b.wrapHeight->value, 1);
    EXPECT_FLOAT_EQ(b.antialias->second, 1);

    std::vector<uint8_t> area(size_t(lw_surf2_size(nullptr, &two)));
    lw_write_surf2(nullptr, area.data(), area.size(), &two);
    // The LWO2 body goes back into the same object, with its format switched to match. ToLwob
    // would build a new object without the clip, and the image name could not be recovered from
    // its number.
    s.o->format = kLwFormatLwo2;
    lw_surface_set_data(s.o, "S", int(area.size()), area.data());
    c = lw_convert_surface_named(s.o, "S", kLwFormatLwob);
    ASSERT_NE(c, nullptr);
    LwSurface1 one;
    lw_read_surf1(s.o, c->size, c->data, &one);
    lw_free_converted_surface(s.o, c);
    ASSERT_EQ(one.textures.size(), 1u);
    const LwTexture1& t = one.textures[0];
    EXPECT_EQ(t.kind, lw_id("CTEX"));
    EXPECT_EQ(t.type, "Cylindrical Image Map");
    // The extra 0x40 is the antialiasing bit. The original TFLG lacked it, but the LWO2 block came
    // out with antialias settings.
    EXPECT_EQ(t.flags->value, 0x02 | 0x08 | 0x20 | 0x40);
    EXPECT_EQ(t.image->fileName, "images\\wood.tga");
    EXPECT_EQ(t.wrap->values[0], 1);
    EXPECT_EQ(t.wrap->values[1], 1);
    EXPECT_FLOAT_EQ(t.textureSize->xyz[1], 3);
    EXPECT_FLOAT_EQ(t.floatParams[0]->value, 2);
    EXPECT_FLOAT_EQ(t.opacity->value, 0.5f);
}

// Procedural parameters go into the FUNC data and come back in their places.
TEST(LwSurfaceConvert, ProceduralParametersRoundTrip) {
    LwoWriter w;
    w.BeginSub("DTEX").S0("Marble").End();
    w.BeginSub("TIP0").U2(3).End();
    w.BeginSub("TFP0").F4(0.5f).End();
    w.BeginSub("TFP1").F4(2).End();
    w.BeginSub("TFP2").F4(-1).End();
    w.BeginSub("TCLR").U1(255).U1(0).U1(51).U1(0).End();
    LwSurface two = ToLwo2(w.Bytes());
    ASSERT_EQ(two.blocks.size(), 1u);
    const LwTextureBlock& b = two.blocks[0];
    EXPECT_EQ(b.headerKind, lw_id("PROC"));
    EXPECT_EQ(*b.functionName, "Marble");
    // One 4-byte integer and three 4-byte floats make 16 bytes. The integer comes first with its
    // high byte leading, so 3 is stored as 0, 0, 0, 3.
    ASSERT_EQ(b.functionData.size(), 16u);
    EXPECT_EQ(std::vector<uint8_t>(b.functionData.begin(), b.functionData.begin() + 4),
              (std::vector<uint8_t>{0, 0, 0, 3}));
    ASSERT_TRUE(b.values);
    // The texture colour moves into the block's values on a scale of 1: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ((*b.values)[2], 0.2f);
    // The diffuse base value is left alone; a specular layer would add a base of 0.
    EXPECT_FLOAT_EQ(two.diffuse->value, 1.0f);
    EXPECT_FALSE(two.specular);

    std::vector<uint8_t> area(size_t(lw_surf2_size(nullptr, &two)));
    lw_write_surf2(nullptr, area.data(), area.size(), &two);
    LwSurface1 one = ToLwob(area);
    ASSERT_EQ(one.textures.size(), 1u);
    const LwTexture1& t = one.textures[0];
    EXPECT_EQ(t.type, "Marble");
    EXPECT_EQ(t.intParams[0]->value, 3);
    EXPECT_FLOAT_EQ(t.floatParams[0]->value, 0.5f);
    EXPECT_FLOAT_EQ(t.floatParams[1]->value, 2);
    EXPECT_FLOAT_EQ(t.floatParams[2]->value, -1);
    // The 16 bytes are used up after the third float, so a fourth parameter must stay unset
    // instead of becoming 0.
    EXPECT_FALSE(t.floatParams[3]);
    EXPECT_EQ(t.colour->bytes[0], 255);
    EXPECT_EQ(t.colour->bytes[2], 51);
}

// Colour values outside 0..1 saturate instead of wrapping.
TEST(LwSurfaceConvert, ColoursSaturate) {
    LwoWriter w;
    w.BeginSub("COLR").Vec(1.5f, -0.25f, 0.5f).Vx(0).End();
    LwSurface1 s = ToLwob(w.Bytes());
    // 1.5 is held at 255 and -0.25 at 0, while 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(s.colour->bytes[0], 255);
    EXPECT_EQ(s.colour->bytes[1], 0);
    EXPECT_EQ(s.colour->bytes[2], 128);
}

} // namespace
