/*
 * Parses the body of an envelope chunk into plain records, then converts those into the channel
 * that lw_eval_envelope evaluates. lw_build_envelope drives both steps: it finds the stored bytes,
 * lets lw_read_envelope collect the keys and their spans, maps span ids to shapes and parameter
 * slots, and has store_end_tangents fill in the tangents that depend on neighbouring keys. The
 * caller owns the finished curve and gives it back through lw_free_env_curve.
 */
#include "LightWave/LwEnvelopeChunk.h"

#include "LightWave/LwSubChunks.h"

#include <new>

namespace {

// Caps the CHAN records as well as the keys; further ones are skipped without an error.
constexpr size_t kMaxKeys = 65535;

// Fills p[4] of a span's first key and p[3] of its last. The last key's shape picks the formula,
// so a key's p[4] can be replaced even when its own shape is not TCB, linear or stepped.
void store_end_tangents(std::vector<LwKeyValues>& k) {
    for (size_t i = 0; i + 1 < k.size(); ++i) {
        LwKeyValues& a = k[i];
        LwKeyValues& n = k[i + 1];
        const double dv = n.value - a.value, dt = n.time - a.time;
        const LwKeyValues* p = i > 0 ? &k[i - 1] : nullptr;
        const LwKeyValues* m = i + 2 < k.size() ? &k[i + 2] : nullptr;
        if (n.shape == kLwShapeTcb) {
            const double T = a.shape == kLwShapeTcb ? a.p[0] : 0, C = a.shape == kLwShapeTcb ? a.p[1] : 0,
                         B = a.shape == kLwShapeTcb ? a.p[2] : 0;
            const double ka = (1 - T) * (1 + C) * (1 + B), kb = (1 - T) * (1 - C) * (1 - B);
            // With all TCB parameters 0 both weights are 1, so values 0, 2, 6 give the middle key
            // p[4] = 2 + 4 = 6. The first key has no neighbour before it and gets just dv.
            a.p[4] = p ? ka * (a.value - p->value) + kb * dv : (ka + kb) * dv * 0.5;
            const double T2 = n.p[0], C2 = n.p[1], B2 = n.p[2];
            const double na = (1 - T2) * (1 - C2) * (1 + B2), nb = (1 - T2) * (1 + C2) * (1 - B2);
            n.p[3] = m ? nb * (m->value - n.value) + na * dv : (na + nb) * dv * 0.5;
        } else if (n.shape == kLwShapeLinear || n.shape == kLwShapeStepped) {
            // Scales the value change by the time of two spans over this one: times 0, 1, 2 and dv
            // = 4 give 8. The dt test avoids a division by zero for keys at equal times.
            a.p[4] = (p && dt != 0) ? dv * (n.time - p->time) / dt : dv;
            n.p[3] = (m && dt != 0) ? dv * (m->time - a.time) / dt : dv;
        }
    }
}

} // namespace

void lw_read_envelope(const uint8_t* data, size_t size, LwEnvelope2* e) {
    *e = LwEnvelope2{};
    lw_each_sub(data, size, [e](LwId id, uint16_t, LwMemStream& s) {
        if (id == lw_id("KEY ")) {
            if (e->keys.size() < kMaxKeys) {
                LwEnvKey2 k;
                k.time = lw_mread_f4(&s);
                k.value = lw_mread_f4(&s);
                e->keys.push_back(k);
            }
        } else if (id == lw_id("SPAN")) {
            // A SPAN belongs to the key read last, so one that comes before any KEY is ignored.
            if (!e->keys.empty()) {
                LwEnvKey2& k = e->keys.back();
                k.span = lw_mread_u4(&s);
                k.paramCount = 0;
                while (k.paramCount < 4 && lw_mem_left(&s) >= 4)
                    k.params[k.paramCount++] = lw_mread_f4(&s);
            }
        } else if (id == lw_id("PRE ")) {
            e->pre = lw_mread_u2(&s);
            e->hasPre = true;
        } else if (id == lw_id("POST")) {
            e->post = lw_mread_u2(&s);
            e->hasPost = true;
        } else if (id == lw_id("TYPE")) {
            e->type = lw_mread_u2(&s);
            e->hasType = true;
        } else if (id == lw_id("NAME")) {
            e->name = lw_read_s0(s);
        } else if (id == lw_id("CHAN") && e->channels.size() < kMaxKeys) {
            LwEnvChannel2 c;
            c.server = lw_read_s0(s);
            c.flags = lw_mread_u2(&s);
            if (s.count < s.size)
                c.data.assign(s.base + s.count, s.base + s.size);
            e->channels.push_back(std::move(c));
        }
    });
}

LwEnvCurve* lw_build_envelope(LwObjectDatabase* o, int position) {
    LwStoredEnvelope* stored = lw_envelope_get(o, position);
    if (!stored)
        return nullptr;
    LwEnvelope2 parsed;
    lw_read_envelope(stored->chunk.data(), stored->chunk.size(), &parsed);
    auto* curve = new (std::nothrow) LwEnvCurve;
    if (!curve)
        return nullptr;
    // An envelope without PRE or POST holds its end values.
    curve->channel.pre = parsed.hasPre ? int32_t(parsed.pre) : int32_t(kLwBehaviourConstant);
    curve->channel.post = parsed.hasPost ? int32_t(parsed.post) : int32_t(kLwBehaviourConstant);
    auto& keys = curve->channel.keys;
    keys.reserve(parsed.keys.size());
    for (size_t i = 0; i < parsed.keys.size(); ++i) {
        const LwEnvKey2& src = parsed.keys[i];
        // Shape 0 is TCB, so a key with no SPAN, or with an id not matched below, becomes TCB with
        // zero parameters.
        LwKeyValues k;
        k.time = src.time;
        k.value = src.value;
        const float* v = src.params;
        if (src.span == lw_id("TCB ")) {
            k.shape = kLwShapeTcb;
            for (int j = 0; j < 3; ++j)
                k.p[j] = v[j];
        } else if (src.span == lw_id("HERM") || src.span == lw_id("BEZI")) {
            k.shape = src.span == lw_id("HERM") ? kLwShapeHermite : kLwShapeBezier;
            k.p[0] = k.p[3] = v[0];
            k.p[1] = k.p[4] = v[1];
        } else if (src.span == lw_id("LINE")) {
            k.shape = kLwShapeLinear;
            if (src.paramCount >= 2) {
                k.p[3] = v[0];
                k.p[4] = v[1];
            }
        } else if (src.span == lw_id("STEP")) {
            k.shape = kLwShapeStepped;
        } else if (src.span == lw_id("BEZ2")) {
            k.shape = kLwShapeBezier2;
            for (int j = 0; j < 4; ++j)
                k.p[j] = v[j];
        }
        // With too few parameters the value step from the previous key is used: values 1 then 4
        // give p[3] = 3. For LINE keys after the first, store_end_tangents computes p[3] again.
        if ((src.span == lw_id("HERM") || src.span == lw_id("LINE")) && src.paramCount < 2) {
            k.p[3] = i > 0 ? src.value - parsed.keys[i - 1].value : 0;
            k.p[4] = 0;
        }
        keys.push_back(k);
    }
    // Runs after the loop because each span needs the final shapes and values of the keys around
    // it.
    store_end_tangents(keys);
    return curve;
}

// Clears the caller's pointer, so a repeated call does nothing.
void lw_free_env_curve(LwEnvCurve** curve) {
    if (!curve)
        return;
    delete *curve;
    *curve = nullptr;
}

float lw_eval_envelope2(const LwEnvCurve* curve, double time) {
    if (!curve)
        return 0;
    return float(lw_eval_envelope(&curve->channel, time));
}
