/*
 * Tests reading, writing and converting DDS images and the coding of single DXT blocks. DdsBuilder
 * assembles a file in memory from a header and a payload that need not agree, so the same helper
 * yields valid, oversized and cut files. A file goes through image_get_info, which judges the
 * header, and image_decode, which also needs the data to be there; ToBgra then brings a decoded
 * level to B, G, R, A bytes for comparison. Later tests add generated mip levels, the writer and
 * image_load, which also converts to a requested format.
 */
#include "Platform/ImageDds.h"
#include "Platform/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace plat;

namespace {

// Writes a DDS header field by field so that tests can make it lie.
struct DdsBuilder {
    // The defaults describe a 4×4 image without a pixel format; a test sets one through Rgb or
    // FourCC, or in the fields directly.
    uint32_t headerSize = 124;
    uint32_t flags = 0x1007;
    uint32_t width = 4, height = 4;
    uint32_t depth = 0;
    uint32_t mipCount = 0;
    uint32_t pfSize = 32;
    uint32_t pfFlags = 0;
    uint32_t fourCC = 0;
    uint32_t bits = 0, r = 0, g = 0, b = 0, a = 0;
    uint32_t caps = 0x1000, caps2 = 0;
    std::vector<uint8_t> payload;

    // Stores the value lowest byte first whatever the host's order: 0x1007 becomes 07 10 00 00.
    // The caller must leave four bytes from the offset on, as nothing is checked here.
    static void Put(std::vector<uint8_t>& v, size_t at, uint32_t x) {
        for (int i = 0; i < 4; ++i)
            v[at + i] = uint8_t(x >> (8 * i));
    }

    DdsBuilder& Rgb(uint32_t bitCount, uint32_t rm, uint32_t gm, uint32_t bm, uint32_t am) {
        pfFlags = 0x40 | (am ? 0x1 : 0);
        bits = bitCount, r = rm, g = gm, b = bm, a = am;
        return *this;
    }
    // Takes exactly four characters, without the terminator. The flags are replaced, so masks left
    // by an earlier Rgb stay in the header but are no longer announced.
    DdsBuilder& FourCC(const char* cc) {
        pfFlags = 0x4;
        std::memcpy(&fourCC, cc, 4);
        return *this;
    }
    DdsBuilder& Size(uint32_t w, uint32_t h) {
        width = w, height = h;
        return *this;
    }
    // Raises the flag along with the count, and changes no data: the levels below the first must
    // be in the payload already or be missing on purpose.
    DdsBuilder& Mips(uint32_t n) {
        flags |= 0x20000;
        mipCount = n;
        return *this;
    }
    DdsBuilder& Data(std::vector<uint8_t> d) {
        payload = std::move(d);
        return *this;
    }

    // Leaves the builder as it is, so a test can change one field and build again. The 128 bytes
    // are the 4-byte magic and the 124-byte header; what is not put stays zero.
    std::vector<uint8_t> Build() const {
        std::vector<uint8_t> f(128 + payload.size(), 0);
        std::memcpy(f.data(), "DDS ", 4);
        Put(f, 4, headerSize);
        Put(f, 8, flags);
        Put(f, 12, height);
        Put(f, 16, width);
        Put(f, 24, depth);
        Put(f, 28, mipCount);
        Put(f, 76, pfSize);
        Put(f, 80, pfFlags);
        Put(f, 84, fourCC);
        Put(f, 88, bits);
        Put(f, 92, r);
        Put(f, 96, g);
        Put(f, 100, b);
        Put(f, 104, a);
        Put(f, 108, caps);
        Put(f, 112, caps2);
        std::copy(payload.begin(), payload.end(), f.begin() + 128);
        return f;
    }
};

// Steps of 7 modulo 256 do not repeat within 256 bytes, so data read from a wrong offset shows up.
std::vector<uint8_t> Bytes(size_t n, uint8_t start = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(start + i * 7);
    return v;
}

std::vector<uint8_t> ToBgra(const Image& img, size_t level = 0) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(image_level_to_bgra(img.format, img.levels.at(level), out));
    return out;
}

} // namespace

TEST(ImageDdsTest, UncompressedFormatsDecodeToBgra) {
    // Stored pixels are little-endian words. For A4R4G4B4 the bytes 0x21, 0x43 form 0x4321, so
    // blue 1, green 2, red 3 and alpha 4 widen by 17 to 17, 34, 51 and 68. For R5G6B5 0xF81F has
    // red and blue full and green zero. Where there is no alpha, 255 is expected.
    struct Case {
        const char* name;
        DdsBuilder dds;
        std::vector<uint8_t> pixel; // one pixel as stored
        ImageFormat format;
        uint8_t expect[4]; // B, G, R, A
    } cases[] = {
        {"A8R8G8B8",
         DdsBuilder().Rgb(32, 0xff0000, 0xff00, 0xff, 0xff000000u),
         {10, 20, 30, 40},
         ImageFormat::A8R8G8B8,
         {10, 20, 30, 40}},
        {"X8R8G8B8",
         DdsBuilder().Rgb(32, 0xff0000, 0xff00, 0xff, 0),
         {10, 20, 30, 40},
         ImageFormat::X8R8G8B8,
         {10, 20, 30, 255}},
        {"A8B8G8R8",
         DdsBuilder().Rgb(32, 0xff, 0xff00, 0xff0000, 0xff000000u),
         {10, 20, 30, 40},
         ImageFormat::A8B8G8R8,
         {30, 20, 10, 40}},
        {"R8G8B8",
         DdsBuilder().Rgb(24, 0xff0000, 0xff00, 0xff, 0),
         {10, 20, 30},
         ImageFormat::R8G8B8,
         {10, 20, 30, 255}},
        {"R5G6B5",
         DdsBuilder().Rgb(16, 0xf800, 0x07e0, 0x001f, 0),
         {0x1f, 0xf8},
         ImageFormat::R5G6B5,
         {255, 0, 255, 255}},
        {"A1R5G5B5",
         DdsBuilder().Rgb(16, 0x7c00, 0x03e0, 0x001f, 0x8000),
         {0xe0, 0x03},
         ImageFormat::A1R5G5B5,
         {0, 255, 0, 0}},
        {"A4R4G4B4",
         DdsBuilder().Rgb(16, 0x0f00, 0x00f0, 0x000f, 0xf000),
         {0x21, 0x43},
         ImageFormat::A4R4G4B4,
         {17, 34, 51, 68}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> data;
        for (int i = 0; i < 16; ++i)
            data.insert(data.end(), c.pixel.begin(), c.pixel.end());
        const std::vector<uint8_t> file = c.dds.Data(data).Build();
        ImageInfo info;
        ASSERT_TRUE(image_get_info(file.data(), file.size(), info));
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.fileType, ImageFileType::Dds);
        EXPECT_EQ(info.mipLevels, 1u);
        Image img;
        ASSERT_TRUE(image_decode(file.data(), file.size(), img));
        const std::vector<uint8_t> px = ToBgra(img);
        EXPECT_EQ(std::vector<uint8_t>(px.begin(), px.begin() + 4),
                  std::vector<uint8_t>(c.expect, c.expect + 4));
    }
}

// Alpha-only textures read as black with alpha; luminance replicates into r, g, b.
TEST(ImageDdsTest, AlphaAndLuminanceFormats) {
    DdsBuilder a8;
    a8.pfFlags = 0x2;
    a8.bits = 8;
    a8.a = 0xff;
    const std::vector<uint8_t> fa = a8.Data(Bytes(16, 100)).Build();
    ImageInfo info;
    ASSERT_TRUE(image_get_info(fa.data(), fa.size(), info));
    EXPECT_EQ(info.format, ImageFormat::A8);
    Image img;
    ASSERT_TRUE(image_decode(fa.data(), fa.size(), img));
    std::vector<uint8_t> px = ToBgra(img);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 100);
    // Some writers mark alpha-only data with the alpha-pixels flag instead.
    a8.pfFlags = 0x1;
    const std::vector<uint8_t> fa2 = a8.Build();
    ASSERT_TRUE(image_get_info(fa2.data(), fa2.size(), info));
    EXPECT_EQ(info.format, ImageFormat::A8);

    DdsBuilder l8;
    l8.pfFlags = 0x20000;
    l8.bits = 8;
    // The luminance mask goes into the red field; green and blue masks stay zero.
    l8.r = 0xff;
    const std::vector<uint8_t> fl = l8.Data(Bytes(16, 90)).Build();
    ASSERT_TRUE(image_decode(fl.data(), fl.size(), img));
    EXPECT_EQ(img.format, ImageFormat::L8);
    px = ToBgra(img);
    EXPECT_EQ(px[0], 90);
    EXPECT_EQ(px[1], 90);
    EXPECT_EQ(px[2], 90);
    EXPECT_EQ(px[3], 255);
}

TEST(ImageDdsTest, MipLevelsAreReadInOrder) {
    // 8×4 A8: levels 8×4, 4×2, 2×1, 1×1 = 32 + 8 + 2 + 1 bytes.
    DdsBuilder d;
    d.pfFlags = 0x2, d.bits = 8, d.a = 0xff;
    const std::vector<uint8_t> data = Bytes(43);
    const std::vector<uint8_t> file = d.Size(8, 4).Mips(4).Data(data).Build();
    Image img;
    ASSERT_TRUE(image_decode(file.data(), file.size(), img));
    ASSERT_EQ(img.LevelCount(), 4u);
    const uint32_t sizes[4][2] = {{8, 4}, {4, 2}, {2, 1}, {1, 1}};
    // The offset advances by the size each decoded level really has, so a level of the wrong
    // length also shifts the comparison of those after it.
    size_t offset = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(img.levels[i].width, sizes[i][0]);
        EXPECT_EQ(img.levels[i].height, sizes[i][1]);
        const size_t n = img.levels[i].pixels.size();
        EXPECT_EQ(img.levels[i].pixels,
                  std::vector<uint8_t>(data.begin() + offset, data.begin() + offset + n));
        offset += n;
    }
    // A count beyond the full chain is cut to the chain.
    const std::vector<uint8_t> lying = d.Mips(200).Build();
    ImageInfo info;
    ASSERT_TRUE(image_get_info(lying.data(), lying.size(), info));
    // The payload still has just the 43 bytes of four levels, so following the 200 would run out
    // of data.
    EXPECT_EQ(info.mipLevels, 4u);
    ASSERT_TRUE(image_decode(lying.data(), lying.size(), img));
    EXPECT_EQ(img.LevelCount(), 4u);
}

TEST(ImageDdsTest, LyingOrTruncatedFilesAreRefused) {
    const DdsBuilder good = DdsBuilder().Rgb(32, 0xff0000, 0xff00, 0xff, 0xff000000u).Data(Bytes(64));
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool infoOk; // the header alone may be fine while the data is short
    };
    std::vector<Case> cases;
    // The builder comes by value, so each case bends its own copy of the good file. Cases that
    // leave infoOk out expect the header alone to be refused.
    auto add = [&](const char* name, DdsBuilder d, bool infoOk = false) {
        cases.push_back({name, d.Build(), infoOk});
    };
    {
        DdsBuilder d = good;
        d.payload.resize(63);
        add("top level one byte short", d, true);
    }
    {
        DdsBuilder d = good;
        // Three levels of 4×4 need 64 + 16 + 4 = 84 bytes, and the payload has 64.
        d.Mips(3);
        add("mip levels missing", d, true);
    }
    {
        DdsBuilder d = good;
        d.Size(4096, 4096);
        add("size far beyond the data", d, true);
    }
    {
        DdsBuilder d = good;
        d.headerSize = 100;
        add("wrong header size", d);
    }
    {
        DdsBuilder d = good;
        d.pfSize = 0;
        add("wrong pixel-format size", d);
    }
    {
        DdsBuilder d = good;
        d.Size(0, 4);
        add("zero width", d);
    }
    {
        DdsBuilder d = good;
        // In 32 bits, 4 times 0x80000000 wraps to 0, so a size check made on the wrapped product
        // would find the data sufficient.
        d.Size(4, 0x80000000u);
        add("huge height", d);
    }
    {
        DdsBuilder d = good;
        // With height 1 the pixel count is small, so it is the limit on a side that has to refuse
        // this.
        d.Size(kImageMaxDimension + 4, 1);
        add("width over the limit", d);
    }
    {
        DdsBuilder d = good;
        // Four times the pixels of the 4096×4096 case: that header is still accepted, this one is
        // not.
        d.Size(8192, 8192);
        add("too many pixels", d);
    }
    {
        DdsBuilder d = good;
        d.FourCC("DX10");
        add("extended header", d);
    }
    {
        DdsBuilder d = good;
        d.FourCC("ATI2");
        add("unknown four-cc", d);
    }
    {
        DdsBuilder d = good;
        d.Rgb(32, 0xff, 0xff, 0xff, 0);
        add("unknown masks", d);
    }
    {
        DdsBuilder d = good;
        d.caps2 = 0x200 | 0xfc00;
        add("cube map", d);
    }
    {
        DdsBuilder d = good;
        d.caps2 = 0x200000;
        add("volume", d);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageInfo info;
        EXPECT_EQ(image_get_info(c.file.data(), c.file.size(), info), c.infoOk);
        Image img;
        EXPECT_FALSE(image_decode(c.file.data(), c.file.size(), img));
        EXPECT_FALSE(image_load(c.file.data(), c.file.size(), {}, img));
    }
    // Every prefix of a valid file: never read past the end.
    const std::vector<uint8_t> file = good.Build();
    // The file has 192 bytes, so the cuts fall in the magic, in the header and in the pixels, and
    // n = 0 is an empty input.
    for (size_t n = 0; n < file.size(); ++n) {
        Image img;
        EXPECT_FALSE(image_decode(file.data(), n, img)) << n;
    }
    Image img;
    EXPECT_TRUE(image_decode(file.data(), file.size(), img));
}

namespace {

// A DXT1 block holds two 5:6:5 colours, low byte first, then one byte of 2-bit indices per row
// with the leftmost pixel in the lowest bits. DXT3 and DXT5 put eight bytes of alpha in front of
// that.
std::vector<uint8_t> Block(std::initializer_list<uint8_t> b) {
    return std::vector<uint8_t>(b);
}

} // namespace

TEST(ImageDdsTest, Dxt1FourAndThreeColourBlocks) {
    // c0 red (0xF800) > c1 blue (0x001F): four colours; indices 0,1,2,3 on the first row.
    const std::vector<uint8_t> four = Block({0x00, 0xf8, 0x1f, 0x00, 0xe4, 0, 0, 0});
    uint8_t px[64];
    image_dxt_decode_block(ImageFormat::DXT1, four.data(), px);
    // Index 2 lies a third of the way from c0 to c1, so red is 2 × 255 / 3 = 170 and blue 85;
    // index 3 is the reverse.
    const uint8_t row0[16] = {0, 0, 255, 255, 255, 0, 0, 255, 85, 0, 170, 255, 170, 0, 85, 255};
    EXPECT_EQ(std::memcmp(px, row0, 16), 0);
    // Second row uses index 0 (red) everywhere.
    EXPECT_EQ(px[16 + 2], 255);
    // c0 <= c1: three colours and transparent black for index 3.
    const std::vector<uint8_t> three = Block({0x1f, 0x00, 0x00, 0xf8, 0xe4, 0, 0, 0});
    image_dxt_decode_block(ImageFormat::DXT1, three.data(), px);
    // Index 2 is now the average of both colours, 255 / 2 cut to 127.
    const uint8_t row3[16] = {255, 0, 0, 255, 0, 0, 255, 255, 127, 0, 127, 255, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(px, row3, 16), 0);
}

TEST(ImageDdsTest, Dxt3AndDxt5Alpha) {
    uint8_t px[64];
    // DXT3: explicit 4-bit alpha, low nibble first.
    std::vector<uint8_t> b3 = Block({0x0f, 0x8f, 0, 0, 0, 0, 0, 0, 0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0});
    image_dxt_decode_block(ImageFormat::DXT3, b3.data(), px);
    // The bytes 0x0f, 0x8f read as nibbles 15, 0, 15, 8, and each is multiplied by 17: 255, 0,
    // 255, 136.
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[7], 0);
    EXPECT_EQ(px[11], 255);
    EXPECT_EQ(px[15], 136);
    EXPECT_EQ(px[2], 255); // red
    // DXT5: a0 = 200 > a1 = 100, indices 0, 1, 2 -> 200, 100, (6*200 + 100)/7.
    std::vector<uint8_t> b5 =
        Block({200, 100, 0x08 | (2 << 6), 0, 0, 0, 0, 0, 0x00, 0xf8, 0x00, 0xf8, 0, 0, 0, 0});
    image_dxt_decode_block(ImageFormat::DXT5, b5.data(), px);
    // Alpha indices have 3 bits: the third byte holds 0 in bits 0 to 2, 1 in bits 3 to 5 and the
    // low two bits of 2 in bits 6 and 7.
    EXPECT_EQ(px[3], 200);
    EXPECT_EQ(px[7], 100);
    // 1300 / 7 is 185.7, so the result must be rounded to nearest, not cut.
    EXPECT_EQ(px[11], 186);
    // a0 <= a1: six steps plus 0 (index 6) and 255 (index 7).
    std::vector<uint8_t> b5b = Block({10, 20, 6 | (7 << 3), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    image_dxt_decode_block(ImageFormat::DXT5, b5b.data(), px);
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(px[7], 255);
}

TEST(ImageDdsTest, DxtEncodeRoundTrips) {
    // Colours exact in 5:6:5 survive; DXT1 keeps transparent pixels transparent.
    uint8_t src[64];
    for (int i = 0; i < 16; ++i) {
        const bool red = (i % 2) == 0;
        src[i * 4 + 0] = red ? 0 : 255;
        src[i * 4 + 1] = 0;
        src[i * 4 + 2] = red ? 255 : 0;
        src[i * 4 + 3] = uint8_t(i < 8 ? 255 : 0);
    }
    uint8_t block[16];
    uint8_t out[64];
    image_dxt_encode_block(ImageFormat::DXT1, src, block);
    image_dxt_decode_block(ImageFormat::DXT1, block, out);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        // A transparent DXT1 pixel decodes to index 3, black, so its former colour is lost and
        // only alpha can be compared.
        if (i < 8)
            EXPECT_EQ(std::memcmp(out + i * 4, src + i * 4, 4), 0);
        else
            EXPECT_EQ(out[i * 4 + 3], 0);
    }
    // DXT3 keeps multiples of 17; DXT5 keeps two alpha values exactly.
    for (int i = 0; i < 16; ++i)
        src[i * 4 + 3] = uint8_t(17 * i);
    image_dxt_encode_block(ImageFormat::DXT3, src, block);
    image_dxt_decode_block(ImageFormat::DXT3, block, out);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i * 4 + 3], 17 * i);
    for (int i = 0; i < 16; ++i)
        src[i * 4 + 3] = uint8_t(i % 3 ? 40 : 220);
    // With two distinct alphas, 220 and 40 can be the block's two end values, so no pixel needs an
    // interpolated one.
    image_dxt_encode_block(ImageFormat::DXT5, src, block);
    image_dxt_decode_block(ImageFormat::DXT5, block, out);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i * 4 + 3], src[i * 4 + 3]);
        // Unlike in DXT1, colour here does not depend on alpha, so the colours must survive in
        // each pixel.
        EXPECT_EQ(std::memcmp(out + i * 4, src + i * 4, 3), 0);
    }
}

TEST(ImageDdsTest, CompressedFileKeepsBlocksAndDecodes) {
    // 8×8 DXT1 with 2 levels: 4 blocks + 1 block.
    std::vector<uint8_t> data;
    // The first index byte counts from 0 to 4, so the blocks differ and a swapped or skipped one
    // is noticed.
    for (int i = 0; i < 5; ++i) {
        const std::vector<uint8_t> b = Block({0x00, 0xf8, 0x1f, 0x00, uint8_t(i), 0, 0, 0});
        data.insert(data.end(), b.begin(), b.end());
    }
    const std::vector<uint8_t> file = DdsBuilder().FourCC("DXT1").Size(8, 8).Mips(2).Data(data).Build();
    ImageInfo info;
    ASSERT_TRUE(image_get_info(file.data(), file.size(), info));
    EXPECT_EQ(info.format, ImageFormat::DXT1);
    EXPECT_EQ(info.mipLevels, 2u);
    Image img;
    ASSERT_TRUE(image_decode(file.data(), file.size(), img));
    EXPECT_EQ(img.format, ImageFormat::DXT1);
    // Level 0 is four blocks of 8 bytes, kept as they are in the file; nothing is decoded until
    // image_convert.
    EXPECT_EQ(img.levels[0].pixels, std::vector<uint8_t>(data.begin(), data.begin() + 32));
    Image rgba;
    ASSERT_TRUE(image_convert(img, ImageFormat::A8R8G8B8, rgba));
    ASSERT_EQ(rgba.LevelCount(), 2u);
    EXPECT_EQ(rgba.levels[1].width, 4u);
    EXPECT_EQ(rgba.levels[0].pixels[2], 255); // red, index 0

    // A 2×2 level still occupies a whole block.
    const std::vector<uint8_t> small = DdsBuilder().FourCC("DXT5").Size(2, 2).Data(Bytes(16)).Build();
    ASSERT_TRUE(image_decode(small.data(), small.size(), img));
    EXPECT_EQ(img.levels[0].pixels.size(), 16u);
    const std::vector<uint8_t> shortSmall = DdsBuilder().FourCC("DXT5").Size(2, 2).Data(Bytes(15)).Build();
    EXPECT_FALSE(image_decode(shortSmall.data(), shortSmall.size(), img));
}

TEST(ImageDdsTest, WriterRoundTripsEveryFormat) {
    const ImageFormat formats[] = {
        ImageFormat::A8R8G8B8, ImageFormat::X8R8G8B8, ImageFormat::R8G8B8, ImageFormat::R5G6B5,
        ImageFormat::A1R5G5B5, ImageFormat::A4R4G4B4, ImageFormat::A8,     ImageFormat::L8,
        ImageFormat::A8L8,     ImageFormat::DXT1,     ImageFormat::DXT3,   ImageFormat::DXT5,
    };
    Image src;
    src.format = ImageFormat::A8R8G8B8;
    src.levels.push_back({8, 4, Bytes(8 * 4 * 4, 3)});
    // The 0 asks for the full chain, which for 8×4 is four levels.
    ASSERT_TRUE(image_generate_mips(src, 0, ImageFilter::Box));
    for (ImageFormat f : formats) {
        SCOPED_TRACE(static_cast<uint32_t>(f));
        Image conv;
        ASSERT_TRUE(image_convert(src, f, conv));
        std::vector<uint8_t> file;
        ASSERT_TRUE(image_write_dds(conv, file));
        ImageInfo info;
        ASSERT_TRUE(image_get_info(file.data(), file.size(), info));
        EXPECT_EQ(info.format, f);
        EXPECT_EQ(info.width, 8u);
        EXPECT_EQ(info.height, 4u);
        EXPECT_EQ(info.mipLevels, 4u);
        Image back;
        ASSERT_TRUE(image_decode(file.data(), file.size(), back));
        EXPECT_EQ(back.format, f);
        ASSERT_EQ(back.LevelCount(), conv.LevelCount());
        // Compared with the converted image, not the source: conversion may lose precision, but
        // writing and reading back may not.
        for (uint32_t i = 0; i < back.LevelCount(); ++i)
            EXPECT_EQ(back.levels[i].pixels, conv.levels[i].pixels);
    }
    // A level of the wrong size is not written.
    Image bad = src;
    // Half of 8 is 4, so a width of 3 breaks the chain while the pixels stay those of 4×2.
    bad.levels[1].width = 3;
    std::vector<uint8_t> file;
    EXPECT_FALSE(image_write_dds(bad, file));
}

// Levels narrower than a block still decode, cropped to their size.
TEST(ImageDdsTest, CompressedLevelsSmallerThanABlock) {
    // 6×6 DXT1 with 3 levels: 2×2 blocks, then 1 block for 3×3 and 1 for 1×1.
    std::vector<uint8_t> data;
    for (int i = 0; i < 6; ++i) {
        const std::vector<uint8_t> b = Block({0x00, 0xf8, 0x1f, 0x00, 0x55, 0x55, 0x55, 0x55}); // all blue
        data.insert(data.end(), b.begin(), b.end());
    }
    const std::vector<uint8_t> file = DdsBuilder().FourCC("DXT1").Size(6, 6).Mips(3).Data(data).Build();
    Image img;
    ASSERT_TRUE(image_decode(file.data(), file.size(), img));
    ASSERT_EQ(img.LevelCount(), 3u);
    EXPECT_EQ(img.levels[1].width, 3u);
    std::vector<uint8_t> px = ToBgra(img, 1);
    // The level is stored as a whole 4×4 block, but the output has just 3×3 pixels.
    ASSERT_EQ(px.size(), 3u * 3u * 4u);
    for (size_t i = 0; i < px.size(); i += 4)
        EXPECT_EQ(px[i], 255); // blue
    // The byte dropped holds the last row's indices of the 1×1 level's block, which no visible
    // pixel uses; the block must still be complete.
    data.resize(data.size() - 1);
    const std::vector<uint8_t> cut = DdsBuilder().FourCC("DXT1").Size(6, 6).Mips(3).Data(data).Build();
    EXPECT_FALSE(image_decode(cut.data(), cut.size(), img));
}

// Same size and format: the file's blocks reach the texture untouched, without a second lossy pass.
TEST(ImageDdsTest, LoadPassesMatchingBlocksThrough) {
    const std::vector<uint8_t> blk = Block({0x12, 0x9a, 0x34, 0x21, 0x1b, 0xe4, 0x6c, 0x93});
    const std::vector<uint8_t> file = DdsBuilder().FourCC("DXT1").Size(4, 4).Data(blk).Build();
    ImageLoadRequest req;
    // Size and mip count are left at their defaults, which here give the file's 4×4 and a full
    // chain.
    req.format = ImageFormat::DXT1;
    Image img;
    ASSERT_TRUE(image_load(file.data(), file.size(), req, img));
    ASSERT_EQ(img.LevelCount(), 3u); // 4×4, 2×2, 1×1 generated below the file's level
    EXPECT_EQ(img.levels[0].pixels, blk);
    EXPECT_EQ(img.levels[1].pixels.size(), 8u);
}

// An alpha-only file asked for in a compressed format keeps its alpha (as far as 4 bits go).
TEST(ImageDdsTest, AlphaOnlyFileIntoDxt3) {
    DdsBuilder a8;
    a8.pfFlags = 0x2, a8.bits = 8, a8.a = 0xff;
    std::vector<uint8_t> alpha(16);
    for (int i = 0; i < 16; ++i)
        alpha[i] = uint8_t(17 * i);
    const std::vector<uint8_t> file = a8.Data(alpha).Build();
    ImageLoadRequest req;
    req.format = ImageFormat::DXT3;
    req.mipLevels = 1;
    Image img;
    ImageInfo info;
    ASSERT_TRUE(image_load(file.data(), file.size(), req, img, &info));
    // The info describes the file as it came, so it names A8 although the image was converted.
    EXPECT_EQ(info.format, ImageFormat::A8);
    EXPECT_EQ(img.format, ImageFormat::DXT3);
    const std::vector<uint8_t> px = ToBgra(img);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(px[i * 4 + 3], 17 * i);
        // An alpha-only pixel has black for its colour, and the conversion must not bring in
        // another.
        EXPECT_EQ(px[i * 4 + 2], 0);
    }
}
