#include "LightWave/LwRuntimeSurface.h"

#include "LightWave/LwClip.h"
#include "LightWave/LwEnvelopeChunk.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

void copy_text(char* dst, size_t cap, const char* src) {
    snprintf(dst, cap, "%s", src ? src : "");
}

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

// A value with its envelope index: an index e > 0 names the stored envelope at position e - 1,
// whose value at the object's time replaces the stored one.
float enveloped(LwObjectDatabase* o, uint32_t e, float value) {
    if (e == 0)
        return value;
    LwEnvCurve* curve = lw_build_envelope(o, int(e) - 1);
    if (!curve)
        return value;
    const float v = lw_eval_envelope2(curve, o->time);
    lw_free_env_curve(&curve);
    return v;
}

float read_value(LwObjectDatabase* o, LwMemStream* s) {
    const float v = lw_mread_f4(s);
    return enveloped(o, lw_mread_vx(s), v);
}

// One texture block of an LWO2 surface, as far as run-time texture layers use it.
struct Block {
    LwId channel = 0;
    uint16_t projection = 0, axis = 0, opacityType = 0, negative = 0;
    float opacity = 1.0f;
    float centre[3] = {0, 0, 0}, size[3] = {1, 1, 1}, rotation[3] = {0, 0, 0};
    bool hasImage = false;
    uint32_t image = 0;
    uint16_t wrap[2] = {1, 1};
    float wrapAmount[2] = {1, 1};
    float amplitude = 1.0f;
    char uvMap[kLwTextSize] = {};
    char reference[kLwTextSize] = {};
};

// Walks the sub-chunks (ID4, U2 size) of an area; each body is handed over as a stream of its own
// that never reaches past the area.
template <typename F> void each_sub(const uint8_t* data, size_t size, F&& f) {
    LwMemStream m;
    lw_mem_stream_init(&m, data, size);
    while (m.count + 6 <= m.size) {
        const LwId id = lw_mread_u4(&m);
        const uint16_t len = lw_mread_u2(&m);
        const size_t start = m.count;
        LwMemStream sub;
        lw_mem_stream_init(&sub, data + start, start + len <= size ? len : size - start);
        f(id, sub);
        m.count = start + len;
    }
}

void parse_header(LwMemStream& h, Block& b) {
    char ordinal[kLwTextSize];
    lw_mget_s0(ordinal, sizeof ordinal, &h);
    const size_t used = h.count < h.size ? h.count : h.size;
    each_sub(h.base + used, h.size - used, [&b](LwId id, LwMemStream& s) {
        if (id == lw_id("CHAN") || id == lw_id("TYPE")) {
            b.channel = lw_mread_u4(&s);
        } else if (id == lw_id("OPAC")) {
            b.opacityType = lw_mread_u2(&s);
            b.opacity = lw_mread_f4(&s);
        } else if (id == lw_id("NEGA")) {
            b.negative = lw_mread_u2(&s);
        } else if (id == lw_id("AXIS")) {
            b.axis = lw_mread_u2(&s);
        }
    });
}

void parse_tmap(LwMemStream& t, Block& b) {
    each_sub(t.base, t.size, [&b](LwId id, LwMemStream& s) {
        float* target = id == lw_id("CNTR")   ? b.centre
                        : id == lw_id("SIZE") ? b.size
                        : id == lw_id("ROTA") ? b.rotation
                                              : nullptr;
        if (target)
            lw_mget_vec12(target, 1, &s);
        else if (id == lw_id("OREF"))
            lw_mget_s0(b.reference, sizeof b.reference, &s);
    });
}

Block parse_blok(LwMemStream& blok) {
    Block b;
    bool first = true;
    each_sub(blok.base, blok.size, [&b, &first](LwId id, LwMemStream& s) {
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
            if (b.axis <= 2)
                t->axis = b.axis;
            t->opacity = b.opacity;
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
    std::vector<Block> blocks;
    s->format = kLwFormatLwo2;
    LwMemStream m;
    lw_mem_stream_init(&m, area.data(), area.size());
    while (m.count + 6 <= m.size) {
        LwId id = lw_mread_u4(&m);
        uint16_t size = lw_mread_u2(&m);
        const size_t start = m.count;
        const size_t end = start + size;
        LwMemStream sub;
        lw_mem_stream_init(&sub, area.data() + start, end <= m.size ? size : m.size - start);
        if (id == lw_id("COLR")) {
            float rgb[3];
            lw_mget_vec12(rgb, 1, &sub);
            const uint32_t e = lw_mread_vx(&sub);
            // The three colour envelopes are used only together.
            if (e > 0 && lw_envelope_get(o, int(e) + 1)) {
                for (int k = 0; k < 3; ++k)
                    rgb[k] = enveloped(o, e + uint32_t(k), rgb[k]);
            }
            s->colour.r = rgb[0];
            s->colour.g = rgb[1];
            s->colour.b = rgb[2];
        } else if (id == lw_id("DIFF")) {
            s->diffuse = read_value(o, &sub);
        } else if (id == lw_id("LUMI")) {
            s->luminosity = read_value(o, &sub);
        } else if (id == lw_id("SPEC")) {
            s->specular = read_value(o, &sub);
        } else if (id == lw_id("GLOS")) {
            s->specularPower = lw_mread_f4(&sub) * 128.0f;
        } else if (id == lw_id("TRAN")) {
            s->transparency = read_value(o, &sub);
        } else if (id == lw_id("CLRH")) {
            s->flagsB |= kLwSurfColourHighlights;
            s->colourHighlights = read_value(o, &sub);
        } else if (id == lw_id("REFL")) {
            s->reflection = read_value(o, &sub);
        } else if (id == lw_id("RIND")) {
            s->refractionIndex = read_value(o, &sub);
        } else if (id == lw_id("SMAN")) {
            s->flagsA |= kLwSurfSmoothing;
            s->smoothingAngle = lw_mread_f4(&sub);
        } else if (id == lw_id("SIDE")) {
            if (lw_mread_u2(&sub) == 3)
                s->flagsA |= kLwSurfDoubleSided;
        } else if (id == lw_id("VCOL")) {
            lw_mread_f4(&sub);
            lw_mread_vx(&sub);
            s->vertexColourType = lw_mread_u4(&sub);
            lw_mget_s0(s->vertexColourMap, sizeof s->vertexColourMap, &sub);
        } else if (id == lw_id("BLOK")) {
            blocks.push_back(parse_blok(sub));
        } else if (id == lw_id("CMNT")) {
            size_t n = sub.size < sizeof s->comment - 1 ? sub.size : sizeof s->comment - 1;
            memcpy(s->comment, area.data() + start, n);
            s->comment[n] = 0;
        }
        m.count = end;
    }
    derive_colours(s);
    add_texture_layers(o, s, blocks);
}

// Values of an LWOB surface area: byte colours over 255, 16-bit fractions over 256.
void convert_lwob(LwRuntimeSurface* s, const std::vector<uint8_t>& area) {
    s->format = kLwFormatLwob;
    LwMemStream m;
    lw_mem_stream_init(&m, area.data(), area.size());
    float vdif = -1, vspc = -1, vlum = -1, vrfl = -1, vtrn = -1;
    float dif = -1, spc = -1, lum = -1, rfl = -1;
    while (m.count + 6 <= m.size) {
        LwId id = lw_mread_u4(&m);
        uint16_t size = lw_mread_u2(&m);
        const size_t start = m.count;
        const size_t end = start + size;
        LwMemStream sub;
        lw_mem_stream_init(&sub, area.data() + start, end <= m.size ? size : m.size - start);
        if (id == lw_id("COLR")) {
            uint8_t c[4];
            lw_mget_bytes(c, 4, &sub);
            s->colour.r = c[0] / 255.0f;
            s->colour.g = c[1] / 255.0f;
            s->colour.b = c[2] / 255.0f;
        } else if (id == lw_id("FLAG")) {
            uint16_t f = lw_mread_u2(&sub);
            if (f & 0x04)
                s->flagsA |= kLwSurfSmoothing;
            if (f & 0x08) {
                s->flagsB |= kLwSurfColourHighlights;
                s->colourHighlights = 1.0f;
            }
            if (f & 0x100)
                s->flagsA |= kLwSurfDoubleSided;
        } else if (id == lw_id("VDIF")) {
            vdif = lw_mread_f4(&sub);
        } else if (id == lw_id("DIFF")) {
            dif = lw_mread_u2(&sub) / 256.0f;
        } else if (id == lw_id("VSPC")) {
            vspc = lw_mread_f4(&sub);
        } else if (id == lw_id("SPEC")) {
            spc = lw_mread_u2(&sub) / 256.0f;
        } else if (id == lw_id("VLUM")) {
            vlum = lw_mread_f4(&sub);
        } else if (id == lw_id("LUMI")) {
            lum = lw_mread_u2(&sub) / 256.0f;
        } else if (id == lw_id("VRFL")) {
            vrfl = lw_mread_f4(&sub);
        } else if (id == lw_id("REFL")) {
            rfl = lw_mread_u2(&sub) / 256.0f;
        } else if (id == lw_id("VTRN")) {
            vtrn = lw_mread_f4(&sub);
        } else if (id == lw_id("GLOS")) {
            unsigned g = lw_mread_u2(&sub);
            int k = 0;
            while (g > 1) {
                g >>= 1;
                ++k;
            }
            s->specularPower = float((k - 2) * 12.8);
        } else if (id == lw_id("RIND")) {
            s->refractionIndex = lw_mread_f4(&sub);
        } else if (id == lw_id("SMAN")) {
            s->smoothingAngle = lw_mread_f4(&sub);
        }
        m.count = end;
    }
    if (vtrn >= 0)
        s->transparency = vtrn;
    s->diffuse = vdif >= 0 ? vdif : dif >= 0 ? dif : 1.0f;
    s->specular = vspc >= 0 ? vspc : spc >= 0 ? spc : 0.0f;
    s->luminosity = vlum >= 0 ? vlum : lum >= 0 ? lum : 0.0f;
    s->reflection = vrfl >= 0 ? vrfl : rfl >= 0 ? rfl : 0.0f;
    derive_colours(s);
}

} // namespace

LwRuntimeSurface* lw_rsurf_create(LwObjectDatabase*, const char* name) {
    auto* s = new (std::nothrow) LwRuntimeSurface;
    if (s)
        copy_text(s->name, sizeof s->name, name);
    return s;
}

LwRuntimeSurface* lw_rsurf_get(LwObjectDatabase* o, int surfaceIndex) {
    LwStoredSurface* stored = lw_surface_get(o, surfaceIndex);
    if (!stored || (o->format != kLwFormatLwob && o->format != kLwFormatLwo2))
        return nullptr;
    if (stored->runtime) {
        stored->runtime->time = o->time;
        return stored->runtime;
    }
    LwRuntimeSurface* s = lw_rsurf_create(o, stored->name);
    if (!s)
        return nullptr;
    s->time = o->time;
    if (o->format == kLwFormatLwo2)
        convert_lwo2(o, s, stored->chunk);
    else
        convert_lwob(s, stored->chunk);
    stored->runtime = s;
    return s;
}

const LwRuntimeSurface* lw_rsurf_get_or_default(LwObjectDatabase* o, int surfaceIndex) {
    static const LwRuntimeSurface defaults;
    const LwRuntimeSurface* s = lw_rsurf_get(o, surfaceIndex);
    return s ? s : &defaults;
}

int lw_rsurf_free(LwObjectDatabase*, LwRuntimeSurface* s) {
    if (!s)
        return kLwOk;
    LwRuntimeTexture* t = s->textures;
    while (t) {
        LwRuntimeTexture* next = t->next;
        delete t;
        t = next;
    }
    delete s;
    return kLwOk;
}

LwRuntimeTexture* lw_rtex_add(LwObjectDatabase*, LwRuntimeSurface* s) {
    auto* t = new (std::nothrow) LwRuntimeTexture;
    if (!t)
        return nullptr;
    LwRuntimeTexture** tail = &s->textures;
    while (*tail)
        tail = &(*tail)->next;
    *tail = t;
    ++s->textureCount;
    s->currentTexture = t;
    return t;
}

LwRuntimeTexture* lw_rtex_find(LwObjectDatabase*, LwRuntimeSurface* s, uint16_t channelMask, int n) {
    for (LwRuntimeTexture* t = s ? s->textures : nullptr; t; t = t->next)
        if (t->channelMask == channelMask && n-- == 0)
            return t;
    return nullptr;
}
