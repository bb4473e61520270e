// PNG files held to their declared size before the decoder allocates: crafted files whose chunks
// claim more than the file holds, whose image data is longer than an image of that size needs,
// or whose stream inflates far past it; and well-formed files of every kind the decoder takes.
#include "Platform/Image.h"
#include "Platform/ImagePng.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using plat::image_png_within_declared_size;

void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk with its CRC; `claimed` replaces the length field when not 0.
void Chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data, uint32_t claimed = 0) {
    PutBE32(png, claimed != 0 ? claimed : static_cast<uint32_t>(data.size()));
    const size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    PutBE32(png, static_cast<uint32_t>(crc32(0, png.data() + typeAt, static_cast<uInt>(png.size() - typeAt))));
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// Filtered rows of zeros (filter 0, every sample 0) for the header's image, Adam7 passes included.
size_t RawBytes(uint32_t w, uint32_t h, int depth, int channels, bool interlaced) {
    const auto rows = [&](uint32_t pw, uint32_t ph) {
        return pw == 0 || ph == 0 ? size_t{0} : ph * (1 + (size_t{pw} * channels * depth + 7) / 8);
    };
    if (!interlaced)
        return rows(w, h);
    static const int kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                    {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    size_t total = 0;
    for (const auto& p : kPass)
        total += rows((w + p[2] - 1 - p[0]) / p[2], (h + p[3] - 1 - p[1]) / p[3]);
    return total;
}

struct PngSpec {
    uint32_t width = 4;
    uint32_t height = 4;
    int depth = 8;
    int colour = 6;
    bool interlaced = false;
    // Rows to compress in place of the image's own (zeros of the right size).
    std::vector<uint8_t> raw{};
    // Splits the stream over this many image data chunks.
    int idatChunks = 1;
};

int ChannelsOf(int colour) {
    static const int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    return kChannels[colour];
}

std::vector<uint8_t> MakePng(const PngSpec& spec) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> ihdr;
    PutBE32(ihdr, spec.width);
    PutBE32(ihdr, spec.height);
    ihdr.push_back(static_cast<uint8_t>(spec.depth));
    ihdr.push_back(static_cast<uint8_t>(spec.colour));
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(spec.interlaced ? 1 : 0);
    Chunk(png, "IHDR", ihdr);
    if (spec.colour == 3)
        Chunk(png, "PLTE", std::vector<uint8_t>(3 * 4, 128));
    const std::vector<uint8_t> raw =
        !spec.raw.empty()
            ? spec.raw
            : std::vector<uint8_t>(RawBytes(spec.width, spec.height, spec.depth, ChannelsOf(spec.colour), spec.interlaced), 0);
    const std::vector<uint8_t> stream = Deflate(raw);
    const size_t piece = (stream.size() + spec.idatChunks - 1) / spec.idatChunks;
    for (size_t at = 0; at < stream.size(); at += piece)
        Chunk(png, "IDAT", std::vector<uint8_t>(stream.begin() + at, stream.begin() + std::min(stream.size(), at + piece)));
    Chunk(png, "IEND", {});
    return png;
}

TEST(ImagePngTest, WellFormedFilesOfEveryKindPassAndDecode) {
    struct Case {
        const char* label;
        PngSpec spec;
    };
    const Case cases[] = {
        {"rgba8", {4, 4, 8, 6}},
        {"rgb16", {5, 3, 16, 2}},
        {"grey1", {13, 7, 1, 0}},
        {"grey_alpha8", {3, 9, 8, 4}},
        {"palette2", {11, 5, 2, 3}},
        {"interlaced_rgba8", {9, 9, 8, 6, true}},
        {"interlaced_grey1", {1, 1, 1, 0, true}},
        {"one_byte_image_data_chunks", {6, 6, 8, 6, false, {}, 200}},
        {"large_rgba8", {512, 256, 8, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<uint8_t> png = MakePng(c.spec);
        EXPECT_TRUE(image_png_within_declared_size(png.data(), png.size()));
        plat::Image image;
        ASSERT_TRUE(plat::image_decode(png.data(), png.size(), image));
        EXPECT_EQ(image.levels[0].width, c.spec.width);
        EXPECT_EQ(image.levels[0].height, c.spec.height);
    }
}

// The files that made the decoder allocate what their chunks claim, or inflate what they hold,
// before it compared anything with the header.
TEST(ImagePngTest, FilesClaimingOrInflatingPastTheirSizeAreRefused) {
    // A 1 x 1 picture whose only image data chunk claims 1.6 GB (the file holds a few bytes).
    const std::vector<uint8_t> claimsGigabytes = [] {
        std::vector<uint8_t> png = MakePng({1, 1, 8, 6});
        std::vector<uint8_t> cut(png.begin(), png.begin() + 33);
        Chunk(cut, "IDAT", std::vector<uint8_t>(300, 0x55), 0x60000000u);
        Chunk(cut, "IEND", {});
        return cut;
    }();
    EXPECT_LT(claimsGigabytes.size(), 400u);
    // A 1 x 1 picture whose stream inflates to 16 MB: the decoder takes the surplus as padding.
    PngSpec bomb{1, 1, 8, 6};
    bomb.raw.assign(16u << 20, 0);
    const std::vector<uint8_t> inflatesPast = MakePng(bomb);
    // A 1 x 1 picture with 200 KB of image data (stored, incompressible) for its 5 bytes of rows.
    PngSpec padded{1, 1, 8, 6};
    padded.raw.resize(200000);
    for (size_t i = 0; i < padded.raw.size(); ++i)
        padded.raw[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    const std::vector<uint8_t> tooMuchData = MakePng(padded);
    // The header's chunk claims more than is left, and a chunk's checksum is cut off.
    std::vector<uint8_t> shortHeader = MakePng({2, 2, 8, 6});
    shortHeader[8 + 3] = 200;
    std::vector<uint8_t> noCrc = MakePng({2, 2, 8, 6});
    noCrc.resize(noCrc.size() - 12 - 2);

    // The decoder itself took the two 1 x 1 pictures with surplus data.
    const struct {
        const char* label;
        const std::vector<uint8_t>* file;
    } cases[] = {
        {"claims_gigabytes", &claimsGigabytes}, {"inflates_past", &inflatesPast},
        {"too_much_data", &tooMuchData},         {"short_header", &shortHeader},
        {"no_crc", &noCrc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(image_png_within_declared_size(c.file->data(), c.file->size()));
        plat::Image image;
        EXPECT_FALSE(plat::image_decode(c.file->data(), c.file->size(), image));
    }
}

} // namespace
