/*
 * Writes LWOB-style surface sub-chunks with LwoWriter, parses them with lw_read_surf1 and checks
 * the resulting LwSurface1. The order of the sub-chunks matters: texture options go to the latest
 * texture, image options to the latest image and shader data to the latest shader. Options with
 * nothing to attach to are dropped. The later tests cover cut areas, a null area, the entry limit
 * and reuse of a surface the caller supplies.
 */
#include "LightWave/LwSurface1.h"
#include "Support/LwoWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Parses from an exactly-sized heap copy so a sanitizer sees any read past the area.
std::unique_ptr<LwSurface1> Parse(const std::vector<uint8_t>& area) {
    // Asks for at least one byte, since malloc(0) may return null and an empty area would then
    // look like a null one.
    uint8_t* copy = static_cast<uint8_t*>(malloc(area.size() ? area.size() : 1));
    if (!area.empty())
        memcpy(copy, area.data(), area.size());
    // With no surface passed in, the reader makes a new one, which the unique_ptr takes over.
    std::unique_ptr<LwSurface1> s(lw_read_surf1(nullptr, area.size(), copy, nullptr));
    // The area is gone before any check runs, so names and data in the surface have to be its own
    // copies.
    free(copy);
    return s;
}

TEST(LwSurface1, SurfaceValues) {
    LwoWriter w;
    w.BeginSub("COLR").U1(0xC8).U1(0x64).U1(0x32).U1(0).End();
    w.BeginSub("FLAG").U2(0x10C).End();
    // The five words all differ, so a value stored in the wrong field shows up. The float forms,
    // VDIF to VTRN, fill fields of their own and do not overwrite these.
    w.BeginSub("DIFF").U2(200).End();
    w.BeginSub("LUMI").U2(1).End();
    w.BeginSub("SPEC").U2(2).End();
    w.BeginSub("REFL").U2(3).End();
    w.BeginSub("TRAN").U2(4).End();
    w.BeginSub("VDIF").F4(0.5f).End();
    w.BeginSub("VLUM").F4(0.25f).End();
    w.BeginSub("VSPC").F4(0.125f).End();
    w.BeginSub("VRFL").F4(0.75f).End();
    w.BeginSub("VTRN").F4(0.0625f).End();
    w.BeginSub("GLOS").U2(64).End();
    w.BeginSub("RFLT").U2(2).End();
    w.BeginSub("RSAN").F4(1.5f).End();
    w.BeginSub("RIND").F4(1.33f).End();
    w.BeginSub("EDGE").F4(0.2f).End();
    w.BeginSub("SMAN").F4(1.2f).End();
    w.BeginSub("GLOW").F4(0.3f).End();
    w.BeginSub("ALPH").U2(1).U2(2).End();
    w.BeginSub("SPBF").U1(9).U1(8).U1(7).U1(6).U1(5).U1(4).End();
    auto s = Parse(w.Bytes());
    ASSERT_TRUE(s->colour);
    EXPECT_EQ(s->colour->size, 4);
    EXPECT_EQ(s->colour->bytes[0], 200);
    EXPECT_EQ(s->colour->bytes[1], 100);
    EXPECT_EQ(s->colour->bytes[2], 50);
    EXPECT_EQ(s->colour->bytes[3], 0);
    EXPECT_EQ(s->flags->value, 0x10C);
    const std::optional<LwSurf1Word>* words[5] = {&s->diffuse, &s->luminosity, &s->specular, &s->reflection,
                                                  &s->transparency};
    const uint16_t expectedWords[5] = {200, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(*words[i]) << i;
        EXPECT_EQ((*words[i])->value, expectedWords[i]) << i;
    }
    const std::optional<LwSurf1Float>* floats[5] = {&s->diffuseValue, &s->luminosityValue, &s->specularValue,
                                                    &s->reflectionValue, &s->transparencyValue};
    // These fractions are exact in binary, so plain equality holds; values such as 1.33 need
    // EXPECT_FLOAT_EQ.
    const float expectedFloats[5] = {0.5f, 0.25f, 0.125f, 0.75f, 0.0625f};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(*floats[i]) << i;
        EXPECT_EQ((*floats[i])->value, expectedFloats[i]) << i;
    }
    EXPECT_EQ(s->glossiness->value, 64);
    EXPECT_EQ(s->reflectionMode->value, 2);
    // RSAN and RIND are separate values.
    EXPECT_FLOAT_EQ(s->reflectionSeam->value, 1.5f);
    EXPECT_FLOAT_EQ(s->refractionIndex->value, 1.33f);
    EXPECT_FLOAT_EQ(s->edgeTransparency->value, 0.2f);
    EXPECT_FLOAT_EQ(s->smoothing->value, 1.2f);
    EXPECT_FLOAT_EQ(s->glow->value, 0.3f);
    EXPECT_EQ(s->alpha->values[0], 1);
    EXPECT_EQ(s->alpha->values[1], 2);
    ASSERT_TRUE(s->spare);
    EXPECT_EQ(s->spare->size, 6);
    // Six bytes were written but only four are kept: size stays 6, count is 4, and bytes[3] is the
    // fourth byte, 6. The final 5 and 4 are dropped.
    EXPECT_EQ(s->spare->count, 4);
    EXPECT_EQ(s->spare->bytes[3], 6);
    EXPECT_TRUE(s->textures.empty());
    EXPECT_TRUE(s->shaders.empty());
}

TEST(LwSurface1, TextureOptionsGoToTheLastTexture) {
    LwoWriter w;
    w.BeginSub("TFLG").U2(7).End(); // before any texture: skipped
    w.BeginSub("CTEX").S0("Planar Image Map").End();
    w.BeginSub("TIMG").S0("C:\\tex\\wood.tga").End();
    w.BeginSub("TFLG").U2(1).End();
    // Lands in the image that TIMG has just opened for the first texture, not in the texture
    // itself.
    w.BeginSub("IMSQ").U2(1).U2(2).U2(3).End();
    w.BeginSub("BTEX").S0("Fractal Noise").End();
    w.BeginSub("TREF").S0("Null").End();
    w.BeginSub("TSIZ").Vec(1, 2, 3).End();
    w.BeginSub("TCTR").Vec(4, 5, 6).End();
    w.BeginSub("TFAL").Vec(7, 8, 9).End();
    w.BeginSub("TVEL").Vec(10, 11, 12).End();
    w.BeginSub("TCLR").U1(1).U1(2).U1(3).U1(4).End();
    w.BeginSub("TVAL").U2(77).End();
    w.BeginSub("TAMP").F4(2.5f).End();
    // Builds the tags TFP0 to TFP4, TIP0 to TIP4 and TSP0 to TSP4 one character at a time. Each
    // value carries its digit: for 2 they are 2.5, 12 and 22, so a parameter stored in the wrong
    // slot is noticed.
    for (char d = '0'; d <= '4'; ++d) {
        const char fp[5] = {'T', 'F', 'P', d, 0}, ip[5] = {'T', 'I', 'P', d, 0},
                   sp[5] = {'T', 'S', 'P', d, 0};
        w.BeginSub(fp).F4(float(d - '0') + 0.5f).End();
        w.BeginSub(ip).U2(uint16_t(d - '0' + 10)).End();
        w.BeginSub(sp).F4(float(d - '0') + 20).End();
    }
    w.BeginSub("TFP5").F4(99).End(); // not an option: skipped
    w.BeginSub("TFRQ").U2(3).End();
    w.BeginSub("TALP").S0("mask.iff").End();
    // The latest image is now the alpha image from TALP, so this and FLYR go there.
    w.BeginSub("IMCC").U2(4).U2(5).U2(6).End();
    w.BeginSub("FLYR").U4(8).U4(9).End();
    w.BeginSub("TWRP").U2(1).U2(2).End();
    w.BeginSub("TAAS").F4(0.5f).End();
    w.BeginSub("TOPC").F4(0.25f).End();
    auto s = Parse(w.Bytes());
    ASSERT_EQ(s->textures.size(), 2u);
    const LwTexture1& c = s->textures[0];
    EXPECT_EQ(c.kind, lw_id("CTEX"));
    // The name has 16 characters; its terminator makes 17, and padding to an even length makes 18.
    EXPECT_EQ(c.size, 18);
    EXPECT_EQ(c.type, "Planar Image Map");
    ASSERT_TRUE(c.flags);
    EXPECT_EQ(c.flags->value, 1);
    ASSERT_TRUE(c.image);
    EXPECT_EQ(c.image->fileName, "C:\\tex\\wood.tga");
    ASSERT_TRUE(c.image->sequence);
    EXPECT_EQ(c.image->sequence->values[2], 3);
    EXPECT_FALSE(c.alpha);
    EXPECT_FALSE(c.textureSize);

    const LwTexture1& b = s->textures[1];
    EXPECT_EQ(b.kind, lw_id("BTEX"));
    EXPECT_EQ(b.type, "Fractal Noise");
    EXPECT_FALSE(b.flags);
    EXPECT_EQ(b.reference->text, "Null");
    EXPECT_FLOAT_EQ(b.textureSize->xyz[2], 3);
    EXPECT_FLOAT_EQ(b.centre->xyz[0], 4);
    EXPECT_FLOAT_EQ(b.falloff->xyz[1], 8);
    EXPECT_FLOAT_EQ(b.velocity->xyz[2], 12);
    EXPECT_EQ(b.colour->bytes[3], 4);
    EXPECT_EQ(b.value->value, 77);
    EXPECT_FLOAT_EQ(b.amplitude->value, 2.5f);
    for (int k = 0; k < 5; ++k) {
        // Stops before an empty optional is dereferenced, which would be undefined.
        ASSERT_TRUE(b.floatParams[k] && b.intParams[k] && b.spareParams[k]) << k;
        EXPECT_FLOAT_EQ(b.floatParams[k]->value, float(k) + 0.5f) << k;
        EXPECT_EQ(b.intParams[k]->value, k + 10) << k;
        EXPECT_FLOAT_EQ(b.spareParams[k]->value, float(k) + 20) << k;
    }
    EXPECT_EQ(b.frequencies->value, 3);
    ASSERT_TRUE(b.alpha);
    EXPECT_EQ(b.alpha->fileName, "mask.iff");
    EXPECT_EQ(b.alpha->colourCycle->values[0], 4);
    EXPECT_EQ(b.alpha->layers->values[1], 9u);
    EXPECT_EQ(b.wrap->values[0], 1);
    EXPECT_EQ(b.wrap->values[1], 2);
    EXPECT_FLOAT_EQ(b.antialiasing->value, 0.5f);
    EXPECT_FLOAT_EQ(b.opacity->value, 0.25f);

    // The last argument counts matches from zero. Only the first texture is a CTEX with an image,
    // so index 1 finds nothing.
    EXPECT_EQ(lw_surf1_image_texture(nullptr, s.get(), lw_id("CTEX"), 0), &s->textures[0]);
    EXPECT_EQ(lw_surf1_image_texture(nullptr, s.get(), lw_id("CTEX"), 1), nullptr);
    EXPECT_EQ(lw_surf1_image_texture(nullptr, s.get(), lw_id("BTEX"), 0), nullptr)
        << "an alpha image is no image";
}

// Image options follow the last image opened, even after later textures; those that find no image
// or texture are skipped.
TEST(LwSurface1, ImageOptionsFollowTheLastImage) {
    LwoWriter w;
    w.BeginSub("IMSQ").U2(9).U2(9).U2(9).End(); // no image yet
    w.BeginSub("TIMG").S0("lost.tga").End();    // no texture yet
    w.BeginSub("RIMG").S0("sky.tga").End();
    w.BeginSub("CTEX").S0("Cubic Image Map").End();
    // CTEX opened no image and the earlier TIMG was dropped, so this still belongs to the RIMG
    // image.
    w.BeginSub("IMSQ").U2(1).U2(2).U2(3).End();
    for (int i = 0; i < 40; ++i) // grows the texture array well past its first allocation
        w.BeginSub("DTEX").S0("").End();
    // Textures now run from 0 (CTEX) to 40 (the last DTEX), so the alpha image goes to texture 40.
    w.BeginSub("TALP").S0("a.tga").End();
    for (int i = 0; i < 40; ++i)
        w.BeginSub("LTEX").S0("").End();
    // Forty more textures came in between, making 81, yet the target is still the alpha image of
    // texture 40. A plain pointer to that image would dangle once the array had moved while
    // growing.
    w.BeginSub("IMCC").U2(4).U2(5).U2(6).End();
    auto s = Parse(w.Bytes());
    ASSERT_TRUE(s->reflectionImage);
    EXPECT_EQ(s->reflectionImage->fileName, "sky.tga");
    ASSERT_TRUE(s->reflectionImage->sequence);
    EXPECT_EQ(s->reflectionImage->sequence->values[0], 1);
    ASSERT_EQ(s->textures.size(), 81u);
    EXPECT_FALSE(s->textures[0].image);
    ASSERT_TRUE(s->textures[40].alpha);
    ASSERT_TRUE(s->textures[40].alpha->colourCycle);
    EXPECT_EQ(s->textures[40].alpha->colourCycle->values[2], 6);
}

TEST(LwSurface1, Shaders) {
    LwoWriter w;
    w.BeginSub("SDAT").U1(1).U1(2).End(); // no shader yet
    w.BeginSub("SHDR").S0("First").End();
    w.BeginSub("SHDR").S0("Second").End();
    // Goes to "Second" only. The length is odd on purpose: three bytes must come back as three,
    // with no padding added.
    w.BeginSub("SDAT").U1(5).U1(6).U1(7).End();
    auto s = Parse(w.Bytes());
    ASSERT_EQ(s->shaders.size(), 2u);
    EXPECT_EQ(s->shaders[0].name, "First");
    EXPECT_FALSE(s->shaders[0].data);
    EXPECT_EQ(s->shaders[1].name, "Second");
    ASSERT_TRUE(s->shaders[1].data);
    EXPECT_EQ(*s->shaders[1].data, (std::vector<uint8_t>{5, 6, 7}));
}

TEST(LwSurface1, TruncatedAreasReadNothingOutside) {
    struct Case {
        const char* what;
        size_t cut;
    };
    LwoWriter w;
    w.BeginSub("DIFF").U2(128).End();
    w.BeginSub("COLR").U1(1).U1(2).U1(3).U1(4).End();
    // The area is 18 bytes: 8 for DIFF and 10 for COLR. Cutting 3 leaves the COLR header and its
    // first byte; cutting 9 leaves a single byte of that header, so no colour may appear. DIFF
    // stays whole in both cases.
    for (const Case& c : {Case{"inside the last value", 3}, Case{"inside the last header", 9}}) {
        std::vector<uint8_t> area = w.Bytes();
        area.resize(area.size() - c.cut);
        auto s = Parse(area);
        EXPECT_EQ(s->diffuse->value, 128) << c.what;
        if (c.cut == 3) {
            ASSERT_TRUE(s->colour) << c.what;
            EXPECT_EQ(s->colour->bytes[0], 1);
            EXPECT_EQ(s->colour->bytes[3], 0) << "missing bytes read as zero";
        } else {
            EXPECT_FALSE(s->colour) << c.what;
        }
    }
    // A texture name that runs past the area, and a null area.
    auto s = Parse({'C', 'T', 'E', 'X', 0, 40, 'P', 'l', 'a'});
    ASSERT_EQ(s->textures.size(), 1u);
    EXPECT_EQ(s->textures[0].type, "Pla");
    // A null area with a nonzero size still gives a surface, only an empty one.
    s.reset(lw_read_surf1(nullptr, 100, nullptr, nullptr));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->textures.empty());
}

TEST(LwSurface1, ReadClearsAGivenSurfaceAndCountsStopAt16Bits) {
    LwSurface1 s;
    // Leftovers the read has to clear, since the new area holds no COLR and its own textures must
    // start from zero.
    s.colour = LwSurf1Bytes4{4, {1, 1, 1, 0}};
    s.textures.resize(3);
    LwoWriter w;
    // One whole CTEX sub-chunk: id, length 2, then an empty name made of the terminator and a pad
    // byte.
    const uint8_t texture[8] = {'C', 'T', 'E', 'X', 0, 2, 0, 0};
    std::vector<uint8_t> area;
    for (size_t i = 0; i < kLwSurf1MaxEntries + 2; ++i)
        area.insert(area.end(), texture, texture + 8);
    w.Raw(area);
    // Follows two textures beyond the limit. It must be dropped with them and not fall back to the
    // last texture that was kept.
    w.BeginSub("TFLG").U2(4).End(); // belongs to no texture past the limit
    EXPECT_EQ(lw_read_surf1(nullptr, w.Size(), w.Bytes().data(), &s), &s);
    EXPECT_FALSE(s.colour);
    ASSERT_EQ(s.textures.size(), kLwSurf1MaxEntries);
    EXPECT_FALSE(s.textures.back().flags);
    // Empties the surface but leaves the struct itself alone; it lives on the stack and is read
    // again below.
    lw_free_surf1(nullptr, &s);
    EXPECT_TRUE(s.textures.empty());
}

} // namespace
