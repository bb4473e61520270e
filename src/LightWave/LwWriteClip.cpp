/*
 * Turns a parsed clip back into its sub-chunks through one emitter, emit_clip, which serves two
 * runs: lw_clip_size runs it over a counting stream, and lw_write_clip measures the same way first
 * and then runs it over the caller's buffer. Both runs store the data size of the values present
 * into the clip, so even measuring modifies it. Optional values that are absent put nothing out.
 */
#include "LightWave/LwWriteClip.h"

#include "LightWave/LwWriteSub.h"

namespace {

// The data goes last with no length of its own: its extent is what the sub-chunk size leaves after
// the server name and the flags.
void put_filter(LwId id, std::optional<LwClipFilter>& f, LwMemStream* s) {
    if (f)
        lw_put_value(id, *f, s, [&] {
            lw_put_s0(f->server, s);
            lw_put_u2(f->flags, s);
            lw_put_data(f->data, s);
        });
}

void emit_clip(LwClip& c, LwMemStream* s) {
    if (auto& v = c.still)
        lw_put_value(lw_id("STIL"), *v, s, [&] { lw_put_s0(v->text, s); });
    if (auto& v = c.sequence)
        lw_put_value(lw_id("ISEQ"), *v, s, [&] {
            const uint8_t head[2] = {v->digits, v->flags};
            lw_mput_bytes(head, 2, s);
            // The casts keep the bit pattern of negative words: -1 goes out as 0xFFFF.
            for (int16_t w : {v->offset, v->reserved, v->start, v->end})
                lw_put_u2(uint16_t(w), s);
            lw_put_s0(v->prefix, s);
            lw_put_s0(v->suffix, s);
        });
    if (auto& v = c.animation)
        lw_put_value(lw_id("ANIM"), *v, s, [&] {
            lw_put_s0(v->fileName, s);
            lw_put_s0(v->server, s);
        });
    if (auto& v = c.reference)
        lw_put_value(lw_id("XREF"), *v, s, [&] {
            lw_put_u4(v->index, s);
            lw_put_s0(v->text, s);
        });
    if (auto& v = c.colourCycle)
        lw_put_value(lw_id("STCC"), *v, s, [&] {
            lw_put_u2(uint16_t(v->low), s);
            lw_put_u2(uint16_t(v->high), s);
            lw_put_s0(v->name, s);
        });
    lw_put_enveloped(lw_id("CONT"), c.contrast, s);
    lw_put_enveloped(lw_id("BRIT"), c.brightness, s);
    lw_put_enveloped(lw_id("SATR"), c.saturation, s);
    // The trailing space fills the id up to four characters.
    lw_put_enveloped(lw_id("HUE "), c.hue, s);
    lw_put_enveloped(lw_id("GAMM"), c.gamma, s);
    lw_put_word(lw_id("NEGA"), c.negative, s);
    if (auto& v = c.crop)
        lw_put_value(lw_id("CROP"), *v, s, [&] { lw_mput_u4(v->values, 4, s); });
    if (auto& v = c.alpha)
        lw_put_value(lw_id("ALPH"), *v, s, [&] { lw_mput_vx(v->index, s); });
    if (auto& v = c.composite)
        lw_put_value(lw_id("COMP"), *v, s, [&] {
            lw_mput_vx(v->index, s);
            lw_put_f4(v->value, s);
            lw_mput_vx(v->envelope, s);
        });
    put_filter(lw_id("IFLT"), c.imageFilter, s);
    put_filter(lw_id("PFLT"), c.pixelFilter, s);
    if (auto& v = c.flags)
        lw_put_value(lw_id("FLAG"), *v, s, [&] { lw_put_u4(v->value, s); });
    if (auto& v = c.time)
        lw_put_value(lw_id("TIME"), *v, s, [&] { lw_mput_u4(v->values, 3, s); });
    lw_put_word(lw_id("AMOD"), c.animationMode, s);
}

} // namespace

int lw_clip_size(LwObjectDatabase*, LwClip* clip) {
    if (!clip)
        return 0;
    return lw_emitted_size([clip](LwMemStream* s) { emit_clip(*clip, s); });
}

int lw_write_clip(LwObjectDatabase* o, uint8_t* buffer, size_t capacity, LwClip* clip) {
    // A null clip measures 0, and lw_emit_into returns before it runs the lambda, so the
    // dereference is not reached.
    return lw_emit_into(buffer, capacity, lw_clip_size(o, clip),
                        [clip](LwMemStream* s) { emit_clip(*clip, s); });
}
