#pragma once

#include <cstddef>
#include <cstdint>

// What a PNG may make its decoder allocate, checked before decoding: stb_image grows its buffers
// to whatever the chunks claim and inflates the image data to whatever it expands to, and only
// then compares with the size the header declares.

namespace plat {

// True when every chunk lies inside the data, the image data chunks together are no larger than
// an image of the declared size can need, and their stream inflates to no more than such an image
// holds. False for a damaged file, which the decoder would refuse anyway, and for a bomb.
bool image_png_within_declared_size(const uint8_t* data, size_t size);

} // namespace plat
