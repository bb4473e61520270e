/*
 * Decodes, converts, resamples and writes images, using rows of 8-bit B, G, R, A pixels as the
 * common form between formats. image_load is the full path: it probes the header, settles the
 * final shape, decodes, converts or resamples the top level and lets extend_chain make the missing
 * mips. DDS data goes to the image_dds functions; PNG, JPEG, BMP and TGA go through stb_image
 * after checks of type, size and completeness. Failure is reported by returning false, and
 * image_convert and image_load build their result in a local Image, handing it over only on
 * success.
 */
#include "Platform/Image.h"

#include "Platform/ImageDds.h"
#include "Platform/ImagePng.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

namespace plat {

namespace {

// --------------------------------------------------------------- files through stb_image

bool starts_with(const uint8_t* d, size_t n, const char* magic, size_t m) {
    // The length is compared first, so memcmp never reads past a buffer shorter than the
    // signature.
    return n >= m && std::memcmp(d, magic, m) == 0;
}

// stb_image also reads GIF, PSD, HDR, PIC and PNM; only the four texture file types are taken.
ImageFileType stb_file_type(const uint8_t* d, size_t n) {
    if (starts_with(d, n, "\x89PNG\r\n\x1a\n", 8))
        return ImageFileType::Png;
    if (starts_with(d, n, "\xff\xd8\xff", 3))
        return ImageFileType::Jpg;
    if (starts_with(d, n, "BM", 2))
        return ImageFileType::Bmp;
    // TGA has no signature: colour-map type 0 or 1 and one of the six image types.
    if (n >= 18 && d[1] <= 1 &&
        (d[2] == 1 || d[2] == 2 || d[2] == 3 || d[2] == 9 || d[2] == 10 || d[2] == 11))
        return ImageFileType::Tga;
    return ImageFileType::Unknown;
}

bool stb_get_info(const uint8_t* d, size_t n, ImageInfo& info) {
    // stb_image takes the length as an int, so a larger size would not survive the casts below.
    if (n > size_t(INT_MAX))
        return false;
    const ImageFileType type = stb_file_type(d, n);
    if (type == ImageFileType::Unknown)
        return false;
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(d, int(n), &w, &h, &comp))
        return false;
    // The signs are checked before the casts to unsigned, and the product is formed in 64 bits so
    // that it cannot wrap before it is compared.
    if (w <= 0 || h <= 0 || uint32_t(w) > kImageMaxDimension || uint32_t(h) > kImageMaxDimension ||
        uint64_t(w) * uint64_t(h) > kImageMaxPixels)
        return false;
    info.width = uint32_t(w);
    info.height = uint32_t(h);
    info.mipLevels = 1;
    info.fileType = type;
    // The channel count in the file picks the format reported. stb_decode still delivers A8R8G8B8,
    // but image_load_shape takes this format as the target when the request names none, so a grey
    // file loads as L8.
    switch (comp) {
    case 1:
        info.format = ImageFormat::L8;
        break;
    case 2:
        info.format = ImageFormat::A8L8;
        break;
    case 3:
        info.format = ImageFormat::X8R8G8B8;
        break;
    default:
        info.format = ImageFormat::A8R8G8B8;
        break;
    }
    return true;
}

// Reading byte by byte works at odd addresses and gives the same value on a host of either byte
// order.
uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

// stb_image reads missing bytes of uncompressed TGA and BMP pixel data as zeros; a short file is
// a damaged file, so the size the header implies is checked first. Run-length encoded data
// cannot be sized from the header and is left to the decoder. A PNG's chunks and image data are
// held to what its declared size needs before the decoder allocates for them.
bool stb_data_complete(const uint8_t* d, size_t n, const ImageInfo& info) {
    // Each branch relies on the type test already made by stb_file_type; for TGA that test
    // guarantees the 18 header bytes read below.
    if (info.fileType == ImageFileType::Png)
        return image_png_within_declared_size(d, n);
    const uint64_t pixels = uint64_t(info.width) * info.height;
    if (info.fileType == ImageFileType::Tga) {
        // Image types 9, 10 and 11 are the run-length encoded ones.
        if (d[2] >= 9)
            return true;
        // Colour-map entries take whole bytes: 256 entries of 24 bits need 768 bytes, and 15-bit
        // entries take 2 bytes each.
        const uint64_t cmap = d[1] ? uint64_t(le16(d + 5)) * ((d[7] + 7u) / 8u) : 0;
        // Header, identification field, colour map, then pixels: 64 x 64 at 32 bits with neither
        // of the middle two needs 18 + 16384 = 16402 bytes.
        return n >= 18 + uint64_t(d[0]) + cmap + pixels * ((d[16] + 7u) / 8u);
    }
    if (info.fileType == ImageFileType::Bmp) {
        // The reads up to the bit depth at offset 28 end at byte 30; the compression field, read
        // only for the longer headers, ends at byte 34 and has its own check.
        if (n < 30)
            return false;
        const uint64_t offset = le32(d + 10);
        const uint32_t headerSize = le32(d + 14);
        uint32_t bpp = 0, compression = 0;
        // The 12-byte header keeps its bit depth at offset 24 and has no compression field, so
        // compression stays 0.
        if (headerSize == 12) {
            bpp = le16(d + 24);
        } else {
            if (n < 34)
                return false;
            bpp = le16(d + 28);
            compression = le32(d + 30);
        }
        // Values 0, 3 and 6 mean plain rows, the last two with channel masks. Other values cannot
        // be sized from the header and are left to the decoder.
        if (compression != 0 && compression != 3 && compression != 6)
            return true;
        // BMP rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, rounded up to 4 words
        // or 16 bytes.
        const uint64_t rowBytes = (uint64_t(info.width) * bpp + 31) / 32 * 4;
        return n >= offset + rowBytes * info.height;
    }
    return true;
}

bool stb_decode(const uint8_t* d, size_t n, Image& out) {
    ImageInfo info;
    if (!stb_get_info(d, n, info) || !stb_data_complete(d, n, info))
        return false;
    int w = 0, h = 0, comp = 0;
    // The final 4 asks for RGBA whatever the file holds: grey is repeated into the three colours,
    // and alpha is 255 where the file has none.
    stbi_uc* px = stbi_load_from_memory(d, int(n), &w, &h, &comp, 4);
    if (!px)
        return false;
    // The size limits were applied to the probed header, so a decoder result of another size is
    // refused. px must be freed on this path too.
    if (uint32_t(w) != info.width || uint32_t(h) != info.height) {
        stbi_image_free(px);
        return false;
    }
    ImageLevel lv;
    lv.width = info.width;
    lv.height = info.height;
    lv.pixels.assign(px, px + size_t(w) * size_t(h) * 4);
    stbi_image_free(px);
    for (size_t i = 0; i < lv.pixels.size(); i += 4)
        std::swap(lv.pixels[i], lv.pixels[i + 2]); // RGBA -> BGRA
    // This can differ from the format stb_get_info reported for the same file; image_load
    // therefore converts from src.format, not from the probed one.
    out.format = ImageFormat::A8R8G8B8;
    out.levels.clear();
    out.levels.push_back(std::move(lv));
    return true;
}

// --------------------------------------------------------------- uncompressed pixel formats

struct Channel {
    uint32_t mask = 0, shift = 0, max = 0;
};

// Splits a channel mask into a shift and a largest value: 0x07E0 gives shift 5 and max 63. An
// empty mask returns all zeros, because shifting a 32-bit value by the 32 that countr_zero reports
// would be undefined. As max is the divisor in expand, callers test the mask of a channel that may
// be absent.
Channel channel(uint32_t mask) {
    Channel c;
    if (mask == 0)
        return c;
    c.mask = mask;
    c.shift = uint32_t(std::countr_zero(mask));
    c.max = mask >> c.shift;
    return c;
}

// Scales to 0..255, with half the divisor added to round to nearest. For a 5-bit channel 31 gives
// 255, and 16 gives (4080 + 15) / 31 = 132.
uint8_t expand(const Channel& c, uint32_t px) {
    const uint32_t v = (px & c.mask) >> c.shift;
    return uint8_t((v * 255 + c.max / 2) / c.max);
}

// The reverse of expand, also rounded to nearest: 132 in a 5-bit channel gives (4092 + 127) / 255
// = 16, the value it came from.
uint32_t compress(const Channel& c, uint8_t v) {
    return ((uint32_t(v) * c.max + 127) / 255) << c.shift;
}

// Formats whose channels are whole bytes in B, G, R, A order: scaling an 8-bit channel is the
// identity, so whole rows are copied.
bool byte_channels_to_bgra(ImageFormat f, const uint8_t* s, size_t count, uint8_t* dst) {
    // A false return means that the format needs the mask-based path and that nothing was written
    // to dst.
    switch (f) {
    case ImageFormat::A8R8G8B8:
        std::memcpy(dst, s, count * 4);
        return true;
    case ImageFormat::X8R8G8B8:
        for (size_t i = 0; i < count; ++i, s += 4, dst += 4) {
            std::memcpy(dst, s, 3);
            dst[3] = 255;
        }
        return true;
    case ImageFormat::A8:
        for (size_t i = 0; i < count; ++i, dst += 4) {
            dst[0] = dst[1] = dst[2] = 0;
            dst[3] = s[i];
        }
        return true;
    default:
        return false;
    }
}

bool bgra_to_byte_channels(ImageFormat f, const uint8_t* s, size_t count, uint8_t* dst) {
    switch (f) {
    case ImageFormat::A8R8G8B8:
    case ImageFormat::X8R8G8B8:
        // The same bytes both ways; the unused byte is written as ones.
        return byte_channels_to_bgra(f, s, count, dst);
    // Only alpha survives; colour is dropped and reads back as black.
    case ImageFormat::A8:
        for (size_t i = 0; i < count; ++i)
            dst[i] = s[i * 4 + 3];
        return true;
    default:
        return false;
    }
}

// Tries the whole-byte copy first, then unpacks each pixel through the channel masks. The pixel
// data must already have the exact size for the format, which image_level_to_bgra checks before
// calling.
bool uncompressed_to_bgra(ImageFormat f, const ImageLevel& lv, uint8_t* dst) {
    const ImageFormatLayout l = image_format_layout(f);
    if (l.bytesPerPixel == 0)
        return false;
    const size_t count = size_t(lv.width) * lv.height;
    const uint8_t* s = lv.pixels.data();
    if (byte_channels_to_bgra(f, s, count, dst))
        return true;
    const Channel r = channel(l.r), g = channel(l.g), b = channel(l.b), a = channel(l.a);
    for (size_t i = 0; i < count; ++i, s += l.bytesPerPixel, dst += 4) {
        uint32_t px = 0;
        // Pixels are stored low byte first: the bytes 00 F8 become 0xF800.
        for (uint32_t k = 0; k < l.bytesPerPixel; ++k)
            px |= uint32_t(s[k]) << (8 * k);
        // Luminance formats keep their value under the red mask, and it is repeated into all three
        // colours.
        if (l.luminance) {
            dst[0] = dst[1] = dst[2] = expand(r, px);
        } else {
            // A missing colour channel reads as 0 but missing alpha as 255, so formats without
            // alpha come out opaque.
            dst[0] = b.mask ? expand(b, px) : 0;
            dst[1] = g.mask ? expand(g, px) : 0;
            dst[2] = r.mask ? expand(r, px) : 0;
        }
        dst[3] = a.mask ? expand(a, px) : 255;
    }
    return true;
}

void bgra_to_uncompressed(const ImageFormatLayout& l, const uint8_t* s, size_t count, uint8_t* dst) {
    const Channel r = channel(l.r), g = channel(l.g), b = channel(l.b), a = channel(l.a);
    // Unused bits of the X formats are written as ones, so that data uploaded as if it had alpha
    // comes out opaque.
    const uint32_t all = l.bytesPerPixel >= 4 ? 0xffffffffu : (1u << (8 * l.bytesPerPixel)) - 1;
    // With 2 bytes per pixel and masks covering the low 15 bits, all is 0xFFFF and unused is
    // 0x8000. Four-byte pixels have a case of their own above because shifting 1u by 32 is
    // undefined.
    const uint32_t unused = l.luminance ? 0 : all & ~(l.r | l.g | l.b | l.a);
    for (size_t i = 0; i < count; ++i, s += 4, dst += l.bytesPerPixel) {
        uint32_t px = unused;
        if (l.luminance) {
            // Rec. 709 weights in 1/256ths.
            const uint32_t lum =
                (uint32_t(s[2]) * 54 + uint32_t(s[1]) * 183 + uint32_t(s[0]) * 19 + 128) >> 8;
            // The weights add up to 256, so white gives (255 * 256 + 128) >> 8 = 255 and grey
            // keeps its value.
            px |= compress(r, uint8_t(std::min<uint32_t>(lum, 255)));
        } else {
            if (r.mask)
                px |= compress(r, s[2]);
            if (g.mask)
                px |= compress(g, s[1]);
            if (b.mask)
                px |= compress(b, s[0]);
        }
        if (a.mask)
            px |= compress(a, s[3]);
        for (uint32_t k = 0; k < l.bytesPerPixel; ++k)
            dst[k] = uint8_t(px >> (8 * k));
    }
}

// --------------------------------------------------------------- resampling

// Contributions of source pixels to one destination pixel along one axis.
struct Taps {
    // weights[k] belongs to source pixel first + k, and the weights of one destination pixel add
    // up to 1 apart from rounding.
    uint32_t first = 0;
    std::vector<double> weights;
};

// Both lengths must be non-zero, as they serve as divisor and as sn - 1. The scale is source
// pixels per destination pixel, so it is above 1 when shrinking.
std::vector<Taps> axis_taps(uint32_t sn, uint32_t dn, ImageFilter filter) {
    std::vector<Taps> taps(dn);
    const double scale = double(sn) / double(dn);
    for (uint32_t i = 0; i < dn; ++i) {
        Taps& t = taps[i];
        switch (filter) {
        case ImageFilter::Point: {
            // Takes the source pixel under the destination centre: from 4 to 2 pixels the centres
            // fall at 1.0 and 3.0, which picks pixels 1 and 3.
            const double c = (i + 0.5) * scale;
            t.first = std::min<uint32_t>(uint32_t(c), sn - 1);
            t.weights = {1.0};
            break;
        }
        case ImageFilter::Linear: {
            // Subtracting 0.5 measures from pixel centres. From 2 to 4 pixels, destination 1 lands
            // at 0.25 and mixes pixels 0 and 1 by 0.75 and 0.25; destination 0 lands at -0.25 and
            // is clamped to the edge pixel.
            double c = (i + 0.5) * scale - 0.5;
            c = std::clamp(c, 0.0, double(sn - 1));
            const uint32_t x0 = uint32_t(c);
            const double f = c - x0;
            t.first = x0;
            // The last source pixel has no right neighbour, and an exact hit needs none, so a
            // single weight does for both.
            if (x0 + 1 < sn && f > 0.0)
                t.weights = {1.0 - f, f};
            else
                t.weights = {1.0};
            break;
        }
        default: { // Triangle, Box: exact area coverage
            // From 3 to 2 pixels the scale is 1.5: destination 0 covers 0 to 1.5, so pixels 0 and
            // 1 weigh 2/3 and 1/3. From 2 to 4 each destination lies inside one source pixel and
            // simply repeats it.
            const double lo = i * scale, hi = (i + 1) * scale;
            const uint32_t first = std::min<uint32_t>(uint32_t(lo), sn - 1);
            // The clamp matters when rounding pushes hi slightly past the end, which would
            // otherwise name a pixel outside the source.
            const uint32_t last = std::min<uint32_t>(uint32_t(std::ceil(hi)) - 1, sn - 1);
            t.first = first;
            for (uint32_t s = first; s <= last; ++s) {
                const double overlap = std::min(hi, double(s + 1)) - std::max(lo, double(s));
                // Dividing by the covered length makes the weights add up to 1; the max drops tiny
                // negative overlaps caused by rounding.
                t.weights.push_back(std::max(0.0, overlap) / scale);
            }
            break;
        }
        }
    }
    return taps;
}

} // namespace

void image_resample_bgra(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh,
                         ImageFilter filter) {
    // Without a filter nothing is scaled: the common top-left area is copied, and the rest of a
    // larger destination stays transparent black.
    if (filter == ImageFilter::None) {
        std::memset(dst, 0, size_t(dw) * dh * 4);
        const uint32_t cw = std::min(sw, dw), ch = std::min(sh, dh);
        for (uint32_t y = 0; y < ch; ++y)
            std::memcpy(dst + size_t(y) * dw * 4, src + size_t(y) * sw * 4, size_t(cw) * 4);
        return;
    }
    // Halving (each mip level) with the area filter: the plain average of 2×2, 2×1 or 1×2 pixels,
    // the same values the general path computes, without its cost.
    const bool halfX = dw * 2 == sw || (sw == 1 && dw == 1);
    // Odd sizes such as 5 to 2 are not exact halvings and take the general path, where a source
    // pixel can be shared between two destinations.
    const bool halfY = dh * 2 == sh || (sh == 1 && dh == 1);
    if ((filter == ImageFilter::Triangle || filter == ImageFilter::Box) && halfX && halfY) {
        const uint32_t fx = sw / dw, fy = sh / dh, n = fx * fy;
        for (uint32_t y = 0; y < dh; ++y)
            for (uint32_t x = 0; x < dw; ++x)
                for (uint32_t c = 0; c < 4; ++c) {
                    uint32_t sum = 0;
                    for (uint32_t j = 0; j < fy; ++j)
                        for (uint32_t i = 0; i < fx; ++i)
                            sum += src[((size_t(y) * fy + j) * sw + size_t(x) * fx + i) * 4 + c];
                    // Adding n / 2 rounds halves up, as the floor(x + 0.5) of the general path
                    // does: a sum of 2 over 4 pixels gives 1.
                    dst[(size_t(y) * dw + x) * 4 + c] = uint8_t((sum + n / 2) / n);
                }
        return;
    }
    const std::vector<Taps> tx = axis_taps(sw, dw, filter);
    const std::vector<Taps> ty = axis_taps(sh, dh, filter);
    // The first pass narrows or widens every source row and the second combines those rows
    // vertically. Keeping floats in between leaves the rounding to bytes to the end.
    std::vector<float> tmp(size_t(dw) * sh * 4);
    for (uint32_t y = 0; y < sh; ++y) {
        const uint8_t* row = src + size_t(y) * sw * 4;
        float* out = tmp.data() + size_t(y) * dw * 4;
        for (uint32_t x = 0; x < dw; ++x) {
            const Taps& t = tx[x];
            double acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                const uint8_t* p = row + size_t(t.first + k) * 4;
                for (int c = 0; c < 4; ++c)
                    acc[c] += t.weights[k] * p[c];
            }
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] = float(acc[c]);
        }
    }
    for (uint32_t y = 0; y < dh; ++y) {
        const Taps& t = ty[y];
        uint8_t* out = dst + size_t(y) * dw * 4;
        for (uint32_t x = 0; x < dw; ++x) {
            double acc[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < t.weights.size(); ++k) {
                // Same column x in successive intermediate rows; the row length here is dw,
                // because the horizontal pass is already done.
                const float* p = tmp.data() + (size_t(t.first + k) * dw + x) * 4;
                for (int c = 0; c < 4; ++c)
                    acc[c] += t.weights[k] * p[c];
            }
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] = uint8_t(std::clamp(std::floor(acc[c] + 0.5), 0.0, 255.0));
        }
    }
}

bool image_level_to_bgra(ImageFormat format, const ImageLevel& level, std::vector<uint8_t>& bgra) {
    const uint64_t expect = image_level_bytes(format, level.width, level.height);
    // Each read below relies on this exact size, so a level with missing or surplus bytes is
    // refused.
    if (expect == 0 || level.pixels.size() != expect)
        return false;
    // Every byte is written below.
    bgra.resize(size_t(level.width) * level.height * 4);
    if (!image_format_is_compressed(format))
        return uncompressed_to_bgra(format, level, bgra.data());
    const uint32_t bw = (level.width + 3) / 4, bh = (level.height + 3) / 4;
    const uint32_t bytes = image_format_block_bytes(format);
    uint8_t block[64];
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            // Each block decodes to 16 pixels, of which only those inside the level are kept: a 6
            // x 6 level has 2 x 2 blocks, and the right-hand ones contribute two columns.
            image_dxt_decode_block(format, level.pixels.data() + (size_t(by) * bw + bx) * bytes, block);
            for (uint32_t y = 0; y < 4 && by * 4 + y < level.height; ++y)
                for (uint32_t x = 0; x < 4 && bx * 4 + x < level.width; ++x)
                    std::memcpy(&bgra[((size_t(by) * 4 + y) * level.width + bx * 4 + x) * 4],
                                block + (y * 4 + x) * 4, 4);
        }
    return true;
}

// bgra must hold w * h * 4 bytes without row padding. out is left alone on failure, since the only
// checks come before the first write.
bool image_level_from_bgra(ImageFormat format, uint32_t w, uint32_t h, const uint8_t* bgra, ImageLevel& out) {
    const uint64_t bytes = image_level_bytes(format, w, h);
    if (bytes == 0 || !bgra)
        return false;
    out.width = w;
    out.height = h;
    // Every byte is written below.
    out.pixels.resize(size_t(bytes));
    if (!image_format_is_compressed(format)) {
        if (!bgra_to_byte_channels(format, bgra, size_t(w) * h, out.pixels.data()))
            bgra_to_uncompressed(image_format_layout(format), bgra, size_t(w) * h, out.pixels.data());
        return true;
    }
    const uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
    const uint32_t blockBytes = image_format_block_bytes(format);
    uint8_t block[64];
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            // Blocks over the edge of small levels repeat the last row and column.
            for (uint32_t y = 0; y < 4; ++y)
                for (uint32_t x = 0; x < 4; ++x) {
                    // For a level 2 pixels wide the four block columns read source columns 0, 1,
                    // 1, 1. Repeating real pixels keeps invented colours out of the block's
                    // palette.
                    const uint32_t sx = std::min(bx * 4 + x, w - 1), sy = std::min(by * 4 + y, h - 1);
                    std::memcpy(block + (y * 4 + x) * 4, bgra + (size_t(sy) * w + sx) * 4, 4);
                }
            image_dxt_encode_block(format, block, out.pixels.data() + (size_t(by) * bw + bx) * blockBytes);
        }
    return true;
}

uint32_t image_next_pow2(uint32_t v) {
    if (v <= 1)
        return 1;
    // No larger power of two fits in 32 bits, and bit_ceil is undefined there. The 0 returned is
    // turned down by image_load_shape.
    if (v > (1u << 31))
        return 0;
    return std::bit_ceil(v);
}

uint32_t image_full_mip_count(uint32_t w, uint32_t h) {
    const uint32_t m = std::max(w, h);
    if (m == 0)
        return 0;
    // The bit width of the longer side equals its number of halvings down to 1, plus one: 256
    // gives 9, and 5 gives 3 for sizes 5, 2, 1.
    return uint32_t(std::bit_width(m));
}

namespace {

// Appends levels to img until it holds `levels`, each made from the one before; `last` holds the
// last existing level as A8R8G8B8, or is empty when that level is A8R8G8B8 itself.
bool extend_chain(Image& img, uint32_t levels, std::vector<uint8_t> last, ImageFilter filter) {
    // Without pixels in last, the stored level itself is the source, which works only if its bytes
    // are already B, G, R, A. A chain that is long enough passes whatever its format.
    if (img.LevelCount() < levels && last.empty() && img.format != ImageFormat::A8R8G8B8)
        return false;
    while (img.LevelCount() < levels) {
        const ImageLevel& prev = img.levels.back();
        const uint32_t w = std::max<uint32_t>(1, prev.width / 2), h = std::max<uint32_t>(1, prev.height / 2);
        std::vector<uint8_t> next(size_t(w) * h * 4);
        const uint8_t* from = last.empty() ? prev.pixels.data() : last.data();
        image_resample_bgra(from, prev.width, prev.height, next.data(), w, h, filter);
        ImageLevel lv;
        if (!image_level_from_bgra(img.format, w, h, next.data(), lv))
            return false;
        // prev and from are finished with at this point; the push may reallocate the levels and
        // leave both dangling.
        img.levels.push_back(std::move(lv));
        // The next level is made from these unconverted pixels instead of the stored level, so
        // losses from DXT or narrow formats do not build up along the chain.
        last = std::move(next);
    }
    return true;
}

} // namespace

bool image_generate_mips(Image& img, uint32_t levels, ImageFilter filter) {
    if (img.levels.empty())
        return false;
    const uint32_t full = image_full_mip_count(img.Width(), img.Height());
    levels = levels == 0 ? full : std::min(levels, full);
    std::vector<uint8_t> top;
    // Decoded before the old lower levels are dropped, so a failure here leaves img as it was.
    if (!image_level_to_bgra(img.format, img.levels[0], top))
        return false;
    img.levels.resize(1);
    return extend_chain(img, levels, std::move(top), filter);
}

namespace {

// Levels already in the target format are copied, or moved when `in` is an rvalue.
template <class In>
bool convert_levels(In&& in, ImageFormat to, Image& out) {
    if (!image_format_is_supported(to) || !image_format_is_supported(in.format))
        return false;
    Image res;
    res.format = to;
    std::vector<uint8_t> bgra;
    for (auto& lv : in.levels) {
        if (in.format == to) {
            // Levels already in the target format bypass the converters and their size checks, so
            // the size is checked here.
            if (lv.pixels.size() != image_level_bytes(to, lv.width, lv.height))
                return false;
            if constexpr (std::is_lvalue_reference_v<In>)
                res.levels.push_back(lv);
            else
                res.levels.push_back(std::move(lv));
            continue;
        }
        ImageLevel conv;
        if (!image_level_to_bgra(in.format, lv, bgra) ||
            !image_level_from_bgra(to, lv.width, lv.height, bgra.data(), conv))
            return false;
        res.levels.push_back(std::move(conv));
    }
    // Assigned only after the input has been read to the end, so in and out may be the same image.
    out = std::move(res);
    return true;
}

} // namespace

bool image_convert(const Image& in, ImageFormat to, Image& out) {
    return convert_levels(in, to, out);
}

bool image_get_info(const void* data, size_t size, ImageInfo& info) {
    const auto* d = static_cast<const uint8_t*>(data);
    if (!d || size == 0)
        return false;
    ImageInfo res;
    // The result goes through a local, so info keeps its old contents when the header is refused.
    const bool ok = image_dds_is_dds(d, size) ? image_dds_get_info(d, size, res) : stb_get_info(d, size, res);
    if (ok)
        info = res;
    return ok;
}

bool image_decode(const void* data, size_t size, Image& out) {
    const auto* d = static_cast<const uint8_t*>(data);
    if (!d || size == 0)
        return false;
    // Uses the same test as image_get_info, so probing and decoding send given data to the same
    // reader.
    return image_dds_is_dds(d, size) ? image_dds_decode(d, size, out) : stb_decode(d, size, out);
}

bool image_load_shape(const ImageInfo& file, const ImageLoadRequest& request, ImageLoadShape& shape) {
    const ImageFormat target = request.format == ImageFormat::Unknown ? file.format : request.format;
    if (!image_format_is_supported(target))
        return false;
    // A side of 0 in the request means the file's own side rounded up to a power of two: 640 x 480
    // becomes 1024 x 512. Explicit sizes are not rounded that way.
    uint32_t w = request.width ? request.width : image_next_pow2(file.width);
    uint32_t h = request.height ? request.height : image_next_pow2(file.height);
    if (image_format_is_compressed(target)) {
        // Compressed top levels are brought up to whole 4x4 blocks, explicit sizes included: 30
        // becomes 32.
        w = (w + 3) & ~3u;
        h = (h + 3) & ~3u;
    }
    if (w == 0 || h == 0 || w > kImageMaxDimension || h > kImageMaxDimension ||
        uint64_t(w) * h > kImageMaxPixels)
        return false;
    const uint32_t full = image_full_mip_count(w, h);
    shape.format = target;
    shape.width = w;
    shape.height = h;
    shape.mipLevels = request.mipLevels == 0 ? full : std::min(request.mipLevels, full);
    return true;
}

bool image_load(const void* data, size_t size, const ImageLoadRequest& request, Image& out, ImageInfo* info) {
    ImageInfo fi;
    Image src;
    ImageLoadShape shape;
    // The header and the request are settled before decoding, so a target that cannot be made
    // fails without the cost of decompression.
    if (!image_get_info(data, size, fi) || !image_load_shape(fi, request, shape) ||
        !image_decode(data, size, src))
        return false;
    const ImageFormat target = shape.format;
    const uint32_t w = shape.width, h = shape.height, levels = shape.mipLevels;

    Image res;
    res.format = target;
    std::vector<uint8_t> last;
    if (src.Width() == w && src.Height() == h) {
        // The file's own levels, converted where needed.
        const uint32_t keep = std::min(levels, src.LevelCount());
        // Surplus levels are dropped. If the file has 3 levels and 9 are wanted, all 3 are kept
        // and extend_chain adds the other 6.
        src.levels.resize(keep);
        const bool extend = keep < levels;
        if (extend && keep == 1 && src.format != target) {
            // One conversion to pixels serves the level and the start of the chain.
            ImageLevel lv;
            if (!image_level_to_bgra(src.format, src.levels[0], last) ||
                !image_level_from_bgra(target, w, h, last.data(), lv))
                return false;
            res.format = target;
            res.levels.push_back(std::move(lv));
        } else {
            // Only a chain still to be extended needs its last level as pixels, and an A8R8G8B8
            // level is its own pixels.
            if (extend && target != ImageFormat::A8R8G8B8 &&
                !image_level_to_bgra(src.format, src.levels.back(), last))
                return false;
            // Moves the levels out of src, so the pixels needed for extending had to be taken into
            // last beforehand.
            if (!convert_levels(std::move(src), target, res))
                return false;
        }
    } else {
        // At another size only the file's top level is used; its lower mips are ignored and the
        // chain is rebuilt from the scaled pixels kept in last.
        std::vector<uint8_t> top;
        if (!image_level_to_bgra(src.format, src.levels[0], top))
            return false;
        last.assign(size_t(w) * h * 4, 0);
        image_resample_bgra(top.data(), src.Width(), src.Height(), last.data(), w, h, request.filter);
        ImageLevel lv;
        if (!image_level_from_bgra(target, w, h, last.data(), lv))
            return false;
        res.levels.push_back(std::move(lv));
    }
    // New levels use mipFilter, while the change of size above uses filter. With nothing to add
    // this returns at once.
    if (!extend_chain(res, levels, std::move(last), request.mipFilter))
        return false;
    out = std::move(res);
    // Describes the file as stored, so its size, format and level count can differ from those of
    // out.
    if (info)
        *info = fi;
    return true;
}

bool image_write_dds(const Image& img, std::vector<uint8_t>& out) {
    return image_dds_write(img, out);
}

bool image_write_png(const Image& img, std::vector<uint8_t>& out) {
    // A8 and L8 images are refused; the other formats are written as four-channel PNG, from the
    // top level only.
    if (img.levels.empty() || img.format == ImageFormat::A8 || img.format == ImageFormat::L8)
        return false;
    const ImageLevel& level = img.levels[0];
    if (level.width == 0 || level.height == 0 || level.width > kImageMaxDimension ||
        level.height > kImageMaxDimension)
        return false;
    std::vector<uint8_t> rgba;
    if (!image_level_to_bgra(img.format, level, rgba))
        return false;
    // stb_image_write expects R, G, B, A, so red and blue trade places.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        std::swap(rgba[i], rgba[i + 2]);
    // The callback below appends to out, so bytes from earlier use must go first.
    out.clear();
    const int written = stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* sink = static_cast<std::vector<uint8_t>*>(context);
            auto* bytes = static_cast<const uint8_t*>(data);
            sink->insert(sink->end(), bytes, bytes + size);
        },
        &out, int(level.width), int(level.height), 4, rgba.data(), int(level.width * 4));
    return written != 0 && !out.empty();
}

} // namespace plat
