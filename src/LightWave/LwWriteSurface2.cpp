// Laying a parsed LWO2 surface out again as its sub-chunk area.
#include "LightWave/LwSurface2.h"
#include "LightWave/LwWriteSub.h"

namespace {

// Serves colours and, in put_mapping, the centre, scale and rotation vectors: three floats and
// then a variable-length envelope index. With a two-byte index the data size is 14.
void put_colour(LwId id, std::optional<LwSurfColour>& v, LwMemStream* s) {
    if (v)
        lw_put_value(id, *v, s, [&] {
            lw_mput_vec12(v->rgb, 1, s);
            lw_mput_vx(v->envelope, s);
        });
}

void put_index(LwId id, std::optional<LwSurfIndex>& v, LwMemStream* s) {
    if (v)
        lw_put_value(id, *v, s, [&] { lw_mput_vx(v->index, s); });
}

// Takes a bare optional with no size field, so it uses lw_put_sub and the data size is not kept,
// unlike with lw_put_value.
void put_u2(LwId id, const std::optional<uint16_t>& v, LwMemStream* s) {
    if (v)
        lw_put_sub(id, s, [&] { lw_put_u2(*v, s); });
}

void put_f4(LwId id, const std::optional<float>& v, LwMemStream* s) {
    if (v)
        lw_put_sub(id, s, [&] { lw_put_f4(*v, s); });
}

// The caller has checked that b.header is set. The ordinal comes first and the options follow as
// nested sub-chunks, so the header's size covers them too: an ENAB inside adds 4 + 2 + 2 = 8
// bytes.
void put_header(LwTextureBlock& b, LwMemStream* s) {
    LwBlockHeader& h = *b.header;
    // A headerKind of 0 falls back to IMAP, so the header has an id in either case.
    const LwId kind = b.headerKind ? b.headerKind : lw_id("IMAP");
    lw_put_value(kind, h, s, [&] {
        lw_put_s0(h.ordinal, s);
        if (h.channel)
            lw_put_sub(lw_id("CHAN"), s, [&] { lw_put_id(*h.channel, s); });
        if (h.name)
            lw_put_sub(lw_id("NAME"), s, [&] { lw_put_s0(*h.name, s); });
        if (auto& o = h.opacity)
            lw_put_sub(lw_id("OPAC"), s, [&] {
                lw_put_u2(o->type, s);
                lw_put_f4(o->intensity, s);
                lw_mput_vx(o->intensityEnvelope, s);
            });
        put_u2(lw_id("ENAB"), h.enabled, s);
        put_u2(lw_id("NEGA"), h.negative, s);
        put_u2(lw_id("AXIS"), h.axis, s);
    });
}

void put_mapping(LwTextureMapping& t, LwMemStream* s) {
    lw_put_value(lw_id("TMAP"), t, s, [&] {
        put_colour(lw_id("CNTR"), t.centre, s);
        put_colour(lw_id("SIZE"), t.scale, s);
        put_colour(lw_id("ROTA"), t.rotation, s);
        if (auto& f = t.falloff)
            lw_put_value(lw_id("FALL"), *f, s, [&] {
                // The type sits in the mapping, not in the falloff value, so it is written just
                // when a falloff is present. It precedes the vector and the envelope.
                lw_put_u2(t.falloffType, s);
                lw_mput_vec12(f->rgb, 1, s);
                lw_mput_vx(f->envelope, s);
            });
        if (t.referenceObject)
            lw_put_sub(lw_id("OREF"), s, [&] { lw_put_s0(*t.referenceObject, s); });
        put_u2(lw_id("CSYS"), t.coordinateSystem, s);
    });
}

// Nested sizes are patched from the inside out: each sub-chunk gets its size when its body ends,
// BLOK last. If the whole passes 0xFFFF bytes, lw_put_sub takes the block back out and its size
// becomes 0, while the rest of the surface is still written.
void put_block(LwTextureBlock& b, LwMemStream* s) {
    lw_put_value(lw_id("BLOK"), b, s, [&] {
        if (b.header)
            put_header(b, s);
        if (b.mapping)
            put_mapping(*b.mapping, s);
        put_u2(lw_id("PROJ"), b.projection, s);
        // The header may hold an AXIS as well; the two are told apart by nesting alone.
        put_u2(lw_id("AXIS"), b.axis, s);
        put_u2(lw_id("FLAG"), b.flags, s);
        if (b.image)
            lw_put_sub(lw_id("IMAG"), s, [&] { lw_mput_vx(*b.image, s); });
        if (b.wrap)
            lw_put_sub(lw_id("WRAP"), s, [&] {
                lw_put_u2(b.wrap->first, s);
                lw_put_u2(b.wrap->second, s);
            });
        lw_put_enveloped(lw_id("WRPW"), b.wrapWidth, s);
        lw_put_enveloped(lw_id("WRPH"), b.wrapHeight, s);
        if (b.uvMap)
            lw_put_sub(lw_id("VMAP"), s, [&] { lw_put_s0(*b.uvMap, s); });
        if (b.antialias)
            lw_put_sub(lw_id("AAST"), s, [&] {
                lw_put_u2(b.antialias->first, s);
                lw_put_f4(b.antialias->second, s);
            });
        put_u2(lw_id("PIXB"), b.pixelBlending, s);
        if (b.sticky)
            lw_put_sub(lw_id("STCK"), s, [&] {
                lw_put_u2(b.sticky->first, s);
                lw_put_f4(b.sticky->second, s);
            });
        lw_put_enveloped(lw_id("TAMP"), b.amplitude, s);
        put_colour(lw_id("COLR"), b.colour, s);
        // No count is stored for this list or the FTPS and ITPS ones: it follows from the data
        // size, so three floats give 12.
        if (b.values)
            lw_put_sub(lw_id("VALU"), s, [&] {
                for (float v : *b.values)
                    lw_put_f4(v, s);
            });
        if (b.floatParams)
            lw_put_sub(lw_id("FTPS"), s, [&] {
                for (float v : *b.floatParams)
                    lw_put_f4(v, s);
            });
        if (b.intParams)
            lw_put_sub(lw_id("ITPS"), s, [&] {
                for (int16_t v : *b.intParams)
                    lw_put_u2(uint16_t(v), s);
            });
        // These indices vary in width, 2 bytes below 0xFF00 and 4 from there on, so their number
        // cannot be had by dividing the size.
        if (b.envelopeParams)
            lw_put_sub(lw_id("ETPS"), s, [&] {
                for (uint32_t v : *b.envelopeParams)
                    lw_mput_vx(v, s);
            });
        put_f4(lw_id("GRST"), b.gradientStart, s);
        put_f4(lw_id("GREN"), b.gradientEnd, s);
        // The function's data is written behind its name with no length of its own, and without a
        // name it is left out.
        if (b.functionName)
            lw_put_sub(lw_id("FUNC"), s, [&] {
                lw_put_s0(*b.functionName, s);
                lw_put_data(b.functionData, s);
            });
    });
}

// Runs twice per write, once counting and once into the buffer, so what it puts out must depend on
// the surface alone; its one change to the surface, the stored sizes, is not read back here.
void emit_surface(LwSurface& f, LwMemStream* s) {
    put_colour(lw_id("COLR"), f.colour, s);
    lw_put_enveloped(lw_id("LUMI"), f.luminosity, s);
    lw_put_enveloped(lw_id("DIFF"), f.diffuse, s);
    lw_put_enveloped(lw_id("SPEC"), f.specular, s);
    lw_put_enveloped(lw_id("REFL"), f.reflection, s);
    lw_put_enveloped(lw_id("TRAN"), f.transparency, s);
    lw_put_enveloped(lw_id("TRNL"), f.translucency, s);
    lw_put_enveloped(lw_id("SHRP"), f.sharpness, s);
    lw_put_enveloped(lw_id("GLOS"), f.glossiness, s);
    lw_put_enveloped(lw_id("BUMP"), f.bump, s);
    put_f4(lw_id("SMAN"), f.smoothing, s);
    lw_put_word(lw_id("RFOP"), f.reflectionOptions, s);
    lw_put_word(lw_id("SIDE"), f.sidedness, s);
    put_index(lw_id("RIMG"), f.reflectionImage, s);
    lw_put_enveloped(lw_id("RSAN"), f.reflectionSeam, s);
    lw_put_enveloped(lw_id("RIND"), f.refractionIndex, s);
    lw_put_enveloped(lw_id("CLRH"), f.colourHighlights, s);
    lw_put_word(lw_id("TROP"), f.refractionOptions, s);
    put_index(lw_id("TIMG"), f.refractionImage, s);
    lw_put_enveloped(lw_id("TSAN"), f.refractionSeam, s);
    lw_put_enveloped(lw_id("CLRF"), f.colourFilter, s);
    lw_put_enveloped(lw_id("ADTR"), f.additiveTransparency, s);
    // Two values, each followed by its own envelope index: intensity, then size.
    if (auto& g = f.glow)
        lw_put_value(lw_id("GLOW"), *g, s, [&] {
            lw_put_u2(g->type, s);
            lw_put_f4(g->intensity, s);
            lw_mput_vx(g->intensityEnvelope, s);
            lw_put_f4(g->glowSize, s);
            lw_mput_vx(g->sizeEnvelope, s);
        });
    put_f4(lw_id("AVAL"), f.alphaValue, s);
    lw_put_enveloped(lw_id("GVAL"), f.glowValue, s);
    // LINE is always written whole, whatever the file held.
    if (auto& l = f.line)
        lw_put_value(lw_id("LINE"), *l, s, [&] {
            lw_put_u2(l->flags, s);
            lw_put_f4(l->lineSize, s);
            lw_mput_vx(l->sizeEnvelope, s);
            lw_mput_vec12(l->rgb, 1, s);
            lw_mput_vx(l->colourEnvelope, s);
        });
    put_colour(lw_id("LCOL"), f.lineColour, s);
    lw_put_enveloped(lw_id("LSIZ"), f.lineSize, s);
    if (auto& a = f.alpha)
        lw_put_value(lw_id("ALPH"), *a, s, [&] {
            lw_put_u2(a->mode, s);
            lw_put_f4(a->value, s);
        });
    // Blocks go out in list order, each a complete BLOK of its own.
    for (LwTextureBlock& b : f.blocks)
        put_block(b, s);
    if (f.comment)
        lw_put_sub(lw_id("CMNT"), s, [&] { lw_put_s0(*f.comment, s); });
    if (auto& v = f.vertexColour)
        lw_put_value(lw_id("VCOL"), *v, s, [&] {
            lw_put_f4(v->intensity, s);
            lw_mput_vx(v->envelope, s);
            // The type goes out as a raw 4-byte id ahead of the name, which ends the sub-chunk.
            lw_put_id(v->type, s);
            lw_put_s0(v->name, s);
        });
    lw_put_enveloped(lw_id("RBLR"), f.reflectionBlur, s);
    lw_put_enveloped(lw_id("TBLR"), f.refractionBlur, s);
}

} // namespace

int lw_surf2_size(LwObjectDatabase*, LwSurface* surface) {
    if (!surface)
        return 0;
    // A total beyond INT32_MAX comes back as 0, which lw_write_surf2 then treats as nothing to
    // write.
    return lw_emitted_size([surface](LwMemStream* s) { emit_surface(*surface, s); });
}

// lw_surf2_size gives 0 for a null surface, and lw_emit_into returns on that before the lambda can
// dereference it.
int lw_write_surf2(LwObjectDatabase* o, uint8_t* buffer, size_t capacity, LwSurface* surface) {
    return lw_emit_into(buffer, capacity, lw_surf2_size(o, surface),
                        [surface](LwMemStream* s) { emit_surface(*surface, s); });
}
