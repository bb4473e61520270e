/*
 * Turns the raw bytes of an LWO2 surface area into an LwSurface record and answers one query on
 * the result. lw_read_surf2 walks the sub-chunks with lw_each_sub, and small readers take the
 * fields from each one's stream in stored order. A BLOK nests further: read_blok walks its own
 * area and hands header and mapping sub-chunks to read_header and read_tmap, which walk theirs.
 * Most fields are optional, so a sub-chunk that did not occur can be told from one that holds
 * zero. Unknown identifiers are skipped at each of these levels.
 */
#include "LightWave/LwSurface2.h"

#include "LightWave/LwSubChunks.h"

#include <new>

namespace {

// Blocks past this count are dropped while the walk over the area goes on.
constexpr size_t kMaxBlocks = 65535;

// Takes a float and then a variable-length envelope index, in that order. `size` is the length
// from the sub-chunk header; it is stored as given and not compared with the bytes the two reads
// use.
LwSurfValue value(uint16_t size, LwMemStream& s) {
    LwSurfValue v;
    v.size = size;
    v.value = lw_mread_f4(&s);
    v.envelope = lw_mread_vx(&s);
    return v;
}

// Three floats, then the envelope index. read_tmap uses this for centre, scale, rotation and
// falloff too, so the numbers are not always a colour.
LwSurfColour colour(uint16_t size, LwMemStream& s) {
    LwSurfColour c;
    c.size = size;
    lw_mget_vec12(c.rgb, 1, &s);
    c.envelope = lw_mread_vx(&s);
    return c;
}

LwSurfWord word(uint16_t size, LwMemStream& s) {
    return {size, lw_mread_u2(&s)};
}

// A header starts with its ordinal string, and its own sub-chunks follow directly after. The
// string therefore has to be read first, since the stream position it leaves behind marks where
// the walk begins.
LwBlockHeader read_header(uint16_t size, LwMemStream& s) {
    LwBlockHeader h;
    h.size = size;
    h.ordinal = lw_read_s0(s);
    // Clamping keeps the unsigned subtraction below from wrapping. If the position were 6 in a
    // stream of 4 bytes, `used` becomes 4 and the walk gets 0 bytes instead of a huge length.
    const size_t used = s.count < s.size ? s.count : s.size;
    lw_each_sub(s.base + used, s.size - used, [&h](LwId id, uint16_t, LwMemStream& b) {
        // Both identifiers fill the same field, so when a header holds both, the later one stays.
        if (id == lw_id("CHAN") || id == lw_id("TYPE")) {
            h.channel = lw_mread_u4(&b);
        } else if (id == lw_id("NAME")) {
            h.name = lw_read_s0(b);
        } else if (id == lw_id("OPAC")) {
            // Borrows the glow record for a type, a value and an envelope. Its `size` stays 0,
            // because this walk does not keep the sub-chunk length.
            LwSurfGlow o;
            o.type = lw_mread_u2(&b);
            o.intensity = lw_mread_f4(&b);
            o.intensityEnvelope = lw_mread_vx(&b);
            h.opacity = o;
        } else if (id == lw_id("ENAB")) {
            h.enabled = lw_mread_u2(&b);
        } else if (id == lw_id("NEGA")) {
            h.negative = lw_mread_u2(&b);
        } else if (id == lw_id("AXIS")) {
            h.axis = lw_mread_u2(&b);
        }
    });
    return h;
}

// Unlike a header, a mapping has no leading string, so the walk covers the area from its base.
LwTextureMapping read_tmap(uint16_t size, LwMemStream& s) {
    LwTextureMapping t;
    t.size = size;
    lw_each_sub(s.base, s.size, [&t](LwId id, uint16_t len, LwMemStream& b) {
        if (id == lw_id("CNTR"))
            t.centre = colour(len, b);
        else if (id == lw_id("SIZE"))
            t.scale = colour(len, b);
        else if (id == lw_id("ROTA"))
            t.rotation = colour(len, b);
        else if (id == lw_id("OREF"))
            t.referenceObject = lw_read_s0(b);
        else if (id == lw_id("FALL")) {
            // The type word comes before the vector and must be taken first. The falloff's size is
            // still the length of the whole sub-chunk: with a two-byte envelope index that is 2 +
            // 12 + 2 = 16.
            t.falloffType = lw_mread_u2(&b);
            t.falloff = colour(len, b);
        } else if (id == lw_id("CSYS"))
            t.coordinateSystem = lw_mread_u2(&b);
    });
    return t;
}

// Reads items until fewer than `each` bytes remain, so a tail too short for another item is
// ignored: 10 bytes of floats give two values and leave 2 bytes. An empty sub-chunk gives an empty
// vector, which the optional field still records as present.
template <typename T, typename R> std::vector<T> fill(LwMemStream& s, size_t each, R read) {
    std::vector<T> out;
    while (lw_mem_left(&s) >= each)
        out.push_back(read(s));
    return out;
}

LwTextureBlock read_blok(uint16_t size, LwMemStream& s) {
    LwTextureBlock b;
    b.size = size;
    lw_each_sub(s.base, s.size, [&b](LwId id, uint16_t len, LwMemStream& c) {
        if (id == lw_id("IMAP") || id == lw_id("PROC") || id == lw_id("GRAD") || id == lw_id("SHDR")) {
            // headerKind is what lw_block_to_tex1 later branches on. It is set together with the
            // header, so a second header sub-chunk in the same block replaces both.
            b.headerKind = id;
            b.header = read_header(len, c);
        } else if (id == lw_id("TMAP")) {
            b.mapping = read_tmap(len, c);
        } else if (id == lw_id("PROJ")) {
            b.projection = lw_mread_u2(&c);
        } else if (id == lw_id("AXIS")) {
            b.axis = lw_mread_u2(&c);
        } else if (id == lw_id("FLAG")) {
            b.flags = lw_mread_u2(&c);
        } else if (id == lw_id("IMAG")) {
            b.image = lw_mread_vx(&c);
        } else if (id == lw_id("WRAP")) {
            // The first word goes into a local because C++ does not fix the order in which
            // function arguments are evaluated. With both reads inside make_pair, width and height
            // could be swapped. AAST and STCK below follow the same pattern.
            const uint16_t w = lw_mread_u2(&c);
            b.wrap = std::make_pair(w, lw_mread_u2(&c));
        } else if (id == lw_id("WRPW")) {
            b.wrapWidth = value(len, c);
        } else if (id == lw_id("WRPH")) {
            b.wrapHeight = value(len, c);
        } else if (id == lw_id("VMAP")) {
            b.uvMap = lw_read_s0(c);
        } else if (id == lw_id("AAST")) {
            const uint16_t f = lw_mread_u2(&c);
            b.antialias = std::make_pair(f, lw_mread_f4(&c));
        } else if (id == lw_id("PIXB")) {
            b.pixelBlending = lw_mread_u2(&c);
        } else if (id == lw_id("STCK")) {
            const uint16_t on = lw_mread_u2(&c);
            b.sticky = std::make_pair(on, lw_mread_f4(&c));
        } else if (id == lw_id("TAMP")) {
            b.amplitude = value(len, c);
        } else if (id == lw_id("COLR")) {
            b.colour = colour(len, c);
        } else if (id == lw_id("VALU")) {
            b.values = fill<float>(c, 4, [](LwMemStream& x) { return lw_mread_f4(&x); });
        } else if (id == lw_id("FTPS")) {
            b.floatParams = fill<float>(c, 4, [](LwMemStream& x) { return lw_mread_f4(&x); });
        } else if (id == lw_id("ITPS")) {
            b.intParams = fill<int16_t>(c, 2, [](LwMemStream& x) { return int16_t(lw_mread_u2(&x)); });
        } else if (id == lw_id("ETPS")) {
            // An index takes 2 or 4 bytes, so the loop asks for the smaller form; asking for 4
            // would lose a short index at the end.
            b.envelopeParams = fill<uint32_t>(c, 2, [](LwMemStream& x) { return lw_mread_vx(&x); });
        } else if (id == lw_id("GRST")) {
            b.gradientStart = lw_mread_f4(&c);
        } else if (id == lw_id("GREN")) {
            b.gradientEnd = lw_mread_f4(&c);
        } else if (id == lw_id("FUNC")) {
            // What follows the name is kept as raw bytes, since its layout depends on the
            // function. When the name uses up the sub-chunk, functionData stays empty.
            b.functionName = lw_read_s0(c);
            if (c.count < c.size)
                b.functionData.assign(c.base + c.count, c.base + c.size);
        }
    });
    return b;
}

} // namespace

LwSurface* lw_read_surf2(LwObjectDatabase*, size_t size, const uint8_t* data, LwSurface* surface) {
    if (!surface) {
        surface = new (std::nothrow) LwSurface;
        if (!surface)
            return nullptr;
    } else {
        *surface = LwSurface{};
    }
    LwSurface& s = *surface;
    // Null data is walked as an empty area whatever `size` says, which leaves a cleared surface. A
    // repeated sub-chunk overwrites the earlier value, except BLOK, which appends.
    lw_each_sub(data, data ? size : 0, [&s](LwId id, uint16_t len, LwMemStream& b) {
        switch (id) {
        case lw_id("COLR"):
            s.colour = colour(len, b);
            break;
        case lw_id("DIFF"):
            s.diffuse = value(len, b);
            break;
        case lw_id("LUMI"):
            s.luminosity = value(len, b);
            break;
        case lw_id("SPEC"):
            s.specular = value(len, b);
            break;
        case lw_id("REFL"):
            s.reflection = value(len, b);
            break;
        case lw_id("TRAN"):
            s.transparency = value(len, b);
            break;
        case lw_id("TRNL"):
            s.translucency = value(len, b);
            break;
        case lw_id("SHRP"):
            s.sharpness = value(len, b);
            break;
        case lw_id("GLOS"):
            s.glossiness = value(len, b);
            break;
        case lw_id("BUMP"):
            s.bump = value(len, b);
            break;
        case lw_id("SMAN"):
            s.smoothing = lw_mread_f4(&b);
            break;
        case lw_id("RFOP"):
            s.reflectionOptions = word(len, b);
            break;
        case lw_id("SIDE"):
            s.sidedness = word(len, b);
            break;
        case lw_id("RIMG"):
            s.reflectionImage = LwSurfIndex{len, lw_mread_vx(&b)};
            break;
        case lw_id("RSAN"):
            s.reflectionSeam = value(len, b);
            break;
        case lw_id("RIND"):
            s.refractionIndex = value(len, b);
            break;
        case lw_id("CLRH"):
            s.colourHighlights = value(len, b);
            break;
        case lw_id("TROP"):
            s.refractionOptions = word(len, b);
            break;
        case lw_id("TIMG"):
            s.refractionImage = LwSurfIndex{len, lw_mread_vx(&b)};
            break;
        case lw_id("TSAN"):
            s.refractionSeam = value(len, b);
            break;
        case lw_id("CLRF"):
            s.colourFilter = value(len, b);
            break;
        case lw_id("ADTR"):
            s.additiveTransparency = value(len, b);
            break;
        case lw_id("AVAL"):
            s.alphaValue = lw_mread_f4(&b);
            break;
        case lw_id("GVAL"):
            s.glowValue = value(len, b);
            break;
        case lw_id("GLOW"): {
            LwSurfGlow g;
            g.size = len;
            g.type = lw_mread_u2(&b);
            g.intensity = lw_mread_f4(&b);
            g.intensityEnvelope = lw_mread_vx(&b);
            g.glowSize = lw_mread_f4(&b);
            g.sizeEnvelope = lw_mread_vx(&b);
            s.glow = g;
            break;
        }
        case lw_id("LINE"): {
            LwSurfLine l;
            l.size = len;
            l.flags = lw_mread_u2(&b);
            // The length decides how much of a LINE is present. Flags take 2 bytes, and the size
            // with a two-byte envelope index brings the total to 8. So a length of 2 gives flags
            // alone, 8 adds the size, and 22 adds the colour and its envelope. Parts that are
            // absent keep their zero defaults.
            if (len > 2) {
                l.lineSize = lw_mread_f4(&b);
                l.sizeEnvelope = lw_mread_vx(&b);
            }
            if (len > 8) {
                lw_mget_vec12(l.rgb, 1, &b);
                l.colourEnvelope = lw_mread_vx(&b);
            }
            s.line = l;
            break;
        }
        case lw_id("LCOL"):
            s.lineColour = colour(len, b);
            break;
        case lw_id("LSIZ"):
            s.lineSize = value(len, b);
            break;
        case lw_id("ALPH"): {
            LwSurfAlpha a;
            a.size = len;
            a.mode = lw_mread_u2(&b);
            a.value = lw_mread_f4(&b);
            s.alpha = a;
            break;
        }
        case lw_id("CMNT"):
            // Keeps at most 256 bytes and takes them by length, not up to a terminator, so zero
            // bytes inside the data or at its end become part of the string.
            s.comment = std::string(reinterpret_cast<const char*>(b.base), b.size < 256 ? b.size : 256);
            break;
        case lw_id("VCOL"): {
            LwSurfVertexColour v;
            v.size = len;
            v.intensity = lw_mread_f4(&b);
            v.envelope = lw_mread_vx(&b);
            v.type = lw_mread_u4(&b);
            v.name = lw_read_s0(b);
            s.vertexColour = v;
            break;
        }
        case lw_id("RBLR"):
            s.reflectionBlur = value(len, b);
            break;
        case lw_id("TBLR"):
            s.refractionBlur = value(len, b);
            break;
        case lw_id("BLOK"):
            // Tested before parsing, so a block over the limit costs no work. File order is kept,
            // and lw_surf2_image_block counts in that order.
            if (s.blocks.size() < kMaxBlocks)
                s.blocks.push_back(read_blok(len, b));
            break;
        default:
            break;
        }
    });
    return surface;
}

// Assigning a default record drops the strings and vectors but not the record itself, so this also
// suits a surface on the stack, as in lw_convert_surface. Null is ignored.
void lw_free_surf2(LwObjectDatabase*, LwSurface* surface) {
    if (surface)
        *surface = LwSurface{};
}

const LwTextureBlock* lw_surf2_image_block(LwObjectDatabase*, const LwSurface* surface, LwId channel, int n) {
    if (!surface)
        return nullptr;
    // `n--` stands last in the condition, so it counts down just for blocks that pass the other
    // tests. With n = 1 the first match lowers n to 0 and the second is returned. The image test
    // is for presence, so an image index of 0 counts as well.
    for (const auto& b : surface->blocks)
        if (b.header && b.header->channel && *b.header->channel == channel && b.image && n-- == 0)
            return &b;
    return nullptr;
}
