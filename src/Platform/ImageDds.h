#pragma once

#include "Platform/Image.h"

#include <cstddef>
#include <cstdint>

// DDS container and the DXT block codecs behind Image.h.

namespace plat {

bool image_dds_is_dds(const uint8_t* data, size_t size);
bool image_dds_get_info(const uint8_t* data, size_t size, ImageInfo& info);
// Levels in the file's own format, every level checked to lie inside the data.
bool image_dds_decode(const uint8_t* data, size_t size, Image& out);
bool image_dds_write(const Image& img, std::vector<uint8_t>& out);

// One 4×4 block of a DXT format to 16 A8R8G8B8 pixels (64 bytes, rows top first).
// DXT2 and DXT4 are read like DXT3 and DXT5 (their colours stay premultiplied).
void image_dxt_decode_block(ImageFormat format, const uint8_t* block, uint8_t* bgra);
// 16 A8R8G8B8 pixels to one block. DXT1 uses its transparent colour for pixels with alpha
// below 128.
void image_dxt_encode_block(ImageFormat format, const uint8_t* bgra, uint8_t* block);

} // namespace plat
