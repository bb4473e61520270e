/*
 * Evaluates keyframed curves and edits those of a scene. lw_eval_envelope works on a key array and
 * lw_scene_eval_channel on a linked list, but both settle the cases of no key and one key, let
 * apply_behaviour handle times outside the keys, and pass the span they find to eval_span. The
 * shape of a span's end key selects its curve, while the shape of its start key decides the
 * outgoing tangent. lw_scene_key_at inserts a key and uses the tangents that
 * lw_scene_store_tangents writes in p[3] and p[4]. Keys must be in order of time throughout.
 */
#include "LightWave/LwEnvelope.h"

#include "LightWave/LwScene.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

constexpr double kSceneEps = 1.0 / 8388608.0; // 2^-23
// Ends the search when the tolerance can't be met, for instance for a target beyond the curve.
// Halving the range 0 to 1 this often exhausts the precision of a double anyway.
constexpr int kBezierIterations = 64;

// The keys around one span: p before k0, n after k1 (either may be absent).
struct Span {
    const LwKeyValues* p;
    const LwKeyValues* k0;
    const LwKeyValues* k1;
    const LwKeyValues* n;
};

// A ratio of key-time differences; a zero-length denominator counts as 1.
double ratio(double num, double den) {
    return den != 0 ? num / den : 1.0;
}

// The tangent leaving k0, expressed as a change of value over the whole span k0 to k1. When a key
// precedes k0, most shapes scale it by the span's share of the time from p to k1, which evens out
// unequal key spacing.
double outgoing(const Span& s) {
    const LwKeyValues& k0 = *s.k0;
    const LwKeyValues& k1 = *s.k1;
    const double delta = k1.value - k0.value;
    switch (k0.shape) {
    case kLwShapeTcb: {
        const double t = k0.p[0], c = k0.p[1], b = k0.p[2];
        if (!s.p)
            return (1 - t) * (1 - c) * (1 - b) * delta;
        // With t, c and b at 0 and keys (time, value) of (0,0), (1,1) and (3,5), the tangent at
        // the middle key is 2/3 * (1 + 4), about 3.33.
        return ratio(k1.time - k0.time, k1.time - s.p->time) *
               ((1 - t) * (1 + c) * (1 + b) * (k0.value - s.p->value) + (1 - t) * (1 - c) * (1 - b) * delta);
    }
    case kLwShapeHermite:
    case kLwShapeBezier:
        return s.p ? k0.p[1] * ratio(k1.time - k0.time, k1.time - s.p->time) : k0.p[1];
    case kLwShapeLinear:
        if (!s.p)
            return delta;
        return ratio(k1.time - k0.time, k1.time - s.p->time) * ((k0.value - s.p->value) + delta);
    case kLwShapeBezier2:
        // The handle's slope times the span length. A handle with almost no width would divide by
        // zero, so its slope is taken as if the width were 0.00001.
        if (std::fabs(float(k0.p[2])) > 1e-5f)
            return (k1.time - k0.time) * k0.p[3] / k0.p[2];
        return (k1.time - k0.time) * k0.p[3] * 100000.0;
    default:
        return 0;
    }
}

// The counterpart of outgoing for the tangent arriving at k1, chosen by k1's shape and scaled by
// the span's share of the time from k0 to n. eval_span calls it for TCB, Hermite and Bezier end
// keys.
double incoming(const Span& s) {
    const LwKeyValues& k0 = *s.k0;
    const LwKeyValues& k1 = *s.k1;
    const double delta = k1.value - k0.value;
    switch (k1.shape) {
    case kLwShapeTcb: {
        const double t = k1.p[0], c = k1.p[1], b = k1.p[2];
        if (!s.n)
            return (1 - t) * (1 - c) * (1 + b) * delta;
        return ratio(k1.time - k0.time, s.n->time - k0.time) *
               ((1 - t) * (1 - c) * (1 + b) * delta + (1 - t) * (1 + c) * (1 - b) * (s.n->value - k1.value));
    }
    case kLwShapeHermite:
    case kLwShapeBezier:
        return s.n ? k1.p[0] * ratio(k1.time - k0.time, s.n->time - k0.time) : k1.p[0];
    default:
        return 0;
    }
}

double cubic(double a, double b, double c, double d, double s) {
    return ((a * s + b) * s + c) * s + d;
}

// Here time is a cubic as well as value. The parameter at which the time curve reaches t is
// searched for first, and the value curve is then evaluated at that parameter.
double bezier2(const Span& s, double t) {
    const LwKeyValues& k0 = *s.k0;
    const LwKeyValues& k1 = *s.k1;
    const double x0 = k0.time;
    // For this shape p[0] and p[1] are the arriving handle and p[2] and p[3] the leaving one, each
    // a time and value offset from the key. A start key of another shape has no handle, so one is
    // made from a third of the span and a third of its tangent.
    const double x1 = k0.time + (k0.shape == kLwShapeBezier2 ? k0.p[2] : (k1.time - k0.time) / 3);
    const double x2 = k1.time + k1.p[0];
    const double x3 = k1.time;
    double low = 0, high = 1;
    const double param = lw_bezier_find_param(x0, x1, x2, x3, t, &low, &high);
    const double y0 = k0.value;
    const double y1 = k0.value + (k0.shape == kLwShapeBezier2 ? k0.p[3] : outgoing(s) / 3);
    const double y2 = k1.value + k1.p[1];
    const double y3 = k1.value;
    // Turns the four control points into polynomial coefficients, as lw_bezier_find_param does for
    // the time curve.
    const double c = 3 * (y1 - y0), b = 3 * (y2 - y1) - c, a = y3 - y0 - c - b;
    return cubic(a, b, c, y0, param);
}

double eval_span(const Span& s, double t, double offset) {
    const LwKeyValues& k0 = *s.k0;
    const LwKeyValues& k1 = *s.k1;
    // A span of no length holds its start value, as a stepped span does.
    if (k1.time == k0.time)
        return k0.value + offset;
    const double u = (t - k0.time) / (k1.time - k0.time);
    switch (k1.shape) {
    case kLwShapeTcb:
    case kLwShapeHermite:
    case kLwShapeBezier: {
        const double u2 = u * u, u3 = u2 * u;
        // Hermite weights for the two values and the two tangents. At u = 0.5 they are 0.5, 0.5,
        // 0.125 and -0.125, so equal tangents cancel and the result is the mean of the values.
        const double h1 = 2 * u3 - 3 * u2 + 1, h2 = -2 * u3 + 3 * u2, h3 = u3 - 2 * u2 + u, h4 = u3 - u2;
        return h1 * k0.value + h2 * k1.value + h3 * outgoing(s) + h4 * incoming(s) + offset;
    }
    case kLwShapeLinear:
        return k0.value + (k1.value - k0.value) * u + offset;
    case kLwShapeStepped:
        return k0.value + offset;
    case kLwShapeBezier2:
        return bezier2(s, t) + offset;
    default:
        return offset;
    }
}

// The number of whole ranges that bring a time `distance` outside the key range back inside,
// computed at once rather than one range per step.
double shift_count(double distance, double range) {
    const double n = std::ceil(distance / range);
    return n > 0 ? n : 0;
}

bool odd(double n) {
    return std::fmod(n, 2.0) == 1.0;
}

// The two keys at each end, which the linear behaviour needs to extend the curve. At least two
// keys must exist; callers deal with shorter envelopes before filling this in.
struct Ends {
    const LwKeyValues* first;
    const LwKeyValues* second; // after first
    const LwKeyValues* beforeLast;
    const LwKeyValues* last;
};

double line_through(const LwKeyValues& a, const LwKeyValues& b, double t) {
    return a.value + (t - a.time) * ratio(b.value - a.value, b.time - a.time);
}

// Applies the pre or post behaviour. Returns true when the behaviour alone gives the value (in
// `result`); otherwise leaves t and offset ready for the span evaluation. Repeating behaviours over
// keys that share one time cannot shift into the range: they hold the end value.
bool apply_behaviour(const Ends& e, int32_t pre, int32_t post, double eps, double& t, double& offset,
                     double& result) {
    const double tF = e.first->time, tL = e.last->time;
    const double vF = e.first->value, vL = e.last->value;
    const double range = tL - tF;
    // A time within eps of an end key counts as inside and is not shifted.
    if (tF - t > eps) {
        switch (pre) {
        case kLwBehaviourReset:
            result = 0;
            return true;
        case kLwBehaviourRepeat:
        case kLwBehaviourOscillate:
        case kLwBehaviourOffsetRepeat: {
            if (!(range > 0)) {
                result = vF;
                return true;
            }
            const double n = shift_count(tF - eps - t, range);
            t += n * range;
            if (pre == kLwBehaviourOscillate && odd(n))
                t = range - t;
            if (pre == kLwBehaviourOffsetRepeat)
                offset -= n * (vL - vF);
            // Each range repeated before the keys lowers the curve by its total rise. With values
            // from 0 to 4 and three ranges shifted, the offset is -12, so the repeated pieces join
            // without a jump.
            return false;
        }
        case kLwBehaviourLinear:
            // With a linear end key the line through the two nearest keys is extended. Other
            // shapes use the stored p[4] as a slope per unit of time, and p[3] does the same after
            // the last key.
            result = e.first->shape == kLwShapeLinear ? line_through(*e.first, *e.second, t)
                                                      : vF + (t - tF) * e.first->p[4];
            return true;
        default:
            result = vF;
            return true;
        }
    }
    if (t - tL > eps) {
        switch (post) {
        case kLwBehaviourReset:
            result = 0;
            return true;
        case kLwBehaviourRepeat:
        case kLwBehaviourOscillate:
        case kLwBehaviourOffsetRepeat: {
            if (!(range > 0)) {
                result = vL;
                return true;
            }
            const double n = shift_count(t - tL - eps, range);
            t -= n * range;
            if (post == kLwBehaviourOscillate && odd(n))
                t = range - t;
            if (post == kLwBehaviourOffsetRepeat)
                offset += n * (vL - vF);
            return false;
        }
        case kLwBehaviourLinear:
            result = e.last->shape == kLwShapeLinear ? line_through(*e.beforeLast, *e.last, t)
                                                     : vL + (t - tL) * e.last->p[3];
            return true;
        default:
            result = vL;
            return true;
        }
    }
    return false;
}

} // namespace

// Bisection for the parameter at which the time curve reaches `target`. It relies on the curve
// rising with s and narrows *low and *high as it goes, so the caller must set both. For points 0,
// 1, 2, 3 and target 0.75 it tries 0.5, finds 1.5, moves high down and stops at 0.25.
double lw_bezier_find_param(double x0, double x1, double x2, double x3, double target, double* low,
                            double* high) {
    const double c = 3 * (x1 - x0), b = 3 * (x2 - x1) - c, a = x3 - x0 - c - b;
    double s = *low + (*high - *low) / 2;
    for (int i = 0; i < kBezierIterations; ++i) {
        const double x = cubic(a, b, c, x0, s);
        if (std::fabs(float(target - x)) <= 1e-4f)
            break;
        if (x <= target)
            *low = s;
        else
            *high = s;
        s = *low + (*high - *low) / 2;
    }
    return s;
}

double lw_eval_envelope(const LwChannel* channel, double time) {
    const auto& keys = channel->keys;
    if (keys.empty())
        return channel->defaultValue;
    // A single key gives a constant whatever the behaviours are. Returning here also guarantees
    // the two keys that Ends and the span search rely on.
    if (keys.size() == 1)
        return keys[0].value;
    const size_t count = keys.size();
    const Ends ends{&keys[0], &keys[1], &keys[count - 2], &keys[count - 1]};
    double t = time, offset = 0, result = 0;
    if (apply_behaviour(ends, channel->pre, channel->post, 0.0, t, offset, result))
        return result;
    // Finds the first key later than t, which ends the span. With keys at 0, 10 and 20, a time of
    // 10 gives index 2, so the value comes from the start of the span 10 to 20.
    size_t i1 = size_t(std::upper_bound(keys.begin(), keys.end(), t,
                                        [](double v, const LwKeyValues& k) { return v < k.time; }) -
                       keys.begin());
    // A time before the first key (after oscillating) uses the first span; one at or after the
    // last key uses the last span.
    if (i1 == 0)
        i1 = 1;
    if (i1 >= count)
        i1 = count - 1;
    const size_t i0 = i1 - 1;
    const Span span{i0 > 0 ? &keys[i0 - 1] : nullptr, &keys[i0], &keys[i1],
                    i1 + 1 < count ? &keys[i1 + 1] : nullptr};
    return eval_span(span, t, offset);
}

void lw_scene_eval_channel(LwScene*, LwSceneEnvelope* env, double time, double* out) {
    if (!env->first) {
        *out = 0;
        return;
    }
    if (!env->first->next) {
        *out = env->first->value;
        return;
    }
    const Ends ends{env->first, env->first->next, env->last->prev, env->last};
    double t = time, offset = 0, result = 0;
    if (apply_behaviour(ends, env->pre, env->post, kSceneEps, t, offset, result)) {
        *out = result;
        return;
    }
    // Starts at the key used last time unless it lies after t, so evaluating rising times does not
    // walk the list from its head again. This makes evaluation write to the envelope, so two
    // threads must not evaluate the same one at once.
    LwSceneKey* k0 = env->cached && env->cached->time - t <= kSceneEps ? env->cached : env->first;
    while (k0->next && k0->next->next && t - k0->next->time > kSceneEps)
        k0 = k0->next;
    // The cached key may be the last in the list. Stepping back gives a span with an end key,
    // which the next lines dereference.
    if (!k0->next)
        k0 = k0->prev;
    env->cached = k0;
    const Span span{k0->prev, k0, k0->next, k0->next->next};
    *out = eval_span(span, t, offset);
}

// Writes each span's leaving tangent to p[4] of its start key and its arriving tangent to p[3] of
// its end key, as the end key's shape requires. Spans ending in other shapes are left alone,
// including stepped ones when versionOne is set.
void lw_scene_store_tangents(LwSceneEnvelope* env, bool versionOne) {
    for (LwSceneKey* k = env->first; k && k->next; k = k->next) {
        LwSceneKey* k1 = k->next;
        const double dt = k1->time - k->time;
        const double delta = k1->value - k->value;
        if (k1->shape == kLwShapeTcb) {
            const double a0 = (1 - k->p[0]) * (1 + k->p[1]) * (1 + k->p[2]);
            const double b0 = (1 - k->p[0]) * (1 - k->p[1]) * (1 - k->p[2]);
            k->p[4] = k->prev ? a0 * (k->value - k->prev->value) + b0 * delta : 0.5 * (a0 + b0) * delta;
            const double a1 = (1 - k1->p[0]) * (1 + k1->p[2]) * (1 - k1->p[1]);
            const double b1 = (1 - k1->p[0]) * (1 - k1->p[2]) * (1 + k1->p[1]);
            k1->p[3] = k1->next ? a1 * delta + b1 * (k1->next->value - k1->value) : 0.5 * (a1 + b1) * delta;
        } else if (k1->shape == kLwShapeLinear || (!versionOne && k1->shape == kLwShapeStepped)) {
            // Scaled up in advance, because lw_scene_key_at scales by the inverse when it splits a
            // span. With keys at 0, 1 and 3 and a rise of 4 over the second span, p[4] is 4 * 3/2
            // = 6, and the later factor 2/3 brings it back to 4.
            k->p[4] = k->prev ? delta * ratio(k1->time - k->prev->time, dt) : delta;
            k1->p[3] = k1->next ? delta * ratio(k1->next->time - k->time, dt) : delta;
        }
    }
}

// Puts the key at the end without comparing times, so callers must append in rising order. Returns
// null and leaves the envelope unchanged when memory runs out.
LwSceneKey* lw_scene_envelope_append(LwSceneEnvelope* env, const LwKeyValues& values) {
    auto* k = new (std::nothrow) LwSceneKey;
    if (!k)
        return nullptr;
    static_cast<LwKeyValues&>(*k) = values;
    k->prev = env->last;
    if (env->last)
        env->last->next = k;
    else
        env->first = k;
    env->last = k;
    if (!env->cached)
        env->cached = k;
    ++env->keyCount;
    return k;
}

void lw_scene_envelope_free_keys(LwSceneEnvelope* env) {
    LwSceneKey* k = env->first;
    while (k) {
        // The link is read before the key is deleted, as it can't be read afterwards.
        LwSceneKey* next = k->next;
        delete k;
        k = next;
    }
    // The cached key is reset too, since the next evaluation would otherwise read a deleted key.
    env->first = env->last = env->cached = nullptr;
    env->keyCount = 0;
}

void lw_scene_free_envelopes(LwSceneEnvelope* list) {
    while (list) {
        LwSceneEnvelope* next = list->next;
        lw_scene_envelope_free_keys(list);
        lw_scene_free_plugins(list->plugins);
        delete list;
        list = next;
    }
}

namespace {

double lerp(double a, double b, double u) {
    return a + (b - a) * u;
}

// de Casteljau split of one cubic at u: q[0..3] the first half, q[3..6] the second.
void split_cubic(const double c[4], double u, double q[7]) {
    const double a = lerp(c[0], c[1], u), m = lerp(c[1], c[2], u), b = lerp(c[2], c[3], u);
    const double l = lerp(a, m, u), r = lerp(m, b, u);
    q[0] = c[0];
    q[1] = a;
    q[2] = l;
    q[3] = lerp(l, r, u);
    q[4] = r;
    q[5] = b;
    q[6] = c[3];
}

LwSceneKey* new_key(double time, double value, int32_t shape) {
    auto* k = new (std::nothrow) LwSceneKey;
    if (!k)
        return nullptr;
    k->time = time;
    k->value = value;
    k->shape = shape;
    return k;
}

} // namespace

// Returns the key at time t, inserting one if there is none. Neighbouring tangents or handles are
// adjusted to the new spacing so that they keep their effect. In every branch the new key is
// allocated before anything else changes, so a null result leaves the envelope as it was.
LwSceneKey* lw_scene_key_at(LwScene* scene, LwSceneEnvelope* env, double t) {
    if (!env)
        return nullptr;
    if (!env->first) {
        LwSceneKey* k = new_key(t, 0, kLwShapeTcb);
        if (!k)
            return nullptr;
        env->first = env->last = env->cached = k;
        env->keyCount = 1;
        return k;
    }
    // A key within the tolerance is returned as it is, which prevents two keys at practically the
    // same time.
    for (LwSceneKey* k = env->first; k; k = k->next)
        if (std::fabs(k->time - t) <= kSceneEps)
            return k;
    LwSceneKey* last = env->last;
    LwSceneKey* first = env->first;
    LwSceneKey* after = nullptr; // S: the first key later than t
    if (t >= first->time)
        for (LwSceneKey* k = first->next; k && !after; k = k->next)
            if (k->time > t)
                after = k;
    if (t > last->time || (t >= first->time && !after)) {
        LwSceneKey* k = new_key(t, last->value, last->shape);
        if (!k)
            return nullptr;
        // The former last key now has a successor, so its arriving tangent will be scaled by its
        // span's share of the longer interval. The inverse is applied here: with keys at 0 and 10
        // and a new one at 15, p[3] grows by 1.5 to offset the later 10/15.
        if (last->shape != kLwShapeBezier2 && last->prev)
            last->p[3] *= ratio(t - last->prev->time, last->time - last->prev->time);
        k->prev = last;
        last->next = k;
        env->last = k;
        ++env->keyCount;
        return k;
    }
    if (t < first->time) {
        LwSceneKey* k = new_key(t, first->value, first->shape);
        if (!k)
            return nullptr;
        // The same compensation for the leaving tangent of the former first key, which now has a
        // predecessor.
        if (first->next)
            first->p[4] *= ratio(first->next->time - t, first->next->time - first->time);
        k->next = first;
        first->prev = k;
        env->first = k;
        ++env->keyCount;
        return k;
    }
    LwSceneKey* S = after;
    LwSceneKey* P = S->prev;
    const double tP = P->time, tS = S->time;
    LwSceneKey* K = new_key(t, 0, S->shape);
    if (!K)
        return nullptr;
    if (S->shape >= kLwShapeTcb && S->shape <= kLwShapeBezier) {
        // Applies the spacing factors to get the tangents that really act on this span. A third of
        // each then gives the inner control points for the split.
        const double oP = P->p[4] * (P->prev ? ratio(tS - tP, tS - P->prev->time) : 1.0);
        const double iS = S->p[3] * (S->next ? ratio(tS - tP, S->next->time - tP) : 1.0);
        const double c[4] = {P->value, P->value + oP / 3, S->value - iS / 3, S->value};
        double q[7];
        split_cubic(c, ratio(t - tP, tS - tP), q);
        K->value = q[3];
        // Back from control points to tangents, each measured over its own half. A straight span
        // from 0 to 3 split in the middle gives 1.5 for all four, which is the rise of each half.
        P->p[4] = 3 * (q[1] - q[0]);
        K->p[3] = 3 * (q[3] - q[2]);
        K->p[4] = 3 * (q[4] - q[3]);
        S->p[3] = 3 * (q[6] - q[5]);
    } else if (S->shape == kLwShapeBezier2) {
        const Span span{P->prev, P, S, S->next};
        const double x[4] = {tP, tP + (P->shape == kLwShapeBezier2 ? P->p[2] : (tS - tP) / 3), tS + S->p[0],
                             tS};
        const double y[4] = {P->value,
                             P->value + (P->shape == kLwShapeBezier2 ? P->p[3] : outgoing(span) / 3),
                             S->value + S->p[1], S->value};
        double low = 0, high = 1;
        const double param = lw_bezier_find_param(x[0], x[1], x[2], x[3], t, &low, &high);
        double qx[7], qy[7];
        // The time and value curves are split at the same parameter, so the two halves together
        // trace the original curve.
        split_cubic(x, param, qx);
        split_cubic(y, param, qy);
        K->value = qy[3];
        // A start key of another shape has no handle to shorten, and its p[3] holds the arriving
        // tangent, which must not be overwritten.
        if (P->shape == kLwShapeBezier2) {
            P->p[2] = qx[1] - tP;
            P->p[3] = qy[1] - P->value;
        }
        K->p[0] = qx[2] - t;
        K->p[1] = qy[2] - K->value;
        K->p[2] = qx[4] - t;
        K->p[3] = qy[4] - K->value;
        S->p[0] = qx[5] - tS;
        S->p[1] = qy[5] - S->value;
    } else {
        // The new key is not linked yet, so this evaluates the curve as it was before the
        // insertion.
        lw_scene_eval_channel(scene, env, t, &K->value);
        K->p[4] = S->value - K->value;
        K->p[3] = K->value - P->value;
    }
    // The tangents so far are the ones that should act, so they are multiplied by the inverse of
    // the factors applied on use. With Q, P, the new key and S at 0, 10, 15 and 20, p[4] of P
    // grows by 15/5 = 3, and its p[3] changes by 15/20 because its right neighbour moved closer.
    if (P->shape != kLwShapeBezier2 && P->prev) {
        const double tQ = P->prev->time;
        P->p[4] *= ratio(t - tQ, t - tP);
        P->p[3] *= ratio(t - tQ, tS - tQ);
    }
    if (S->shape != kLwShapeBezier2) {
        if (S->next) {
            const double tN = S->next->time;
            S->p[3] *= ratio(tN - t, tS - t);
            S->p[4] *= ratio(tN - t, tN - tP);
        }
        // The new key has neighbours on both sides, so both of its tangents need the correction.
        // Halfway between P and S each factor is 2.
        K->p[3] *= ratio(tS - tP, t - tP);
        K->p[4] *= ratio(tS - tP, tS - t);
    }
    // Linked last, because the steps above still need P and S as neighbours. The key lies between
    // two others, so the envelope's first and last pointers stay valid.
    K->prev = P;
    K->next = S;
    P->next = K;
    S->prev = K;
    ++env->keyCount;
    return K;
}
