// Arbitrary bytes through the image header query, the decoder and the texture loader.
#include "Platform/Image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::ImageInfo info;
    const bool infoOk = plat::image_get_info(data, size, info);
    // Big claimed sizes are refused or merely slow (some formats pad short data with zeros);
    // the header checks have run above.
    const uint64_t pixels = infoOk ? uint64_t(info.width) * info.height : 0;
    if (pixels > 256 * 256)
        return 0;
    plat::Image img;
    if (plat::image_decode(data, size, img)) {
        std::vector<uint8_t> bgra;
        for (const plat::ImageLevel& lv : img.levels)
            plat::image_level_to_bgra(img.format, lv, bgra);
    }
    // The loader stretches to powers of two and builds the whole mip chain: pixel work that finds
    // nothing new in the files, and at a few hundred pixels square takes most of a second in this
    // unoptimised, instrumented build. Small pictures take every path it has.
    if (infoOk && pixels <= 64 * 64) {
        plat::ImageLoadRequest req;
        if (size > 0)
            req.format = (data[0] & 1) ? plat::ImageFormat::DXT5 : plat::ImageFormat::Unknown;
        plat::image_load(data, size, req, img);
    }
    return 0;
}
