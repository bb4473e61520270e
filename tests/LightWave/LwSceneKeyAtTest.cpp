/*
 * Checks that lw_scene_key_at returns the key at a given time, or inserts one without disturbing
 * the curve. Env builds an envelope from a list of keys and evaluates it, so a test can sample the
 * curve, insert keys and sample again. The tests cover times on a key, outside the range and
 * between keys, the last for several span shapes.
 */
#include "LightWave/LwEnvelope.h"
#include "LightWave/LwScene.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An envelope owning its keys for one test.
struct Env {
    LwSceneEnvelope e;
    Env(std::initializer_list<LwKeyValues> keys, int32_t pre = kLwBehaviourConstant,
        int32_t post = kLwBehaviourConstant) {
        e.pre = pre;
        e.post = post;
        for (const LwKeyValues& k : keys)
            lw_scene_envelope_append(&e, k);
        // Tangents come from neighbouring keys, so they are stored after the whole list has been
        // appended.
        lw_scene_store_tangents(&e);
    }
    // Keys inserted by lw_scene_key_at are linked into the same list and are freed here too, so a
    // test must not free them itself.
    ~Env() { lw_scene_envelope_free_keys(&e); }
    double At(double t) {
        double v = 0;
        lw_scene_eval_channel(nullptr, &e, t, &v);
        return v;
    }
    std::vector<double> Times() const {
        std::vector<double> out;
        for (LwSceneKey* k = e.first; k; k = k->next)
            out.push_back(k->time);
        return out;
    }
};

LwKeyValues Key(double time, double value, int32_t shape) {
    LwKeyValues k;
    k.time = time;
    k.value = value;
    k.shape = shape;
    return k;
}

TEST(LwSceneKeyAt, ExistingKeysAreFoundWithinTheTolerance) {
    Env env({Key(0, 1, kLwShapeLinear), Key(1, 3, kLwShapeLinear)});
    LwSceneKey* second = env.e.first->next;
    EXPECT_EQ(lw_scene_key_at(nullptr, &env.e, 1.0 + 1e-8), second);
    // A time slightly before the first key still finds that key and does not put a new one in
    // front of it.
    EXPECT_EQ(lw_scene_key_at(nullptr, &env.e, -1e-8), env.e.first);
    EXPECT_EQ(env.e.keyCount, 2);
}

TEST(LwSceneKeyAt, KeysOutsideTheRangeCopyTheEndKey) {
    Env env({Key(1, 5, kLwShapeLinear), Key(2, 9, kLwShapeTcb)});
    LwSceneKey* after = lw_scene_key_at(nullptr, &env.e, 4);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(env.e.last, after);
    // The new end key takes the value and shape of the nearest end, here 9 and TCB from the key at
    // 2.
    EXPECT_DOUBLE_EQ(after->value, 9);
    EXPECT_EQ(after->shape, kLwShapeTcb);
    LwSceneKey* before = lw_scene_key_at(nullptr, &env.e, -1);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(env.e.first, before);
    EXPECT_DOUBLE_EQ(before->value, 5);
    // The list is linked both ways, so the old first key has to point back to the new one.
    EXPECT_EQ(before->next->prev, before);
    EXPECT_EQ(env.e.keyCount, 4);
    EXPECT_EQ(env.Times(), (std::vector<double>{-1, 1, 2, 4}));
}

TEST(LwSceneKeyAt, AnEmptyEnvelopeGetsItsFirstKey) {
    Env env({});
    LwSceneKey* k = lw_scene_key_at(nullptr, &env.e, 2);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(env.e.first, k);
    EXPECT_EQ(env.e.last, k);
    EXPECT_EQ(env.e.keyCount, 1);
    // Without an envelope there is nowhere to put a key, and the result is null.
    EXPECT_EQ(lw_scene_key_at(nullptr, nullptr, 2), nullptr);
}

// Linear and stepped spans are straight or flat: a key inserted inside keeps every value.
TEST(LwSceneKeyAt, InsertionKeepsLinearAndSteppedCurves) {
    for (int32_t shape : {kLwShapeLinear, kLwShapeStepped}) {
        SCOPED_TRACE(shape);
        Env env({Key(0, 0, shape), Key(1, 4, shape), Key(3, -2, shape), Key(4, 6, shape)});
        std::vector<double> before;
        // The 51 samples run from 0 to 4 in steps of 0.08 and so cover the whole key range.
        for (int i = 0; i <= 50; ++i)
            before.push_back(env.At(i * 0.08));
        // One time falls in each span: 0 to 1, 1 to 3 and 3 to 4. In the linear case the key at
        // 0.3 has to get 0.3 * 4 = 1.2.
        for (double t : {0.3, 2.5, 3.9}) {
            LwSceneKey* k = lw_scene_key_at(nullptr, &env.e, t);
            ASSERT_NE(k, nullptr);
            EXPECT_EQ(k->shape, shape);
            EXPECT_DOUBLE_EQ(k->time, t);
        }
        EXPECT_EQ(env.e.keyCount, 7);
        EXPECT_EQ(env.Times(), (std::vector<double>{0, 0.3, 1, 2.5, 3, 3.9, 4}));
        for (int i = 0; i <= 50; ++i)
            EXPECT_NEAR(env.At(i * 0.08), before[size_t(i)], 1e-9) << "t " << i * 0.08;
    }
}

// The new key of a TCB span lies on the curve: its value is the curve's value at its time.
TEST(LwSceneKeyAt, TcbInsertionLandsOnTheCurve) {
    // Again one time per span, with a fresh envelope each round so that an earlier insertion
    // cannot change the curve.
    for (double t : {0.5, 1.25, 3.0}) {
        Env env(
            {Key(0, 0, kLwShapeTcb), Key(1, 4, kLwShapeTcb), Key(2, 1, kLwShapeTcb), Key(4, 3, kLwShapeTcb)});
        // Sampled before the insertion, since afterwards the curve would pass through the new key
        // in any case.
        const double expected = env.At(t);
        LwSceneKey* k = lw_scene_key_at(nullptr, &env.e, t);
        ASSERT_NE(k, nullptr);
        EXPECT_NEAR(k->value, expected, 1e-9) << "t " << t;
    }
}

// Two-dimensional Bezier spans are split exactly, so the curve keeps its values (within the
// parameter search's time tolerance).
TEST(LwSceneKeyAt, BezierInsertionKeepsTheCurve) {
    LwKeyValues a = Key(0, 0, kLwShapeBezier2), b = Key(2, 4, kLwShapeBezier2),
                c = Key(3, 1, kLwShapeBezier2);
    // The first span is shaped by the outgoing handle of a (p[2], p[3]) and the incoming handle of
    // b (p[0], p[1]). The outer handles of a and c have no span to shape and stay unset.
    a.p[2] = 0.5;
    a.p[3] = 2;
    b.p[0] = -0.5;
    b.p[1] = 1;
    b.p[2] = 0.3;
    b.p[3] = -0.5;
    c.p[0] = -0.2;
    c.p[1] = 0.4;
    Env env({a, b, c});
    std::vector<double> before;
    for (int i = 0; i <= 30; ++i)
        before.push_back(env.At(i * 0.1));
    // One insertion per span: 0.7 lies between 0 and 2, and 2.4 between 2 and 3.
    lw_scene_key_at(nullptr, &env.e, 0.7);
    lw_scene_key_at(nullptr, &env.e, 2.4);
    EXPECT_EQ(env.e.keyCount, 5);
    for (int i = 0; i <= 30; ++i)
        EXPECT_NEAR(env.At(i * 0.1), before[size_t(i)], 2e-3) << "t " << i * 0.1;
}

} // namespace
