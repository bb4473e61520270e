#pragma once

#include "Platform/ImageFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Images decoded from files in memory, sized, converted and given mipmap chains the way textures
// are made from files: PNG, JPG, BMP and TGA through stb_image, DDS (uncompressed, A8, DXT1-5)
// through our own reader. Nothing read from a file is trusted: sizes, counts and offsets are
// checked against the data and against kImageMaxDimension and kImageMaxPixels.

namespace plat {

inline constexpr uint32_t kImageMaxDimension = 16384;
inline constexpr uint64_t kImageMaxPixels = 4096ull * 4096ull;

enum class ImageFileType { Unknown, Bmp, Jpg, Tga, Png, Dds };

struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 0;                    // levels stored in the file (1 for everything but DDS)
    ImageFormat format = ImageFormat::Unknown; // the file's own pixel format
    ImageFileType fileType = ImageFileType::Unknown;
};

// One mip level: rows top first, tightly packed (compressed formats: rows of 4×4 blocks).
struct ImageLevel {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

struct Image {
    ImageFormat format = ImageFormat::Unknown;
    std::vector<ImageLevel> levels; // level 0 first

    uint32_t Width() const { return levels.empty() ? 0 : levels[0].width; }
    uint32_t Height() const { return levels.empty() ? 0 : levels[0].height; }
    uint32_t LevelCount() const { return static_cast<uint32_t>(levels.size()); }
};

enum class ImageFilter {
    None,     // no scaling: copied to the top-left corner, the rest transparent black
    Point,    // nearest source pixel
    Linear,   // bilinear between the four nearest source pixels
    Triangle, // each source pixel weighted by the area it covers (exact for halving)
    Box,      // same as Triangle
};

struct ImageLoadRequest {
    uint32_t width = 0;                        // 0: the file's width rounded up to a power of two
    uint32_t height = 0;                       // 0: likewise
    uint32_t mipLevels = 0;                    // 0: the full chain down to 1 × 1
    ImageFormat format = ImageFormat::Unknown; // Unknown: the file's format
    ImageFilter filter = ImageFilter::Triangle;
    ImageFilter mipFilter = ImageFilter::Triangle;
};

// Header information without decoding the pixels; false when the data is no image we can read.
bool image_get_info(const void* data, size_t size, ImageInfo& info);

// The file's own pixels: DDS levels in the file's format, every other file type as one
// A8R8G8B8 level.
bool image_decode(const void* data, size_t size, Image& out);

// What image_load makes of a file with this header: format, size and level count.
struct ImageLoadShape {
    ImageFormat format = ImageFormat::Unknown;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 0;
};
bool image_load_shape(const ImageInfo& file, const ImageLoadRequest& request, ImageLoadShape& shape);

// A texture image from a file: sized (a zero size takes the file's size rounded up to a power of
// two, and the picture is stretched to fill it), converted to the requested format, with the
// requested number of levels. Compressed target sizes are rounded up to whole 4×4 blocks. The
// file's own mip levels are used when size and format match; missing levels are generated.
bool image_load(const void* data, size_t size, const ImageLoadRequest& request, Image& out,
                ImageInfo* info = nullptr);

// Every level converted to another format (decoding or compressing as needed).
bool image_convert(const Image& in, ImageFormat to, Image& out);

// Level of any supported format to A8R8G8B8 (B, G, R, A bytes); formats without colour give black,
// formats without alpha give 255.
bool image_level_to_bgra(ImageFormat format, const ImageLevel& level, std::vector<uint8_t>& bgra);
// A8R8G8B8 pixels to a level of the given format.
bool image_level_from_bgra(ImageFormat format, uint32_t w, uint32_t h, const uint8_t* bgra, ImageLevel& out);

// Resamples A8R8G8B8 pixels (sw × sh) to dw × dh. All sizes must be non-zero.
void image_resample_bgra(const uint8_t* src, uint32_t sw, uint32_t sh, uint8_t* dst, uint32_t dw, uint32_t dh,
                         ImageFilter filter);

// Replaces levels 1.. of img by a chain generated from level 0, `levels` long in total
// (0 = full chain).
bool image_generate_mips(Image& img, uint32_t levels, ImageFilter filter);

uint32_t image_next_pow2(uint32_t v);
// Number of levels from w × h down to 1 × 1 inclusive.
uint32_t image_full_mip_count(uint32_t w, uint32_t h);

// A DDS file holding img (every level); false for formats DDS cannot describe here.
bool image_write_dds(const Image& img, std::vector<uint8_t>& out);
// A PNG file holding level 0 of img as 8-bit RGBA; false for an empty image or a format without
// colour (alpha-only and luminance images need DDS to keep what they are).
bool image_write_png(const Image& img, std::vector<uint8_t>& out);

} // namespace plat
