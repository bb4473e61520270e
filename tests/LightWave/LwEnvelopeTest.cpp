/*
 * Runs the same keys through two evaluators: lw_eval_envelope on an LwChannel with its keys in a
 * vector, and lw_scene_eval_channel on an LwSceneEnvelope with keys appended one by one and
 * tangents stored beforehand. Most tests expect equal answers from both. They cover the span
 * shapes, the behaviour outside the keys, and awkward input such as no keys, keys at one instant
 * and very distant times.
 */
#include "LightWave/LwEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

LwKeyValues Key(double time, double value, int32_t shape, std::vector<double> params = {}) {
    LwKeyValues k;
    k.time = time;
    k.value = value;
    k.shape = shape;
    // Parameters beyond the sixth are dropped, since a key has room for six.
    for (size_t i = 0; i < params.size() && i < 6; ++i)
        k.p[i] = params[i];
    return k;
}

LwChannel Channel(std::vector<LwKeyValues> keys, int32_t pre = kLwBehaviourConstant,
                  int32_t post = kLwBehaviourConstant) {
    LwChannel c;
    c.pre = pre;
    c.post = post;
    c.keys = std::move(keys);
    return c;
}

// The same keys as a scene envelope, with tangents stored as a reader stores them.
struct SceneEnvelope {
    LwSceneEnvelope env;
    explicit SceneEnvelope(const LwChannel& c) {
        env.pre = c.pre;
        env.post = c.post;
        for (const auto& k : c.keys)
            lw_scene_envelope_append(&env, k);
    }
    ~SceneEnvelope() { lw_scene_envelope_free_keys(&env); }
    double At(double t) {
        // An unlikely start value, so an evaluation that writes nothing does not pass for a
        // result.
        double v = -12345;
        lw_scene_eval_channel(nullptr, &env, t, &v);
        return v;
    }
};

TEST(LwEnvelope, EmptyAndSingleKeyChannels) {
    LwChannel empty = Channel({});
    empty.defaultValue = 4.5;
    EXPECT_EQ(lw_eval_envelope(&empty, 3), 4.5);
    SceneEnvelope noKeys(empty);
    // The two differ here: a channel without keys gives its default value, a scene envelope gives
    // 0.
    EXPECT_EQ(noKeys.At(3), 0);
    // Reset on both sides would give 0 outside the keys, but one key alone means a constant.
    LwChannel one = Channel({Key(2, 7, kLwShapeTcb)}, kLwBehaviourReset, kLwBehaviourReset);
    SceneEnvelope sceneOne(one);
    for (double t : {-100.0, 2.0, 1e9}) {
        EXPECT_EQ(lw_eval_envelope(&one, t), 7);
        EXPECT_EQ(sceneOne.At(t), 7);
    }
}

TEST(LwEnvelope, SpansHitTheirKeyValues) {
    for (int32_t shape : {kLwShapeTcb, kLwShapeHermite, kLwShapeBezier, kLwShapeLinear}) {
        LwChannel c = Channel({Key(0, 1, shape, {0.5, 2}), Key(1, 4, shape, {-1, 3}),
                               Key(3, -2, shape, {0, 0.5}), Key(4, 6, shape)});
        SceneEnvelope s(c);
        // Runs when the list is complete, because a TCB tangent depends on the keys on both sides.
        lw_scene_store_tangents(&s.env);
        for (const auto& k : c.keys) {
            EXPECT_NEAR(lw_eval_envelope(&c, k.time), k.value, 1e-12)
                << "shape " << shape << " at " << k.time;
            EXPECT_NEAR(s.At(k.time), k.value, 1e-12) << "shape " << shape << " at " << k.time;
        }
    }
}

TEST(LwEnvelope, LinearSpansAndEndBehaviours) {
    const struct {
        int32_t pre, post;
        double t, expected;
        const char* what;
    } cases[] = {
        {1, 1, 0.5, 5, "inside the span"},
        {1, 1, 3, 10, "constant after the last key"},
        {1, 4, 1.5, 15, "offset repeat after the last key"},
        {1, 4, 2.5, 25, "two offset repeats"},
        {4, 1, -0.5, -5, "offset repeat before the first key"},
        {1, 2, 2.25, 2.5, "repeat"},
        {1, 5, 3, 30, "linear extends the last span's line"},
        {5, 1, -2, -20, "linear before the first key"},
        {0, 0, 7, 0, "reset after"},
        {0, 0, -7, 0, "reset before"},
        {9, 9, 7, 10, "an unknown behaviour holds the end value"},
    };
    for (const auto& c : cases) {
        LwChannel ch = Channel({Key(0, 0, kLwShapeLinear), Key(1, 10, kLwShapeLinear)}, c.pre, c.post);
        EXPECT_NEAR(lw_eval_envelope(&ch, c.t), c.expected, 1e-9) << c.what;
        SceneEnvelope s(ch);
        EXPECT_NEAR(s.At(c.t), c.expected, 1e-9) << c.what;
    }
}

TEST(LwEnvelope, OscillateMirrorsOddShifts) {
    LwChannel from0 = Channel({Key(0, 0, kLwShapeLinear), Key(2, 10, kLwShapeLinear)}, kLwBehaviourOscillate);
    EXPECT_NEAR(lw_eval_envelope(&from0, -0.5), 2.5, 1e-12) << "one shift to 1.5, mirrored to 0.5";
    // Keys at 1 and 3: the mirrored time -0.5 lies before the first key; the first span is used.
    LwChannel from1 = Channel({Key(1, 0, kLwShapeLinear), Key(3, 10, kLwShapeLinear)}, kLwBehaviourOscillate);
    // One shift of 2 gives 2.5, and mirroring takes it from the range length: 2 - 2.5 = -0.5. That
    // is 1.5 before the first key on a slope of 5, hence -7.5.
    EXPECT_NEAR(lw_eval_envelope(&from1, 0.5), -7.5, 1e-12);
    SceneEnvelope s(from1);
    EXPECT_NEAR(s.At(0.5), -7.5, 1e-12);
}

TEST(LwEnvelope, RepeatsOverOneInstantEndInBoundedTime) {
    for (int32_t b : {kLwBehaviourRepeat, kLwBehaviourOscillate, kLwBehaviourOffsetRepeat}) {
        // The range has length 0, so shifting by it would never arrive and dividing by it has no
        // answer. Times before take the first value, times after the last.
        LwChannel c = Channel({Key(1, 5, kLwShapeLinear), Key(1, 7, kLwShapeLinear)}, b, b);
        EXPECT_EQ(lw_eval_envelope(&c, 0), 5);
        EXPECT_EQ(lw_eval_envelope(&c, 2), 7);
        SceneEnvelope s(c);
        EXPECT_EQ(s.At(0), 5);
        EXPECT_EQ(s.At(2), 7);
    }
}

TEST(LwEnvelope, FarTimesShiftInOneStep) {
    // A range of 1/30 s at ten minutes and far beyond: whole ranges are removed at once.
    LwChannel c = Channel({Key(0, 0, kLwShapeLinear), Key(1.0 / 30, 1, kLwShapeLinear)}, kLwBehaviourRepeat,
                          kLwBehaviourRepeat);
    // 18000 whole ranges fit into 600 seconds, and the 1/60 left over is half a range, hence 0.5.
    const double v = lw_eval_envelope(&c, 600.0 + 1.0 / 60);
    EXPECT_NEAR(v, 0.5, 1e-6);
    const double far = lw_eval_envelope(&c, 1e15);
    // Near 1e15 neighbouring doubles lie 0.125 apart, more than the whole range, so no exact value
    // can be expected, only one between the keys.
    EXPECT_TRUE(far >= -1e-6 && far <= 1 + 1e-6);
    SceneEnvelope s(c);
    EXPECT_NEAR(s.At(600.0 + 1.0 / 60), 0.5, 1e-6);
}

TEST(LwEnvelope, BezierSearchEndsOnCurvesThatCannotReachTheTarget) {
    double low = 0, high = 1;
    // A time curve folded back on itself never reaches 10.
    const double s = lw_bezier_find_param(0, 5, -4, 1, 10, &low, &high);
    EXPECT_TRUE(s >= 0 && s <= 1);
    LwChannel c = Channel({Key(0, 0, kLwShapeBezier2, {0, 0, 3, 1}), Key(1, 1, kLwShapeBezier2, {-3, 0})});
    const double v = lw_eval_envelope(&c, 0.5);
    // The handles reach three times the span's length, so only a finite result is asked for.
    EXPECT_TRUE(std::isfinite(v));
}

TEST(LwEnvelope, StepsAndZeroLengthSpans) {
    LwChannel c =
        Channel({Key(0, 1, kLwShapeStepped), Key(1, 5, kLwShapeStepped), Key(1, 9, kLwShapeLinear)});
    EXPECT_EQ(lw_eval_envelope(&c, 0.5), 1);
    // The last span runs from the second key to the third with no time between them. It gives its
    // starting value 5, not 9.
    EXPECT_EQ(lw_eval_envelope(&c, 1), 5) << "keys sharing the last time: a span of no length";
    EXPECT_TRUE(std::isfinite(lw_eval_envelope(&c, 1)));
}

TEST(LwEnvelope, HermiteSpanValuesActAsTangents) {
    // Tangent 0 at both ends of a Hermite span gives the smooth step 0 -> 1.
    LwChannel flat = Channel({Key(0, 0, kLwShapeHermite, {0, 0}), Key(1, 1, kLwShapeHermite, {0, 0})});
    // The usual 3t^2 - 2t^3 at t = 0.25, which is 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(lw_eval_envelope(&flat, 0.25), 3 * 0.0625 - 2 * 0.015625, 1e-12);
    // The tangents inside the span are the second value of the first key and the first value of
    // the second key. Setting both to 2 lifts the curve early in the span, while the outer two
    // stay 0.
    LwChannel steep = Channel({Key(0, 0, kLwShapeHermite, {0, 2}), Key(1, 1, kLwShapeHermite, {2, 0})});
    EXPECT_GT(lw_eval_envelope(&steep, 0.25), lw_eval_envelope(&flat, 0.25));
}

} // namespace
