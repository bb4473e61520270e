/*
 * Turns keyed animation data into piecewise cubics and evaluates them. BuildAnimationCurve cuts
 * the keys into runs, each from one slope key to the next with the plain keys between them, and
 * FitCurveSegments solves for the slopes of those inner keys. The resulting map holds the
 * coefficients under each segment's start time, where both evaluators look them up. Slope keys
 * keep their given slope, so neighbouring runs meet with equal value and slope.
 */
#include "Game/Character/CurveKey.h"

#include <iterator>
#include <vector>

namespace {

CurveKey Segment(const CurveRunKey& a, const CurveRunKey& b) {
    const float h = b.time - a.time;
    const float dv = b.value - a.value;
    CurveKey k{a.value, a.slope, 0.0f, 0.0f};
    // The key times must differ, since h is a divisor. For values 0 to 1 over h = 2 with flat
    // ends, c2 = 0.75 and c3 = -0.25; at dt = 2 the cubic gives 3 - 2 = 1.
    k.c2 = 3.0f * dv / (h * h) - (2.0f * a.slope + b.slope) / h;
    k.c3 = 2.0f * (a.value - b.value) / (h * h * h) + (a.slope + b.slope) / (h * h);
    return k;
}

} // namespace

void FitCurveSegments(CurveMap& out, const CurveRunKey* keys, int count) {
    if (count <= 0)
        return;
    if (count == 1) {
        out[keys[0].time] = CurveKey{keys[0].value, keys[0].slope, 0.0f, 0.0f};
        return;
    }
    if (count == 2) {
        // The end key gets no entry here; BuildAnimationCurve writes it with the next run or as
        // the last slope key.
        out[keys[0].time] = Segment(keys[0], keys[1]);
        return;
    }
    const auto n = static_cast<std::size_t>(count);
    std::vector<CurveRunKey> run(keys, keys + n);
    std::vector<float> h(n - 1), dv(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        h[i] = run[i + 1].time - run[i].time;
        dv[i] = run[i + 1].value - run[i].value;
    }
    // Rows 1 .. n-2 of the tridiagonal system for the inner slopes: lower, diagonal, upper, right.
    std::vector<float> lower(n), diag(n), upper(n), rhs(n);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        lower[i] = h[i];
        diag[i] = 2.0f * (h[i - 1] + h[i]);
        upper[i] = h[i - 1];
        // Each row makes the second derivative agree on both sides of key i. The diagonal
        // outweighs its neighbours for ascending times, so the elimination needs no pivoting.
        rhs[i] = 3.0f * (h[i - 1] / h[i] * dv[i] + h[i] / h[i - 1] * dv[i - 1]);
    }
    // The end slopes are given, so their terms move to the right side; with three keys both lines
    // change the same row.
    rhs[1] -= lower[1] * run[0].slope;
    rhs[n - 2] -= upper[n - 2] * run[n - 1].slope;
    for (std::size_t i = 2; i + 1 < n; ++i) {
        const float m = lower[i] / diag[i - 1];
        diag[i] -= m * upper[i - 1];
        rhs[i] -= m * rhs[i - 1];
    }
    run[n - 2].slope = rhs[n - 2] / diag[n - 2];
    // Runs from n - 3 down to 1; the test precedes the decrement, so the unsigned index cannot
    // wrap.
    for (std::size_t i = n - 2; i-- > 1;)
        run[i].slope = (rhs[i] - upper[i] * run[i + 1].slope) / diag[i];

    for (std::size_t i = 0; i + 1 < n; ++i)
        out[run[i].time] = Segment(run[i], run[i + 1]);
    out[run[n - 1].time] = CurveKey{run[n - 1].value, run[n - 1].slope, 0.0f, 0.0f};
}

CurveMap BuildAnimationCurve(const SlopeKeyMap& slopeKeys, const PlainKeyMap& plainKeys) {
    CurveMap curve;
    std::vector<CurveRunKey> run;
    auto plain = plainKeys.begin();
    for (auto it = slopeKeys.begin(); it != slopeKeys.end(); ++it) {
        const auto next = std::next(it);
        if (next == slopeKeys.end()) {
            curve[it->first] = CurveKey{it->second.value, it->second.slope, 0.0f, 0.0f};
            break;
        }
        run.clear();
        run.push_back({it->first, it->second.value, it->second.slope});
        // Plain keys at or before this slope key were passed over by the walk and are dropped.
        for (; plain != plainKeys.end() && plain->first < next->first; ++plain)
            if (plain->first > it->first)
                run.push_back({plain->first, plain->second, 0.0f});
        run.push_back({next->first, next->second.value, next->second.slope});
        FitCurveSegments(curve, run.data(), static_cast<int>(run.size()));
    }
    return curve;
}

float EvaluateCurve(const CurveMap& curve, float t) {
    if (curve.empty())
        return 0.0f;
    // A time exactly on a key selects that key's own segment, with dt = 0.
    const auto after = curve.upper_bound(t);
    if (after == curve.begin())
        return (t - after->first) * after->second.slope + after->second.value;
    const auto k = std::prev(after);
    const CurveKey& c = k->second;
    if (after == curve.end())
        return (t - k->first) * c.slope + c.value;
    const float dt = t - k->first;
    return ((c.c3 * dt + c.c2) * dt + c.slope) * dt + c.value;
}

float EvaluateCurveSlope(const CurveMap& curve, float t) {
    if (curve.empty())
        return 0.0f;
    const auto after = curve.upper_bound(t);
    if (after == curve.begin())
        return after->second.slope;
    const auto k = std::prev(after);
    const CurveKey& c = k->second;
    if (after == curve.end())
        return c.slope;
    const float dt = t - k->first;
    return 3.0f * c.c3 * dt * dt + 2.0f * c.c2 * dt + c.slope;
}
