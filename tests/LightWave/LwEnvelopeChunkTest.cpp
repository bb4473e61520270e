/*
 * Follows envelopes from ENVL chunks to the values they drive. The tests write chunks with
 * LwoWriter, then either parse one body directly with lw_read_envelope, build a curve from a
 * loaded object and evaluate it, or look at a runtime surface whose values should come from
 * envelopes. A curve belongs to the caller and is released with lw_free_env_curve.
 */
#include "LightWave/LwEnvelopeChunk.h"
#include "LightWave/LwFixtures.h"
#include "LightWave/LwLwo2.h"
#include "LightWave/LwRuntimeSurface.h"

#include <gtest/gtest.h>

namespace {

struct Loaded {
    LwObjectDatabase* o = lw_object_create(0);
    explicit Loaded(const std::vector<uint8_t>& bytes) {
        EXPECT_EQ(lw_read_lwo2_memory(o, "mem.lwo", bytes.data(), bytes.size()), kLwOk);
    }
    ~Loaded() { lw_object_free(&o); }
};

// ENVL index, optional PRE/POST, then keys (time, value) each with a span of the given type.
void Envelope(LwoWriter& w, int index, int post, const char* span,
              std::vector<std::pair<float, float>> keys) {
    // The index written here is what surfaces refer to. lw_build_envelope instead takes the
    // position among the stored envelopes, so index 1 is found at position 0.
    w.Begin("ENVL").U2(uint16_t(index));
    w.BeginSub("PRE ").U2(1).End();
    w.BeginSub("POST").U2(uint16_t(post)).End();
    for (auto [t, v] : keys) {
        w.BeginSub("KEY ").F4(t).F4(v).End();
        // A span has no key number; it applies to the key written just before it.
        w.BeginSub("SPAN").Id(span).End();
    }
    w.End();
}

TEST(LwEnvelopeChunk, LinearKeysWithPostBehaviours) {
    const struct {
        int post;
        double t;
        // The keys rise from 0 to 10 over one second. Behaviour 4 at 1.5 goes back one range to
        // 0.5 and adds the rise, 5 + 10 = 15; behaviour 2 at 1.25 goes back to 0.25 and gives 2.5.
        float expected;
    } cases[] = {{1, 0.5, 5}, {1, 3, 10}, {4, 1.5, 15}, {2, 1.25, 2.5f}};
    for (const auto& c : cases) {
        LwoWriter w;
        Envelope(w, 1, c.post, "LINE", {{0, 0}, {1, 10}});
        Loaded l(LwoForm("LWO2", w.Bytes()));
        LwEnvCurve* curve = lw_build_envelope(l.o, 0);
        ASSERT_NE(curve, nullptr);
        EXPECT_FLOAT_EQ(lw_eval_envelope2(curve, c.t), c.expected) << "post " << c.post << " at " << c.t;
        lw_free_env_curve(&curve);
        EXPECT_EQ(curve, nullptr);
    }
}

TEST(LwEnvelopeChunk, OneKeyIsConstantAndMissingPositionsGiveNull) {
    LwoWriter w;
    // Behaviour 0 after the last key would reset a longer curve to 0, but a single key holds its
    // value 7 at any time.
    Envelope(w, 1, 0, "TCB ", {{2, 7}});
    Loaded l(LwoForm("LWO2", w.Bytes()));
    LwEnvCurve* curve = lw_build_envelope(l.o, 0);
    for (double t : {-5.0, 2.0, 100.0})
        EXPECT_FLOAT_EQ(lw_eval_envelope2(curve, t), 7);
    lw_free_env_curve(&curve);
    EXPECT_EQ(lw_build_envelope(l.o, 1), nullptr);
    EXPECT_EQ(lw_build_envelope(l.o, -1), nullptr);
}

TEST(LwEnvelopeChunk, ParsesNamesSpansAndChannels) {
    LwoWriter w;
    w.BeginSub("NAME").S0("Position.X").End();
    w.BeginSub("KEY ").F4(0).F4(1).End();
    w.BeginSub("SPAN").Id("HERM").F4(0.5f).F4(-0.5f).F4(9).F4(9).F4(9).End();
    w.BeginSub("CHAN").S0("Noise").U2(3).U1(1).U1(2).End();
    w.BeginSub("SPAN").Id("BEZ2").End(); // belongs to the last key
    LwEnvelope2 e;
    lw_read_envelope(w.Bytes().data(), w.Size(), &e);
    EXPECT_EQ(e.name, "Position.X");
    ASSERT_EQ(e.keys.size(), 1u);
    EXPECT_EQ(e.keys[0].span, lw_id("BEZ2"));
    // The later span replaces the earlier one completely, so the five HERM parameters are gone
    // too.
    EXPECT_EQ(e.keys[0].paramCount, 0);
    ASSERT_EQ(e.channels.size(), 1u);
    EXPECT_EQ(e.channels[0].server, "Noise");
    EXPECT_EQ(e.channels[0].data, (std::vector<uint8_t>{1, 2}));

    LwoWriter early;
    early.BeginSub("SPAN").Id("TCB ").End(); // before any key: skipped
    early.BeginSub("KEY ").F4(0).End();      // cut short: the value reads as 0
    lw_read_envelope(early.Bytes().data(), early.Size(), &e);
    // The envelope e is reused, so a count of 1 also shows that the old key was cleared. The early
    // span is dropped, not saved for the key that follows.
    ASSERT_EQ(e.keys.size(), 1u);
    EXPECT_EQ(e.keys[0].span, 0u);
}

TEST(LwEnvelopeChunk, SurfaceValuesFollowTheirEnvelopes) {
    LwoWriter w;
    Envelope(w, 1, 1, "STEP", {{0, 0.25f}});
    Envelope(w, 2, 1, "STEP", {{0, 0.1f}});
    Envelope(w, 3, 1, "STEP", {{0, 0.2f}});
    Envelope(w, 4, 1, "STEP", {{0, 0.3f}});
    lwfix::Layer(w, 1);
    w.Begin("SURF").S0("Env").S0("");
    // A colour names only its first envelope; red, green and blue use indexes 2, 3 and 4.
    w.BeginSub("COLR").Vec(1, 1, 1).Vx(2).End();
    w.BeginSub("TRAN").F4(0.9f).Vx(1).End();
    w.BeginSub("DIFF").F4(0.5f).Vx(7).End(); // no such envelope: the value stays
    w.End();
    Loaded l(LwoForm("LWO2", w.Bytes()));
    LwRuntimeSurface* s = lw_rsurf_get(l.o, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->transparency, 0.25f);
    // Alpha follows the enveloped transparency, 1 - 0.25, not the stored 0.9.
    EXPECT_FLOAT_EQ(s->colour.a, 0.75f);
    EXPECT_FLOAT_EQ(s->colour.r, 0.1f);
    EXPECT_FLOAT_EQ(s->colour.b, 0.3f);
    EXPECT_FLOAT_EQ(s->diffuse, 0.5f);
    lw_object_walk(l.o, 1); // parses every stored chunk again and keeps nothing
    EXPECT_EQ(l.o->error, 0);
    // The surface is still the same one, so pointers to it outlive the walk.
    EXPECT_EQ(lw_rsurf_get(l.o, 0), s);
}

} // namespace
