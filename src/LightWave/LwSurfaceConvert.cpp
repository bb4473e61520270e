/*
 * Converts surfaces between the LWOB and LWO2 forms in either direction. lw_convert_surface parses
 * a stored chunk into one record type, maps it field by field to the other, and writes the result
 * to a buffer sized by that mapping. The two mappers handle the surface-wide values first and then
 * pass textures or blocks one at a time to lw_tex1_to_block or lw_block_to_tex1. The small tables
 * and name functions in between are shared by both directions, so a change to one mapping usually
 * needs its reverse changed too.
 */
#include "LightWave/LwSurfaceConvert.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "LightWave/LwClip.h"
#include "LightWave/LwWriteSurface1.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Readies the table before each lookup, so the functions here can be called in any order without a
// setup step.
const char* text(TextId id) {
    TextTable::Unscramble();
    return Txt(id);
}

bool same(const std::string& a, TextId id) {
    return a == text(id);
}

// value x scale + 0.5, truncated into 0..limit (values outside the range would not convert).
unsigned to_fixed(float value, float scale, unsigned limit) {
    // Written as a negated test so that NaN, which fails every comparison, also gives 0 and never
    // reaches the cast. As an example, 0.5 at scale 255 becomes 127.5 + 0.5 = 128, and 1.2 is held
    // at a limit of 255.
    const double v = double(value) * scale + 0.5;
    if (!(v > 0))
        return 0;
    return v >= double(limit) ? limit : unsigned(v);
}

// Leaves size at 0. lw_surf2_size fills in the data sizes once the whole surface has been built.
LwSurfValue surf_value(float v) {
    LwSurfValue s;
    s.value = v;
    return s;
}

LwSurf1Float surf1_float(float v) {
    LwSurf1Float f;
    f.value = v;
    return f;
}

LwSurf1Word surf1_word(unsigned v) {
    LwSurf1Word w;
    w.value = uint16_t(v);
    return w;
}

// Read from left to right for LWO2 to LWOB and from right to left for the reverse. Each channel
// and each kind occurs once, which keeps the lookup unambiguous both ways.
const struct {
    LwId channel, kind;
} kChannelKinds[] = {
    {lw_id("COLR"), lw_id("CTEX")}, {lw_id("DIFF"), lw_id("DTEX")}, {lw_id("LUMI"), lw_id("LTEX")},
    {lw_id("SPEC"), lw_id("STEX")}, {lw_id("REFL"), lw_id("RTEX")}, {lw_id("TRAN"), lw_id("TTEX")},
    {lw_id("BUMP"), lw_id("BTEX")},
};

// The position in this array is the projection number stored in a block, so the order must not
// change.
const TextId kProjectionNames[5] = {txt::LwConvPlanar, txt::LwConvCylindrical, txt::LwConvSpherical,
                                    txt::LwConvCubic, txt::LwConvFront};

// The big-endian bytes of FUNC data values.
void append_u4(std::vector<uint8_t>& data, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        data.push_back(uint8_t(v >> s));
}

uint32_t be32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Copies the bits into a float after the byte order is settled. memcpy avoids reading an integer
// through a float pointer, which the language does not allow.
float be_float(const uint8_t* p) {
    const uint32_t u = be32(p);
    float f;
    memcpy(&f, &u, 4);
    return f;
}

// Creates the mapping on first use with centre 0, scale 1 and rotation 0, and returns the existing
// one after that. A texture that carries nothing but a reference object thus still gets a scale of
// 1, not 0, and later calls replace single parts without resetting the others.
LwTextureMapping& mapping_of(LwTextureBlock& b) {
    if (!b.mapping) {
        LwTextureMapping m;
        LwSurfColour zero, one;
        one.rgb[0] = one.rgb[1] = one.rgb[2] = 1.0f;
        m.centre = zero;
        m.scale = one;
        m.rotation = zero;
        b.mapping = m;
    }
    return *b.mapping;
}

LwSurfColour colour_of(const LwSurf1Vector& v) {
    LwSurfColour c;
    for (int k = 0; k < 3; ++k)
        c.rgb[k] = v.xyz[k];
    return c;
}

// Carries over the three numbers alone; the envelope index has no place in an LWOB vector.
LwSurf1Vector vector_of(const LwSurfColour& c) {
    LwSurf1Vector v;
    for (int k = 0; k < 3; ++k)
        v.xyz[k] = c.rgb[k];
    return v;
}

// Places the FUNC data of a procedural layer into the LWOB parameters its texture name uses. A
// slot taken "as an integer" holds a 4-byte integer, as the other direction writes it.
void place_function_data(const std::string& name, const std::vector<uint8_t>& data, LwTexture1& t) {
    // The float slots must stay consecutive, because `slots[i] - kF0` is used as the index into
    // floatParams.
    enum Slot { kInt0, kF0, kF1, kF2, kF3 };
    std::vector<Slot> slots;
    // A negative value means that no constant applies. Otherwise the constant goes into its
    // parameter after the data has been placed, even when the data is empty.
    float fixed2 = -1, fixed3 = -1;
    if (same(name, txt::LwConvFractalNoise)) {
        slots = {kInt0, kF0, kF1};
    } else if (same(name, txt::LwConvGrid)) {
        slots = {kF0};
    } else if (same(name, txt::LwConvDots)) {
        slots = {kF0, kF1};
    } else if (same(name, txt::LwConvBumpArray) || same(name, txt::LwConvFractalBumps)) {
        slots = {kF0, kF1};
        fixed2 = 0.5f;
    } else if (same(name, txt::LwConvCrust) || same(name, txt::LwConvVeins)) {
        slots = {kF0, kF1, kF2};
        fixed3 = 0.5f;
    } else if (same(name, txt::LwConvMarble) || same(name, txt::LwConvUnderwater) ||
               same(name, txt::LwConvWood)) {
        slots = {kInt0, kF0, kF1, kF2};
    }
    // The i-th group of 4 bytes goes to the i-th slot, and the loop ends at the first group that
    // is not complete. For the marble name, 16 bytes fill intParams[0] and floatParams[0] to [2],
    // while 10 bytes fill just the integer and floatParams[0]. A name without a slot list places
    // nothing.
    for (size_t i = 0; i < slots.size() && 4 * i + 4 <= data.size(); ++i) {
        const uint8_t* p = data.data() + 4 * i;
        if (slots[i] == kInt0)
            t.intParams[0] = surf1_word(uint16_t(be32(p)));
        else
            t.floatParams[slots[i] - kF0] = surf1_float(be_float(p));
    }
    if (fixed2 >= 0)
        t.floatParams[2] = surf1_float(fixed2);
    if (fixed3 >= 0)
        t.floatParams[3] = surf1_float(fixed3);
}

// Appends a block with an enabled header and returns a reference into the vector. The next block
// added may move the storage, so the reference must not be kept past that point.
LwTextureBlock& add_block(LwSurface& to, LwId kind) {
    LwTextureBlock b;
    b.headerKind = kind;
    LwBlockHeader h;
    h.ordinal = "\x80";
    h.enabled = 1;
    b.header = h;
    to.blocks.push_back(std::move(b));
    return to.blocks.back();
}

} // namespace

// ---- tables ----

LwId lw_channel_to_tex1_kind(LwId channel) {
    for (const auto& e : kChannelKinds)
        if (e.channel == channel)
            return e.kind;
    return 0;
}

LwId lw_tex1_kind_to_channel(LwId kind) {
    for (const auto& e : kChannelKinds)
        if (e.kind == kind)
            return e.channel;
    return 0;
}

const char* lw_projection_name(int projection) {
    return projection >= 0 && projection < 5 ? text(kProjectionNames[projection]) : "";
}

// Compares the whole name exactly. The result -1 also serves as the sign that a texture type is
// procedural and not an image projection.
int lw_projection_number(const char* name) {
    if (!name)
        return -1;
    for (int i = 0; i < 5; ++i)
        if (strcmp(name, text(kProjectionNames[i])) == 0)
            return i;
    return -1;
}

// Anything that is not one of the five projection names counts as procedural, a null name
// included.
LwId lw_tex1_block_kind(const char* name) {
    return lw_projection_number(name) >= 0 ? lw_id("IMAP") : lw_id("PROC");
}

// Whether a known name can be used depends on the channel: some serve bump alone, others serve
// everything but bump. `translated` reports whether the name is known, not whether it fits, so a
// dots texture on the bump channel sets it to true and still yields no usable name. An unknown
// name comes back unchanged with false.
std::string lw_proc_name_to_lwob(const char* name, LwId channel, bool* translated) {
    const std::string n = name ? name : "";
    const bool bump = channel == lw_id("BUMP");
    if (translated)
        *translated = true;
    if (same(n, txt::LwConvFractalNoise))
        return bump ? text(txt::LwConvFractalBumps) : n;
    if (same(n, txt::LwConvCrumple) || same(n, txt::LwConvRipples))
        return bump ? n : "";
    if (same(n, txt::LwConvBumpArray))
        return bump ? "" : n;
    static const TextId colourOnly[] = {txt::LwConvCheckerboard, txt::LwConvCrust,  txt::LwConvDots,
                                        txt::LwConvGrid,         txt::LwConvMarble, txt::LwConvVeins,
                                        txt::LwConvUnderwater,   txt::LwConvWood};
    for (TextId id : colourOnly)
        if (same(n, id))
            return bump ? "" : n;
    if (translated)
        *translated = false;
    return n;
}

// LWOB has a separate name for fractal noise used as bump. Here both become one name, because the
// block's channel already tells them apart, and lw_proc_name_to_lwob uses that channel to restore
// the bump name. `translated` may be null.
std::string lw_proc_name_to_lwo2(const char* name, bool* translated) {
    const std::string n = name ? name : "";
    static const TextId kept[] = {txt::LwConvFractalNoise, txt::LwConvBumpArray,    txt::LwConvCrumple,
                                  txt::LwConvRipples,      txt::LwConvCheckerboard, txt::LwConvCrust,
                                  txt::LwConvDots,         txt::LwConvGrid,         txt::LwConvMarble,
                                  txt::LwConvVeins,        txt::LwConvUnderwater,   txt::LwConvWood};
    if (translated)
        *translated = true;
    if (same(n, txt::LwConvFractalBumps))
        return text(txt::LwConvFractalNoise);
    for (TextId id : kept)
        if (same(n, id))
            return n;
    if (translated)
        *translated = false;
    return n;
}

// This table and the one in lw_wrap_to_lwo2 are inverses: mode 1 becomes 2 here and 2 becomes 1
// there. A change to one needs the matching change in the other. Modes outside 0 to 3 pass through
// unchanged.
int lw_wrap_to_lwob(int mode) {
    static const int table[4] = {0, 2, 3, 1};
    return mode >= 0 && mode < 4 ? table[mode] : mode;
}

int lw_wrap_to_lwo2(int mode) {
    static const int table[4] = {0, 3, 1, 2};
    return mode >= 0 && mode < 4 ? table[mode] : mode;
}

// ---- LWOB to LWO2 ----

bool lw_tex1_to_block(LwObjectDatabase* o, const LwTexture1& t, LwSurface& to) {
    // An unknown kind or a full block list is refused here, before `to` has been touched.
    const LwId channel = lw_tex1_kind_to_channel(t.kind);
    if (!channel || to.blocks.size() >= 65535)
        return false;
    const int projection = lw_projection_number(t.type.c_str());
    // A bump texture needs a bump value on the surface, so a missing one becomes 1. A value that
    // is already there stays.
    if (channel == lw_id("BUMP") && !to.bump)
        to.bump = surf_value(1.0f);
    // Gives the textured channel a base value of 0 when the surface has none. Colour and diffuse
    // are not listed because lw_surf1_to_surf2 sets both before it converts textures.
    std::optional<LwSurfValue>* base = channel == lw_id("LUMI")   ? &to.luminosity
                                       : channel == lw_id("REFL") ? &to.reflection
                                       : channel == lw_id("SPEC") ? &to.specular
                                       : channel == lw_id("TRAN") ? &to.transparency
                                                                  : nullptr;
    if (base && !*base)
        *base = surf_value(0.0f);

    LwTextureBlock& b = add_block(to, lw_tex1_block_kind(t.type.c_str()));
    b.header->channel = channel;
    // The first two float parameters have two meanings. For a projection they are the wrap counts,
    // with 1 as the default; for a procedural texture they are function arguments and go into the
    // data below.
    if (projection >= 0) {
        b.projection = uint16_t(projection);
        b.wrapWidth = surf_value(t.floatParams[0] ? t.floatParams[0]->value : 1.0f);
        b.wrapHeight = surf_value(t.floatParams[1] ? t.floatParams[1]->value : 1.0f);
    } else {
        b.functionName = lw_proc_name_to_lwo2(t.type.c_str(), nullptr);
        // Parameters that are present are packed in order, 4 bytes each, with the integer widened
        // from 16 bits. An integer of 3 and a first float of 0.5 give 00 00 00 03 3F 00 00 00.
        if (t.intParams[0])
            append_u4(b.functionData, t.intParams[0]->value);
        for (int k = 0; k < 4; ++k)
            if (t.floatParams[k]) {
                uint32_t u;
                memcpy(&u, &t.floatParams[k]->value, 4);
                append_u4(b.functionData, u);
            }
        if (t.colour)
            b.values = std::vector<float>{t.colour->bytes[0] / 255.0f, t.colour->bytes[1] / 255.0f,
                                          t.colour->bytes[2] / 255.0f};
        else if (t.value)
            b.values = std::vector<float>{t.value->value / 255.0f};
    }
    // The lowest set axis bit wins, so flags of 0x03 select axis 0. With none of the three bits
    // set the axis stays absent.
    const uint16_t flags = t.flags ? t.flags->value : 0;
    if (flags & 0x01)
        b.axis = 0;
    else if (flags & 0x02)
        b.axis = 1;
    else if (flags & 0x04)
        b.axis = 2;
    if (flags & 0x08)
        mapping_of(b).coordinateSystem = 1;
    b.pixelBlending = 1;
    if (t.reference)
        mapping_of(b).referenceObject = t.reference->text;
    if (t.textureSize)
        mapping_of(b).scale = colour_of(*t.textureSize);
    if (t.centre)
        mapping_of(b).centre = colour_of(*t.centre);
    if (t.falloff)
        mapping_of(b).falloff = colour_of(*t.falloff);
    if (t.image)
        b.image = uint32_t(lw_clip_find_by_name(o, t.image->fileName.c_str()));
    if (t.wrap)
        b.wrap = std::make_pair(uint16_t(lw_wrap_to_lwo2(t.wrap->values[0])),
                                uint16_t(lw_wrap_to_lwo2(t.wrap->values[1])));
    b.antialias = std::make_pair(uint16_t(1), t.antialiasing ? t.antialiasing->value : 1.0f);
    LwSurfGlow opacity;
    opacity.intensity = t.opacity ? t.opacity->value : 1.0f;
    b.header->opacity = opacity;
    b.sticky = std::make_pair(uint16_t(0), 0.0f);
    return true;
}

// Clears `to`, maps the surface-wide values, then the textures, then the shaders, and returns the
// byte length of the LWO2 area.
int lw_surf1_to_surf2(LwObjectDatabase* o, const LwSurface1& from, LwSurface& to) {
    to = LwSurface{};
    LwSurfColour c;
    for (int k = 0; k < 3; ++k)
        c.rgb[k] = from.colour ? from.colour->bytes[k] / 255.0f : 0.78f;
    to.colour = c;
    if (from.flags) {
        const uint16_t f = from.flags->value;
        // A switched-on flag becomes a level of 0.5, which is exactly the threshold
        // lw_surf2_to_surf1 tests for. The flag therefore survives a round trip.
        if (f & 0x80)
            to.sharpness = surf_value(0.5f);
        // Sidedness is written for either state of the bit, 3 when it is set and 1 when not, and
        // is left out just when the surface has no flags.
        to.sidedness = LwSurfWord{0, uint16_t(f & 0x100 ? 3 : 1)};
        if (f & 0x08)
            to.colourHighlights = surf_value(0.5f);
        if (f & 0x10)
            to.colourFilter = surf_value(0.5f);
        if (f & 0x200)
            to.additiveTransparency = surf_value(0.5f);
        if (f & 0x02) {
            LwSurfLine l;
            l.flags = 1;
            l.lineSize = 1.0f;
            l.rgb[0] = l.rgb[1] = l.rgb[2] = 0.78f;
            to.line = l;
        }
    }
    // The float form wins when both are present. The integer form counts 256 as full, so 128
    // becomes 0.5.
    auto level = [](const std::optional<LwSurf1Float>& f, const std::optional<LwSurf1Word>& w,
                    std::optional<LwSurfValue>& out) {
        if (f)
            out = surf_value(f->value);
        else if (w)
            out = surf_value(w->value / 256.0f);
    };
    level(from.diffuseValue, from.diffuse, to.diffuse);
    level(from.luminosityValue, from.luminosity, to.luminosity);
    level(from.specularValue, from.specular, to.specular);
    level(from.reflectionValue, from.reflection, to.reflection);
    level(from.transparencyValue, from.transparency, to.transparency);
    if (!to.diffuse)
        to.diffuse = surf_value(1.0f);
    if (from.glossiness) {
        // A surface with glossiness gets a specular value as well, 0 if it had none.
        if (!to.specular)
            to.specular = surf_value(0.0f);
        // n ends as the position of the highest set bit, the whole part of the base-2 logarithm. A
        // glossiness of 64 gives n = 6 and (6 - 2) x 0.1 = 0.4; 1024 gives 0.8. Values between two
        // powers of two fall to the lower one.
        int n = 0;
        for (unsigned v = from.glossiness->value; v > 1; v >>= 1)
            ++n;
        to.glossiness = surf_value(float(n - 2) * 0.1f);
    }
    if (from.reflectionMode)
        to.reflectionOptions = LwSurfWord{0, from.reflectionMode->value};
    // A zero id leaves the surface without a reflection image.
    if (from.reflectionImage)
        if (const int id = lw_clip_add_file(o, from.reflectionImage->fileName.c_str()))
            to.reflectionImage = LwSurfIndex{0, uint32_t(id)};
    if (from.reflectionSeam)
        to.reflectionSeam = surf_value(from.reflectionSeam->value);
    if (from.refractionIndex)
        to.refractionIndex = surf_value(from.refractionIndex->value);
    if (from.smoothing)
        to.smoothing = from.smoothing->value;
    if (from.glow)
        to.glowValue = surf_value(from.glow->value);
    if (from.alpha) {
        LwSurfAlpha a;
        a.mode = from.alpha->values[0];
        a.value = from.alpha->values[1] / 255.0f;
        to.alpha = a;
    }
    // Must come after the levels above, because lw_tex1_to_block fills in a base value where it
    // finds none, and a real level has to be there first. A refused texture is left out and the
    // rest go on.
    for (const LwTexture1& t : from.textures)
        lw_tex1_to_block(o, t, to);
    for (const LwShader1& h : from.shaders) {
        if (to.blocks.size() >= 65535)
            break;
        LwTextureBlock& b = add_block(to, lw_id("SHDR"));
        b.functionName = h.name;
        if (h.data)
            b.functionData = *h.data;
    }
    // Called last because it counts each field set above. It also stores the data sizes, which are
    // still 0 in the values made here.
    return lw_surf2_size(o, &to);
}

// ---- LWO2 to LWOB ----

bool lw_block_to_tex1(LwObjectDatabase* o, const LwTextureBlock& b, LwSurface1& to) {
    const LwId kind = b.headerKind;
    // Zero for none: no channel has that identifier.
    const LwId channel = b.header ? b.header->channel.value_or(0) : 0;
    // A shader block has no texture counterpart, so it goes to the shader list and needs no
    // channel. Empty data leaves the SDAT part absent.
    if (kind == lw_id("SHDR")) {
        if (!b.functionName || to.shaders.size() >= kLwSurf1MaxEntries)
            return false;
        LwShader1& h = to.shaders.emplace_back();
        h.name = *b.functionName;
        if (!b.functionData.empty())
            h.data = b.functionData;
        return true;
    }
    std::string name;
    bool translated = true;
    if (kind == lw_id("PROC")) {
        if (!b.functionName || !channel)
            return false;
        name = lw_proc_name_to_lwob(b.functionName->c_str(), channel, &translated);
    } else if (kind == lw_id("IMAP")) {
        // Checked before the name lookup because LWOB knows just the projections 0 to 4. A block
        // of another kind, such as GRAD, takes neither branch, keeps an empty name and is refused
        // below.
        if (!b.projection || *b.projection > 4)
            return false;
        name = lw_projection_name(*b.projection);
    }
    const LwId texKind = lw_channel_to_tex1_kind(channel);
    if (name.empty() || !texKind || to.textures.size() >= kLwSurf1MaxEntries)
        return false;
    // The refusals for textures come before this point, so a false result leaves `to` unchanged.
    // The reference stays valid to the end because nothing further is added to the texture list.
    LwTexture1& t = to.textures.emplace_back();
    t.kind = texKind;
    t.type = name;
    unsigned flags = b.flags ? (*b.flags & 0x0F) << 3 : 0;
    if (b.antialias && b.antialias->second > 0)
        flags |= 0x40;
    if (b.pixelBlending && *b.pixelBlending)
        flags |= 0x20;
    if (b.mapping && b.mapping->coordinateSystem && *b.mapping->coordinateSystem)
        flags |= 0x08;
    // The reverse of the axis test in lw_tex1_to_block: axis 0, 1 or 2 sets bit 0x01, 0x02 or
    // 0x04. Larger axis numbers have no bit and are skipped.
    if (b.axis && *b.axis < 3)
        flags |= 1u << *b.axis;
    t.flags = surf1_word(flags);
    if (b.header && b.header->opacity)
        t.opacity = surf1_float(b.header->opacity->intensity);
    // Rotation is not carried over, since LwTexture1 has no field for it.
    if (const auto& m = b.mapping) {
        if (m->centre)
            t.centre = vector_of(*m->centre);
        if (m->scale)
            t.textureSize = vector_of(*m->scale);
        if (m->falloff)
            t.falloff = vector_of(*m->falloff);
        if (m->referenceObject && !m->referenceObject->empty())
            t.reference = LwSurf1Text{0, *m->referenceObject};
    }
    // LWOB names the image file in the texture itself, so the clip index is resolved to a name.
    // Without a name the texture is kept, but with no image.
    if (b.image)
        if (const char* clip = lw_clip_name_of(o, int(*b.image))) {
            LwImage1 image;
            image.fileName = clip;
            t.image = image;
        }
    if (b.wrap) {
        LwSurf1Pair w;
        w.values[0] = uint16_t(lw_wrap_to_lwob(b.wrap->first));
        w.values[1] = uint16_t(lw_wrap_to_lwob(b.wrap->second));
        t.wrap = w;
    }
    if (b.wrapWidth)
        t.floatParams[0] = surf1_float(b.wrapWidth->value);
    if (b.wrapHeight)
        t.floatParams[1] = surf1_float(b.wrapHeight->value);
    if (b.antialias)
        t.antialiasing = surf1_float(b.antialias->second);
    // Three values are taken as a colour, so 0.5 becomes the byte 128. Any other non-empty list
    // counts as a single level, and its first value is used.
    if (b.values && b.values->size() == 3) {
        LwSurf1Bytes4 c;
        for (int k = 0; k < 3; ++k)
            c.bytes[k] = uint8_t(to_fixed((*b.values)[size_t(k)], 255.0f, 255));
        t.colour = c;
    } else if (b.values && !b.values->empty()) {
        t.value = surf1_word(to_fixed(b.values->front(), 256.0f, 0xFFFF));
    }
    if (b.functionName) {
        // Runs after the wrap counts, so function data takes precedence in the first two float
        // parameters. The LWOB name is passed, not the block's own, because the slots depend on
        // the translated name.
        place_function_data(name, b.functionData, t);
        // No slot list exists for an unknown function, so its data would be lost in the texture
        // alone. A shader entry keeps the original name and bytes alongside; if the shader list is
        // full, the texture still stands.
        if (!translated && to.shaders.size() < kLwSurf1MaxEntries) {
            LwShader1& h = to.shaders.emplace_back();
            h.name = *b.functionName;
            h.data = b.functionData;
        }
    }
    return true;
}

// Clears `to`, collects the on/off settings into one flag word, then copies the levels, writing
// them in their float form alone. Colour, flags and diffuse are written even when the source lacks
// them.
int lw_surf2_to_surf1(LwObjectDatabase* o, const LwSurface& from, LwSurface1& to) {
    to = LwSurface1{};
    LwSurf1Bytes4 c;
    for (int k = 0; k < 3; ++k)
        c.bytes[k] = from.colour ? uint8_t(to_fixed(from.colour->rgb[k], 255.0f, 255)) : 200;
    to.colour = c;
    unsigned flags = 0;
    if (from.sharpness && from.sharpness->value >= 0.5f)
        flags |= 0x80;
    if (from.sidedness && from.sidedness->value == 3)
        flags |= 0x100;
    if (from.colourHighlights && from.colourHighlights->value >= 0.5f)
        flags |= 0x08;
    if (from.colourFilter && from.colourFilter->value >= 0.5f)
        flags |= 0x10;
    if (from.additiveTransparency && from.additiveTransparency->value >= 0.5f)
        flags |= 0x200;
    if (from.line)
        flags |= 0x02;
    // These two bits follow from other values, a luminosity being present and a smoothing above 0.
    // lw_surf1_to_surf2 does not read them back.
    if (from.luminosity)
        flags |= 0x01;
    if (from.smoothing && *from.smoothing > 0)
        flags |= 0x04;
    to.flags = surf1_word(flags);
    if (from.luminosity)
        to.luminosityValue = surf1_float(from.luminosity->value);
    if (from.specular)
        to.specularValue = surf1_float(from.specular->value);
    if (from.reflection)
        to.reflectionValue = surf1_float(from.reflection->value);
    if (from.transparency)
        to.transparencyValue = surf1_float(from.transparency->value);
    to.diffuseValue = surf1_float(from.diffuse ? from.diffuse->value : 1.0f);
    if (from.glossiness) {
        // Rounded, so that a glossiness of n tenths gives exactly 2 to the n + 2.
        const double g = std::exp2(double(from.glossiness->value) * 10.0 + 2.0) + 0.5;
        to.glossiness = surf1_word(g >= 65535.0 ? 65535u : (g > 0 ? unsigned(g) : 0u));
    }
    if (from.reflectionOptions)
        to.reflectionMode = surf1_word(from.reflectionOptions->value);
    if (from.reflectionImage)
        if (const char* clip = lw_clip_name_of(o, int(from.reflectionImage->index))) {
            LwImage1 image;
            image.fileName = clip;
            to.reflectionImage = image;
        }
    if (from.reflectionSeam)
        to.reflectionSeam = surf1_float(from.reflectionSeam->value);
    if (from.refractionIndex)
        to.refractionIndex = surf1_float(from.refractionIndex->value);
    if (from.smoothing)
        to.smoothing = surf1_float(*from.smoothing);
    if (from.glow)
        to.glow = surf1_float(from.glow->intensity);
    if (from.alpha) {
        LwSurf1Pair a;
        a.values[0] = from.alpha->mode;
        a.values[1] = uint16_t(to_fixed(from.alpha->value, 255.0f, 255));
        to.alpha = a;
    }
    // Refused blocks are left out without ending the conversion. The order among the kept textures
    // stays the same.
    for (const LwTextureBlock& b : from.blocks)
        lw_block_to_tex1(o, b, to);
    return lw_surf1_size(o, &to);
}

// ---- stored surfaces ----

LwConvertedSurface* lw_convert_surface(LwObjectDatabase* o, const LwStoredSurface* surface, int format) {
    if (!o || !surface)
        return nullptr;
    auto* copy = new (std::nothrow) LwConvertedSurface;
    if (!copy)
        return nullptr;
    snprintf(copy->name, sizeof copy->name, "%s", surface->name);
    snprintf(copy->sourceName, sizeof copy->sourceName, "%s", surface->sourceName);
    // Until a conversion succeeds, the copy points at the stored surface's own bytes. When the
    // formats match, or the pair is not supported, it is returned like this, so the stored surface
    // must outlive it and stay unmodified.
    copy->from = surface;
    copy->data = surface->chunk.data();
    copy->size = surface->chunk.size();
    const bool fromLwob = o->format == kLwFormatLwob && format == kLwFormatLwo2;
    const bool fromLwo2 = o->format == kLwFormatLwo2 && format == kLwFormatLwob;
    if (!fromLwob && !fromLwo2)
        return copy;
    // Parsing and mapping grow strings and vectors, which can run out of memory at many points.
    // One handler covers them: it deletes the copy and returns null, so a caller never gets a
    // half-converted surface.
    try {
        LwSurface s2;
        LwSurface1 s1;
        int size;
        if (fromLwob) {
            lw_read_surf1(o, surface->chunk.size(), surface->chunk.data(), &s1);
            size = lw_surf1_to_surf2(o, s1, s2);
        } else {
            lw_read_surf2(o, surface->chunk.size(), surface->chunk.data(), &s2);
            size = lw_surf2_to_surf1(o, s2, s1);
        }
        // The mapping returned the length of the area, so the buffer gets that size, and is then
        // cut to the number of bytes actually written.
        copy->converted.resize(size_t(size));
        const int written = fromLwob ? lw_write_surf2(o, copy->converted.data(), copy->converted.size(), &s2)
                                     : lw_write_surf1(o, copy->converted.data(), copy->converted.size(), &s1);
        copy->converted.resize(size_t(written));
        lw_free_surf1(o, &s1);
        lw_free_surf2(o, &s2);
    } catch (const std::bad_alloc&) {
        delete copy;
        return nullptr;
    }
    // Set after the last resize, since resizing can move the storage. From here the copy owns the
    // bytes it points at.
    copy->data = copy->converted.data();
    copy->size = copy->converted.size();
    return copy;
}

// A position outside the surface list gives null, and the range test comes before the list is
// indexed.
LwConvertedSurface* lw_convert_surface_at(LwObjectDatabase* o, int position, int format) {
    if (!o || position < 0 || size_t(position) >= o->contents->surfaces.size())
        return nullptr;
    return lw_convert_surface(o, o->contents->surfaces[size_t(position)].get(), format);
}

// When the lookup finds no surface and returns null, lw_convert_surface passes that on as a null
// result.
LwConvertedSurface* lw_convert_surface_named(LwObjectDatabase* o, const char* name, int format) {
    return o ? lw_convert_surface(o, lw_surface_find(o, name), format) : nullptr;
}

// Releases the copy with its converted bytes. Bytes borrowed from a stored surface stay with that
// surface, and null is allowed.
void lw_free_converted_surface(LwObjectDatabase*, LwConvertedSurface* copy) {
    delete copy;
}
