/*
 * Turns the stored chunk of a surface into a flat record for either object format. lw_rsurf_get
 * converts on the first request, keeps the record in the stored surface and afterwards only
 * evaluates it again when the object's time differs. Conversion reads the plain values and appends
 * texture layers grouped by channel; evaluate_surface then overwrites the values that have
 * envelopes and derives the mixed colours. Curves are built once, during conversion, so the
 * envelopes must be in the database before the first request. The record owns its layers and
 * curves, and lw_rsurf_free releases them together.
 */
#include "LightWave/LwRuntimeSurface.h"

#include "LightWave/LwClip.h"
#include "LightWave/LwEnvelopeChunk.h"
#include "LightWave/LwSubChunks.h"
#include "LightWave/LwSurface1.h"
#include "LightWave/LwSurfaceConvert.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

void copy_text(char* dst, size_t cap, const char* src) {
    snprintf(dst, cap, "%s", src ? src : "");
}

// Has to run again after a change to the colour, transparency or any of the factors. The specular
// colour blends from plain grey at h = 0 to the surface colour at h = 1: with h = 0.25, specular
// 0.4 and c.r 0.8, red is 0.75 * 0.4 + 0.25 * 0.8 = 0.5.
void derive_colours(LwRuntimeSurface* s) {
    const float a = 1.0f - s->transparency;
    const LwColor4& c = s->colour;
    s->colour.a = a;
    s->diffuseColour = {s->diffuse * c.r, s->diffuse * c.g, s->diffuse * c.b, a};
    const float h = s->colourHighlights;
    s->specularColour = {(1 - h) * s->specular + h * c.r, (1 - h) * s->specular + h * c.g,
                         (1 - h) * s->specular + h * c.b, a};
    s->luminousColour = {s->luminosity * c.r, s->luminosity * c.g, s->luminosity * c.b, a};
}

// An envelope index e > 0 names the stored envelope at position e - 1; its curve, or null.
LwEnvCurve* curve_of(LwObjectDatabase* o, uint32_t e) {
    // Zero means no envelope, and the upper bound keeps e - 1 within an int. The caller owns the
    // returned curve.
    return e > 0 && e <= 0x7FFFFFFFu ? lw_build_envelope(o, int(e - 1)) : nullptr;
}

// A group of three values names the envelopes at e - 1, e and e + 1, used only when all exist.
void curves_of(LwObjectDatabase* o, uint32_t e, LwEnvCurve* (&out)[3]) {
    // Looking up the last of the three is enough, as positions count up from zero: e = 4 needs
    // envelopes 3, 4 and 5, and 5 is tested. The bound leaves room for e + 2 in curve_of. On
    // return here out is left untouched, so callers must pass it in as nulls.
    if (e == 0 || e > 0x7FFFFFFDu || !lw_envelope_get(o, int(e) + 1))
        return;
    for (int k = 0; k < 3; ++k)
        out[k] = curve_of(o, e + uint32_t(k));
}

// Reads the float and then the envelope index behind it, in stream order. An index of 0 leaves
// envelope null, so the plain value holds from then on.
float read_value(LwObjectDatabase* o, LwMemStream* s, LwEnvCurve*& envelope) {
    const float v = lw_mread_f4(s);
    // A repeated sub-chunk replaces the earlier value with its envelope.
    lw_free_env_curve(&envelope);
    envelope = curve_of(o, lw_mread_vx(s));
    return v;
}

void free_curves(LwEnvCurve** curves, int n) {
    for (int k = 0; k < n; ++k)
        lw_free_env_curve(&curves[k]);
}

void evaluate(const LwEnvCurve* curve, double time, float& value) {
    if (curve)
        value = lw_eval_envelope2(curve, time);
}

// The envelope values at the surface's time, and the colours derived from them.
void evaluate_surface(LwRuntimeSurface* s) {
    // Values without a curve keep what conversion gave them, while the others are overwritten, so
    // a change made by hand to such a field is lost at the next evaluation. The colours are
    // derived only after their inputs are up to date.
    const double t = s->time;
    if (s->colourEnvelope[0]) {
        evaluate(s->colourEnvelope[0], t, s->colour.r);
        evaluate(s->colourEnvelope[1], t, s->colour.g);
        evaluate(s->colourEnvelope[2], t, s->colour.b);
    }
    evaluate(s->diffuseEnvelope, t, s->diffuse);
    evaluate(s->highlightsEnvelope, t, s->colourHighlights);
    evaluate(s->specularEnvelope, t, s->specular);
    evaluate(s->luminosityEnvelope, t, s->luminosity);
    evaluate(s->reflectionEnvelope, t, s->reflection);
    evaluate(s->refractionEnvelope, t, s->refractionIndex);
    evaluate(s->transparencyEnvelope, t, s->transparency);
    derive_colours(s);
    for (LwRuntimeTexture* x = s->textures; x; x = x->next) {
        evaluate(x->opacityEnvelope, t, x->opacity);
        for (int k = 0; k < 3; ++k) {
            evaluate(x->sizeEnvelope[k], t, x->size[k]);
            evaluate(x->centreEnvelope[k], t, x->centre[k]);
            evaluate(x->rotationEnvelope[k], t, x->rotation[k]);
        }
    }
}

// One texture block of an LWO2 surface, as far as run-time texture layers use it.
struct Block {
    // Stays 0 when the block has no usable header; add_texture_layers finds no channel for it and
    // drops the block.
    LwId channel = 0;
    uint16_t projection = 0, axis = 0, opacityType = 0, negative = 0;
    float opacity = 1.0f;
    uint32_t opacityEnvelope = 0;
    float centre[3] = {0, 0, 0}, size[3] = {1, 1, 1}, rotation[3] = {0, 0, 0};
    uint32_t centreEnvelope = 0, sizeEnvelope = 0, rotationEnvelope = 0;
    bool hasImage = false;
    uint32_t image = 0;
    uint16_t wrap[2] = {1, 1};
    float wrapAmount[2] = {1, 1};
    float amplitude = 1.0f;
    char uvMap[kLwTextSize] = {};
    char reference[kLwTextSize] = {};
};

// The header starts with an ordinal string, read only to get past it: layers keep their file
// order. The sub-chunks begin right after it. A count beyond the size is cut back, which leaves an
// empty range instead of a difference that wraps round.
void parse_header(LwMemStream& h, Block& b) {
    char ordinal[kLwTextSize];
    lw_mget_s0(ordinal, sizeof ordinal, &h);
    const size_t used = h.count < h.size ? h.count : h.size;
    lw_each_sub(h.base + used, h.size - used, [&b](LwId id, uint16_t, LwMemStream& s) {
        if (id == lw_id("CHAN") || id == lw_id("TYPE")) {
            b.channel = lw_mread_u4(&s);
        } else if (id == lw_id("OPAC")) {
            b.opacityType = lw_mread_u2(&s);
            b.opacity = lw_mread_f4(&s);
            b.opacityEnvelope = lw_mread_vx(&s);
        } else if (id == lw_id("NEGA")) {
            b.negative = lw_mread_u2(&s);
        } else if (id == lw_id("AXIS")) {
            b.axis = lw_mread_u2(&s);
        }
    });
}

void parse_tmap(LwMemStream& t, Block& b) {
    lw_each_sub(t.base, t.size, [&b](LwId id, uint16_t, LwMemStream& s) {
        float* target = id == lw_id("CNTR")   ? b.centre
                        : id == lw_id("SIZE") ? b.size
                        : id == lw_id("ROTA") ? b.rotation
                                              : nullptr;
        // For an id other than the three, this points at rotationEnvelope, but it is used only
        // when target is set.
        uint32_t* envelope = id == lw_id("CNTR")   ? &b.centreEnvelope
                             : id == lw_id("SIZE") ? &b.sizeEnvelope
                                                   : &b.rotationEnvelope;
        if (target) {
            lw_mget_vec12(target, 1, &s);
            *envelope = lw_mread_vx(&s);
        } else if (id == lw_id("OREF"))
            lw_mget_s0(b.reference, sizeof b.reference, &s);
    });
}

// A header id counts only as the first sub-chunk, which is why first is cleared after each one
// whatever its id. AXIS can stand in the header and in the block itself; the one read last wins.
// Sub-chunks that are absent leave the defaults of Block.
Block parse_blok(LwMemStream& blok) {
    Block b;
    bool first = true;
    lw_each_sub(blok.base, blok.size, [&b, &first](LwId id, uint16_t, LwMemStream& s) {
        if (first &&
            (id == lw_id("IMAP") || id == lw_id("PROC") || id == lw_id("GRAD") || id == lw_id("SHDR"))) {
            parse_header(s, b);
        } else if (id == lw_id("TMAP")) {
            parse_tmap(s, b);
        } else if (id == lw_id("PROJ")) {
            b.projection = lw_mread_u2(&s);
        } else if (id == lw_id("AXIS")) {
            b.axis = lw_mread_u2(&s);
        } else if (id == lw_id("IMAG")) {
            b.hasImage = true;
            b.image = lw_mread_vx(&s);
        } else if (id == lw_id("WRAP")) {
            b.wrap[0] = lw_mread_u2(&s);
            b.wrap[1] = lw_mread_u2(&s);
        } else if (id == lw_id("WRPW")) {
            b.wrapAmount[0] = lw_mread_f4(&s);
        } else if (id == lw_id("WRPH")) {
            b.wrapAmount[1] = lw_mread_f4(&s);
        } else if (id == lw_id("VMAP")) {
            lw_mget_s0(b.uvMap, sizeof b.uvMap, &s);
        } else if (id == lw_id("TAMP")) {
            b.amplitude = lw_mread_f4(&s);
        }
        first = false;
    });
    return b;
}

void add_texture_layers(LwObjectDatabase* o, LwRuntimeSurface* s, const std::vector<Block>& blocks) {
    static constexpr LwId kChannels[8] = {lw_id("COLR"), lw_id("DIFF"), lw_id("LUMI"), lw_id("SPEC"),
                                          lw_id("REFL"), lw_id("TRAN"), lw_id("BUMP"), lw_id("TRNL")};
    // Going channel by channel groups the list by channel, with file order kept inside each group
    // and layer numbers starting again at 0. Bit c marks the channel, so COLR is 1, DIFF is 2 and
    // BUMP, at c = 6, is 64. An allocation failure keeps the layers added so far.
    for (int c = 0; c < 8; ++c) {
        uint16_t layer = 0;
        for (const Block& b : blocks) {
            if (b.channel != kChannels[c])
                continue;
            LwRuntimeTexture* t = lw_rtex_add(o, s);
            if (!t)
                return;
            t->channelMask = uint16_t(1u << c);
            t->layer = layer++;
            t->projection = b.projection;
            // Only 0 to 2 are accepted; a larger value leaves the default axis 0.
            if (b.axis <= 2)
                t->axis = b.axis;
            t->opacity = b.opacity;
            t->opacityEnvelope = curve_of(o, b.opacityEnvelope);
            curves_of(o, b.sizeEnvelope, t->sizeEnvelope);
            curves_of(o, b.centreEnvelope, t->centreEnvelope);
            curves_of(o, b.rotationEnvelope, t->rotationEnvelope);
            t->opacityType = b.opacityType;
            t->negative = b.negative;
            for (int k = 0; k < 3; ++k) {
                t->size[k] = b.size[k];
                t->centre[k] = b.centre[k];
                t->rotation[k] = b.rotation[k];
            }
            if (b.reference[0]) {
                t->flagsB |= 0x01;
                snprintf(t->referenceObject, sizeof t->referenceObject, "%s", b.reference);
            }
            t->wrapType[0] = b.wrap[0];
            t->wrapType[1] = b.wrap[1];
            t->wrapAmount[0] = b.wrapAmount[0];
            t->wrapAmount[1] = b.wrapAmount[1];
            // An image id that names no clip leaves the layer without an image.
            const char* image = b.hasImage ? lw_clip_name_of(o, int(b.image)) : nullptr;
            if (image) {
                t->flagsA |= 0x02;
                snprintf(t->image, sizeof t->image, "%s", image);
            }
            snprintf(t->uvMap, sizeof t->uvMap, "%s", b.uvMap);
            t->amplitude = b.amplitude;
        }
    }
}

// Values of an LWO2 surface area that shape the run-time record; texture layers and envelopes are
// not read here.
void convert_lwo2(LwObjectDatabase* o, LwRuntimeSurface* s, const std::vector<uint8_t>& area) {
    // Blocks are collected during the walk and become layers afterwards, because the list is
    // ordered by channel and the file need not be.
    std::vector<Block> blocks;
    s->format = kLwFormatLwo2;
    lw_each_sub(area.data(), area.size(), [o, s, &blocks](LwId id, uint16_t, LwMemStream& sub) {
        if (id == lw_id("COLR")) {
            float rgb[3];
            lw_mget_vec12(rgb, 1, &sub);
            // curves_of writes nothing when there is no envelope, so the curves of an earlier COLR
            // are freed and cleared first; otherwise they would go on driving the new colour.
            free_curves(s->colourEnvelope, 3);
            curves_of(o, lw_mread_vx(&sub), s->colourEnvelope);
            s->colour.r = rgb[0];
            s->colour.g = rgb[1];
            s->colour.b = rgb[2];
        } else if (id == lw_id("DIFF")) {
            s->diffuse = read_value(o, &sub, s->diffuseEnvelope);
        } else if (id == lw_id("LUMI")) {
            s->luminosity = read_value(o, &sub, s->luminosityEnvelope);
        } else if (id == lw_id("SPEC")) {
            s->specular = read_value(o, &sub, s->specularEnvelope);
        } else if (id == lw_id("GLOS")) {
            // Scales the fraction to an exponent, so 0.5 becomes 64.
            s->specularPower = lw_mread_f4(&sub) * 128.0f;
        } else if (id == lw_id("TRAN")) {
            s->transparency = read_value(o, &sub, s->transparencyEnvelope);
        } else if (id == lw_id("CLRH")) {
            s->flagsB |= kLwSurfColourHighlights;
            s->colourHighlights = read_value(o, &sub, s->highlightsEnvelope);
        } else if (id == lw_id("REFL")) {
            s->reflection = read_value(o, &sub, s->reflectionEnvelope);
        } else if (id == lw_id("RIND")) {
            s->refractionIndex = read_value(o, &sub, s->refractionEnvelope);
        } else if (id == lw_id("SMAN")) {
            s->flagsA |= kLwSurfSmoothing;
            s->smoothingAngle = lw_mread_f4(&sub);
        } else if (id == lw_id("SIDE")) {
            if (lw_mread_u2(&sub) == 3)
                s->flagsA |= kLwSurfDoubleSided;
        } else if (id == lw_id("VCOL")) {
            // The float and the envelope index are read only to reach the type and the map name
            // behind them.
            lw_mread_f4(&sub);
            lw_mread_vx(&sub);
            s->vertexColourType = lw_mread_u4(&sub);
            lw_mget_s0(s->vertexColourMap, sizeof s->vertexColourMap, &sub);
        } else if (id == lw_id("BLOK")) {
            blocks.push_back(parse_blok(sub));
        } else if (id == lw_id("CMNT")) {
            // The copy leaves one byte for the terminator, so a long comment is cut and one
            // without a closing zero still ends properly.
            size_t n = sub.size < sizeof s->comment - 1 ? sub.size : sizeof s->comment - 1;
            memcpy(s->comment, sub.base, n);
            s->comment[n] = 0;
        }
    });
    derive_colours(s);
    add_texture_layers(o, s, blocks);
}

float fraction_or(const std::optional<LwSurf1Float>& value, const std::optional<LwSurf1Word>& word,
                  float fallback) {
    if (value)
        return value->value;
    if (word)
        return word->value / 256.0f;
    return fallback;
}

// A type name without a projection number, reported as a negative value, falls back to 0.
uint16_t lwob_projection(const std::string& type) {
    const int projection = lw_projection_number(type.c_str());
    return projection >= 0 ? static_cast<uint16_t>(projection) : 0;
}

void copy_image(const std::optional<LwImage1>& image, char* out, size_t cap, uint8_t& flags, uint8_t bit) {
    if (!image)
        return;
    flags |= bit;
    copy_text(out, cap, image->fileName.c_str());
}

void add_lwob_texture_layers(LwObjectDatabase* o, LwRuntimeSurface* s, const LwSurface1& p) {
    static constexpr LwId kKinds[7] = {lw_id("CTEX"), lw_id("DTEX"), lw_id("LTEX"), lw_id("STEX"),
                                       lw_id("RTEX"), lw_id("TTEX"), lw_id("BTEX")};
    // Wrap types in the old numbering: 0 reset, 1 edge, 2 repeat, 3 mirror.
    static constexpr uint16_t kWrap[4] = {0, 3, 1, 2};
    // Builds the same grouped list as add_texture_layers. The kinds stand in the same order as the
    // first seven LWO2 channels, so a mask means the same for both formats: TTEX, like TRAN, is 1
    // << 5 = 32.
    for (int c = 0; c < 7; ++c) {
        uint16_t layer = 0;
        for (const LwTexture1& tex : p.textures) {
            if (tex.kind != kKinds[c])
                continue;
            LwRuntimeTexture* t = lw_rtex_add(o, s);
            if (!t)
                return;
            t->channelMask = uint16_t(1u << c);
            t->layer = layer++;
            t->projection = lwob_projection(tex.type);
            if (tex.flags) {
                const uint16_t f = tex.flags->value;
                // Bit 0x04 is tested first and wins over 0x02; with neither, the axis is 0. Flags
                // of 0x12 give axis 1 and negative 1.
                t->axis = f & 0x04 ? 2 : f & 0x02 ? 1 : 0;
                t->negative = f & 0x10 ? 1 : 0;
            }
            for (int k = 0; k < 3; ++k) {
                if (tex.textureSize)
                    t->size[k] = tex.textureSize->xyz[k];
                if (tex.centre)
                    t->centre[k] = tex.centre->xyz[k];
            }
            // A value of 4 or more would run past kWrap, so it leaves the default wrap type 1.
            if (tex.wrap)
                for (int k = 0; k < 2; ++k)
                    if (tex.wrap->values[k] < 4)
                        t->wrapType[k] = kWrap[tex.wrap->values[k]];
            for (int k = 0; k < 2; ++k)
                if (tex.floatParams[k])
                    t->wrapAmount[k] = tex.floatParams[k]->value;
            copy_image(tex.image, t->image, sizeof t->image, t->flagsA, 0x02);
            copy_image(tex.alpha, t->alphaImage, sizeof t->alphaImage, t->flagsA, 0x04);
            if (tex.reference) {
                t->flagsB |= 0x01;
                copy_text(t->referenceObject, sizeof t->referenceObject, tex.reference->text.c_str());
            }
            if (tex.opacity)
                t->opacity = tex.opacity->value;
            if (tex.amplitude)
                t->amplitude = tex.amplitude->value;
        }
    }
}

// An LWOB surface area: byte colours over 255, 16-bit fractions over 256; the float values win over
// the fractions.
void convert_lwob(LwObjectDatabase* o, LwRuntimeSurface* s, const std::vector<uint8_t>& area) {
    s->format = kLwFormatLwob;
    LwSurface1 p;
    lw_read_surf1(o, area.size(), area.data(), &p);
    if (p.transparencyValue)
        s->transparency = p.transparencyValue->value;
    if (p.colour) {
        s->colour.r = p.colour->bytes[0] / 255.0f;
        s->colour.g = p.colour->bytes[1] / 255.0f;
        s->colour.b = p.colour->bytes[2] / 255.0f;
    }
    if (p.flags) {
        const uint16_t f = p.flags->value;
        if (f & 0x04)
            s->flagsA |= kLwSurfSmoothing;
        // A highlight factor of 1 makes derive_colours use the surface colour as the specular
        // colour, whatever the specular value is.
        if (f & 0x08) {
            s->flagsB |= kLwSurfColourHighlights;
            s->colourHighlights = 1.0f;
        }
        if (f & 0x100)
            s->flagsA |= kLwSurfDoubleSided;
    }
    s->diffuse = fraction_or(p.diffuseValue, p.diffuse, 1.0f);
    s->specular = fraction_or(p.specularValue, p.specular, 0.0f);
    s->luminosity = fraction_or(p.luminosityValue, p.luminosity, 0.0f);
    s->reflection = fraction_or(p.reflectionValue, p.reflection, 0.0f);
    // The loop counts halvings, which gives the whole part of the base-2 logarithm. For 64, k is 6
    // and the power is (6 - 2) * 12.8 = 51.2; 1024 gives k = 10 and 102.4. Values between two
    // powers of two count as the lower one.
    if (p.glossiness) {
        unsigned g = p.glossiness->value;
        int k = 0;
        while (g > 1) {
            g >>= 1;
            ++k;
        }
        s->specularPower = float((k - 2) * 12.8);
    }
    if (p.refractionIndex)
        s->refractionIndex = p.refractionIndex->value;
    copy_image(p.reflectionImage, s->reflectionImage, sizeof s->reflectionImage, s->flagsA,
               kLwSurfReflectionImage);
    if (p.reflectionSeam)
        s->reflectionSeam = p.reflectionSeam->value;
    if (p.reflectionMode)
        s->reflectionOptions = p.reflectionMode->value;
    if (p.smoothing)
        s->smoothingAngle = p.smoothing->value;
    derive_colours(s);
    add_lwob_texture_layers(o, s, p);
}

} // namespace

// Returns a record of defaults, or null when memory runs out. It is not attached to a stored
// surface, so the caller owns it.
LwRuntimeSurface* lw_rsurf_create(LwObjectDatabase*, const char* name) {
    auto* s = new (std::nothrow) LwRuntimeSurface;
    if (s)
        copy_text(s->name, sizeof s->name, name);
    return s;
}

// The returned pointer is the record held in stored->runtime, so repeated requests share it. While
// it is set, the chunk is not read again. Null means an unknown surface, a format other than the
// two, or no memory.
LwRuntimeSurface* lw_rsurf_get(LwObjectDatabase* o, int surfaceIndex) {
    LwStoredSurface* stored = lw_surface_get(o, surfaceIndex);
    if (!stored || (o->format != kLwFormatLwob && o->format != kLwFormatLwo2))
        return nullptr;
    if (stored->runtime) {
        LwRuntimeSurface* s = stored->runtime;
        if (s->time != o->time) {
            s->time = o->time;
            evaluate_surface(s);
        }
        return s;
    }
    LwRuntimeSurface* s = lw_rsurf_create(o, stored->name);
    if (!s)
        return nullptr;
    s->time = o->time;
    if (o->format == kLwFormatLwo2)
        convert_lwo2(o, s, stored->chunk);
    else
        convert_lwob(o, s, stored->chunk);
    // The first evaluation uses the time set above, so the next request at the same time returns
    // the record as it is. It is stored only once it is complete.
    evaluate_surface(s);
    stored->runtime = s;
    return s;
}

const LwRuntimeSurface* lw_rsurf_get_or_default(LwObjectDatabase* o, int surfaceIndex) {
    // Shared by all callers and never allocated, so it must not reach lw_rsurf_free.
    static const LwRuntimeSurface defaults;
    const LwRuntimeSurface* s = lw_rsurf_get(o, surfaceIndex);
    return s ? s : &defaults;
}

// Counted from a fresh parse, so that no run-time record is left behind unconverted.
int lw_rsurf_texture_count(LwObjectDatabase* o, int surfaceIndex, int channel) {
    static constexpr LwId kLwo2[8] = {lw_id("COLR"), lw_id("DIFF"), lw_id("LUMI"), lw_id("SPEC"),
                                      lw_id("REFL"), lw_id("TRAN"), lw_id("BUMP"), lw_id("TRNL")};
    static constexpr LwId kLwob[7] = {lw_id("CTEX"), lw_id("DTEX"), lw_id("LTEX"), lw_id("STEX"),
                                      lw_id("RTEX"), lw_id("TTEX"), lw_id("BTEX")};
    const LwStoredSurface* stored = lw_surface_get(o, surfaceIndex);
    // Channels count from 1 here, while a record holds them as bits: channel 6 is TRAN or TTEX and
    // has the mask 32. An LWOB surface gives 0 for channel 8, having only seven kinds.
    if (!stored || channel < 1)
        return 0;
    int count = 0;
    if (o->format == kLwFormatLwob && channel <= 7) {
        LwSurface1 p;
        lw_read_surf1(o, stored->chunk.size(), stored->chunk.data(), &p);
        for (const LwTexture1& t : p.textures)
            count += t.kind == kLwob[channel - 1];
    } else if (o->format == kLwFormatLwo2 && channel <= 8) {
        lw_each_sub(stored->chunk.data(), stored->chunk.size(),
                    [&count, channel](LwId id, uint16_t, LwMemStream& s) {
                        if (id == lw_id("BLOK") && parse_blok(s).channel == kLwo2[channel - 1])
                            ++count;
                    });
    }
    return count;
}

// Accepts null. The stored surface is not touched, so whoever frees a record held in
// stored->runtime has to clear that pointer as well.
int lw_rsurf_free(LwObjectDatabase*, LwRuntimeSurface* s) {
    if (!s)
        return kLwOk;
    LwRuntimeTexture* t = s->textures;
    while (t) {
        LwRuntimeTexture* next = t->next;
        lw_free_env_curve(&t->opacityEnvelope);
        free_curves(t->sizeEnvelope, 3);
        free_curves(t->centreEnvelope, 3);
        free_curves(t->rotationEnvelope, 3);
        delete t;
        t = next;
    }
    free_curves(s->colourEnvelope, 3);
    // A new single envelope in LwRuntimeSurface has to be added to this list, or its curve is
    // never freed.
    LwEnvCurve** single[7] = {&s->diffuseEnvelope,    &s->specularEnvelope,   &s->luminosityEnvelope,
                              &s->reflectionEnvelope, &s->refractionEnvelope, &s->transparencyEnvelope,
                              &s->highlightsEnvelope};
    for (LwEnvCurve** e : single)
        lw_free_env_curve(e);
    delete s;
    return kLwOk;
}

LwRuntimeTexture* lw_rtex_add(LwObjectDatabase*, LwRuntimeSurface* s) {
    auto* t = new (std::nothrow) LwRuntimeTexture;
    if (!t)
        return nullptr;
    // The current layer is the last one added, so the walk to the tail is short.
    LwRuntimeTexture** tail = s->currentTexture ? &s->currentTexture->next : &s->textures;
    // Appending at the tail keeps the order in which the converters add layers, and lw_rtex_find
    // depends on it. The walk also copes with a currentTexture that is not the last layer.
    while (*tail)
        tail = &(*tail)->next;
    *tail = t;
    ++s->textureCount;
    s->currentTexture = t;
    return t;
}

// Finds layer n, counted from 0, among those whose mask equals channelMask exactly; a combination
// of bits matches no single channel. n goes down only on a match: for masks 1, 2, 1 and a request
// for mask 1 with n = 1, the first layer lowers n to 0, the second is passed over and the third is
// returned. A null surface gives null.
LwRuntimeTexture* lw_rtex_find(LwObjectDatabase*, LwRuntimeSurface* s, uint16_t channelMask, int n) {
    for (LwRuntimeTexture* t = s ? s->textures : nullptr; t; t = t->next)
        if (t->channelMask == channelMask && n-- == 0)
            return t;
    return nullptr;
}
