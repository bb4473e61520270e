#include "Platform/ImagePng.h"

#include "Platform/Image.h"

#include <zlib.h>

#include <cstring>
#include <memory>

namespace plat {

namespace {

constexpr size_t kSignatureSize = 8;
constexpr size_t kChunkHeader = 8;
constexpr size_t kChunkCrc = 4;
constexpr uint32_t kIhdrSize = 13;
// Some encoders leave padding after the pixel rows, and a stream of stored or badly coded blocks
// is larger than the rows it holds; a factor of two and a margin cover both.
constexpr uint64_t kSlackFactor = 2;
constexpr uint64_t kSlackBytes = 64 * 1024;
// Adam7's seven passes add a filter byte per row of each pass and round each row up to a byte.
constexpr uint64_t kInterlaceRowsPerRow = 15;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

bool is_type(const uint8_t* p, const char* type) {
    return std::memcmp(p + 4, type, 4) == 0;
}

// Bytes of filtered rows an image of the header's size, depth and colour type needs; 0 when the
// header is not one a decoder takes.
uint64_t raw_size(const uint8_t* ihdr) {
    const uint64_t w = be32(ihdr);
    const uint64_t h = be32(ihdr + 4);
    const uint64_t depth = ihdr[8];
    const uint8_t colour = ihdr[9];
    static const uint8_t kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    if (w == 0 || h == 0 || w > kImageMaxDimension || h > kImageMaxDimension || colour > 6 || kChannels[colour] == 0 || depth == 0 || depth > 16)
        return 0;
    const uint64_t rowBytes = (w * kChannels[colour] * depth + 7) / 8;
    const uint64_t rows = ihdr[12] != 0 ? h * kInterlaceRowsPerRow : h;
    return h * rowBytes + rows;
}

// Inflates the image data chunk by chunk into a small window, counting, and gives up as soon as
// the count passes the limit. CgBI files (Apple's) carry a bare deflate stream, the others a zlib
// one, whose header and checksum the decoder reads on its own: here the header is skipped and the
// checksum never reached.
class InflateCount {
public:
    InflateCount(bool bare, uint64_t limit) : headerLeft_(bare ? 0 : 2), limit_(limit) {
        ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK;
        open_ = ok_;
    }
    ~InflateCount() {
        if (open_)
            inflateEnd(&z_);
    }
    InflateCount(const InflateCount&) = delete;
    InflateCount& operator=(const InflateCount&) = delete;

    // False once the stream is damaged or has grown past the limit.
    bool Feed(const uint8_t* data, size_t size) {
        const size_t skip = size < headerLeft_ ? size : headerLeft_;
        headerLeft_ -= skip;
        data += skip;
        size -= skip;
        if (!ok_ || ended_ || size == 0)
            return ok_;
        z_.next_in = const_cast<Bytef*>(data);
        z_.avail_in = static_cast<uInt>(size);
        while (z_.avail_in != 0) {
            z_.next_out = window_;
            z_.avail_out = sizeof window_;
            const int r = inflate(&z_, Z_NO_FLUSH);
            produced_ += sizeof window_ - z_.avail_out;
            if (produced_ > limit_ || (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR))
                return ok_ = false;
            if (r == Z_STREAM_END) {
                ended_ = true;
                break;
            }
        }
        return true;
    }

private:
    z_stream z_{};
    size_t headerLeft_;
    uint64_t limit_;
    uint64_t produced_ = 0;
    bool ok_ = false;
    bool open_ = false;
    bool ended_ = false;
    uint8_t window_[16384];
};

} // namespace

bool image_png_within_declared_size(const uint8_t* d, size_t n) {
    if (n < kSignatureSize)
        return false;
    size_t at = kSignatureSize;
    uint64_t raw = 0;
    uint64_t idat = 0;
    bool bare = false;
    std::unique_ptr<InflateCount> inflated;
    while (at + kChunkHeader <= n) {
        const uint8_t* chunk = d + at;
        const uint32_t length = be32(chunk);
        const size_t data = at + kChunkHeader;
        if (length > n - data)
            return false;
        if (is_type(chunk, "IEND"))
            break;
        if (n - data - length < kChunkCrc)
            return false;
        if (is_type(chunk, "CgBI") && raw == 0) {
            bare = true;
        } else if (is_type(chunk, "IHDR")) {
            if (length != kIhdrSize || raw != 0)
                return false;
            raw = raw_size(d + data);
            if (raw == 0)
                return false;
        } else if (is_type(chunk, "IDAT")) {
            const uint64_t limit = kSlackFactor * raw + kSlackBytes;
            idat += length;
            if (raw == 0 || idat > limit)
                return false;
            if (!inflated)
                inflated = std::make_unique<InflateCount>(bare, limit);
            if (!inflated->Feed(d + data, length))
                return false;
        }
        at = data + length + kChunkCrc;
    }
    return inflated != nullptr;
}

} // namespace plat
