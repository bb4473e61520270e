/*
 * Reads and writes DDS files and converts single 4×4 DXT blocks to and from B, G, R, A pixels.
 * Both reading entry points go through parse_header, which checks the header and settles size,
 * format and level count before any pixel data is touched. Levels are copied as stored, so
 * compressed data stays compressed. The block functions stand apart from the file code: they work
 * on one block at a time, with stb_dxt doing the compression. The writer lays levels out in the
 * order and sizes the reader expects, and output objects are replaced only on success.
 */
#include "Platform/ImageDds.h"

#include <stb/stb_dxt.h>

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
// Pixel data starts at byte 128: the 4-byte magic, then the 124-byte header.
constexpr size_t kDataOffset = 4 + kHeaderSize;

constexpr uint32_t kFlagMipMapCount = 0x20000;
constexpr uint32_t kFlagDepth = 0x800000;
constexpr uint32_t kCaps2CubeMap = 0x200;
constexpr uint32_t kCaps2Volume = 0x200000;

constexpr uint32_t kPfAlphaPixels = 0x1;
constexpr uint32_t kPfAlpha = 0x2;
constexpr uint32_t kPfFourCC = 0x4;
constexpr uint32_t kPfRgb = 0x40;
constexpr uint32_t kPfLuminance = 0x20000;

constexpr uint32_t kCapsTexture = 0x1000;
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCapsMipMap = 0x400000;

// Assembles the value byte by byte, so p needs no alignment and the host's byte order does not
// matter. Four readable bytes are required.
uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void wr32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

struct DdsHeader {
    uint32_t width = 0, height = 0, levels = 0;
    ImageFormat format = ImageFormat::Unknown;
};

// Candidates for files described by bit masks. pixel_format takes the first entry that matches, so
// order matters if two layouts are equal.
const ImageFormat kMaskFormats[] = {
    ImageFormat::A8R8G8B8, ImageFormat::X8R8G8B8, ImageFormat::A8B8G8R8, ImageFormat::X8B8G8R8,
    ImageFormat::R8G8B8,   ImageFormat::R5G6B5,   ImageFormat::X1R5G5B5, ImageFormat::A1R5G5B5,
    ImageFormat::A4R4G4B4, ImageFormat::X4R4G4B4, ImageFormat::A8R3G3B2, ImageFormat::A8,
    ImageFormat::L8,       ImageFormat::A8L8,
};

// Maps the 32-byte pixel format block to an ImageFormat, Unknown meaning the file is refused. The
// FourCC flag is tested first, and the mask fields are then ignored.
ImageFormat pixel_format(const uint8_t* pf) {
    if (rd32(pf) != kPixelFormatSize)
        return ImageFormat::Unknown;
    const uint32_t flags = rd32(pf + 4);
    if (flags & kPfFourCC) {
        // The compressed enumerators have their FourCC codes as values, so the stored code
        // compares directly; image_dds_write relies on the same equality.
        switch (static_cast<ImageFormat>(rd32(pf + 8))) {
        case ImageFormat::DXT1:
            return ImageFormat::DXT1;
        case ImageFormat::DXT2:
            return ImageFormat::DXT2;
        case ImageFormat::DXT3:
            return ImageFormat::DXT3;
        case ImageFormat::DXT4:
            return ImageFormat::DXT4;
        case ImageFormat::DXT5:
            return ImageFormat::DXT5;
        default:
            return ImageFormat::Unknown;
        }
    }
    if (!(flags & (kPfRgb | kPfLuminance | kPfAlpha | kPfAlphaPixels)))
        return ImageFormat::Unknown;
    const uint32_t bits = rd32(pf + 12);
    const uint32_t r = rd32(pf + 16), g = rd32(pf + 20), b = rd32(pf + 24);
    // The alpha mask counts only when an alpha flag is set. Otherwise it is taken as 0, so a stray
    // mask cannot prevent a match with a format without alpha.
    const uint32_t a = (flags & (kPfAlphaPixels | kPfAlpha)) ? rd32(pf + 28) : 0;
    const bool lum = (flags & kPfLuminance) != 0;
    for (ImageFormat f : kMaskFormats) {
        const ImageFormatLayout l = image_format_layout(f);
        if (l.bytesPerPixel * 8 != bits || l.luminance != lum || l.a != a)
            continue;
        // Luminance formats are matched on the red mask alone; green and blue may hold anything.
        if (lum ? l.r == r : (l.r == r && l.g == g && l.b == b))
            return f;
    }
    return ImageFormat::Unknown;
}

// Fills h from the header, or returns false, in which case h may be half filled and must not be
// used. Success guarantees at least kDataOffset bytes, non-zero sizes within the limits and at
// least one level.
bool parse_header(const uint8_t* data, size_t size, DdsHeader& h) {
    if (!image_dds_is_dds(data, size) || size < kDataOffset)
        return false;
    const uint8_t* hd = data + 4;
    if (rd32(hd) != kHeaderSize)
        return false;
    const uint32_t flags = rd32(hd + 4);
    h.height = rd32(hd + 8);
    h.width = rd32(hd + 12);
    const uint32_t depth = rd32(hd + 20);
    const uint32_t mipCount = rd32(hd + 24);
    const uint32_t caps2 = rd32(hd + 108);
    // The product is taken in 64 bits. Both limits are needed: 16384 × 1024 passes, while 16384 ×
    // 2048 has legal sides but too many pixels.
    if (h.width == 0 || h.height == 0 || h.width > kImageMaxDimension || h.height > kImageMaxDimension ||
        uint64_t(h.width) * h.height > kImageMaxPixels)
        return false;
    // Cube maps and volumes hold faces or slices that the single chain of levels in
    // image_dds_decode has no place for. A depth of 0 or 1 is accepted as a flat image.
    if ((caps2 & (kCaps2CubeMap | kCaps2Volume)) || ((flags & kFlagDepth) && depth > 1))
        return false;
    h.format = pixel_format(hd + 72);
    if (h.format == ImageFormat::Unknown)
        return false;
    // A count beyond the full chain cannot describe real levels; keep what a chain can hold.
    h.levels = (flags & kFlagMipMapCount) && mipCount > 0 ? mipCount : 1;
    // This also bounds the shifts in image_dds_decode: the largest side, 16384, gives 15 levels,
    // so the shift is at most 14.
    h.levels = std::min(h.levels, image_full_mip_count(h.width, h.height));
    return true;
}

// Signed ints, so that palette sums do not overflow and differences may go negative.
struct Rgb {
    int r, g, b;
};

// Expands 5:6:5 to 8 bits per channel with rounding, so that 0 stays 0 and the maximum becomes
// 255. A red of 16 gives (16 * 255 + 15) / 31 = 132.
Rgb from565(uint32_t c) {
    const int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {(r * 255 + 15) / 31, (g * 255 + 31) / 63, (b * 255 + 15) / 31};
}

// Colour part shared by all DXT formats; fourColour forces the opaque palette as DXT2-5 do.
void decode_colour(const uint8_t* blk, uint8_t* out, bool fourColour) {
    const uint32_t c0 = blk[0] | blk[1] << 8, c1 = blk[2] | blk[3] << 8;
    const Rgb a = from565(c0), b = from565(c1);
    uint8_t pal[4][4]; // b, g, r, a
    auto set = [&](int i, int r, int g, int bl, int al) {
        pal[i][0] = uint8_t(bl);
        pal[i][1] = uint8_t(g);
        pal[i][2] = uint8_t(r);
        pal[i][3] = uint8_t(al);
    };
    set(0, a.r, a.g, a.b, 255);
    set(1, b.r, b.g, b.b, 255);
    // The order of the packed end points selects the palette. White then black gives greys 170 and
    // 85 as entries 2 and 3; black then white gives grey 127 and transparent black.
    if (fourColour || c0 > c1) {
        set(2, (2 * a.r + b.r + 1) / 3, (2 * a.g + b.g + 1) / 3, (2 * a.b + b.b + 1) / 3, 255);
        set(3, (a.r + 2 * b.r + 1) / 3, (a.g + 2 * b.g + 1) / 3, (a.b + 2 * b.b + 1) / 3, 255);
    } else {
        set(2, (a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2, 255);
        set(3, 0, 0, 0, 0);
    }
    // Two bits per pixel, the first pixel in the lowest bits.
    const uint32_t idx = rd32(blk + 4);
    for (int i = 0; i < 16; ++i)
        std::memcpy(out + i * 4, pal[(idx >> (2 * i)) & 3], 4);
}

// Four bits per pixel, low nibble first. Multiplying by 17 spreads 0..15 over 0..255 exactly: 8
// becomes 136. Only the alpha bytes of out are written.
void decode_alpha_explicit(const uint8_t* blk, uint8_t* out) {
    for (int i = 0; i < 16; ++i) {
        const int nib = (blk[i / 2] >> ((i & 1) * 4)) & 15;
        out[i * 4 + 3] = uint8_t(nib * 17);
    }
}

void decode_alpha_interp(const uint8_t* blk, uint8_t* out) {
    const int a0 = blk[0], a1 = blk[1];
    int pal[8] = {a0, a1, 0, 0, 0, 0, 0, 0};
    // As with colours, the order of the end points picks the mode: six steps between them, or four
    // steps plus fixed 0 and 255. With 255 and 0 the first step is (6 * 255 + 3) / 7 = 219.
    if (a0 > a1) {
        for (int i = 1; i < 7; ++i)
            pal[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
    } else {
        for (int i = 1; i < 5; ++i)
            pal[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
        pal[6] = 0;
        pal[7] = 255;
    }
    // The sixteen 3-bit indices fill 48 bits and cross byte boundaries, so they are gathered into
    // one integer first.
    uint64_t bits = 0;
    for (int i = 0; i < 6; ++i)
        bits |= uint64_t(blk[2 + i]) << (8 * i);
    for (int i = 0; i < 16; ++i)
        out[i * 4 + 3] = uint8_t(pal[(bits >> (3 * i)) & 7]);
}

// 4×4 RGBA input for stb, with the colours of transparent pixels (which DXT1 cannot show anyway)
// replaced by an opaque neighbour so that they do not pull the end points.
void to_rgba(const uint8_t* bgra, uint8_t* rgba, bool skipTransparent) {
    // Stays -1 when no pixel has alpha of 128 or more; every pixel then keeps its own colour.
    int fill = -1;
    for (int i = 0; i < 16 && skipTransparent; ++i)
        if (bgra[i * 4 + 3] >= 128) {
            fill = i;
            break;
        }
    for (int i = 0; i < 16; ++i) {
        int s = i;
        if (skipTransparent && bgra[i * 4 + 3] < 128 && fill >= 0)
            s = fill;
        rgba[i * 4 + 0] = bgra[s * 4 + 2];
        rgba[i * 4 + 1] = bgra[s * 4 + 1];
        rgba[i * 4 + 2] = bgra[s * 4 + 0];
        rgba[i * 4 + 3] = bgra[i * 4 + 3];
    }
}

// DXT1 with transparent pixels: the three-colour palette (c0 <= c1) with index 3 transparent.
void encode_dxt1_transparent(const uint8_t* bgra, uint8_t* blk) {
    uint8_t rgba[64];
    to_rgba(bgra, rgba, true);
    uint8_t tmp[8];
    // Only the end points are kept from this result. Its indices are chosen for another palette,
    // so they are worked out again below.
    stb_compress_dxt_block(tmp, rgba, 0, STB_DXT_NORMAL);
    uint32_t c0 = tmp[0] | tmp[1] << 8, c1 = tmp[2] | tmp[3] << 8;
    // decode_colour picks the three-colour palette only when c0 is not above c1. Equal end points
    // are fine as they are.
    if (c0 > c1)
        std::swap(c0, c1);
    const Rgb a = from565(c0), b = from565(c1);
    const Rgb pal[3] = {a, b, {(a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}};
    uint32_t idx = 0;
    for (int i = 0; i < 16; ++i) {
        // Pixels with alpha below 128 keep index 3; the others search entries 0 to 2 for the
        // smallest squared distance, the lower index winning a tie.
        uint32_t best = 3;
        if (bgra[i * 4 + 3] >= 128) {
            int bestDist = -1;
            for (uint32_t k = 0; k < 3; ++k) {
                const int dr = pal[k].r - bgra[i * 4 + 2], dg = pal[k].g - bgra[i * 4 + 1],
                          db = pal[k].b - bgra[i * 4 + 0];
                const int d = dr * dr + dg * dg + db * db;
                if (bestDist < 0 || d < bestDist) {
                    bestDist = d;
                    best = k;
                }
            }
        }
        idx |= best << (2 * i);
    }
    blk[0] = uint8_t(c0);
    blk[1] = uint8_t(c0 >> 8);
    blk[2] = uint8_t(c1);
    blk[3] = uint8_t(c1 >> 8);
    wr32(blk + 4, idx);
}

} // namespace

// Reads 8 bytes for DXT1 and 16 for the others, and always writes 64 bytes. Other formats give
// transparent black.
void image_dxt_decode_block(ImageFormat format, const uint8_t* block, uint8_t* bgra) {
    switch (format) {
    case ImageFormat::DXT1:
        decode_colour(block, bgra, false);
        break;
    case ImageFormat::DXT2:
    case ImageFormat::DXT3:
        // Colour must come first: decode_colour sets every alpha to 255, and the alpha step then
        // overwrites it.
        decode_colour(block + 8, bgra, true);
        decode_alpha_explicit(block, bgra);
        break;
    case ImageFormat::DXT4:
    case ImageFormat::DXT5:
        decode_colour(block + 8, bgra, true);
        decode_alpha_interp(block, bgra);
        break;
    default:
        std::memset(bgra, 0, 64);
        break;
    }
}

// Takes 64 bytes of pixels and writes 8 bytes for DXT1 or 16 for the others. Any other format
// leaves block untouched.
void image_dxt_encode_block(ImageFormat format, const uint8_t* bgra, uint8_t* block) {
    uint8_t rgba[64];
    switch (format) {
    case ImageFormat::DXT1: {
        bool transparent = false;
        // One pixel below 128 is enough to switch the whole block to the three-colour palette,
        // which costs its opaque pixels one colour step.
        for (int i = 0; i < 16; ++i)
            transparent = transparent || bgra[i * 4 + 3] < 128;
        if (transparent) {
            encode_dxt1_transparent(bgra, block);
        } else {
            to_rgba(bgra, rgba, false);
            stb_compress_dxt_block(block, rgba, 0, STB_DXT_NORMAL);
        }
        break;
    }
    case ImageFormat::DXT2:
    case ImageFormat::DXT3:
        for (int i = 0; i < 16; i += 2) {
            // Rounds alpha to the nearest of 16 steps: 128 gives (1920 + 127) / 255 = 8, which
            // decodes to 136.
            const int lo = (bgra[i * 4 + 3] * 15 + 127) / 255, hi = (bgra[i * 4 + 7] * 15 + 127) / 255;
            block[i / 2] = uint8_t(lo | hi << 4);
        }
        to_rgba(bgra, rgba, false);
        stb_compress_dxt_block(block + 8, rgba, 0, STB_DXT_NORMAL);
        break;
    case ImageFormat::DXT4:
    case ImageFormat::DXT5:
        to_rgba(bgra, rgba, false);
        // With the alpha argument set, stb writes all 16 bytes, the alpha half before the colour
        // half.
        stb_compress_dxt_block(block, rgba, 1, STB_DXT_NORMAL);
        break;
    default:
        break;
    }
}

bool image_dds_is_dds(const uint8_t* data, size_t size) {
    return data && size >= 4 && std::memcmp(data, "DDS ", 4) == 0;
}

// Looks at the header only, so success does not mean that the pixel data is complete. info is left
// alone on failure.
bool image_dds_get_info(const uint8_t* data, size_t size, ImageInfo& info) {
    DdsHeader h;
    if (!parse_header(data, size, h))
        return false;
    info.width = h.width;
    info.height = h.height;
    info.mipLevels = h.levels;
    info.format = h.format;
    info.fileType = ImageFileType::Dds;
    return true;
}

bool image_dds_decode(const uint8_t* data, size_t size, Image& out) {
    DdsHeader h;
    if (!parse_header(data, size, h))
        return false;
    Image img;
    img.format = h.format;
    size_t offset = kDataOffset;
    for (uint32_t i = 0; i < h.levels; ++i) {
        ImageLevel lv;
        lv.width = std::max<uint32_t>(1, h.width >> i);
        // The shorter side reaches 1 first and stays there: 8 × 2 goes on as 4 × 1, 2 × 1, 1 × 1.
        lv.height = std::max<uint32_t>(1, h.height >> i);
        const uint64_t bytes = image_level_bytes(h.format, lv.width, lv.height);
        // The subtraction cannot wrap: parse_header ensures size >= kDataOffset, and each level is
        // checked before offset moves past it. One truncated level fails the whole image.
        if (bytes == 0 || bytes > size - offset)
            return false;
        lv.pixels.assign(data + offset, data + offset + bytes);
        offset += bytes;
        img.levels.push_back(std::move(lv));
    }
    out = std::move(img);
    return true;
}

bool image_dds_write(const Image& img, std::vector<uint8_t>& out) {
    if (img.levels.empty() || !image_format_is_supported(img.format))
        return false;
    // DDS stores no size per level, so a reader derives each from level 0. A level with other
    // dimensions or byte count would shift all the data after it.
    for (size_t i = 0; i < img.levels.size(); ++i) {
        const ImageLevel& lv = img.levels[i];
        if (lv.width != std::max<uint32_t>(1, img.Width() >> i) ||
            lv.height != std::max<uint32_t>(1, img.Height() >> i) ||
            lv.pixels.size() != image_level_bytes(img.format, lv.width, lv.height))
            return false;
    }
    std::vector<uint8_t> f(kDataOffset, 0);
    std::memcpy(f.data(), "DDS ", 4);
    uint8_t* hd = f.data() + 4;
    const bool compressed = image_format_is_compressed(img.format);
    const uint32_t levels = img.LevelCount();
    wr32(hd, kHeaderSize);
    // The mip flag must accompany a count above 1, since parse_header ignores the count without
    // it.
    wr32(hd + 4,
         0x1 | 0x2 | 0x4 | 0x1000 | (levels > 1 ? kFlagMipMapCount : 0) | (compressed ? 0x80000u : 0x8u));
    wr32(hd + 8, img.Height());
    wr32(hd + 12, img.Width());
    const ImageFormatLayout l = image_format_layout(img.format);
    // The whole of level 0 in bytes for compressed formats, one row in bytes for the others.
    // parse_header does not read this field.
    wr32(hd + 16, compressed ? uint32_t(img.levels[0].pixels.size()) : img.Width() * l.bytesPerPixel);
    wr32(hd + 24, levels);
    uint8_t* pf = hd + 72;
    wr32(pf, kPixelFormatSize);
    if (compressed) {
        wr32(pf + 4, kPfFourCC);
        wr32(pf + 8, static_cast<uint32_t>(img.format));
    } else {
        // Alpha-only formats get kPfAlpha alone; the others add kPfAlphaPixels when they have an
        // alpha mask. pixel_format accepts either flag as leave to read that mask.
        uint32_t flags = l.luminance ? kPfLuminance : (l.r | l.g | l.b) ? kPfRgb : kPfAlpha;
        if (l.a && flags != kPfAlpha)
            flags |= kPfAlphaPixels;
        wr32(pf + 4, flags);
        wr32(pf + 12, l.bytesPerPixel * 8);
        wr32(pf + 16, l.r);
        wr32(pf + 20, l.g);
        wr32(pf + 24, l.b);
        wr32(pf + 28, l.a);
    }
    wr32(hd + 104, kCapsTexture | (levels > 1 ? kCapsComplex | kCapsMipMap : 0));
    for (const ImageLevel& lv : img.levels)
        f.insert(f.end(), lv.pixels.begin(), lv.pixels.end());
    out = std::move(f);
    return true;
}

} // namespace plat
