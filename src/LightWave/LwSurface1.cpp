/*
 * Turns the sub-chunk area of one surface into an LwSurface1, one field per recognised id, and
 * skips ids it does not know. Order in the data matters: texture options, image options and shader
 * data do not name their target and go to the texture, image or shader begun most recently. The
 * small readers at the top decode one value each, and lw_read_surf1 dispatches to them while
 * tracking those current targets. Textures and shaders are appended through the two add functions,
 * which enforce a common limit on entries.
 */
#include "LightWave/LwSurface1.h"

#include "LightWave/LwSubChunks.h"

#include <new>

namespace {

// Like the readers below, keeps the length declared in the sub-chunk header beside the value. The
// two can disagree, since a fixed amount is read whatever the length says.
LwSurf1Word word(uint16_t size, LwMemStream& s) {
    return {size, lw_mread_u2(&s)};
}

LwSurf1Float single(uint16_t size, LwMemStream& s) {
    return {size, lw_mread_f4(&s)};
}

LwSurf1Vector vector(uint16_t size, LwMemStream& s) {
    LwSurf1Vector v;
    v.size = size;
    lw_mget_vec12(v.xyz, 1, &s);
    return v;
}

LwSurf1Bytes4 bytes4(uint16_t size, LwMemStream& s) {
    LwSurf1Bytes4 b;
    b.size = size;
    lw_mget_bytes(b.bytes, 4, &s);
    return b;
}

LwSurf1Words words3(uint16_t size, LwMemStream& s) {
    LwSurf1Words w;
    w.size = size;
    lw_mget_u2(w.values, 3, &s);
    return w;
}

LwSurf1Pair pair(uint16_t size, LwMemStream& s) {
    LwSurf1Pair p;
    p.size = size;
    lw_mget_u2(p.values, 2, &s);
    return p;
}

// These ids each begin a new texture, and the options after them belong to it.
bool is_texture_kind(LwId id) {
    return id == lw_id("CTEX") || id == lw_id("DTEX") || id == lw_id("LTEX") || id == lw_id("STEX") ||
           id == lw_id("RTEX") || id == lw_id("TTEX") || id == lw_id("BTEX");
}

// The digit of a numbered option id such as TFP3, or -1.
int option_digit(LwId id, const char (&stem)[5]) {
    // Masking off the last byte compares only the first three letters, so the final character of
    // stem does not matter. TFP3 against TFP0 gives '3' - '0' = 3, while TFP7 is out of range and
    // gives -1.
    const LwId base = lw_id(stem) & 0xFFFFFF00u;
    if ((id & 0xFFFFFF00u) != base)
        return -1;
    const int digit = int(id & 0xFF) - '0';
    return digit >= 0 && digit <= 4 ? digit : -1;
}

// Where the image options go: the surface's reflection image or an image of a texture. Texture
// positions rather than pointers, since the texture array may move as it grows.
struct ImageRef {
    enum { None, Reflection, TextureImage, TextureAlpha } which = None;
    size_t texture = 0;

    // Looks the image up afresh on each call and returns null if there is none, so the result
    // should be used before another texture is added.
    LwImage1* Get(LwSurface1* s) const {
        switch (which) {
        case Reflection:
            return s->reflectionImage ? &*s->reflectionImage : nullptr;
        case TextureImage:
            return texture < s->textures.size() && s->textures[texture].image ? &*s->textures[texture].image
                                                                              : nullptr;
        case TextureAlpha:
            return texture < s->textures.size() && s->textures[texture].alpha ? &*s->textures[texture].alpha
                                                                              : nullptr;
        default:
            return nullptr;
        }
    }
};

// Starts from a new LwImage1, so assigning it over an earlier image also drops that image's
// sequence, colour cycle and layers.
LwImage1 image(uint16_t size, LwMemStream& s) {
    LwImage1 i;
    i.size = size;
    i.fileName = lw_read_s0(s);
    return i;
}

// Stores a texture option; false when the id is not one.
bool texture_option(LwTexture1& t, LwId id, uint16_t len, LwMemStream& s) {
    // Receives the digit inside the conditions below, where it becomes the array position: TIP2
    // fills intParams[2].
    int n;
    if (id == lw_id("TFLG"))
        t.flags = word(len, s);
    else if (id == lw_id("TREF"))
        t.reference = LwSurf1Text{len, lw_read_s0(s)};
    else if (id == lw_id("TSIZ"))
        t.textureSize = vector(len, s);
    else if (id == lw_id("TCTR"))
        t.centre = vector(len, s);
    else if (id == lw_id("TFAL"))
        t.falloff = vector(len, s);
    else if (id == lw_id("TVEL"))
        t.velocity = vector(len, s);
    else if (id == lw_id("TCLR"))
        t.colour = bytes4(len, s);
    else if (id == lw_id("TVAL"))
        t.value = word(len, s);
    else if (id == lw_id("TAMP"))
        t.amplitude = single(len, s);
    else if ((n = option_digit(id, "TFP0")) >= 0)
        t.floatParams[n] = single(len, s);
    else if ((n = option_digit(id, "TIP0")) >= 0)
        t.intParams[n] = word(len, s);
    else if ((n = option_digit(id, "TSP0")) >= 0)
        t.spareParams[n] = single(len, s);
    else if (id == lw_id("TFRQ"))
        t.frequencies = word(len, s);
    else if (id == lw_id("TWRP"))
        t.wrap = pair(len, s);
    else if (id == lw_id("TAAS"))
        t.antialiasing = single(len, s);
    else if (id == lw_id("TOPC"))
        t.opacity = single(len, s);
    else
        return false;
    return true;
}

} // namespace

// Fills the given surface after emptying it, or allocates one that the caller then owns. Null is
// returned only when that allocation fails; null data yields an empty surface.
LwSurface1* lw_read_surf1(LwObjectDatabase* o, size_t size, const uint8_t* data, LwSurface1* surface) {
    if (!surface) {
        surface = new (std::nothrow) LwSurface1;
        if (!surface)
            return nullptr;
    } else {
        *surface = LwSurface1{};
    }
    // A size of 0 keeps lw_each_sub from reading through the null pointer.
    if (!data)
        size = 0;
    LwSurface1* s = surface;
    LwTexture1* texture = nullptr; // re-taken after every append, see ImageRef
    // Position of the current texture in s->textures, kept for ImageRef because pointers do not
    // survive an append.
    size_t textureAt = 0;
    LwShader1* shader = nullptr;
    ImageRef imageRef;
    lw_each_sub(data, size, [&](LwId id, uint16_t len, LwMemStream& m) {
        try {
            if (is_texture_kind(id)) {
                // When no texture can be added the pointer becomes null, so the options that
                // follow are dropped instead of overwriting those of the previous texture.
                texture = lw_surf1_add_texture(o, s);
                if (texture) {
                    texture->kind = id;
                    texture->size = len;
                    texture->type = lw_read_s0(m);
                    textureAt = s->textures.size() - 1;
                }
                return;
            }
            // Texture options are tried first and consume the body when they match. Without a
            // current texture they fall through and match nothing below.
            if (texture && texture_option(*texture, id, len, m))
                return;
            if (id == lw_id("RIMG")) {
                s->reflectionImage = image(len, m);
                imageRef = {ImageRef::Reflection, 0};
            } else if (id == lw_id("TIMG") || id == lw_id("TALP")) {
                if (!texture)
                    return;
                const bool alpha = id == lw_id("TALP");
                (alpha ? texture->alpha : texture->image) = image(len, m);
                // From here on IMSQ, FLYR and IMCC apply to this image, until another image
                // sub-chunk takes over.
                imageRef = {alpha ? ImageRef::TextureAlpha : ImageRef::TextureImage, textureAt};
            } else if (id == lw_id("IMSQ") || id == lw_id("FLYR") || id == lw_id("IMCC")) {
                // Image options with no image before them are ignored.
                LwImage1* i = imageRef.Get(s);
                if (!i)
                    return;
                if (id == lw_id("IMSQ"))
                    i->sequence = words3(len, m);
                else if (id == lw_id("IMCC"))
                    i->colourCycle = words3(len, m);
                else {
                    LwSurf1Longs l;
                    l.size = len;
                    lw_mget_u4(l.values, 2, &m);
                    i->layers = l;
                }
            } else if (id == lw_id("SHDR")) {
                // As with textures, a refused shader leaves null here, and its SDAT is then
                // skipped.
                shader = lw_surf1_add_shader(o, s);
                if (shader) {
                    shader->size = len;
                    shader->name = lw_read_s0(m);
                }
            } else if (id == lw_id("SDAT")) {
                // Takes the whole body from its base rather than a fixed amount, as the data has
                // no layout known here.
                if (shader)
                    shader->data.emplace(m.base, m.base + m.size);
            } else if (id == lw_id("COLR")) {
                s->colour = bytes4(len, m);
            } else if (id == lw_id("FLAG")) {
                s->flags = word(len, m);
            } else if (id == lw_id("DIFF")) {
                s->diffuse = word(len, m);
            } else if (id == lw_id("LUMI")) {
                s->luminosity = word(len, m);
            } else if (id == lw_id("SPEC")) {
                s->specular = word(len, m);
            } else if (id == lw_id("REFL")) {
                s->reflection = word(len, m);
            } else if (id == lw_id("TRAN")) {
                s->transparency = word(len, m);
            } else if (id == lw_id("VDIF")) {
                // The float forms are stored apart from the integer ones above. A surface may
                // carry both DIFF and VDIF, and which one counts is not decided here.
                s->diffuseValue = single(len, m);
            } else if (id == lw_id("VLUM")) {
                s->luminosityValue = single(len, m);
            } else if (id == lw_id("VSPC")) {
                s->specularValue = single(len, m);
            } else if (id == lw_id("VRFL")) {
                s->reflectionValue = single(len, m);
            } else if (id == lw_id("VTRN")) {
                s->transparencyValue = single(len, m);
            } else if (id == lw_id("GLOS")) {
                s->glossiness = word(len, m);
            } else if (id == lw_id("RFLT")) {
                s->reflectionMode = word(len, m);
            } else if (id == lw_id("RSAN")) {
                s->reflectionSeam = single(len, m);
            } else if (id == lw_id("RIND")) {
                s->refractionIndex = single(len, m);
            } else if (id == lw_id("EDGE")) {
                s->edgeTransparency = single(len, m);
            } else if (id == lw_id("SMAN")) {
                s->smoothing = single(len, m);
            } else if (id == lw_id("GLOW")) {
                s->glow = single(len, m);
            } else if (id == lw_id("ALPH")) {
                s->alpha = pair(len, m);
            } else if (id == lw_id("SPBF")) {
                LwSurf1Raw r;
                r.size = len;
                // At most 4 bytes are kept. count tells how many are real and size keeps the
                // declared length: a 10-byte body gives count 4 and size 10.
                r.count = m.size < 4 ? int(m.size) : 4;
                lw_mget_bytes(r.bytes, r.count, &m);
                s->spare = r;
            }
        } catch (const std::bad_alloc&) {
            // A value that cannot be kept is left out; the parse goes on with what it has.
        }
    });
    return surface;
}

// Empties the surface but does not delete the object, so one allocated by lw_read_surf1 still has
// to be deleted by its owner.
void lw_free_surf1(LwObjectDatabase*, LwSurface1* surface) {
    if (surface)
        *surface = LwSurface1{};
}

// n counts from 0 among the textures of this kind that have an image; others do not use up a
// number. With n = 1 the second such texture is returned, and a negative n or one past the end
// gives null.
const LwTexture1* lw_surf1_image_texture(LwObjectDatabase*, const LwSurface1* surface, LwId kind, int n) {
    if (!surface)
        return nullptr;
    for (const LwTexture1& t : surface->textures)
        if (t.kind == kind && t.image && n-- == 0)
            return &t;
    return nullptr;
}

// Returns the new, empty entry, or null without a surface, at the entry limit or when memory runs
// out. Appending may move the array, so pointers to earlier textures must be taken again.
LwTexture1* lw_surf1_add_texture(LwObjectDatabase*, LwSurface1* surface) {
    if (!surface || surface->textures.size() >= kLwSurf1MaxEntries)
        return nullptr;
    try {
        return &surface->textures.emplace_back();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The same contract as for textures, with the limit counted separately for the shader array.
LwShader1* lw_surf1_add_shader(LwObjectDatabase*, LwSurface1* surface) {
    if (!surface || surface->shaders.size() >= kLwSurf1MaxEntries)
        return nullptr;
    try {
        return &surface->shaders.emplace_back();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
