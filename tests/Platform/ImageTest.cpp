/*
 * Checks the image loader on pictures built in memory, so no sample files are needed. Encode turns
 * pixels into PNG, TGA, BMP or JPEG bytes through stb_image_write, while Bgra wraps raw bytes as
 * an Image for tests that start past the decoder. File tests pass the bytes to image_get_info,
 * image_decode or image_load and compare the result with values known beforehand; the others call
 * resampling, mip generation and conversion directly. Pixels enter Encode in RGBA order but
 * decoded levels are BGRA, so comparisons must swap bytes 0 and 2. The only state shared between
 * tests is stb's global TGA run-length switch, which one test turns off and restores.
 */
#include "Platform/Image.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstring>
#include <string>
#include <vector>

using namespace plat;

namespace {

// Selects the stb writer in Encode. It is kept apart from ImageFileType, so a test names what it
// wrote and what the loader should report independently.
enum class Kind { Png, Tga, Bmp, Jpg };

// Write callback in the form stb_image_write expects. The library may call it several times for
// one file, so it appends to the vector behind ctx and never replaces what is already there.
void Append(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}

// An image file in memory from RGBA (or fewer components) rows, top row first.
std::vector<uint8_t> Encode(Kind kind, int w, int h, int comp, const std::vector<uint8_t>& px) {
    std::vector<uint8_t> out;
    // Starts as failure, so a Kind without a case below would fail the expectation instead of
    // returning an empty file unnoticed.
    int ok = 0;
    switch (kind) {
    case Kind::Png:
        // The PNG writer takes a row stride in bytes; w * comp says the rows are packed without
        // padding, which the other writers assume.
        ok = stbi_write_png_to_func(Append, &out, w, h, comp, px.data(), w * comp);
        break;
    case Kind::Tga:
        ok = stbi_write_tga_to_func(Append, &out, w, h, comp, px.data());
        break;
    case Kind::Bmp:
        ok = stbi_write_bmp_to_func(Append, &out, w, h, comp, px.data());
        break;
    case Kind::Jpg:
        // Quality 100 keeps the loss small, but JPEG still changes values, so callers have to
        // compare with a tolerance.
        ok = stbi_write_jpg_to_func(Append, &out, w, h, comp, px.data(), 100);
        break;
    }
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and so
    // cannot be used in a function that returns a vector.
    EXPECT_TRUE(ok);
    return out;
}

// w × h RGBA with distinct pixels.
std::vector<uint8_t> Pattern(int w, int h) {
    // Widening w first makes the whole product a size_t calculation.
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int i = 0; i < w * h; ++i) {
        // The casts wrap modulo 256: pixel 7 gets red 259 - 256 = 3. Alpha alone already tells up
        // to 256 pixels apart, since it rises by one per pixel from 128.
        px[i * 4 + 0] = uint8_t(i * 37);
        px[i * 4 + 1] = uint8_t(255 - i * 11);
        px[i * 4 + 2] = uint8_t(i * 5 + 60);
        px[i * 4 + 3] = uint8_t(128 + i);
    }
    return px;
}

// Takes px in BGRA order and does not check its length against w and h. ConversionsKeepExactValues
// relies on that to build a level with too few bytes.
Image Bgra(uint32_t w, uint32_t h, std::vector<uint8_t> px) {
    Image img;
    img.format = ImageFormat::A8R8G8B8;
    img.levels.push_back({w, h, std::move(px)});
    return img;
}

} // namespace

TEST(ImageTest, StbFileTypesDecodeTopRowFirstAsBgra) {
    const int w = 5, h = 3;
    const std::vector<uint8_t> rgba = Pattern(w, h);
    // type and format are what image_get_info should report for the file, comp is how many
    // components are written. The three-component files have no alpha and are therefore expected
    // as X8R8G8B8. Only JPEG, being lossy, gets a tolerance.
    struct Case {
        Kind kind;
        ImageFileType type;
        int comp;
        ImageFormat format;
        int tolerance;
    } cases[] = {
        {Kind::Png, ImageFileType::Png, 4, ImageFormat::A8R8G8B8, 0},
        {Kind::Tga, ImageFileType::Tga, 4, ImageFormat::A8R8G8B8, 0},
        {Kind::Bmp, ImageFileType::Bmp, 3, ImageFormat::X8R8G8B8, 0},
        {Kind::Jpg, ImageFileType::Jpg, 3, ImageFormat::X8R8G8B8, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        // Keeps the first comp bytes of each RGBA pixel, so three-component files get the same
        // colours with alpha dropped.
        std::vector<uint8_t> src;
        for (int i = 0; i < w * h; ++i)
            src.insert(src.end(), rgba.begin() + i * 4, rgba.begin() + i * 4 + c.comp);
        const std::vector<uint8_t> file = Encode(c.kind, w, h, c.comp, src);
        ImageInfo info;
        ASSERT_TRUE(image_get_info(file.data(), file.size(), info));
        EXPECT_EQ(info.fileType, c.type);
        EXPECT_EQ(info.width, uint32_t(w));
        EXPECT_EQ(info.height, uint32_t(h));
        EXPECT_EQ(info.mipLevels, 1u);
        EXPECT_EQ(info.format, c.format);
        Image img;
        ASSERT_TRUE(image_decode(file.data(), file.size(), img));
        // The decoded image is A8R8G8B8 even where the info reported X8R8G8B8. These two checks
        // are fatal because the loop below indexes the pixels by that layout.
        ASSERT_EQ(img.format, ImageFormat::A8R8G8B8);
        ASSERT_EQ(img.levels[0].pixels.size(), size_t(w * h * 4));
        for (int i = 0; i < w * h; ++i) {
            const uint8_t* p = &img.levels[0].pixels[i * 4];
            // Pixel 1 is {37, 244, 65, 129} in the RGBA source and must come back as {65, 244, 37,
            // 129}. A file stored bottom row first and not flipped would fail here, as the rows
            // differ.
            EXPECT_NEAR(p[2], rgba[i * 4 + 0], c.tolerance) << "pixel " << i;
            EXPECT_NEAR(p[1], rgba[i * 4 + 1], c.tolerance) << "pixel " << i;
            EXPECT_NEAR(p[0], rgba[i * 4 + 2], c.tolerance) << "pixel " << i;
            // Alpha gets no tolerance: it is either stored without loss or filled in as 255 for
            // files that have none.
            EXPECT_EQ(p[3], c.comp == 4 ? rgba[i * 4 + 3] : 255) << "pixel " << i;
        }
    }
}

TEST(ImageTest, GreyFilesReportLuminanceFormats) {
    const std::vector<uint8_t> grey = {10, 20, 30, 40};
    std::vector<uint8_t> file = Encode(Kind::Png, 2, 2, 1, grey);
    ImageInfo info;
    ASSERT_TRUE(image_get_info(file.data(), file.size(), info));
    EXPECT_EQ(info.format, ImageFormat::L8);
    // Pairs of luminance and alpha, one pair per pixel.
    const std::vector<uint8_t> greyAlpha = {10, 1, 20, 2, 30, 3, 40, 4};
    file = Encode(Kind::Png, 2, 2, 2, greyAlpha);
    ASSERT_TRUE(image_get_info(file.data(), file.size(), info));
    EXPECT_EQ(info.format, ImageFormat::A8L8);
    // Loading in the file's own format keeps luminance and alpha.
    Image img;
    // The empty request also asks for the default size, but 2 × 2 is already a power of two, so
    // level 0 keeps the file's pixels and the first pair can be checked exactly.
    ASSERT_TRUE(image_load(file.data(), file.size(), {}, img));
    EXPECT_EQ(img.format, ImageFormat::A8L8);
    EXPECT_EQ(img.levels[0].pixels[0], 10);
    EXPECT_EQ(img.levels[0].pixels[1], 1);
}

TEST(ImageTest, NonImagesAndOtherFileTypesAreRefused) {
    // GIF and PSD are formats that stb_image can be built to read; the loader must turn them down
    // all the same.
    const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0,    0, 0, ',', 0,
                                      0,   0,   0,   1,   0,   1,   0, 0, 2, 2, 0x4c, 1, 0, ';'};
    const std::vector<uint8_t> psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0,
                                      0,   1,   0,   0,   0, 1, 0, 8, 0, 3, 0, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};
    const std::vector<uint8_t> truncatedPng = [] {
        std::vector<uint8_t> f = Encode(Kind::Png, 4, 4, 4, Pattern(4, 4));
        // Half the file keeps the signature and the start of the chunks but loses the end, so
        // decoding has to fail after a promising beginning.
        f.resize(f.size() / 2);
        return f;
    }();
    for (const auto* f : {&gif, &psd, &text, &truncatedPng}) {
        ImageInfo info;
        Image img;
        EXPECT_FALSE(image_decode(f->data(), f->size(), img));
        EXPECT_FALSE(image_load(f->data(), f->size(), {}, img));
        // The truncated PNG is left out because its first half can still hold the complete header,
        // from which the info could be read. Only its pixels are certain to be incomplete.
        if (f != &truncatedPng) {
            EXPECT_FALSE(image_get_info(f->data(), f->size(), info));
        }
    }
    ImageInfo info;
    Image img;
    // Empty input in both forms: a null pointer with size 0, and a valid pointer with size 0.
    EXPECT_FALSE(image_get_info(nullptr, 0, info));
    EXPECT_FALSE(image_decode(text.data(), 0, img));
}

// The decoder would read the missing bytes of uncompressed TGA and BMP pixel data as black.
TEST(ImageTest, ShortUncompressedFilesAreRefused) {
    // Run-length coding has to be off so that the TGA pixel data has a fixed size. The switch is a
    // global of stb_image_write, and the destructor puts it back even when an ASSERT leaves the
    // test early.
    struct NoRle {
        NoRle() { stbi_write_tga_with_rle = 0; }
        ~NoRle() { stbi_write_tga_with_rle = 1; }
    } noRle;
    for (Kind kind : {Kind::Tga, Kind::Bmp}) {
        SCOPED_TRACE(int(kind));
        // With comp 3 the BMP writer reads the four-byte pattern as packed triples. The colours
        // shift, which does not matter because only acceptance is tested, and 192 of the 256 bytes
        // are used.
        const int comp = kind == Kind::Tga ? 4 : 3;
        std::vector<uint8_t> file = Encode(kind, 8, 8, comp, Pattern(8, 8));
        Image img;
        ASSERT_TRUE(image_decode(file.data(), file.size(), img));
        // Cuts into the pixel data only: 226 of 256 bytes remain for TGA and 162 of 192 for BMP.
        file.resize(file.size() - 30);
        ImageInfo info;
        EXPECT_TRUE(image_get_info(file.data(), file.size(), info)); // the header is intact
        EXPECT_FALSE(image_decode(file.data(), file.size(), img));
        EXPECT_FALSE(image_load(file.data(), file.size(), {}, img));
    }
}

// A PNG header may claim any size; the claim is checked before anything is allocated for it.
TEST(ImageTest, HugeDimensionsInHeaderAreRefused) {
    std::vector<uint8_t> f = Encode(Kind::Png, 1, 1, 4, {1, 2, 3, 4});
    // Overwrites four bytes of the file with v, most significant byte first, as PNG stores its
    // integers.
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    // The first two sizes put one side just past the limit. The third would need 8192 × 8192 × 4
    // bytes, or 256 MiB, for level 0 alone.
    const uint32_t sizes[][2] = {{kImageMaxDimension + 1, 1}, {1, kImageMaxDimension + 1}, {8192, 8192}};
    for (const auto& s : sizes) {
        // Offset 16 follows the 8-byte signature, the 4-byte chunk length and the 4-byte chunk
        // type; the height comes directly after the width.
        put(16, s[0]); // IHDR width, big-endian
        put(20, s[1]);
        ImageInfo info;
        Image img;
        EXPECT_FALSE(image_get_info(f.data(), f.size(), info));
        EXPECT_FALSE(image_decode(f.data(), f.size(), img));
    }
}

TEST(ImageTest, PowerOfTwoRounding) {
    // Exact powers stay as they are, other values go up to the next one, and 0 gives 1 so that a
    // size is never empty.
    const uint32_t cases[][2] = {{0, 1},      {1, 1},      {2, 2},       {3, 4},      {480, 512},
                                 {513, 1024}, {640, 1024}, {1024, 1024}, {1200, 2048}};
    for (const auto& c : cases)
        EXPECT_EQ(image_next_pow2(c[0]), c[1]) << c[0];
    // Width, height and expected level count. The longer side decides: 100 × 60 goes through 100,
    // 50, 25, 12, 6, 3, 1, which is 7 levels.
    const uint32_t mips[][3] = {{1, 1, 1}, {4, 4, 3}, {128, 64, 8}, {1, 1024, 11}, {100, 60, 7}};
    for (const auto& m : mips)
        EXPECT_EQ(image_full_mip_count(m[0], m[1]), m[2]) << m[0] << "x" << m[1];
}

// The default size rounds a 100 × 60 picture up to 128 × 64, stretched, with a full chain.
TEST(ImageTest, DefaultSizeStretchesToPowerOfTwoWithFullChain) {
    const std::vector<uint8_t> file = Encode(Kind::Png, 100, 60, 4, std::vector<uint8_t>(100 * 60 * 4, 200));
    Image img;
    ImageInfo info;
    ASSERT_TRUE(image_load(file.data(), file.size(), {}, img, &info));
    EXPECT_EQ(info.width, 100u);
    EXPECT_EQ(info.height, 60u);
    EXPECT_EQ(img.format, ImageFormat::A8R8G8B8);
    // 128 halves seven times before it reaches 1, which makes 8 levels with the first.
    ASSERT_EQ(img.LevelCount(), 8u);
    uint32_t w = 128, h = 64;
    for (const ImageLevel& lv : img.levels) {
        EXPECT_EQ(lv.width, w);
        EXPECT_EQ(lv.height, h);
        EXPECT_EQ(lv.pixels.size(), size_t(w) * h * 4);
        // A flat picture stays flat through stretch and filtering.
        EXPECT_EQ(lv.pixels[0], 200);
        EXPECT_EQ(lv.pixels.back(), 200);
        // The shorter side reaches 1 first and has to stay there: level 6 is 2 × 1 and level 7 is
        // 1 × 1.
        w = std::max(1u, w / 2);
        h = std::max(1u, h / 2);
    }
    // Explicit sizes and level counts are kept.
    ImageLoadRequest req;
    req.width = 100;
    req.height = 60;
    req.mipLevels = 1;
    ASSERT_TRUE(image_load(file.data(), file.size(), req, img));
    EXPECT_EQ(img.Width(), 100u);
    EXPECT_EQ(img.Height(), 60u);
    EXPECT_EQ(img.LevelCount(), 1u);
    // More levels than the size allows are cut to the full chain, which is 7 for 100 × 60.
    req.mipLevels = 50;
    ASSERT_TRUE(image_load(file.data(), file.size(), req, img));
    EXPECT_EQ(img.LevelCount(), 7u);
}

// Area filter, hand computed: 3 pixels over 4 -> each target pixel covers 3/4 of a source pixel.
TEST(ImageTest, TriangleStretchWeighsCoveredArea) {
    const uint8_t src[12] = {0, 0, 240, 255, 0, 240, 0, 255, 240, 0, 0, 255}; // red, green, blue
    uint8_t dst[16];
    // Target pixel 1 spans source 0.75 to 1.5, a quarter of red and half of green. Divided by the
    // covered 0.75 that is 1/3 and 2/3, hence red 80 and green 160.
    image_resample_bgra(src, 3, 1, dst, 4, 1, ImageFilter::Triangle);
    const uint8_t expect[16] = {0, 0, 240, 255, 0, 160, 80, 255, 80, 160, 0, 255, 240, 0, 0, 255};
    EXPECT_EQ(std::memcmp(dst, expect, 16), 0);
    // Halving averages 2 × 2 exactly.
    const uint8_t quad[16] = {0, 0, 0, 0, 100, 100, 100, 100, 200, 200, 200, 200, 60, 60, 60, 60};
    // (0 + 100 + 200 + 60) / 4 = 90. The four bytes of each pixel are equal, so any channel can be
    // checked; the second call looks at alpha.
    image_resample_bgra(quad, 2, 2, dst, 1, 1, ImageFilter::Box);
    EXPECT_EQ(dst[0], 90);
    image_resample_bgra(quad, 2, 2, dst, 1, 1, ImageFilter::Triangle);
    EXPECT_EQ(dst[3], 90);
}

// At exactly half size, bilinear sampling meets each 2 × 2 group at its centre, so it must agree
// with the area filter to the last bit.
TEST(ImageTest, HalvingAgreesBetweenFilters) {
    const std::vector<uint8_t> src = Pattern(8, 6);
    // Halves both axes, then only the height, then only the width, so an axis that keeps its size
    // is covered too.
    for (const auto& size : {std::pair{4u, 3u}, std::pair{8u, 3u}, std::pair{4u, 6u}}) {
        std::vector<uint8_t> area(size.first * size.second * 4), linear(area.size());
        image_resample_bgra(src.data(), 8, 6, area.data(), size.first, size.second, ImageFilter::Triangle);
        image_resample_bgra(src.data(), 8, 6, linear.data(), size.first, size.second, ImageFilter::Linear);
        EXPECT_EQ(area, linear) << size.first << "x" << size.second;
    }
}

TEST(ImageTest, OtherFilters) {
    const uint8_t src[8] = {0, 0, 0, 0, 200, 200, 200, 200};
    uint8_t dst[16];
    // Each source pixel is repeated twice, so the step from 0 to 200 lies between target pixels 1
    // and 2.
    image_resample_bgra(src, 2, 1, dst, 4, 1, ImageFilter::Point);
    EXPECT_EQ(dst[4], 0);
    EXPECT_EQ(dst[8], 200);
    image_resample_bgra(src, 2, 1, dst, 4, 1, ImageFilter::Linear);
    EXPECT_EQ(dst[0], 0);  // clamped at the edge
    EXPECT_EQ(dst[4], 50); // centre 0.75 in target space -> 0.25 of the way
    EXPECT_EQ(dst[8], 150);
    EXPECT_EQ(dst[12], 200);
    // No scaling: source pixel 1 lands on target pixel 1. dst still holds the linear result, with
    // 150 and 200 in the last two pixels, so the zeros below show that the uncovered part is
    // written and not skipped.
    image_resample_bgra(src, 2, 1, dst, 4, 1, ImageFilter::None);
    EXPECT_EQ(dst[4], 200);
    EXPECT_EQ(dst[8], 0); // outside the source: transparent black
    EXPECT_EQ(dst[15], 0);
}

TEST(ImageTest, MipChainAveragesLevelByLevel) {
    // 4 × 2: two 2 × 2 quads averaging 40 and 100, then 70.
    std::vector<uint8_t> px(4 * 2 * 4);
    // Row by row, so the left quad is 10, 70, 50, 30 (sum 160) and the right quad is 40, 160, 100,
    // 100 (sum 400).
    const uint8_t v[8] = {10, 70, 40, 160, 50, 30, 100, 100};
    for (int i = 0; i < 8; ++i)
        std::memset(&px[i * 4], v[i], 4);
    Image img = Bgra(4, 2, px);
    // A count of 0 asks for the full chain: 4 × 2, 2 × 1, 1 × 1.
    ASSERT_TRUE(image_generate_mips(img, 0, ImageFilter::Triangle));
    ASSERT_EQ(img.LevelCount(), 3u);
    EXPECT_EQ(img.levels[1].width, 2u);
    EXPECT_EQ(img.levels[1].height, 1u);
    EXPECT_EQ(img.levels[1].pixels[0], 40);
    EXPECT_EQ(img.levels[1].pixels[4], 100);
    EXPECT_EQ(img.levels[2].pixels[0], 70);
    // The count includes level 0, and the levels already present are not kept beyond it: a chain
    // of three becomes one of two.
    ASSERT_TRUE(image_generate_mips(img, 2, ImageFilter::Triangle));
    EXPECT_EQ(img.LevelCount(), 2u);
}

// Levels of odd sizes: each target pixel averages the area it covers.
TEST(ImageTest, MipChainOfOddSize) {
    std::vector<uint8_t> px(5 * 4, 0);
    // Byte 16 starts the fifth and last pixel, the only one that is not 0.
    std::memset(&px[16], 250, 4);
    Image img = Bgra(5, 1, px);
    ASSERT_TRUE(image_generate_mips(img, 0, ImageFilter::Triangle));
    // Sides are halved rounding down: 5, 2, 1. Level 1 therefore has to share five pixels between
    // two, 2.5 each.
    ASSERT_EQ(img.LevelCount(), 3u);
    EXPECT_EQ(img.levels[1].width, 2u);
    EXPECT_EQ(img.levels[1].pixels[0], 0);
    EXPECT_EQ(img.levels[1].pixels[4], 100); // (0.5 * 0 + 0 + 250) / 2.5
    EXPECT_EQ(img.levels[2].pixels[0], 50);
}

TEST(ImageTest, StretchWithoutFilterKeepsPixelsTopLeft) {
    const std::vector<uint8_t> file = Encode(Kind::Png, 3, 3, 4, std::vector<uint8_t>(3 * 3 * 4, 255));
    ImageLoadRequest req;
    // The size is left at its default, so 3 × 3 becomes 4 × 4, but without a filter the picture is
    // placed and not stretched.
    req.filter = ImageFilter::None;
    req.mipLevels = 1;
    Image img;
    ASSERT_TRUE(image_load(file.data(), file.size(), req, img));
    ASSERT_EQ(img.Width(), 4u);
    const auto& p = img.levels[0].pixels;
    // The index is (row * 4 + column) * 4 + 3, the alpha byte. The source is fully opaque, so
    // alpha 0 marks pixels that the picture does not reach.
    EXPECT_EQ(p[(0 * 4 + 2) * 4 + 3], 255);
    EXPECT_EQ(p[(0 * 4 + 3) * 4 + 3], 0); // column 3 lies outside the picture
    EXPECT_EQ(p[(3 * 4 + 0) * 4 + 3], 0); // so does row 3
}

TEST(ImageTest, ConversionsKeepExactValues) {
    // 0 and 255 survive every format's channels; A8 drops colour, X formats force alpha.
    const std::vector<uint8_t> px = {0, 255, 255, 0, 255, 0, 0, 255}; // yellow transparent, blue opaque
    const Image src = Bgra(2, 1, px);
    // back is the pixel data expected after converting to f and returning to BGRA, so it shows
    // what the format loses. Formats without alpha turn the transparent yellow opaque, and L8
    // returns its one value in all three colour channels.
    struct Case {
        ImageFormat f;
        std::vector<uint8_t> back;
    } cases[] = {
        {ImageFormat::A8R8G8B8, px},
        {ImageFormat::X8R8G8B8, {0, 255, 255, 255, 255, 0, 0, 255}},
        {ImageFormat::R5G6B5, {0, 255, 255, 255, 255, 0, 0, 255}},
        {ImageFormat::A1R5G5B5, px},
        {ImageFormat::A4R4G4B4, px},
        {ImageFormat::A8R3G3B2, px},
        {ImageFormat::A8, {0, 0, 0, 0, 0, 0, 0, 255}},
        {ImageFormat::A8B8G8R8, px},
        {ImageFormat::L8, {236, 236, 236, 255, 19, 19, 19, 255}}, // Rec. 709 weights
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.f));
        Image conv;
        ASSERT_TRUE(image_convert(src, c.f, conv));
        EXPECT_EQ(conv.format, c.f);
        std::vector<uint8_t> back;
        ASSERT_TRUE(image_level_to_bgra(conv.format, conv.levels[0], back));
        EXPECT_EQ(back, c.back);
    }
    Image conv;
    // The unused bits of X formats are ones.
    ASSERT_TRUE(image_convert(src, ImageFormat::X8R8G8B8, conv));
    EXPECT_EQ(conv.levels[0].pixels[3], 0xff);
    ASSERT_TRUE(image_convert(src, ImageFormat::X1R5G5B5, conv));
    // The 16-bit pixel is stored low byte first, so its unused top bit is bit 7 of byte 1.
    EXPECT_EQ(conv.levels[0].pixels[1] & 0x80, 0x80);
    EXPECT_FALSE(image_convert(src, ImageFormat::Unknown, conv));
    // A level whose byte count does not fit its size is refused.
    Image broken = Bgra(2, 2, px);
    // px holds two pixels, 8 bytes, where 2 × 2 needs 16.
    EXPECT_FALSE(image_convert(broken, ImageFormat::A8, conv));
}

TEST(ImageTest, ByteChannelFormatsKeepEveryValue) {
    // Every byte value in every channel: 8-bit channels convert without any rounding.
    std::vector<uint8_t> px(256 * 4);
    // For channel c of pixel p, i is 4p + c and the value is 29p + 7c modulo 256. As 29 is odd,
    // the 256 pixels give each channel all 256 values once.
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = uint8_t(i * 7 + i / 4);
    struct Case {
        ImageFormat f;
        uint32_t bytesPerPixel;
    } cases[] = {{ImageFormat::A8R8G8B8, 4}, {ImageFormat::X8R8G8B8, 4}, {ImageFormat::A8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<uint32_t>(c.f));
        ImageLevel level;
        ASSERT_TRUE(image_level_from_bgra(c.f, 16, 16, px.data(), level));
        ASSERT_EQ(level.pixels.size(), 256u * c.bytesPerPixel);
        std::vector<uint8_t> back;
        ASSERT_TRUE(image_level_to_bgra(c.f, level, back));
        ASSERT_EQ(back.size(), px.size());
        for (size_t i = 0; i < 256; ++i) {
            const uint8_t* in = &px[i * 4];
            const uint8_t* out = &back[i * 4];
            // The stored bytes are checked as well as the round trip, since two errors that cancel
            // out would pass a round trip alone.
            switch (c.f) {
            case ImageFormat::A8R8G8B8:
                EXPECT_EQ(std::memcmp(in, out, 4), 0) << i;
                EXPECT_EQ(std::memcmp(in, &level.pixels[i * 4], 4), 0) << i;
                break;
            case ImageFormat::X8R8G8B8:
                EXPECT_EQ(std::memcmp(in, out, 3), 0) << i;
                EXPECT_EQ(out[3], 255) << i;
                EXPECT_EQ(level.pixels[i * 4 + 3], 255) << i; // the unused byte is ones
                break;
            // Only A8 gets here: one stored byte per pixel, taken from alpha, with the colour
            // returned as 0.
            default:
                EXPECT_EQ(level.pixels[i], in[3]) << i;
                EXPECT_EQ(out[0] | out[1] | out[2], 0) << i;
                EXPECT_EQ(out[3], in[3]) << i;
                break;
            }
        }
        // A level whose bytes do not fit its size is refused.
        level.pixels.pop_back();
        EXPECT_FALSE(image_level_to_bgra(c.f, level, back));
    }
}

TEST(ImageTest, AChainInAnotherFormatIsMadeFromTheFilesPixels) {
    // Each level is the A8R8G8B8 chain's level converted: no level is made from another
    // converted level.
    Image file = Bgra(8, 8, Pattern(8, 8));
    std::vector<uint8_t> dds;
    ASSERT_TRUE(image_write_dds(file, dds));
    // The reference chain is loaded without a format change; the DDS holds only level 0, so the
    // other three levels are generated.
    ImageLoadRequest plain;
    plain.format = ImageFormat::A8R8G8B8;
    Image chain;
    ASSERT_TRUE(image_load(dds.data(), dds.size(), plain, chain));
    ASSERT_EQ(chain.LevelCount(), 4u);
    EXPECT_EQ(chain.levels[0].pixels, file.levels[0].pixels);
    for (ImageFormat f : {ImageFormat::DXT5, ImageFormat::DXT1, ImageFormat::A8, ImageFormat::A4R4G4B4}) {
        SCOPED_TRACE(static_cast<uint32_t>(f));
        ImageLoadRequest req;
        req.format = f;
        Image got, expected;
        ASSERT_TRUE(image_load(dds.data(), dds.size(), req, got));
        // Converting the finished reference chain gives the expected bytes. If the loader built a
        // level from an already compressed or reduced one, its rounding would build up and the
        // bytes could differ.
        ASSERT_TRUE(image_convert(chain, f, expected));
        ASSERT_EQ(got.LevelCount(), expected.LevelCount());
        for (uint32_t l = 0; l < got.LevelCount(); ++l)
            EXPECT_EQ(got.levels[l].pixels, expected.levels[l].pixels) << "level " << l;
    }
}

TEST(ImageTest, LoadToCompressedFormatRoundsToBlocks) {
    const std::vector<uint8_t> file = Encode(Kind::Tga, 6, 6, 4, Pattern(6, 6));
    ImageLoadRequest req;
    req.format = ImageFormat::DXT5;
    Image img;
    ASSERT_TRUE(image_load(file.data(), file.size(), req, img));
    EXPECT_EQ(img.format, ImageFormat::DXT5);
    ASSERT_EQ(img.LevelCount(), 4u); // 8, 4, 2, 1
    // DXT5 stores each 4 × 4 block in 16 bytes: 8 × 8 takes four blocks, while 4 × 4, 2 × 2 and 1
    // × 1 each take one.
    const size_t bytes[] = {64, 16, 16, 16};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(img.levels[i].pixels.size(), bytes[i]) << i;
    // Explicit tiny sizes still hold a whole block.
    req.width = 2;
    req.height = 1;
    // A compressed format overrides even an explicit size: 2 × 1 is rounded up to 4 × 4.
    ASSERT_TRUE(image_load(file.data(), file.size(), req, img));
    EXPECT_EQ(img.Width(), 4u);
    EXPECT_EQ(img.Height(), 4u);
}

TEST(ImageTest, DdsLevelsAreUsedWhenSizeAndFormatMatch) {
    // A file whose level 1 is deliberately not the average of level 0: the file's levels win.
    Image file;
    file.format = ImageFormat::A8;
    file.levels.push_back({4, 4, std::vector<uint8_t>(16, 10)});
    file.levels.push_back({2, 2, std::vector<uint8_t>(4, 99)});
    std::vector<uint8_t> dds;
    ASSERT_TRUE(image_write_dds(file, dds));
    ImageLoadRequest req;
    req.format = ImageFormat::A8;
    Image img;
    ASSERT_TRUE(image_load(dds.data(), dds.size(), req, img));
    // The file brings two levels, and a full chain for 4 × 4 has three, so the loader has to add
    // the 1 × 1 level.
    ASSERT_EQ(img.LevelCount(), 3u);
    EXPECT_EQ(img.levels[1].pixels[0], 99);
    EXPECT_EQ(img.levels[2].pixels[0], 99); // generated from the file's last level
    // Another format: the file's levels are converted, not regenerated.
    req.format = ImageFormat::A8R8G8B8;
    ASSERT_TRUE(image_load(dds.data(), dds.size(), req, img));
    // Alpha is now byte 3, and A8 has no colour, so byte 0 is 0. A regenerated level would show 10
    // here.
    EXPECT_EQ(img.levels[1].pixels[3], 99);
    EXPECT_EQ(img.levels[1].pixels[0], 0);
    // A different size: level 0 is stretched and the chain is rebuilt from it.
    req.width = 8;
    req.height = 8;
    ASSERT_TRUE(image_load(dds.data(), dds.size(), req, img));
    ASSERT_EQ(img.LevelCount(), 4u);
    // Level 1 is 4 × 4 and holds 10 from the stretched level 0; the file's 99 no longer appears.
    EXPECT_EQ(img.levels[1].pixels[3], 10);
}

TEST(ImageTest, LoadRefusesOversizedRequests) {
    const std::vector<uint8_t> file = Encode(Kind::Png, 2, 2, 4, Pattern(2, 2));
    ImageLoadRequest req;
    // Only the width is given, so one side over the limit must be enough for a refusal.
    req.width = kImageMaxDimension * 2;
    Image img;
    EXPECT_FALSE(image_load(file.data(), file.size(), req, img));
    req.width = 8192;
    req.height = 8192;
    EXPECT_FALSE(image_load(file.data(), file.size(), req, img));
    // Back to a small size, so that the unknown format is the only reason left to refuse.
    req.width = 4;
    req.height = 4;
    req.format = static_cast<ImageFormat>(12345);
    EXPECT_FALSE(image_load(file.data(), file.size(), req, img));
}
