/*
 * Answers size and channel questions about pixel formats from two switches, one holding the block
 * bytes of compressed formats and the other the pixel bytes and masks of uncompressed ones. A
 * format gets a non-zero size from at most one of them, and the other functions use that to tell
 * compressed, uncompressed and unsupported formats apart. A new format therefore needs a case in
 * exactly one switch.
 */
#include "Platform/ImageFormat.h"

#include "Platform/Image.h"

namespace plat {

bool image_format_is_compressed(ImageFormat f) {
    return image_format_block_bytes(f) != 0;
}

uint32_t image_format_block_bytes(ImageFormat f) {
    switch (f) {
    case ImageFormat::DXT1:
        return 8;
    case ImageFormat::DXT2:
    case ImageFormat::DXT3:
    case ImageFormat::DXT4:
    case ImageFormat::DXT5:
        return 16;
    default:
        return 0;
    }
}

ImageFormatLayout image_format_layout(ImageFormat f) {
    ImageFormatLayout l;
    switch (f) {
    case ImageFormat::R8G8B8:
        l = {3, 0xff0000, 0xff00, 0xff, 0, false};
        break;
    case ImageFormat::A8R8G8B8:
        l = {4, 0xff0000, 0xff00, 0xff, 0xff000000u, false};
        break;
    case ImageFormat::X8R8G8B8:
        l = {4, 0xff0000, 0xff00, 0xff, 0, false};
        break;
    case ImageFormat::R5G6B5:
        l = {2, 0xf800, 0x07e0, 0x001f, 0, false};
        break;
    case ImageFormat::X1R5G5B5:
        l = {2, 0x7c00, 0x03e0, 0x001f, 0, false};
        break;
    case ImageFormat::A1R5G5B5:
        l = {2, 0x7c00, 0x03e0, 0x001f, 0x8000, false};
        break;
    case ImageFormat::A4R4G4B4:
        l = {2, 0x0f00, 0x00f0, 0x000f, 0xf000, false};
        break;
    case ImageFormat::X4R4G4B4:
        l = {2, 0x0f00, 0x00f0, 0x000f, 0, false};
        break;
    case ImageFormat::A8:
        l = {1, 0, 0, 0, 0xff, false};
        break;
    // Colour fills the low byte as 3 + 3 + 2 bits (0xe0, 0x1c, 0x03) and alpha takes the whole
    // high byte.
    case ImageFormat::A8R3G3B2:
        l = {2, 0xe0, 0x1c, 0x03, 0xff00, false};
        break;
    case ImageFormat::A8B8G8R8:
        l = {4, 0xff, 0xff00, 0xff0000, 0xff000000u, false};
        break;
    case ImageFormat::X8B8G8R8:
        l = {4, 0xff, 0xff00, 0xff0000, 0, false};
        break;
    case ImageFormat::L8:
        l = {1, 0xff, 0, 0, 0, true};
        break;
    case ImageFormat::A8L8:
        l = {2, 0xff, 0, 0, 0xff00, true};
        break;
    default:
        break;
    }
    return l;
}

bool image_format_is_supported(ImageFormat f) {
    return image_format_is_compressed(f) || image_format_layout(f).bytesPerPixel != 0;
}

bool image_format_has_alpha(ImageFormat f) {
    if (f == ImageFormat::DXT1)
        return true; // one-bit alpha blocks
    if (image_format_is_compressed(f))
        return true;
    // The X formats leave their spare bits out of the masks, so they count as having no alpha.
    return image_format_layout(f).a != 0;
}

// Partial blocks are rounded up: 5 × 5 pixels of DXT1 take 2 × 2 blocks of 8 bytes, 32 in all,
// while R5G6B5 takes 5 × 5 × 2 = 50.
uint64_t image_level_bytes(ImageFormat f, uint32_t w, uint32_t h) {
    if (w == 0 || h == 0 || w > kImageMaxDimension || h > kImageMaxDimension ||
        uint64_t(w) * h > kImageMaxPixels)
        return 0;
    if (uint32_t block = image_format_block_bytes(f))
        return uint64_t((w + 3) / 4) * ((h + 3) / 4) * block;
    return uint64_t(w) * h * image_format_layout(f).bytesPerPixel;
}

} // namespace plat
