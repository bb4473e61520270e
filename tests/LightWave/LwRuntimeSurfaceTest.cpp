/*
 * Checks that the runtime record of a surface follows the object's time through the envelopes of
 * an LWO2 file. The tests write ENVL and SURF chunks, read them through Lwo2, set the time on the
 * database and call lw_rsurf_get, which brings the record up to date and returns it. The order
 * matters: the fields are compared after that call, not directly after the time is set.
 */
#include "LightWave/LwRuntimeSurface.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwObject.h"
#include "Support/LwoWriter.h"

#include <gtest/gtest.h>

namespace {

// ENVL with linear keys (0, from) and (1, to); one key when from == to.
void Envelope(LwoWriter& w, int index, float from, float to) {
    w.Begin("ENVL").U2(uint16_t(index));
    w.BeginSub("KEY ").F4(0).F4(from).End().BeginSub("SPAN").Id("LINE").End();
    // A single key makes a constant envelope, so its value holds at whatever time is asked for.
    if (from != to)
        w.BeginSub("KEY ").F4(1).F4(to).End().BeginSub("SPAN").Id("LINE").End();
    w.End();
}

// The constructor reads the file at once; a test has to check result before it relies on the
// surfaces.
struct Lwo2 {
    LwObjectDatabase* o = lw_object_create(0);
    int result;
    explicit Lwo2(const LwoWriter& w) {
        const std::vector<uint8_t> bytes = LwoForm("LWO2", w.Bytes());
        result = lw_read_lwo2_memory(o, "mem.lwo", bytes.data(), bytes.size());
    }
    ~Lwo2() { lw_object_free(&o); }
};

// Envelopes 1-3 colour, 4 diffuse, 5 transparency, 6-8 texture size, 9 texture opacity.
LwoWriter AnimatedSurface() {
    LwoWriter w;
    Envelope(w, 1, 0, 1);
    Envelope(w, 2, 0, 2);
    Envelope(w, 3, 0.5f, 0.5f);
    Envelope(w, 4, 0.2f, 1.0f);
    Envelope(w, 5, 0.25f, 0.25f);
    Envelope(w, 6, 1, 3);
    Envelope(w, 7, 2, 2);
    Envelope(w, 8, 4, 0);
    Envelope(w, 9, 1, 0);
    w.Begin("SURF").S0("S").S0("");
    // Index 1 names the first of three consecutive envelopes, 1 to 3 for red, green and blue. The
    // stored colour differs from their values, so a test can tell which of the two was used.
    w.BeginSub("COLR").Vec(0.1f, 0.2f, 0.3f).Vx(1).End();
    w.BeginSub("DIFF").F4(0.8f).Vx(4).End();
    w.BeginSub("TRAN").F4(0.25f).Vx(5).End();
    w.BeginSub("BLOK");
    w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End();
    w.BeginSub("OPAC").U2(0).F4(1).Vx(9).End().End();
    w.BeginSub("TMAP").BeginSub("SIZE").Vec(1, 1, 1).Vx(6).End().End();
    w.End();
    w.End();
    return w;
}

TEST(LwRuntimeSurface, EnvelopesFollowTheObjectTime) {
    Lwo2 l(AnimatedSurface());
    ASSERT_EQ(l.result, kLwOk);
    LwRuntimeSurface* s = lw_rsurf_get(l.o, 0);
    ASSERT_NE(s, nullptr);
    // Halfway, at 0.5, diffuse is 0.2 + 0.5 * 0.8 = 0.6, and the sizes are 1 to 3 = 2, constant 2
    // and 4 to 0 = 2.
    const struct {
        double time;
        float r, g, b, diffuse, size[3], opacity;
    } cases[] = {
        {0, 0, 0, 0.5f, 0.2f, {1, 2, 4}, 1},
        {0.5, 0.5f, 1, 0.5f, 0.6f, {2, 2, 2}, 0.5f},
        {1, 1, 2, 0.5f, 1, {3, 2, 0}, 0},
    };
    for (const auto& c : cases) {
        l.o->time = c.time;
        EXPECT_EQ(lw_rsurf_get(l.o, 0), s) << "one record per surface";
        EXPECT_DOUBLE_EQ(s->time, c.time);
        EXPECT_FLOAT_EQ(s->colour.r, c.r) << c.time;
        EXPECT_FLOAT_EQ(s->colour.g, c.g) << c.time;
        EXPECT_FLOAT_EQ(s->colour.b, c.b) << c.time;
        EXPECT_FLOAT_EQ(s->diffuse, c.diffuse) << c.time;
        // The diffuse colour is derived from two animated values, so it has to be recomputed after
        // both: at 0.5 it is 0.6 * 1.
        EXPECT_FLOAT_EQ(s->diffuseColour.g, c.diffuse * c.g) << c.time;
        EXPECT_FLOAT_EQ(s->transparency, 0.25f) << c.time;
        // Alpha is 1 - transparency, here 1 - 0.25, in all four colours.
        for (const LwColor4* k : {&s->colour, &s->diffuseColour, &s->specularColour, &s->luminousColour})
            EXPECT_FLOAT_EQ(k->a, 0.75f) << c.time;
        ASSERT_EQ(s->textureCount, 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_FLOAT_EQ(s->textures->size[k], c.size[k]) << c.time << " axis " << k;
        EXPECT_FLOAT_EQ(s->textures->opacity, c.opacity) << c.time;
    }
}

TEST(LwRuntimeSurface, CallerChangesSurviveATimeChange) {
    Lwo2 l(AnimatedSurface());
    ASSERT_EQ(l.result, kLwOk);
    LwRuntimeSurface* s = lw_rsurf_get(l.o, 0);
    ASSERT_NE(s, nullptr);
    // This field has no envelope here, so a time change has no reason to overwrite it.
    s->textures->projection = 5;
    LwRuntimeTexture* added = lw_rtex_add(l.o, s);
    ASSERT_NE(added, nullptr);
    l.o->time = 0.5;
    EXPECT_EQ(lw_rsurf_get(l.o, 0), s);
    EXPECT_EQ(s->textures->projection, 5);
    EXPECT_EQ(s->textureCount, 2);
    EXPECT_EQ(s->textures->next, added);
    // The new red shows that the update did run, so the caller's changes survived it and were not
    // merely left alone.
    EXPECT_FLOAT_EQ(s->colour.r, 0.5f);
}

// Colour and texture-map groups name three envelopes; with one of them missing the stored values
// stay. Values without an envelope keep theirs.
TEST(LwRuntimeSurface, IncompleteEnvelopeGroupsAreNotUsed) {
    LwoWriter w;
    Envelope(w, 1, 0, 1);
    Envelope(w, 2, 0, 1);
    w.Begin("SURF").S0("S").S0("");
    // Needs envelopes 1, 2 and 3, and the file has no 3. Had envelope 1 been used alone, red would
    // be 0.5 at time 0.5 instead of 0.1.
    w.BeginSub("COLR").Vec(0.1f, 0.2f, 0.3f).Vx(1).End();
    w.BeginSub("TRAN").F4(0.25f).Vx(0).End();
    w.BeginSub("SPEC").F4(0.5f).Vx(7).End(); // names no envelope
    w.BeginSub("BLOK");
    w.BeginSub("IMAP").S0("\x80").BeginSub("CHAN").Id("COLR").End().End();
    // Starts at envelope 2 and so needs 3 and 4 as well; the centre stays at 4, 5, 6.
    w.BeginSub("TMAP").BeginSub("CNTR").Vec(4, 5, 6).Vx(2).End().End();
    w.End();
    w.End();
    Lwo2 l(w);
    ASSERT_EQ(l.result, kLwOk);
    l.o->time = 0.5;
    const LwRuntimeSurface* s = lw_rsurf_get(l.o, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->colour.r, 0.1f);
    EXPECT_FLOAT_EQ(s->colour.b, 0.3f);
    EXPECT_FLOAT_EQ(s->specular, 0.5f);
    EXPECT_FLOAT_EQ(s->diffuseColour.a, 0.75f);
    EXPECT_FLOAT_EQ(s->textures->centre[1], 5);
}

} // namespace
