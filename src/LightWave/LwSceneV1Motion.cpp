// Version-1 motions (one list of nine-value keys): evaluation at a frame and conversion into nine
// envelope channels; the rest geometry of bones.
#include "LightWave/LwScene.h"

#include "LightWave/LwSceneKeywords.h"

#include <cmath>
#include <new>

namespace {

// A ratio of frame differences; keys on the same frame would divide by zero, and count as 1.
double ratio(double num, double den) {
    return den != 0 ? num / den : 1.0;
}

// 4x4 matrices of doubles in row order for row vectors; each helper post-multiplies in place.
void lw_mat_mul(double* out, const double* a, const double* b) {
    // The product is built in r and copied out at the end because the helpers below pass m as both
    // out and a; writing straight into out would overwrite terms that later rows still read.
    double r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double v = 0;
            for (int k = 0; k < 4; ++k)
                v += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = v;
        }
    for (int i = 0; i < 16; ++i)
        out[i] = r[i];
}

void identity(double* m) {
    // In a 4x4 matrix stored as 16 values the diagonal sits at 0, 5, 10 and 15, the multiples of
    // 5.
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0 : 0.0;
}

void lw_mat_translate(double* m, double x, double y, double z) {
    double t[16];
    identity(t);
    // With row vectors the translation belongs in the last row, elements 12 to 14, not in the last
    // column.
    t[12] = x;
    t[13] = y;
    t[14] = z;
    lw_mat_mul(m, m, t);
}

// Angles are in radians. In row-vector form a positive angle turns +Y towards +Z here, +Z towards
// +X in the Y helper and +X towards +Y in the Z helper.
void lw_mat_rotate_x(double* m, double a) {
    const double c = std::cos(a), s = std::sin(a);
    const double r[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
    lw_mat_mul(m, m, r);
}

void lw_mat_rotate_y(double* m, double a) {
    const double c = std::cos(a), s = std::sin(a);
    const double r[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    lw_mat_mul(m, m, r);
}

void lw_mat_rotate_z(double* m, double a) {
    const double c = std::cos(a), s = std::sin(a);
    const double r[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    lw_mat_mul(m, m, r);
}

// One bone's terms of the rest matrix.
void apply_bone_rest(LwScene* s, LwSceneItem* bone, double* m) {
    double pivot[3], rotation[3];
    // Pivot position and rotation are sampled at time 0, so animation on them does not move the
    // rest pose.
    lw_scene_eval_param(s, bone, kLwParamPivotPosition, 0.0, &pivot[0], &pivot[1], &pivot[2]);
    lw_scene_eval_param(s, bone, kLwParamPivotRotation, 0.0, &rotation[0], &rotation[1], &rotation[2]);
    const LwSceneBone* b = bone->bone;
    // Each helper post-multiplies, so a point meets these terms in the order written: pivot
    // removed, rest direction about Z, X and Y, pivot rotation about Z, X and Y, then the rest
    // position. Matrix products do not commute, so the order must stay.
    lw_mat_translate(m, -pivot[0], -pivot[1], -pivot[2]);
    lw_mat_rotate_z(m, b->restDirection[2]);
    lw_mat_rotate_x(m, b->restDirection[1]);
    lw_mat_rotate_y(m, b->restDirection[0]);
    lw_mat_rotate_z(m, rotation[2]);
    lw_mat_rotate_x(m, rotation[1]);
    lw_mat_rotate_y(m, rotation[0]);
    lw_mat_translate(m, b->restPosition[0], b->restPosition[1], b->restPosition[2]);
}

} // namespace

// Picks the three consecutive values of a key that belong to kind, starting at
// lw_scene_param_first, and interpolates them between the two keys around f. The found span is
// remembered in motion->cached, so even a read changes the motion. On a bad argument the outputs
// are left unwritten.
void lw_scene_eval_motion(LwScene*, LwMotion* motion, int32_t kind, double f, double* x, double* y,
                          double* z) {
    const int first = lw_scene_param_first(kind);
    if (!motion || first < 0 || !x || !y || !z)
        return;
    double* out[3] = {x, y, z};
    // Without keys there is nothing to follow: the item stays at rest.
    if (!motion->first) {
        for (int i = 0; i < 3; ++i)
            *out[i] = kind == kLwParamScale ? 1.0 : 0.0;
        return;
    }
    const LwMotionKey* last = motion->last;
    // At or after the last key its values are held; endBehaviour is not consulted here. This also
    // covers a motion of one key, which has no span to interpolate.
    if (motion->first == last || f >= last->frame) {
        for (int i = 0; i < 3; ++i)
            *out[i] = last->values[first + i];
        return;
    }
    // The walk resumes from the span of the previous call, which keeps forward playback short. It
    // only moves forward, so an earlier frame has to restart at the first key.
    LwMotionKey* k0 = motion->cached;
    if (!k0 || f < k0->frame)
        k0 = motion->first;
    // Stopping before the last key leaves k0 with a successor. A frame exactly on a key stays in
    // the span that ends there: with keys at 0, 10 and 20, frame 10 gives k0 = 0 and u = 1.
    while (k0->next && k0->next != last && f > k0->next->frame)
        k0 = k0->next;
    // With keys out of frame order the walk may stop on the last key: its span is the one before.
    if (!k0->next)
        k0 = k0->prev;
    motion->cached = k0;
    const LwMotionKey* k1 = k0->next;
    const double span = double(k1->frame) - double(k0->frame);
    // Position within the span: keys at 10 and 20 with f = 15 give 0.5. Two keys on one frame give
    // 0, which yields the values of k0.
    const double u = span != 0 ? (f - k0->frame) / span : 0.0;
    // The key that ends the span decides its shape, so the linear flag of k0 governs the span
    // before it.
    if (k1->linear) {
        for (int i = 0; i < 3; ++i) {
            const double v0 = k0->values[first + i], v1 = k1->values[first + i];
            *out[i] = v0 + (v1 - v0) * u;
        }
        return;
    }
    const double u2 = u * u, u3 = u2 * u;
    // Hermite weights for the start value, end value, outgoing tangent and incoming tangent. At u
    // = 0.5 they are 0.5, 0.5, 0.125 and -0.125; at u = 0 and u = 1 only the matching key value
    // remains.
    const double h1 = 2 * u3 - 3 * u2 + 1, h2 = -2 * u3 + 3 * u2, h3 = u3 - 2 * u2 + u, h4 = u3 - u2;
    // Shares of the neighbouring differences in each tangent, a for the one before the key and b
    // for the one after. With tension, continuity and bias all 0 each share is 1.
    const double a0 = (1 - k0->tension) * (1 + k0->continuity) * (1 + k0->bias);
    const double b0 = (1 - k0->tension) * (1 - k0->continuity) * (1 - k0->bias);
    const double a1 = (1 - k1->tension) * (1 + k1->bias) * (1 - k1->continuity);
    const double b1 = (1 - k1->tension) * (1 - k1->bias) * (1 + k1->continuity);
    const LwMotionKey* p = k0->prev;
    // When k1 lies on the final frame it counts as the end of the curve, and the incoming tangent
    // then uses this span alone.
    const LwMotionKey* n = k1->frame != last->frame ? k1->next : nullptr;
    for (int i = 0; i < 3; ++i) {
        const double v0 = k0->values[first + i], v1 = k1->values[first + i];
        const double delta = v1 - v0;
        // The ratio corrects for uneven key spacing. With the previous key at frame 0, k0 at 10
        // and k1 at 30 it is 20 / 30; evenly spaced keys give 0.5, the plain average of both
        // differences when the shares are 1.
        const double outgoing =
            p ? ratio(span, double(k1->frame) - p->frame) * (a0 * (v0 - p->values[first + i]) + b0 * delta)
              : 0.5 * (a0 + b0) * delta;
        const double incoming =
            n ? ratio(span, double(n->frame) - k0->frame) * (a1 * delta + b1 * (n->values[first + i] - v1))
              : 0.5 * (a1 + b1) * delta;
        *out[i] = h1 * v0 + h2 * v1 + h3 * outgoing + h4 * incoming;
    }
}

// Builds a new list of nine envelopes, channel 0 to 8, and leaves the motion unchanged. The caller
// receives the whole list or null; a failure part way frees everything made so far.
LwSceneEnvelope* lw_scene_motion_to_channels(LwScene* s, LwMotion* motion) {
    if (!s || !motion)
        return nullptr;
    const double rate = s->framesPerSecond > 0 ? s->framesPerSecond : 30.0;
    LwSceneEnvelope* head = nullptr;
    LwSceneEnvelope** tail = &head;
    for (int32_t c = 0; c < 9; ++c) {
        auto* env = new (std::nothrow) LwSceneEnvelope;
        if (!env) {
            lw_scene_free_envelopes(head);
            return nullptr;
        }
        env->channel = c;
        env->pre = kLwBehaviourConstant;
        env->post = motion->endBehaviour;
        *tail = env;
        // The envelope is linked before its keys are added, so freeing head after a failed append
        // releases this one too.
        tail = &env->next;
        for (const LwMotionKey* k = motion->first; k; k = k->next) {
            LwKeyValues key;
            // Keys move from frames to seconds: frame 15 at 30 frames per second becomes 0.5.
            key.time = k->frame / rate;
            key.value = k->values[c];
            if (k->linear) {
                key.shape = kLwShapeLinear;
            } else {
                key.shape = kLwShapeTcb;
                key.p[0] = k->tension;
                key.p[1] = k->continuity;
                key.p[2] = k->bias;
            }
            if (!lw_scene_envelope_append(env, key)) {
                lw_scene_free_envelopes(head);
                return nullptr;
            }
        }
        env->cached = env->first;
        // Runs once all keys of the channel are appended, so that each key has its final
        // neighbours.
        lw_scene_store_tangents(env, true);
    }
    return head;
}

// Accumulates the rest terms from the bone outwards through its parent bones, so the result takes
// points of the bone into the space around its outermost bone. Anything that is not a bone yields
// the identity.
void lw_bone_rest_matrix(LwScene* s, LwSceneItem* item, double* m) {
    if (!m)
        return;
    identity(m);
    if (!s || !item || item->kind != kLwItemBone || !item->bone)
        return;
    apply_bone_rest(s, item, m);
    // Bounded by the item count: a parent chain that loops must not hang the walk.
    int32_t steps = 0;
    for (LwSceneItem* p = lw_scene_item_parent(s, item); p && p->kind == kLwItemBone && p->bone;
         p = lw_scene_item_parent(s, p)) {
        if (++steps > s->itemCount)
            break;
        apply_bone_rest(s, p, m);
    }
}

LwSceneBone* lw_bone_rest_points(LwScene* s, LwSceneItem* bone) {
    if (!s || !bone || bone->kind != kLwItemBone || !bone->bone)
        return nullptr;
    double m[16];
    lw_bone_rest_matrix(s, bone, m);
    LwSceneBone* b = bone->bone;
    for (int i = 0; i < 3; ++i) {
        // The last row is where the origin lands, and row 2 is the direction of the bone's Z axis.
        // The tip is therefore the image of (0, 0, restLength).
        b->restBase[i] = m[12 + i];
        b->restTip[i] = b->restLength * m[8 + i] + m[12 + i];
    }
    return b;
}

void lw_scene_compute_bone_rest(LwScene* s) {
    for (LwSceneItem* o = lw_scene_first_item(s, kLwItemObject, nullptr); o; o = lw_scene_next_item(s, o))
        for (LwSceneItem* b = lw_scene_first_item(s, kLwItemBone, o); b; b = lw_scene_next_item(s, b))
            lw_bone_rest_points(s, b);
}
