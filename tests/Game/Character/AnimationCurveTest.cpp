/*
 * Checks the piecewise cubic curve that drives a character's animation time. BuildAnimationCurve
 * and FitCurveSegments turn keys into segments, each held by the CurveKey at its start as value,
 * slope, c2 and c3, and EvaluateCurve reads them. Other tests go through CharacterProbe:
 * AddAnimationKey files keys, Tick advances the frame, and UpdateAnimation must follow before
 * GetAnimationTime gives the value for that frame.
 */
#include "Game/Character/CharacterProbe.h"
#include "Game/Character/CurveKey.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace {

// Only ticks, and never goes back, so callers pass rising frames and call UpdateAnimation
// themselves.
void RunTo(CharacterProbe& c, int frame) {
    while (c.frame < frame)
        c.Tick();
}

TEST(AnimationCurve, FreshObjectStaysAtZero) {
    CharacterProbe c;
    for (int f = 0; f < 5; ++f) {
        c.Tick();
        c.UpdateAnimation();
        EXPECT_EQ(c.GetAnimationTime(), 0.0f);
    }
}

// Slope keys 0 -> {0, 1} and 60 -> {30, 0}: c2 = 3 x 30 / 3600 - 2 / 60 = -1/120, c3 = 0.
TEST(AnimationCurve, HermiteSegmentBetweenTwoSlopeKeys) {
    const CurveMap curve = BuildAnimationCurve({{0.0f, {0.0f, 1.0f}}, {60.0f, {30.0f, 0.0f}}}, {});
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_NEAR(curve.at(0.0f).c2, -1.0f / 120.0f, 1e-7f);
    EXPECT_NEAR(curve.at(0.0f).c3, 0.0f, 1e-8f);
    EXPECT_EQ(curve.at(60.0f).c2, 0.0f);

    CharacterProbe c;
    c.AddAnimationKey(0, 0.0f, 1.0f);
    c.AddAnimationKey(60, 30.0f, 0.0f);
    // The curve is t - t^2 / 120: frame 15 gives 15 - 1.875 = 13.125 and frame 30 gives 30 - 7.5 =
    // 22.5. Frame 90 lies past the last key, whose slope of 0 holds the value at 30.
    const struct {
        int frame;
        float value;
    } rows[] = {{15, 15.0f - 225.0f / 120.0f}, {30, 22.5f}, {60, 30.0f}, {90, 30.0f}};
    for (const auto& r : rows) {
        RunTo(c, r.frame);
        c.UpdateAnimation();
        EXPECT_NEAR(c.GetAnimationTime(), r.value, 1e-4f) << r.frame;
    }
}

TEST(AnimationCurve, StraightLinesOutsideTheKeys) {
    const CurveMap curve = BuildAnimationCurve({{10.0f, {5.0f, 2.0f}}, {20.0f, {9.0f, -1.0f}}}, {});
    // Before the first key the line runs back with that key's slope, 5 - 2 x 10 = -15. After the
    // last it runs on, 9 - 1 x 10 = -1.
    EXPECT_FLOAT_EQ(EvaluateCurve(curve, 0.0f), -15.0f);
    EXPECT_FLOAT_EQ(EvaluateCurveSlope(curve, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(EvaluateCurve(curve, 30.0f), -1.0f);
    EXPECT_FLOAT_EQ(EvaluateCurveSlope(curve, 30.0f), -1.0f);
    EXPECT_FLOAT_EQ(EvaluateCurve(curve, 10.0f), 5.0f);
    EXPECT_FLOAT_EQ(EvaluateCurve(curve, 20.0f), 9.0f);
    EXPECT_EQ(EvaluateCurve(CurveMap{}, 3.0f), 0.0f);
}

TEST(AnimationCurve, PlainKeysArePassedExactlyWithSmoothSlopes) {
    const SlopeKeyMap slopes = {{0.0f, {0.0f, 1.0f}}, {60.0f, {30.0f, 0.0f}}};
    // Plain keys carry no slope; the builder solves for the slopes that make the second derivative
    // continuous across them.
    const PlainKeyMap plain = {{20.0f, 12.0f}, {35.0f, 25.0f}};
    const CurveMap curve = BuildAnimationCurve(slopes, plain);
    ASSERT_EQ(curve.size(), 4u);
    EXPECT_EQ(EvaluateCurve(curve, 20.0f), 12.0f);
    EXPECT_EQ(EvaluateCurve(curve, 35.0f), 25.0f);
    // Value, slope and second derivative agree where segments meet.
    for (auto it = curve.begin(); std::next(it) != curve.end(); ++it) {
        const auto next = std::next(it);
        const float h = next->first - it->first;
        const CurveKey& k = it->second;
        const CurveKey& n = next->second;
        EXPECT_NEAR(((k.c3 * h + k.c2) * h + k.slope) * h + k.value, n.value, 1e-3f) << it->first;
        EXPECT_NEAR(3.0f * k.c3 * h * h + 2.0f * k.c2 * h + k.slope, n.slope, 1e-4f) << it->first;
        // The last key is left out because a straight line follows it, so the second derivative
        // may jump there.
        if (std::next(next) != curve.end()) {
            EXPECT_NEAR(2.0f * k.c2 + 6.0f * k.c3 * h, 2.0f * n.c2, 1e-4f) << it->first;
        }
    }
    // The fixed end slopes are kept.
    EXPECT_EQ(curve.at(0.0f).slope, 1.0f);
    EXPECT_EQ(curve.at(60.0f).slope, 0.0f);
}

// One plain key between two slope keys: the single equation solved by hand in double.
TEST(AnimationCurve, InnerSlopeOfOnePlainKey) {
    const double t0 = 0, t1 = 24, t2 = 60, v0 = 0, v1 = 10, v2 = 30, s0 = 1, s2 = 0;
    const double h0 = t1 - t0, h1 = t2 - t1;
    // Equal second derivatives on both sides of t1 give this equation. With h0 = 24 and h1 = 36 it
    // is (3 x (40/3 + 15) - 36) / 120 = 49/120, about 0.408.
    const double s1 =
        (3.0 * (h0 / h1 * (v2 - v1) + h1 / h0 * (v1 - v0)) - h1 * s0 - h0 * s2) / (2.0 * (h0 + h1));
    const CurveMap curve = BuildAnimationCurve({{0.0f, {0.0f, 1.0f}}, {60.0f, {30.0f, 0.0f}}}, {{24.0f, 10.0f}});
    EXPECT_NEAR(EvaluateCurveSlope(curve, 24.0f), s1, 1e-5);
    EXPECT_NEAR(EvaluateCurve(curve, 24.0f), 10.0, 1e-6);
}

TEST(AnimationCurve, PlainKeysOutsideTheSlopeKeysAreDropped) {
    const SlopeKeyMap slopes = {{10.0f, {0.0f, 1.0f}}, {60.0f, {30.0f, 0.0f}}};
    const CurveMap plainOnly = BuildAnimationCurve(slopes, {});
    // The keys at 0 and 80 lie outside the slope keys, and those at 10 and 60 fall on them, where
    // the slope key wins. So all four are dropped.
    const CurveMap withOutside = BuildAnimationCurve(slopes, {{0.0f, 99.0f}, {10.0f, 7.0f}, {60.0f, 5.0f}, {80.0f, 1.0f}});
    ASSERT_EQ(withOutside.size(), plainOnly.size());
    for (const auto& [t, k] : plainOnly) {
        EXPECT_EQ(withOutside.at(t).value, k.value) << t;
        EXPECT_EQ(withOutside.at(t).c2, k.c2) << t;
    }
    EXPECT_EQ(EvaluateCurve(withOutside, 80.0f), 30.0f);
}

TEST(AnimationCurve, SlopeBelowMinus45000MarksAPlainKey) {
    CharacterProbe c;
    c.frame = 10;
    // Key times are relative to the current frame: 10 + 5 = 15. A slope of exactly -45000 is still
    // a real slope; only lower ones turn the key into a plain one.
    c.AddAnimationKey(5, 3.0f, -45000.0f);
    c.AddAnimationKey(6, 4.0f, -45000.5f);
    c.AddAnimationKey(7, 5.0f, -50000.0f);
    EXPECT_EQ(c.slopeKeys_.size(), 2u);
    EXPECT_EQ(c.slopeKeys_.count(15.0f), 1u);
    EXPECT_EQ(c.plainKeys_.size(), 2u);
    EXPECT_EQ(c.plainKeys_.count(16.0f), 1u);
    // A key at an existing time replaces it.
    c.AddAnimationKey(5, 8.0f, 0.0f);
    EXPECT_EQ(c.slopeKeys_.at(15.0f).value, 8.0f);
}

TEST(AnimationCurve, RestartKeepsValueAndSlopeContinuous) {
    CharacterProbe c;
    c.AddAnimationKey(0, 0.0f, 1.0f);
    c.AddAnimationKey(60, 30.0f, 0.0f);
    RunTo(c, 25);
    c.UpdateAnimation();
    // v(t) = t - t^2 / 120 on the first curve.
    const float value = 25.0f - 625.0f / 120.0f;
    const float slope = 1.0f - 50.0f / 120.0f;
    EXPECT_NEAR(c.GetAnimationTime(), value, 1e-4f);

    // The old keys give way to a single one at the current frame, holding the value and slope
    // reached there. The next key then lands at 25 + 40 = 65, and the old key at 60 no longer has
    // any effect.
    c.RestartAnimationCurve();
    c.AddAnimationKey(40, 50.0f, 0.0f);
    c.UpdateAnimation();
    EXPECT_NEAR(c.GetAnimationTime(), value, 1e-4f);
    ASSERT_EQ(c.curve_.begin()->first, 25.0f);
    EXPECT_NEAR(EvaluateCurveSlope(c.curve_, 25.0f), slope, 1e-5f);
    // Just before the first key the straight line has that key's slope, so the restart shows no
    // kink from this side either.
    EXPECT_NEAR(EvaluateCurveSlope(c.curve_, 24.0f), slope, 1e-5f);
    RunTo(c, 65);
    c.UpdateAnimation();
    EXPECT_NEAR(c.GetAnimationTime(), 50.0f, 1e-4f);

    // Without a curve the restart starts from the animation time at rest.
    CharacterProbe idle;
    idle.SetAnimationTime(12.0f);
    idle.RestartAnimationCurve();
    ASSERT_EQ(idle.slopeKeys_.size(), 1u);
    EXPECT_EQ(idle.slopeKeys_.begin()->second.value, 12.0f);
    EXPECT_EQ(idle.slopeKeys_.begin()->second.slope, 0.0f);
}

TEST(AnimationCurve, RunOfManyKeysFitsTheSameAsBuilt) {
    // Each entry is time, value and slope. Only the slopes of the first and last entries count;
    // the inner zeros are ignored and solved for, as with the plain keys below.
    const CurveRunKey run[] = {{0, 0, 0}, {10, 4, 0}, {25, 1, 0}, {30, 9, 0}, {50, 2, 2}};
    CurveMap fitted;
    FitCurveSegments(fitted, run, 5);
    const CurveMap built = BuildAnimationCurve({{0.0f, {0.0f, 0.0f}}, {50.0f, {2.0f, 2.0f}}},
                                               {{10.0f, 4.0f}, {25.0f, 1.0f}, {30.0f, 9.0f}});
    ASSERT_EQ(fitted.size(), 5u);
    for (const auto& [t, k] : fitted) {
        // The comparison is exact, so both ways of building must do the same arithmetic, not just
        // come close.
        EXPECT_EQ(built.at(t).slope, k.slope) << t;
        EXPECT_EQ(built.at(t).value, k.value) << t;
    }
    for (const CurveRunKey& k : run)
        EXPECT_NEAR(EvaluateCurve(fitted, k.time), k.value, 1e-4f) << k.time;
    // No segment starts at the last key, so it has no cubic part.
    EXPECT_EQ(fitted.at(50.0f).c3, 0.0f);
}

} // namespace
