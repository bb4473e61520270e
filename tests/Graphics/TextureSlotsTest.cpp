/*
 * Checks how the graphics device loads textures into numbered slots and shares them through a
 * cache keyed by name. Files come from an in-memory opener that also logs each path asked for, so
 * a test can tell a cache hit from another read. A load resolves the name, looks in the cache,
 * reads and decodes the file, creates the texture and puts it into a slot; -1 stands for failure.
 * Batched loads hand out their slots first and have their texels in place once the batch has
 * ended. The last tests cover the small reference and region types, one of them through the global
 * device.
 */
#include "Graphics/GraphicsDevice.h"
#include "Graphics/TextureFileOpener.h"
#include "Platform/GlContext.h"
#include "Platform/GlDevice.h"
#include "Platform/GlTexture.h"
#include "Platform/Image.h"
#include "Platform/Path.h"
#include "Support/GlTestContext.h"
#include "Support/GraphicsTestFiles.h"
#include "Support/SceneTestDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// Each test gets its own device with a 64 x 48 screen, separate from the global one, so slot
// numbers start at 0 and the cache is empty. Without a window the tests are skipped.
class TextureSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (GlTestContext::Window() == nullptr)
            GTEST_SKIP() << "no window";
        // A fatal failure inside a helper only leaves the helper, so the wrapper is needed to end
        // the set-up here as well.
        ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48, gfx));
        auto o = std::make_unique<MemoryFileOpener>();
        // The device takes ownership of the opener below. The plain pointer is kept so that tests
        // can add files later, and is good only while the device holds the opener.
        opener = o.get();
        opener->asked = &asked;
        gfx.SetTextureFileOpener(std::move(o));
    }
    void TearDown() override { gfx.Shutdown(); }

    // Names are logged as resolved paths, so the expected entries have to go through the same
    // resolution before they are compared.
    std::string Full(const std::string& name) {
        std::string p;
        EXPECT_TRUE(TextureFileOpener::ResolvePath(name, p));
        return p;
    }

    GraphicsDevice gfx;
    MemoryFileOpener* opener = nullptr;
    std::vector<std::string> asked;
};

// Each load takes a slot of its own, 0 and 1, but both slots point to one texture. The name is
// stored in lower case, which is what lets the two spellings meet in the cache.
TEST_F(TextureSlotsTest, NamesDifferingInCaseShareOneTextureAndOneCacheEntry) {
    opener->AddTexture("data\\foo.dds", TestDds(4, 4, 1, false));
    TextureSlot a = gfx.LoadTexture("Data\\Foo.DDS", false);
    TextureSlot b = gfx.LoadTexture("data\\foo.dds", false);
    ASSERT_EQ(0, a);
    ASSERT_EQ(1, b);
    EXPECT_EQ(gfx.GetTexture(a).texture, gfx.GetTexture(b).texture);
    EXPECT_EQ("data\\foo.dds", gfx.GetTexture(a).name);
    EXPECT_EQ(1u, gfx.TextureCacheSize());
    // Read once, as first named: the ".cache" variant, then the file itself.
    EXPECT_EQ((std::vector<std::string>{Full("Data\\Foo.DDS") + ".cache", Full("Data\\Foo.DDS")}), asked);
}

// A preload goes through a slot for a moment and leaves just the cache entry. The later load,
// spelt with other capitals, finds that entry and takes slot 0, which is free again.
TEST_F(TextureSlotsTest, APreloadHoldsNoSlotAndALaterLoadReadsNoFile) {
    opener->AddTexture("data\\orb.dds", TestDds(4, 4, 1, false));
    gfx.PreloadTexture("data\\orb.dds", false);
    const std::size_t reads = asked.size();
    EXPECT_EQ(nullptr, gfx.GetTexture(0).texture) << "the preload gave its slot back";
    EXPECT_EQ(1u, gfx.TextureCacheSize());
    const TextureSlot slot = gfx.LoadTexture("Data\\Orb.dds", false);
    EXPECT_EQ(0, slot);
    EXPECT_NE(nullptr, gfx.GetTexture(slot).texture);
    EXPECT_EQ(reads, asked.size()) << "the cached picture is not read again";

    // A picture that cannot be read leaves nothing behind.
    gfx.PreloadTexture("data\\missing.dds", false);
    EXPECT_EQ(1u, gfx.TextureCacheSize());
}

// The extension is replaced whatever its case, and before the cached variant is looked for, so the
// first path tried ends in ".tga.cache". The slot count stays at 0 because a failed load must not
// leave even an empty slot behind.
TEST_F(TextureSlotsTest, PsdNamesAreReadAsTgaAndFailuresLeaveNothingBehind) {
    EXPECT_EQ(-1, gfx.LoadTexture("pics\\a.PSD", false));
    EXPECT_EQ((std::vector<std::string>{Full("pics\\a.tga") + ".cache", Full("pics\\a.tga")}), asked);
    EXPECT_EQ(0u, gfx.TextureSlotCount());
    EXPECT_EQ(0u, gfx.TextureCacheSize());

    // Bytes that are no image also fail without a slot or a cache entry.
    opener->AddTexture("bad.dds", {1, 2, 3});
    EXPECT_EQ(-1, gfx.LoadTexture("bad.dds", false));
    EXPECT_EQ(0u, gfx.TextureSlotCount());
    EXPECT_EQ(0u, gfx.TextureCacheSize());
}

// The two files differ in size, so the width tells which was read: 8 comes from the ".cache"
// variant, 4 would come from the plain file.
TEST_F(TextureSlotsTest, CacheFileIsPreferred) {
    opener->AddTexture("x.dds", TestDds(4, 4, 1, false, 0xFF00FF00u));
    opener->AddTexture("x.dds.cache", TestDds(8, 8, 1, false, 0xFFFF0000u));
    TextureSlot s = gfx.LoadTexture("x.dds", false);
    ASSERT_GE(s, 0);
    EXPECT_EQ(8, gfx.GetTexture(s).width);
}

// The name is refused on length alone; the empty log shows that not even the ".cache" variant was
// looked for.
TEST_F(TextureSlotsTest, OverlongNamesAreRefusedBeforeAnyRead) {
    EXPECT_EQ(-1, gfx.LoadTexture(std::string(2000, 'a') + ".dds", false));
    EXPECT_TRUE(asked.empty());
}

struct MipCase {
    const char* name;
    uint32_t fileLevels;
    uint32_t expected;
};

// A file with one level gets a full chain, which for 4 x 4 is 4, 2 and 1, so three levels. A file
// that brings two levels keeps exactly those, and ".nomipmap" in the name holds the texture at
// one.
TEST_F(TextureSlotsTest, MipChainFollowsTheFileAndTheNoMipmapMark) {
    const MipCase cases[] = {
        {"m\\x.nomipmap.dds", 1, 1}, // kept at one level
        {"m\\x.dds", 1, 3},          // a full chain is built for 4 x 4
        {"m\\y.dds", 2, 2},          // the file's own chain
    };
    for (const MipCase& c : cases) {
        opener->AddTexture(c.name, TestDds(4, 4, c.fileLevels, false));
        TextureSlot s = gfx.LoadTexture(c.name, false);
        ASSERT_GE(s, 0) << c.name;
        EXPECT_EQ(c.expected, gfx.GetTexture(s).texture->GetLevelCount()) << c.name;
    }
}

// Every level of a texture as the GL holds it.
std::vector<std::vector<uint8_t>> ReadLevels(plat::GlTexture& texture) {
    std::vector<std::vector<uint8_t>> levels;
    for (uint32_t l = 0; l < texture.GetLevelCount(); ++l) {
        plat::GlSurfaceDesc desc;
        plat::GlLockedRect locked;
        EXPECT_FALSE(plat::GlFailed(texture.GetLevelDesc(l, &desc)));
        EXPECT_FALSE(plat::GlFailed(texture.LockRect(l, &locked, plat::kGlLockReadOnly)));
        // Compressed formats store rows of 4 x 4 blocks, so the number of stored rows is not the
        // height: a DXT5 level 8 texels high has 2. Multiplying the pitch by the height would read
        // past the end of the locked data.
        const uint32_t rows = plat::GlTexture::RowCount(texture.GetFormat(), desc.height);
        levels.emplace_back(locked.bits, locked.bits + size_t(locked.pitch) * rows);
        texture.UnlockRect(l);
    }
    return levels;
}

std::vector<uint8_t> PatternDds(uint32_t w, uint32_t h, uint32_t levels) {
    plat::Image img;
    img.format = plat::ImageFormat::A8R8G8B8;
    // Width and height are halved for each level but never fall below 1, as in a normal mip chain;
    // 16 x 8 is followed by 8 x 4.
    for (uint32_t l = 0; l < levels; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        plat::ImageLevel level{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
        for (size_t i = 0; i < level.pixels.size(); ++i)
            level.pixels[i] = uint8_t(i * 13 + l * 71 + i / 5);
        img.levels.push_back(std::move(level));
    }
    std::vector<uint8_t> out;
    EXPECT_TRUE(plat::image_write_dds(img, out));
    return out;
}

// Loads the same bytes once directly and once in a batch, then compares every level. Size, format
// and level count must be right while the batch is still open; the texels are compared only after
// it has ended.
TEST_F(TextureSlotsTest, BatchedLoadsFillTheSameTexturesAsDirectLoads) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool compressed;
    };
    // The cases cover a chain to be built, a compressed request with a chain, a file with its own
    // two levels, and a compressed request held at one level.
    const Case cases[] = {
        {"a.dds", PatternDds(32, 16, 1), false},
        {"b.dds", PatternDds(16, 16, 1), true},
        {"c.dds", PatternDds(8, 8, 2), false},
        {"d.nomipmap.dds", PatternDds(16, 8, 1), true},
    };
    for (const Case& c : cases) {
        // The two directories give each file two names. Under one name the batched load would find
        // the direct one in the cache and nothing would be decoded in the batch.
        opener->AddTexture(std::string("direct\\") + c.name, c.bytes);
        opener->AddTexture(std::string("batch\\") + c.name, c.bytes);
    }
    std::vector<TextureSlot> direct;
    for (const Case& c : cases)
        direct.push_back(gfx.LoadTexture(std::string("direct\\") + c.name, c.compressed));
    gfx.BeginTextureBatch();
    std::vector<TextureSlot> batched;
    for (const Case& c : cases)
        batched.push_back(gfx.LoadTexture(std::string("batch\\") + c.name, c.compressed));
    // Made at once at their final shape; a second load of a name shares the texture.
    for (size_t i = 0; i < batched.size(); ++i) {
        ASSERT_GE(batched[i], 0) << cases[i].name;
        const TextureRef a = gfx.GetTexture(direct[i]);
        const TextureRef b = gfx.GetTexture(batched[i]);
        EXPECT_EQ(b.width, a.width);
        EXPECT_EQ(b.height, a.height);
        EXPECT_EQ(b.texture->GetLevelCount(), a.texture->GetLevelCount());
        EXPECT_EQ(b.texture->GetFormat(), a.texture->GetFormat());
    }
    const TextureSlot again = gfx.LoadTexture("batch\\a.dds", false);
    EXPECT_EQ(gfx.GetTexture(again).texture, gfx.GetTexture(batched[0]).texture);
    gfx.EndTextureBatch();
    for (size_t i = 0; i < batched.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ReadLevels(*gfx.GetTexture(batched[i]).texture),
                  ReadLevels(*gfx.GetTexture(direct[i]).texture));
    }
    // After the batch, loads are direct again.
    opener->AddTexture("late.dds", PatternDds(4, 4, 1));
    const TextureSlot late = gfx.LoadTexture("late.dds", false);
    ASSERT_GE(late, 0);
    // A 4 x 4 file with one level ends up with three, and they can be read without any call to end
    // a batch.
    EXPECT_EQ(ReadLevels(*gfx.GetTexture(late).texture).size(), 3u);
}

// The header is enough to create the texture, so a batched load hands out a slot before the
// failure is known. Ending the batch must then empty each slot that shares the failed texture and
// drop its cache entry, leaving the good file as the only one.
TEST_F(TextureSlotsTest, ABatchedFileThatCannotBeDecodedLeavesNothingBehind) {
    // The header reads, the texels are missing: only the decode finds out.
    std::vector<uint8_t> tga(18 + 10, 0);
    // Uncompressed true colour, 4 x 4 texels of 32 bits: 64 bytes are promised and 10 are there.
    tga[2] = 2;
    tga[12] = 4;
    tga[14] = 4;
    tga[16] = 32;
    opener->AddTexture("short.tga", tga);
    opener->AddTexture("good.dds", PatternDds(4, 4, 1));
    EXPECT_EQ(-1, gfx.LoadTexture("short.tga", false)) << "a direct load fails at once";
    gfx.BeginTextureBatch();
    const TextureSlot bad = gfx.LoadTexture("short.tga", false);
    const TextureSlot twice = gfx.LoadTexture("short.tga", false);
    const TextureSlot good = gfx.LoadTexture("good.dds", false);
    EXPECT_GE(bad, 0);
    gfx.EndTextureBatch();
    EXPECT_TRUE(gfx.GetTexture(bad).IsEmpty());
    // The second load shared the first one's texture, so emptying only the slot that started the
    // decode would not be enough.
    EXPECT_TRUE(gfx.GetTexture(twice).IsEmpty());
    EXPECT_FALSE(gfx.GetTexture(good).IsEmpty());
    EXPECT_EQ(1u, gfx.TextureCacheSize());
    // Ending a batch that is not open does nothing.
    gfx.EndTextureBatch();
    EXPECT_FALSE(gfx.GetTexture(good).IsEmpty());
}

// Releasing succeeds for any slot within the table, even one already free, and fails outside it.
// Two slots exist here, so 2 is the first number out of range. Reading is more lenient: a number
// outside the table simply gives an empty reference.
TEST_F(TextureSlotsTest, SlotsAreReusedAndOutOfRangeSlotsAreHarmless) {
    opener->AddTexture("a.dds", TestDds(4, 4, 1, false));
    opener->AddTexture("b.dds", TestDds(4, 4, 1, false));
    TextureSlot a = gfx.LoadTexture("a.dds", false);
    TextureSlot b = gfx.LoadTexture("b.dds", false);
    ASSERT_EQ(0, a);
    ASSERT_EQ(1, b);
    EXPECT_TRUE(gfx.ReleaseTexture(a));
    EXPECT_TRUE(gfx.ReleaseTexture(a)) << "releasing a free slot";
    EXPECT_TRUE(gfx.GetTexture(a).IsEmpty());
    // The first free slot is used before the table grows, so the new reference goes to 0 while
    // slot 1 still holds the same texture.
    EXPECT_EQ(0, gfx.LoadTexture("b.dds", false)) << "the cached texture goes into the free slot";
    EXPECT_TRUE(gfx.GetTexture(-1).IsEmpty());
    EXPECT_TRUE(gfx.GetTexture(99).IsEmpty());
    EXPECT_FALSE(gfx.ReleaseTexture(-1));
    EXPECT_FALSE(gfx.ReleaseTexture(2));
}

// The cache goes by name and not by the kind of load. The opaque request therefore receives the
// texture made by the first load, still in A8R8G8B8 with its alpha channel.
TEST_F(TextureSlotsTest, CachedNameKeepsItsFirstKind) {
    opener->AddTexture("k.dds", TestDds(4, 4, 1, false));
    TextureSlot a = gfx.LoadTexture("k.dds", false);
    TextureSlot b = gfx.LoadTextureOpaque("K.dds", false);
    ASSERT_GE(b, 0);
    EXPECT_EQ(gfx.GetTexture(a).texture, gfx.GetTexture(b).texture);
    EXPECT_EQ(plat::GlFormat::A8R8G8B8, gfx.GetTexture(b).texture->GetFormat());
}

// A file that holds nothing but alpha is recognised from its contents and kept as A8, while an
// ordinary colour file is not marked. Drawing code needs the mark, because such a texture has no
// colour of its own.
TEST_F(TextureSlotsTest, AlphaOnlyFilesAreMarked) {
    opener->AddTexture("a8.dds", TestDds(4, 4, 1, true, 0x80000000u));
    opener->AddTexture("rgb.dds", TestDds(4, 4, 1, false));
    TextureRef a8 = gfx.GetTexture(gfx.LoadTexture("a8.dds", false));
    ASSERT_FALSE(a8.IsEmpty());
    EXPECT_TRUE(a8.IsAlphaOnly());
    EXPECT_EQ(plat::GlFormat::A8, a8.texture->GetFormat());
    TextureRef rgb = gfx.GetTexture(gfx.LoadTexture("rgb.dds", false));
    EXPECT_FALSE(rgb.IsAlphaOnly());

    // Only the part about an explicit DXT3 request depends on this format; the checks above have
    // already run on every device.
    if (!gfx.GetDevice()->CheckDeviceFormat(0, plat::GlResourceType::Texture, plat::GlFormat::Dxt3))
        GTEST_SKIP() << "no S3TC";
    opener->AddTexture("a8b.dds", TestDds(4, 4, 1, true, 0x80000000u));
    TextureRef dxt = gfx.GetTexture(
        gfx.LoadTextureEx("a8b.dds", plat::GlFormat::Dxt3, 0, plat::GlPool::Managed, -1, -1, 0));
    ASSERT_FALSE(dxt.IsEmpty());
    // A device that holds A8 keeps alpha-only files in A8 whatever was asked.
    EXPECT_EQ(plat::GlFormat::A8, dxt.texture->GetFormat());
    EXPECT_TRUE(dxt.IsAlphaOnly());
}

// The sides are rounded up to the next power of two, 100 to 128 and 60 to 64, and the picture is
// scaled to fit rather than padded.
TEST_F(TextureSlotsTest, ImagesAreStretchedToPowersOfTwo) {
    opener->AddTexture("npot.dds", TestDds(100, 60, 1, false, 0xFF102030u));
    TextureRef t = gfx.GetTexture(gfx.LoadTexture("npot.dds", false));
    ASSERT_FALSE(t.IsEmpty());
    EXPECT_EQ(128, t.width);
    EXPECT_EQ(64, t.height);
    plat::GlLockedRect r;
    ASSERT_EQ(plat::kGlOk, t.texture->LockRect(0, &r, plat::kGlLockReadOnly));
    // B, G, R, A in memory; the stretch fills the whole texture.
    EXPECT_EQ(0x30, r.bits[0]);
    // The red byte of the last texel: row 63, column 127 at 4 bytes per texel, then 2 past blue
    // and green. Padding would have left something other than 0x10 there.
    EXPECT_EQ(0x10, r.bits[63 * r.pitch + 127 * 4 + 2]);
    t.texture->UnlockRect(0);
}

// A compressed request is held in DXT5 blocks, except on a software rasteriser, which would decode
// a block for every texel it samples and so holds plain texels; blocks asked for by format are
// uploaded there all the same. Each samples back its colour.
TEST_F(TextureSlotsTest, CompressedRequestsUploadBlocksThatSampleBack) {
    if (gfx.GetTextureFormat(TextureFormatKind::SmoothAlpha, true) != plat::GlFormat::Dxt5)
        GTEST_SKIP() << "no S3TC";
    const bool software = gfx.GetDevice()->GetContext()->IsSoftware();
    EXPECT_EQ(!software, gfx.UsesCompressedFormats());
    opener->AddTexture("c.dds", TestDds(8, 8, 1, false, 0xFFFF0000u));
    opener->AddTexture("d.dds", TestDds(8, 8, 1, false, 0xFF0000FFu));
    struct Case {
        TextureRef texture;
        plat::GlFormat format;
        uint32_t colour;
    };
    // The textures are loaded while the table is being built. The first goes through the general
    // compressed request, whose format depends on the rasteriser; the second names DXT5 outright
    // and gets it on both.
    const Case cases[] = {
        {gfx.GetTexture(gfx.LoadTexture("c.dds", true)),
         software ? plat::GlFormat::A8R8G8B8 : plat::GlFormat::Dxt5, 0xFFFF0000u},
        {gfx.GetTexture(gfx.LoadTextureEx("d.dds", plat::GlFormat::Dxt5, 0, plat::GlPool::Managed, -1, -1, 0)),
         plat::GlFormat::Dxt5, 0xFF0000FFu},
    };
    plat::GlDevice* d = gfx.GetDevice();
    for (const Case& c : cases) {
        ASSERT_FALSE(c.texture.IsEmpty());
        EXPECT_EQ(c.format, c.texture.texture->GetFormat());
        // A full chain for 8 x 8 is 8, 4, 2 and 1.
        EXPECT_EQ(4u, c.texture.texture->GetLevelCount());
        ASSERT_TRUE(gfx.BeginScene());
        gfx.Clear();
        d->SetTexture(0, c.texture.texture);
        // Vertices of this kind are already in screen space, so the quad from 0 to 8 covers the
        // first 8 x 8 pixels without any matrix being set.
        d->SetFvf(plat::kGlFvfXyzRhwDiffuseTex1);
        auto quad = GlTestQuad(0, 0, 8, 8, 0xFFFFFFFFu);
        ASSERT_EQ(plat::kGlOk,
                  d->DrawPrimitiveUp(plat::GlPrimitive::TriangleList, 2, quad.data(), sizeof(GlTestVertex)));
        std::vector<uint32_t> px;
        ASSERT_EQ(plat::kGlOk, d->ReadBackBuffer(&px));
        gfx.EndScene();
        // Row 4, column 4 of a screen 64 pixels wide, which is well inside the quad. White
        // vertices leave the texture's colour unchanged.
        EXPECT_EQ(c.colour, px[4 * 64 + 4]);
    }
}

// A number from 0 upwards asks for that very slot, and the table grows to reach it: asking for 7
// with three slots in use makes eight and leaves 3 to 6 empty. An occupied slot is refused, -1
// means the first free one, and other negative numbers fail.
TEST_F(TextureSlotsTest, RenderTexturesGoIntoTheRequestedSlot) {
    opener->AddTexture("a.dds", TestDds(4, 4, 1, false));
    // An empty name makes a blank texture of the given size without reading a file; these three
    // occupy slots 0 to 2.
    for (int i = 0; i < 3; ++i)
        gfx.LoadTextureEx(std::string(), plat::GlFormat::A8R8G8B8, 0, plat::GlPool::Managed, 4, 4, 1);
    ASSERT_EQ(3u, gfx.TextureSlotCount());
    EXPECT_EQ(7, gfx.CreateRenderTexture(7));
    EXPECT_EQ(8u, gfx.TextureSlotCount());
    EXPECT_TRUE(gfx.GetTexture(3).IsEmpty());
    // The render texture takes its width from the screen, which is 64 wide here.
    EXPECT_EQ(64, gfx.GetTexture(7).width);
    EXPECT_EQ(-1, gfx.CreateRenderTexture(7)) << "occupied";
    EXPECT_EQ(-1, gfx.CreateRenderTexture(-2));
    EXPECT_EQ(3, gfx.CreateRenderTexture(-1));
    EXPECT_EQ(0u, gfx.TextureCacheSize()) << "blank textures are not cached";
}

// These textures are made without a file, so they have no name, and they get a single level.
TEST_F(TextureSlotsTest, AlphaTexturesAreBlankAndAlphaOnlyFormat) {
    TextureSlot s = gfx.CreateAlphaTexture(16, 8);
    ASSERT_GE(s, 0);
    TextureRef t = gfx.GetTexture(s);
    EXPECT_EQ(plat::GlFormat::A8, t.texture->GetFormat());
    EXPECT_EQ(1u, t.texture->GetLevelCount());
    EXPECT_EQ(16, t.width);
    EXPECT_TRUE(t.name.empty());
}

// A failure is not remembered, so the placeholder can still appear once its file is there. After a
// success the same slot is returned and no file is read again.
TEST_F(TextureSlotsTest, PlaceholderIsLoadedOnceAndRetriedAfterAFailure) {
    EXPECT_EQ(-1, gfx.GetNullImage());
    size_t reads = asked.size();
    EXPECT_EQ(-1, gfx.GetNullImage());
    EXPECT_GT(asked.size(), reads) << "a failed placeholder load is tried again";
    opener->AddTexture("data\\visual\\system\\NullImage.dds", TestDds(4, 4, 1, false));
    TextureSlot s = gfx.GetNullImage();
    ASSERT_GE(s, 0);
    reads = asked.size();
    EXPECT_EQ(s, gfx.GetNullImage());
    EXPECT_EQ(reads, asked.size());
    EXPECT_EQ("data\\visual\\system\\nullimage.dds", gfx.GetNullImageTexture().name);
}

// A reference without a texture is copied as a fresh one: the old name and size are dropped, so
// stale values cannot travel along with it.
TEST(TextureRefTest, CopiesOfEmptyReferencesStayEmpty) {
    TextureRef empty;
    empty.name = "stale";
    empty.width = 5;
    TextureRef copy(empty);
    EXPECT_TRUE(copy.name.empty());
    EXPECT_EQ(0, copy.width);
    EXPECT_FALSE(copy.IsAlphaOnly());
}

// Without an explicit pivot the middle of the region is used, so 16 x 8 gives (8, 4). FromEdges
// takes left, top, right and bottom and subtracts, here 30 - 10 = 20 and 25 - 20 = 5, and keeps
// the pivot it is given.
TEST(TextureRegionTest, Constructors) {
    TextureRegion d;
    EXPECT_EQ(-1, d.slot);
    EXPECT_EQ(1.0f, d.width);
    TextureRegion half(2, 10, 20, 16, 8);
    EXPECT_EQ(8.0f, half.pivotX);
    EXPECT_EQ(4.0f, half.pivotY);
    TextureRegion edges = TextureRegion::FromEdges(2, 10, 20, 30, 25, 1, 2);
    EXPECT_EQ(20.0f, edges.width);
    EXPECT_EQ(5.0f, edges.height);
    EXPECT_EQ(1.0f, edges.pivotX);
}

} // namespace

namespace {

// A region built from a slot alone looks up the texture's size in the global device, so this test
// starts that device instead of using the fixture's own. It then covers the whole 32 x 16 texture
// with the pivot in the middle, at (16, 8).
TEST(TextureRegionTest, WholeTextureRegionOfTheProgramsDevice) {
    if (GlTestContext::Window() == nullptr)
        GTEST_SKIP() << "no window";
    ASSERT_NO_FATAL_FAILURE(StartTestDevice(64, 48));
    TextureSlot slot = gGraphicsDevice.CreateAlphaTexture(32, 16);
    TextureRegion whole(slot);
    EXPECT_EQ(slot, whole.slot);
    EXPECT_EQ(0.0f, whole.left);
    EXPECT_EQ(32.0f, whole.width);
    EXPECT_EQ(16.0f, whole.height);
    EXPECT_EQ(16.0f, whole.pivotX);
    EXPECT_EQ(8.0f, whole.pivotY);
    // A missing image id reads as a default region.
    EXPECT_EQ(-1, gGraphicsDevice.GetImageTable()[12345].slot);
    // There is no fixture to tidy up here, so the test shuts the global device down itself.
    gGraphicsDevice.Shutdown();
}

} // namespace
