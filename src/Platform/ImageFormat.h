#pragma once

#include <cstdint>

namespace plat {

// Pixel formats of images and textures. The numeric values follow the classic Direct3D 9
// enumeration so that values logged or stored elsewhere stay recognisable.
//
// Memory layout of the uncompressed formats is little-endian by pixel: A8R8G8B8 is the 32-bit word
// 0xAARRGGBB, i.e. bytes B, G, R, A in memory (upload as BGRA); R8G8B8 is bytes B, G, R.
enum class ImageFormat : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    A8 = 28,
    A8R3G3B2 = 29,
    X4R4G4B4 = 30,
    A8B8G8R8 = 32,
    X8B8G8R8 = 33,
    L8 = 50,
    A8L8 = 51,
    DXT1 = 0x31545844, // "DXT1"
    DXT2 = 0x32545844,
    DXT3 = 0x33545844,
    DXT4 = 0x34545844,
    DXT5 = 0x35545844,
};

// Channel masks of an uncompressed format; all zero for compressed or unknown formats.
struct ImageFormatLayout {
    uint32_t bytesPerPixel = 0;
    uint32_t r = 0, g = 0, b = 0, a = 0;
    bool luminance = false; // the r mask holds luminance, replicated to r, g and b
};

bool image_format_is_compressed(ImageFormat f);
// Bytes per 4×4 block of a compressed format (8 or 16), 0 otherwise.
uint32_t image_format_block_bytes(ImageFormat f);
ImageFormatLayout image_format_layout(ImageFormat f);
// True for every format this module can read and write.
bool image_format_is_supported(ImageFormat f);
bool image_format_has_alpha(ImageFormat f);
// Bytes of one level of w × h pixels (whole 4×4 blocks for compressed formats); 0 for unsupported
// formats or sizes beyond the image limits.
uint64_t image_level_bytes(ImageFormat f, uint32_t w, uint32_t h);

} // namespace plat
