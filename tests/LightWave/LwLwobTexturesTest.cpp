/*
 * Builds small LWOB objects in memory, loads them and checks what their surface sub-chunks turn
 * into: clips in the database, and runtime surfaces with a chain of textures. Object() assembles
 * the chunks, Lwob wraps them in a form, loads them and owns the database, and the tests then
 * query it by surface position and channel. Sub-chunk order matters in the input, because a
 * texture's settings belong to the texture opened last before them. The final test also loads an
 * LWO2 object to compare the counting of textures.
 */
#include "LightWave/LwClip.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwLwob.h"
#include "LightWave/LwObject.h"
#include "LightWave/LwRuntimeSurface.h"
#include "Support/LwoWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Owns the database for one test and frees it at the end of the scope. The load result is kept
// rather than checked here, because one test expects the load to fail.
struct Lwob {
    LwObjectDatabase* o = lw_object_create(0);
    int result;
    explicit Lwob(const std::vector<uint8_t>& chunks) {
        // This buffer dies with the constructor, while the tests go on reading the database after
        // it.
        const std::vector<uint8_t> bytes = LwoForm("LWOB", chunks);
        result = lw_read_lwob_memory(o, "objects\\old.lwo", bytes.data(), bytes.size());
    }
    ~Lwob() { lw_object_free(&o); }
};

// A triangle on surfaces named in SRFS; each SURF chunk gets the given sub-chunk area.
std::vector<uint8_t> Object(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& surfaces) {
    LwoWriter w;
    w.Begin("PNTS").Vec(0, 0, 0).Vec(1, 0, 0).Vec(0, 1, 0).End();
    w.Begin("SRFS");
    for (auto& s : surfaces)
        w.S0(s.first);
    w.End();
    // One polygon record: three corners, points 0, 1 and 2, then surface number 1, which counts
    // from one and so means the first name in SRFS.
    w.Begin("POLS").U2(3).U2(0).U2(1).U2(2).U2(1).End();
    for (auto& s : surfaces)
        w.Begin("SURF").S0(s.first).Raw(s.second).End();
    return w.Bytes();
}

TEST(LwLwobTextures, SurfaceImagesBecomeClipsOnce) {
    LwoWriter a;
    // Clips are numbered from 1 in the order the images are met, so the reflection image comes
    // before the texture images that follow it.
    a.BeginSub("RIMG").S0("C:\\tex\\sky.tga").End();
    a.BeginSub("CTEX").S0("Planar Image Map").End();
    a.BeginSub("TIMG").S0("C:\\tex\\wood.tga").End();
    a.BeginSub("TALP").S0("C:\\tex\\mask.tga").End();
    LwoWriter b;
    b.BeginSub("DTEX").S0("Planar Image Map").End();
    b.BeginSub("TIMG").S0("c:\\TEX\\wood.tga").End(); // the same image in other letter case
    b.BeginSub("BTEX").S0("Planar Image Map").End();
    // A sequence name loses its frame digits and extension but keeps the suffix: "anim012.tga
    // (sequence)" is stored as "anim (sequence)".
    b.BeginSub("TIMG").S0("C:\\tex\\anim012.tga (sequence)").End();
    b.BeginSub("IMSQ").U2(0).U2(0).U2(0).End();
    Lwob l(Object({{"A", a.Bytes()}, {"B", b.Bytes()}}));
    ASSERT_EQ(l.result, kLwOk);
    // Five images are named, but the two spellings of wood.tga share clip 2, which leaves four.
    ASSERT_EQ(lw_clip_count(l.o), 4);
    EXPECT_STREQ(lw_clip_name_of(l.o, 1), "C:\\tex\\sky.tga");
    EXPECT_STREQ(lw_clip_name_of(l.o, 2), "C:\\tex\\wood.tga");
    EXPECT_STREQ(lw_clip_name_of(l.o, 3), "C:\\tex\\mask.tga");
    EXPECT_STREQ(lw_clip_name_of(l.o, 4), "C:\\tex\\anim (sequence)");
    EXPECT_EQ(lw_clip_find_by_name(l.o, "c:\\tex\\WOOD.tga"), 2);
}

TEST(LwLwobTextures, NoClipsAfterAFailedLoad) {
    LwoWriter a;
    a.BeginSub("CTEX").S0("Planar Image Map").End();
    a.BeginSub("TIMG").S0("wood.tga").End();
    std::vector<uint8_t> chunks = Object({{"A", a.Bytes()}});
    LwoWriter bad;
    bad.Begin("POLS").U2(3).U2(0).U2(1).U2(9).U2(1).End(); // a corner beyond the points
    // Appended after the SURF chunk, so the error comes later in the file than the image that
    // would have become a clip.
    chunks.insert(chunks.end(), bad.Bytes().begin(), bad.Bytes().end());
    Lwob l(chunks);
    EXPECT_EQ(l.result, kLwErrPolygon);
    EXPECT_EQ(lw_clip_count(l.o), 0);
}

TEST(LwLwobTextures, TextureLayersOfARuntimeSurface) {
    // Each xTEX opens a texture, and the sub-chunks after it describe that one until the next
    // xTEX. Here TAMP belongs to the bump texture, TFLG to TOPC to the first colour texture, and
    // the last TWRP to the second.
    LwoWriter a;
    a.BeginSub("BTEX").S0("Fractal Noise").End(); // bump comes after colour whatever the file order
    a.BeginSub("TAMP").F4(3).End();
    a.BeginSub("CTEX").S0("Cylindrical Image Map").End();
    a.BeginSub("TFLG").U2(0x13).End(); // x and y: y wins; negative
    a.BeginSub("TSIZ").Vec(2, 3, 4).End();
    a.BeginSub("TCTR").Vec(5, 6, 7).End();
    a.BeginSub("TWRP").U2(1).U2(3).End();
    a.BeginSub("TFP0").F4(0.5f).End();
    a.BeginSub("TFP1").F4(0.25f).End();
    a.BeginSub("TIMG").S0("C:\\tex\\wood.tga").End();
    a.BeginSub("TALP").S0("C:\\tex\\mask.tga").End();
    a.BeginSub("TREF").S0("Pivot").End();
    a.BeginSub("TOPC").F4(0.75f).End();
    a.BeginSub("CTEX").S0("Spherical Image Map").End();
    a.BeginSub("TWRP").U2(0).U2(2).End();
    Lwob l(Object({{"A", a.Bytes()}}));
    ASSERT_EQ(l.result, kLwOk);
    LwRuntimeSurface* s = lw_rsurf_get(l.o, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->textureCount, 3);

    // Textures are looked up by channel bit and by position within that channel: 0x01 is colour
    // and 0x40 is bump.
    const LwRuntimeTexture* c = lw_rtex_find(l.o, s, 0x01, 0);
    ASSERT_EQ(c, s->textures) << "colour layers come first";
    EXPECT_EQ(c->layer, 0);
    EXPECT_EQ(c->projection, 1);
    EXPECT_EQ(c->axis, 1);
    // The flags 0x13 are 0x10 + 0x02 + 0x01; the 0x10 bit makes the texture negative.
    EXPECT_EQ(c->negative, 1);
    EXPECT_FLOAT_EQ(c->size[2], 4);
    EXPECT_FLOAT_EQ(c->centre[0], 5);
    // Wrap codes are renumbered on the way in: 0 stays 0, 1 becomes 3, 2 becomes 1 and 3 becomes
    // 2. The file's pair 1, 3 therefore reads as 3, 2 here.
    EXPECT_EQ(c->wrapType[0], 3) << "old edge";
    EXPECT_EQ(c->wrapType[1], 2) << "old mirror";
    EXPECT_FLOAT_EQ(c->wrapAmount[0], 0.5f);
    EXPECT_FLOAT_EQ(c->wrapAmount[1], 0.25f);
    EXPECT_EQ(c->flagsA, 0x06);
    EXPECT_STREQ(c->image, "C:\\tex\\wood.tga");
    EXPECT_STREQ(c->alphaImage, "C:\\tex\\mask.tga");
    EXPECT_EQ(c->flagsB, 0x01);
    EXPECT_STREQ(c->referenceObject, "Pivot");
    EXPECT_FLOAT_EQ(c->opacity, 0.75f);
    // The amplitude of 3 went to the bump texture, so this one keeps the default.
    EXPECT_FLOAT_EQ(c->amplitude, 1.0f);

    const LwRuntimeTexture* c2 = lw_rtex_find(l.o, s, 0x01, 1);
    ASSERT_NE(c2, nullptr);
    // Layers are numbered within a channel, so the second colour texture is 1 while the bump
    // texture below starts again at 0.
    EXPECT_EQ(c2->layer, 1);
    EXPECT_EQ(c2->projection, 2);
    EXPECT_EQ(c2->wrapType[0], 0) << "old reset";
    EXPECT_EQ(c2->wrapType[1], 1) << "old repeat";
    EXPECT_EQ(c2->flagsA, 0);
    // The second CTEX gives no size or opacity, and nothing carries over from the first one.
    EXPECT_FLOAT_EQ(c2->size[0], 1) << "defaults stay";
    EXPECT_FLOAT_EQ(c2->opacity, 1);

    const LwRuntimeTexture* b = lw_rtex_find(l.o, s, 0x40, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->layer, 0);
    EXPECT_EQ(b->projection, 0) << "a procedural texture name gives planar";
    EXPECT_FLOAT_EQ(b->amplitude, 3);
    // Bump is the end of the surface's chain, after both colour textures.
    EXPECT_EQ(b->next, nullptr);
}

TEST(LwLwobTextures, ProjectionFromTheTypeNameAndAxisFromTheFlags) {
    struct Case {
        const char* type;
        uint16_t flags;
        uint16_t projection, axis;
    };
    // When several axis bits are set the highest wins: 0x07 and 0x05 give axis 2, 0x03 gives 1,
    // and no bits give 0. Type names match in any letter case, and an unknown name such as "Wood"
    // falls back to projection 0.
    const Case cases[] = {
        {"Planar Image Map", 0x01, 0, 0},
        {"Cylindrical Image Map", 0x02, 1, 1},
        {"Spherical Image Map", 0x04, 2, 2},
        {"Cubic Image Map", 0x07, 3, 2},
        {"Front Projection Image Map", 0, 4, 0},
        {"planar image map", 0x03, 0, 1},
        {"Wood", 0x05, 0, 2},
    };
    for (const Case& k : cases) {
        LwoWriter a;
        a.BeginSub("STEX").S0(k.type).End();
        a.BeginSub("TFLG").U2(k.flags).End();
        // A new database for each row, so the texture looked up at surface 0 belongs to this row.
        Lwob l(Object({{"A", a.Bytes()}}));
        ASSERT_EQ(l.result, kLwOk) << k.type;
        const LwRuntimeTexture* t = lw_rtex_find(l.o, lw_rsurf_get(l.o, 0), 0x08, 0);
        ASSERT_NE(t, nullptr) << k.type;
        EXPECT_EQ(t->projection, k.projection) << k.type;
        EXPECT_EQ(t->axis, k.axis) << k.type;
        // None of the rows sets the 0x10 bit.
        EXPECT_EQ(t->negative, 0) << k.type;
    }
}

TEST(LwLwobTextures, SurfaceValues) {
    LwoWriter a;
    // Colour bytes are divided by 255, so the blue value 51 becomes 0.2.
    a.BeginSub("COLR").U1(255).U1(0).U1(51).U1(0).End();
    a.BeginSub("FLAG").U2(0x08).End(); // colour highlights
    // The 16-bit levels count 256 as 1.0: SPEC 64 gives 0.25 and REFL 32 gives 0.125. DIFF would
    // give 0.5 here if VDIF did not replace it.
    a.BeginSub("DIFF").U2(128).End();
    a.BeginSub("VDIF").F4(0.25f).End(); // the float value wins
    a.BeginSub("SPEC").U2(64).End();
    a.BeginSub("LUMI").U2(256).End();
    a.BeginSub("REFL").U2(32).End();
    a.BeginSub("TRAN").U2(128).End(); // the 16-bit transparency is not used
    a.BeginSub("RIMG").S0("C:\\tex\\sky.tga").End();
    a.BeginSub("RFLT").U2(2).End();
    a.BeginSub("RSAN").F4(0.5f).End();
    a.BeginSub("RIND").F4(1.5f).End();
    a.BeginSub("SMAN").F4(0.7f).End();
    Lwob l(Object({{"A", a.Bytes()}}));
    ASSERT_EQ(l.result, kLwOk);
    const LwRuntimeSurface* s = lw_rsurf_get(l.o, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->format, kLwFormatLwob);
    EXPECT_FLOAT_EQ(s->colour.g, 0);
    EXPECT_FLOAT_EQ(s->colour.b, 0.2f);
    EXPECT_FLOAT_EQ(s->diffuse, 0.25f);
    // Red is 255 / 255 = 1, times the diffuse level 0.25.
    EXPECT_FLOAT_EQ(s->diffuseColour.r, 0.25f);
    EXPECT_FLOAT_EQ(s->specular, 0.25f);
    EXPECT_FLOAT_EQ(s->colourHighlights, 1);
    EXPECT_FLOAT_EQ(s->specularColour.b, 0.2f) << "highlights take the surface colour";
    EXPECT_FLOAT_EQ(s->luminosity, 1);
    EXPECT_FLOAT_EQ(s->reflection, 0.125f);
    EXPECT_FLOAT_EQ(s->transparency, 0);
    // Alpha stays opaque because the TRAN value was not taken.
    EXPECT_FLOAT_EQ(s->colour.a, 1);
    EXPECT_TRUE(s->flagsA & kLwSurfReflectionImage);
    // In this format SMAN fills in the angle without raising the smoothing flag; in an LWO2
    // surface the same sub-chunk raises it.
    EXPECT_FALSE(s->flagsA & kLwSurfSmoothing);
    EXPECT_STREQ(s->reflectionImage, "C:\\tex\\sky.tga");
    EXPECT_EQ(s->reflectionOptions, 2);
    EXPECT_FLOAT_EQ(s->reflectionSeam, 0.5f);
    EXPECT_FLOAT_EQ(s->refractionIndex, 1.5f);
    EXPECT_FLOAT_EQ(s->smoothingAngle, 0.7f);
    // The reflection image is a property of the surface and does not count as a texture.
    EXPECT_EQ(s->textureCount, 0);
}

TEST(LwLwobTextures, TextureCountsPerChannel) {
    LwoWriter a;
    a.BeginSub("CTEX").S0("Planar Image Map").End();
    a.BeginSub("TTEX").S0("Planar Image Map").End();
    a.BeginSub("CTEX").S0("Wood").End();
    Lwob l(Object({{"A", a.Bytes()}}));
    ASSERT_EQ(l.result, kLwOk);
    // Indexed by channel number: 1 is colour and 6 is transparency. For colour and bump the bit
    // used by lw_rtex_find is 1 shifted left by the number less one, so bump is 7 here and 0x40
    // there.
    const int expected[9] = {0, 2, 0, 0, 0, 0, 1, 0, 0};
    for (int channel = 0; channel < 9; ++channel)
        EXPECT_EQ(lw_rsurf_texture_count(l.o, 0, channel), expected[channel]) << channel;
    // A surface that does not exist counts as having no textures.
    EXPECT_EQ(lw_rsurf_texture_count(l.o, 5, 1), 0);
    // Checked before lw_rsurf_get is called below, so that a record found here could only come
    // from the counting.
    EXPECT_EQ(lw_surface_get(l.o, 0)->runtime, nullptr) << "counting leaves no half-built record";
    const LwRuntimeSurface* s = lw_rsurf_get(l.o, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->textureCount, 3);

    // The same count for an LWO2 surface, by channel of its blocks.
    LwoWriter w;
    w.Begin("TAGS").S0("S").End();
    w.Begin("LAYR").U2(0).U2(0).Vec(0, 0, 0).S0("").End();
    w.Begin("SURF").S0("S").S0("");
    // Each block nests CHAN in IMAP in BLOK, and the three End calls close them from the inside
    // out. The End after the loop closes SURF.
    for (const char* channel : {"COLR", "BUMP", "COLR"})
        w.BeginSub("BLOK").BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id(channel).End().End().End();
    w.End();
    const std::vector<uint8_t> bytes = LwoForm("LWO2", w.Bytes());
    // Lwob would wrap the chunks as LWOB, so this database is created and freed by hand.
    LwObjectDatabase* o = lw_object_create(0);
    ASSERT_EQ(lw_read_lwo2_memory(o, "new.lwo", bytes.data(), bytes.size()), kLwOk);
    EXPECT_EQ(lw_rsurf_texture_count(o, 0, 1), 2);
    EXPECT_EQ(lw_rsurf_texture_count(o, 0, 7), 1);
    EXPECT_EQ(lw_rsurf_texture_count(o, 0, 8), 0);
    lw_object_free(&o);
}

} // namespace
