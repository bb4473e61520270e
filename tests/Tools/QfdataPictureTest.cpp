/*
 * Runs the qfdata tool's picture command on small recipes, decodes the file it writes and checks
 * chosen pixels against values worked out from the recipe. The usual path is a recipe written
 * through the fixture's directory helper, a tool run, then Decode into an image that Pixel reads;
 * recipes and results are named by relative paths. Later steps need the earlier ones, so exit
 * code, decoding and format are mostly asserted before a pixel is touched. Bad recipes are checked
 * by exit code and error text instead. The last test runs no tool and reads finished pictures out
 * of the packed data through ReadShipped.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Platform/Image.h"
#include "Support/ArchiveWriter.h"
#include "Support/ToolRunner.h"
#include "Support/ShippedData.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& path) {
    return ReadWholeFile(path.string());
}

const char* kJapaneseFont = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
const char* kEnglishFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// An empty read counts as failure before the decoder is called. PNG and DDS both go through here,
// so a successful decode doesn't tell which of the two was written.
bool Decode(const fs::path& file, plat::Image& image) {
    const std::string dds = Slurp(file);
    return !dds.empty() && plat::image_decode(dds.data(), dds.size(), image);
}

// A8R8G8B8 pixel as 0xAARRGGBB.
uint32_t Pixel(const plat::Image& image, uint32_t x, uint32_t y) {
    // Rows are taken as tightly packed, four bytes a pixel: in a 40 wide picture (2, 2) starts at
    // byte (2 * 40 + 2) * 4 = 328. Nothing is checked, so the image must be decoded, four bytes
    // deep and larger than x and y.
    const uint8_t* p = &image.levels[0].pixels[(static_cast<size_t>(y) * image.Width() + x) * 4];
    // Memory order is blue, green, red, alpha, so opaque red is stored as 00 00 FF FF. Each byte
    // is widened to unsigned first, as shifting 0xFF left by 24 in a plain int would run into the
    // sign bit.
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// Sum of alpha over a rectangle, for A8R8G8B8 pictures.
int Ink(const plat::Image& image, uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
    // Right and bottom are exclusive, so an empty rectangle gives 0. An int is ample for the one
    // area summed here: 25 * 35 pixels of at most 255 make 223125.
    int sum = 0;
    for (uint32_t y = t; y < b; ++y)
        for (uint32_t x = l; x < r; ++x)
            sum += static_cast<int>(Pixel(image, x, y) >> 24);
    return sum;
}

class QfdataPictureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a build without the tool reports
        // skipped tests rather than failed ones.
        if (!fs::exists(QfdataPath()))
            GTEST_SKIP() << "qfdata not built at " << QfdataPath();
    }
    // googletest makes a new fixture object for each test, so each has its own directory object.
    ArchiveTestDir dir_;
};

TEST_F(QfdataPictureTest, DrawsShapesInOrderIntoAnArgbPicture) {
    // Order matters: the half-transparent fill comes last so that it blends over both the red
    // square and the black ground. The frame's colour has only six digits and comes out opaque.
    dir_.WriteFile("shapes.recipe", "# shapes\n"
                                    "size 40 20\n"
                                    "name Shapes\n"
                                    "fill 0 0 40 20 FF000000\n"
                                    "fill 2 2 6 6 FFFF0000\n"
                                    "frame 10 2 16 8 00FF00\n"
                                    "gradient 20 0 30 2 FF000000 FFFFFFFF h\n"
                                    "circle 35 10 3 FF0000FF\n"
                                    "fill 4 4 8 8 800000FF\n");
    const ToolRun run = RunQfdata({"picture", "shapes.recipe", "out"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    plat::Image image;
    // Decode accepts DDS as well, so the signature is what proves that a recipe without a file
    // statement gives a PNG.
    ASSERT_EQ(Slurp("out/Shapes.png").substr(0, 4), "\x89PNG");
    ASSERT_TRUE(Decode("out/Shapes.png", image));
    ASSERT_EQ(plat::ImageFormat::A8R8G8B8, image.format);
    ASSERT_EQ(40u, image.Width());
    ASSERT_EQ(20u, image.Height());
    struct Case {
        uint32_t x, y, argb;
    };
    // The blend can be worked by hand. Alpha 0x80 is 128 of 255, so at (5, 5) red keeps 127 (0x7F)
    // and blue gains 128 (0x80). (7, 7) lies outside the red square, which ends before 6, and has
    // only black beneath. The circle has radius 3, so (38, 10) is on its edge while (38, 13) is
    // about 4.2 away.
    const Case cases[] = {
        {2, 2, 0xFFFF0000},   {5, 3, 0xFFFF0000},   {6, 2, 0xFF000000},   // right edge is exclusive
        {10, 2, 0xFF00FF00},  {15, 7, 0xFF00FF00},  {12, 4, 0xFF000000},  // frame leaves the inside alone
        {20, 1, 0xFF000000},  {29, 0, 0xFFFFFFFF},                        // gradient ends
        {35, 10, 0xFF0000FF}, {38, 10, 0xFF0000FF}, {38, 13, 0xFF000000}, // disc, not its square
        {5, 5, 0xFF7F0080},   {7, 7, 0xFF000080}, // half-transparent blue blended over
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.argb, Pixel(image, c.x, c.y)) << c.x << "," << c.y;
    // The ramp is black at x 20 and full white at x 29, so a linear one gives 5/9 of 255, about
    // 0x8E, at x 25. The wide bounds leave room for other rounding.
    const uint32_t middle = Pixel(image, 25, 0) & 0xFF;
    EXPECT_GT(middle, 0x60u);
    EXPECT_LT(middle, 0xA0u);
    // The same picture asked for as DDS holds the same pixels.
    const std::string recipe = Slurp("shapes.recipe");
    // Cutting at the first "name" drops the comment and the size line, which are replaced by a
    // size line and the file statement. All drawing statements are reused unchanged, so the pixels
    // must match byte for byte.
    dir_.WriteFile("shapes-dds.recipe", "size 40 20\nfile dds\n" + recipe.substr(recipe.find("name")));
    ASSERT_EQ(0, RunQfdata({"picture", "shapes-dds.recipe", "dds"}).exitCode);
    EXPECT_FALSE(fs::exists("dds/Shapes.png"));
    plat::Image fromDds;
    ASSERT_TRUE(Decode("dds/Shapes.dds", fromDds));
    EXPECT_EQ(fromDds.format, image.format);
    EXPECT_EQ(fromDds.levels[0].pixels, image.levels[0].pixels);
}

// The soft and lit shapes the bullet atlases and the scenery are drawn with.
TEST_F(QfdataPictureTest, DrawsLitAndSoftShapesWithNamedColours) {
    // Both colour names are defined before the shapes that use them; an undefined name is an
    // error, as the bad recipes below show. The shapes stand apart on a clear ground, so that each
    // can be probed alone.
    dir_.WriteFile("lit.recipe", "size 64 32\n"
                                 "name Lit\n"
                                 "colour red FF3C3C\n"
                                 "colour white FFFFFFFF\n"
                                 "orb 8 8 6 6 0 red white\n"
                                 "glow 24 8 6 6 0 80FFFFFF\n"
                                 "needle 34 8 20 6 0 red white\n"
                                 "star 8 24 7 4 0.3 45 red white\n"
                                 "ring 24 24 6 4 FF00FF00\n"
                                 "polygon FFFFFFFF 34 18 62 18 62 30 34 30 34 18 38 22 38 26 58 26 58 22 38 22\n");
    const ToolRun run = RunQfdata({"picture", "lit.recipe", "out"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    plat::Image image;
    ASSERT_TRUE(Decode("out/Lit.png", image));
    // The orb: white at its heart, red in its body, darker red at its rim, clear outside.
    EXPECT_EQ(0xFFFFFFFFu, Pixel(image, 7, 7));
    // The body sample lies about three pixels from the centre and the rim sample about five, out
    // of a radius of six. They are compared with each other, not with fixed values, so the exact
    // shading may change.
    const uint32_t body = Pixel(image, 11, 7);
    EXPECT_EQ(0xFFu, body >> 24);
    EXPECT_GT((body >> 16) & 0xFF, (body >> 8) & 0xFF);
    const uint32_t rim = Pixel(image, 13, 7);
    EXPECT_LT((rim >> 16) & 0xFF, (body >> 16) & 0xFF);
    EXPECT_EQ(0u, Pixel(image, 8, 15) >> 24);
    // The glow fades outwards and keeps its colour where it is faint (no darkening towards the
    // clear ground).
    const uint32_t middle = Pixel(image, 24, 8);
    const uint32_t faint = Pixel(image, 28, 8);
    EXPECT_GT(middle >> 24, faint >> 24);
    EXPECT_GT(faint >> 24, 0u);
    // Plainly mixing quarter-strength white into the clear ground 00000000 would store about 0x40
    // in each colour channel. Full white here means that the faintness is held in alpha alone.
    EXPECT_EQ(0xFFFFFFu, faint & 0xFFFFFF);
    // The needle: its head at (34, 8), its tail narrowing along +x to nothing at 54.
    EXPECT_EQ(0xFFu, Pixel(image, 34, 8) >> 24);
    // Half way along, the axis is still solid but three pixels beside it is clear, which shows the
    // narrowing. (56, 8) lies beyond the tip at 34 + 20 = 54.
    EXPECT_EQ(0xFFu, Pixel(image, 44, 8) >> 24);
    EXPECT_EQ(0u, Pixel(image, 44, 11) >> 24);
    EXPECT_EQ(0u, Pixel(image, 56, 8) >> 24);
    // The star turned by 45 degrees: points on the diagonals, none along the axes.
    EXPECT_GT(Pixel(image, 11, 27) >> 24, 0x80u);
    // Six pixels out along x is within the star's reach of 7, where an unturned four-pointed star
    // would have a point.
    EXPECT_EQ(0u, Pixel(image, 14, 24) >> 24);
    // The ring is strongest on its line and clear in its middle.
    EXPECT_EQ(0u, Pixel(image, 24, 24) >> 24);
    EXPECT_GT(Pixel(image, 30, 24) >> 24, 0xC0u);
    // The polygon's two loops leave a hole (even-odd).
    EXPECT_EQ(0xFFFFFFFFu, Pixel(image, 35, 19));
    // The points form one list, and each loop closes by repeating its first point. The line from
    // (34, 18) to (38, 22) is thus walked there and back and cancels out, which is why (35, 19) on
    // that line is solid. (48, 24) is inside both loops, an even count, so it stays clear.
    EXPECT_EQ(0u, Pixel(image, 48, 24) >> 24);
}

TEST_F(QfdataPictureTest, ScatterIsTheSameForTheSameSeedOnly) {
    // Each call rewrites the same recipe with another seed, and the separate output folders keep
    // the pictures apart. The checks inside are EXPECT because ASSERT returns without a value and
    // can't be used in a lambda that returns one.
    const auto draw = [&](const char* seed, const char* out) {
        dir_.WriteFile("dots.recipe", std::string("size 32 32\nname Dots\nscatter 0 0 32 32 12 ") + seed +
                                          " 1 3 FFFFFFFF\n");
        EXPECT_EQ(0, RunQfdata({"picture", "dots.recipe", out}).exitCode);
        plat::Image image;
        EXPECT_TRUE(Decode(std::string(out) + "/Dots.png", image));
        // After a failed decode there may be no level to index, so an empty vector is returned;
        // the EXPECT above has already failed the test by then.
        return image.levels.empty() ? std::vector<uint8_t>() : image.levels[0].pixels;
    };
    const std::vector<uint8_t> a = draw("7", "a");
    EXPECT_EQ(a, draw("7", "b"));
    EXPECT_NE(a, draw("8", "c"));
}

TEST_F(QfdataPictureTest, AlphaOnlyPictureKeepsCoverage) {
    // The second fill is opaque black yet must give 0xFF, so coverage comes from alpha and not
    // from brightness. It starts at x 2, leaving the first fill's 0x80 at x 0 and 1.
    dir_.WriteFile("mask.recipe",
                   "size 8 4\nformat a8\nname Mask\nfill 0 0 4 4 80FFFFFF\nfill 2 0 4 4 FF000000\n");
    const ToolRun run = RunQfdata({"picture", "mask.recipe", "out"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    plat::Image image;
    // There is no file statement here, and the a8 format still comes out as DDS.
    ASSERT_TRUE(Decode("out/Mask.dds", image));
    ASSERT_EQ(plat::ImageFormat::A8, image.format);
    ASSERT_EQ(8u, image.Width());
    const std::vector<uint8_t>& a = image.levels[0].pixels;
    // One byte per pixel makes the index equal to x in the top row; x 5 is right of both fills,
    // which end at 4.
    EXPECT_EQ(0x80, a[0]);
    EXPECT_EQ(0xFF, a[2]);
    EXPECT_EQ(0x00, a[5]);
}

TEST_F(QfdataPictureTest, WritesOnePicturePerLanguageWithItsOwnText) {
    ASSERT_TRUE(fs::exists(kJapaneseFont) && fs::exists(kEnglishFont)) << "fonts missing: bash scripts/setup.sh installs them";
    // A statement with a language prefix is drawn in that language's picture only, while the plain
    // fill goes into both. The two texts sit on different rows, so a text drawn in the wrong
    // picture lights rows that must stay dark. The English text also carries escaped quotes.
    dir_.WriteFile("title.recipe", std::string("size 128 64\nname Title\nlanguages ja en\n") + "font ja " +
                                       kJapaneseFont + "\nfont en " + kEnglishFont +
                                       "\n"
                                       "fill 0 0 128 64 FF000000\n"
                                       "ja:text 4 4 ja 24 FFFFFFFF \"読み込み\"\n"
                                       "en:text 4 34 en 24 FFFFFFFF \"Load \\\"x\\\"\"\n");
    const ToolRun run = RunQfdata({"picture", "title.recipe", "out"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    // With languages listed, the name gets a suffix for each and no picture is written under the
    // bare name.
    EXPECT_FALSE(fs::exists("out/Title.png"));
    plat::Image ja;
    plat::Image en;
    ASSERT_TRUE(Decode("out/Title_ja.png", ja));
    ASSERT_TRUE(Decode("out/Title_en.png", en));
    // Text lights the pixels of its own line only, and only in its own language.
    auto white = [](const plat::Image& image, uint32_t t, uint32_t b) {
        // White text on black has equal channels, so blue alone is enough. The count is of pixels
        // above half brightness, which passes over faint edge pixels.
        int lit = 0;
        for (uint32_t y = t; y < b; ++y)
            for (uint32_t x = 0; x < 128; ++x)
                lit += (Pixel(image, x, y) & 0xFF) > 0x80 ? 1 : 0;
        return lit;
    };
    EXPECT_GT(white(ja, 4, 30), 40);
    EXPECT_EQ(0, white(ja, 32, 64));
    EXPECT_GT(white(en, 34, 64), 40);
    EXPECT_EQ(0, white(en, 0, 32));
}

TEST_F(QfdataPictureTest, RefusesBadRecipesWithTheLineAtFault) {
    struct Case {
        const char* recipe;
        const char* message;
    };
    // Each message is searched for anywhere in the error output, so part of the text is enough.
    // Lines count from 1. The missing name carries no line number, as it belongs to no single
    // statement.
    const Case cases[] = {
        {"name X\nsize 4 4\n", "line 1: the recipe must start with size"},
        {"size 0 4\nname X\n", "line 1: width must be a whole number from 1 to 4096"},
        {"size 4 4\n", "the recipe has no name"},
        {"size 4 4\nname X\nfill 0 0 5 4 FFFFFFFF\n", "line 3: right must be"},
        {"size 4 4\nname X\nfill 2 0 2 4 FFFFFFFF\n", "line 3: the rectangle is empty"},
        {"size 4 4\nname X\nfill 0 0 4 4 red\n", "line 3: colour must be AARRGGBB"},
        {"size 4 4\nname X\nsparkle 1 1\n", "line 3: unknown statement: sparkle"},
        {"size 4 4\nname X\ngradient 0 0 4 4 FF000000 FFFFFFFF d\n", "line 3: direction must be h or v"},
        {"size 4 4\nname X\ntext 0 0 nofont 12 FFFFFFFF \"a\"\n", "line 3: no font named nofont"},
        {"size 4 4\nname X\nfont f missing.ttf\n", "line 3: cannot read"},
        {"size 4 4\nname X\nfont f bad.ttf\n", "line 3: not a TrueType font"},
        {"size 4 4\nname X\nlanguages en\nja:fill 0 0 4 4 FFFFFFFF\n", "line 4: language not listed"},
        {"size 4 4\nname ../X\n", "line 2: the name may hold only"},
        {"size 4 4\nname X\nformat dxt1\n", "line 3: format must be argb or a8"},
        {"size 4 4\nname X\nfile jpg\n", "line 3: file type must be png or dds"},
        {"size 4 4\nname X\nfill 0 0 4 4 FFFFFFFF extra\n", "line 3: unexpected words"},
        {"size 4 4\nname X\ncolour abcdef FF0000\n", "line 3: a colour name holds"},
        {"size 4 4\nname X\norb 1 1 2 2 0 nosuch FFFFFFFF\n", "line 3: body colour must be"},
        {"size 4 4\nname X\nglow 1 1 0 2 0 FFFFFFFF\n", "line 3: x radius must be a number from"},
        {"size 4 4\nname X\nstar 1 1 2 1 0.5 0 FFFFFFFF FFFFFFFF\n", "line 3: points must be"},
        {"size 4 4\nname X\npolygon FFFFFFFF 0 0 1 1\n", "line 3: a polygon needs at least three points"},
        {"size 4 4\nname X\nscatter 0 0 4 4 3 1 2 1 FFFFFFFF\n", "line 3: largest radius must be"},
    };
    // This file exists but holds no font, so its case fails on the contents, while missing.ttf is
    // not created and fails on reading.
    dir_.WriteFile("bad.ttf", "not a font at all");
    for (const Case& c : cases) {
        dir_.WriteFile("bad.recipe", c.recipe);
        const ToolRun run = RunQfdata({"picture", "bad.recipe", "out"});
        EXPECT_EQ(1, run.exitCode) << c.recipe;
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << c.recipe << "\n" << run.err;
        // A refused recipe must leave no picture behind. The output folder is shared by all cases,
        // so one stray file would also fail the cases after it.
        EXPECT_FALSE(fs::exists("out/X.png")) << c.recipe;
    }
    {
        // These two recipes stand outside the table because they contain the font path, which is
        // joined in at run time.
        dir_.WriteFile("bad.recipe", std::string("size 4 4\nname X\nfont f ") + kEnglishFont +
                                         "\ntext 0 0 f 12 FFFFFFFF \"open\n");
        const ToolRun run = RunQfdata({"picture", "bad.recipe", "out"});
        EXPECT_EQ(1, run.exitCode);
        EXPECT_NE(std::string::npos, run.err.find("line 4: the text has no closing quote")) << run.err;
        dir_.WriteFile("bad.recipe", std::string("size 4 4\nname X\nfont f ") + kEnglishFont + "\nfont f " +
                                         kEnglishFont + "\n");
        const ToolRun twice = RunQfdata({"picture", "bad.recipe", "out"});
        EXPECT_EQ(1, twice.exitCode);
        EXPECT_NE(std::string::npos, twice.err.find("line 4: font key given twice")) << twice.err;
    }
    EXPECT_EQ(1, RunQfdata({"picture", "missing.recipe", "out"}).exitCode);
    EXPECT_EQ(1, RunQfdata({"picture", "bad.recipe"}).exitCode);
}

std::string ReadShipped(const char* name) {
    PackFile* f = pack_open_data(name);
    // A name that can't be opened gives an empty string, which callers see as a picture that
    // doesn't decode.
    if (f == nullptr)
        return std::string();
    // The size is the position after seeking to the end, so the rewind must come before the read.
    // A negative position is clamped to 0, since casting it to size_t would ask for a huge string.
    pack_seek(f, 0, 2);
    const int64_t size = pack_tell(f);
    pack_rewind(f);
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    const int64_t got = pack_read(bytes.data(), 1, bytes.size(), f);
    pack_close(f);
    // Shrinks the buffer to the bytes that really arrived, so a short read leaves no zero padding
    // at the end.
    bytes.resize(static_cast<size_t>(got > 0 ? got : 0));
    return bytes;
}

// The packed default data set beside the test programs holds the pictures drawn from the recipes.
TEST(QfdataPictureShippedTest, DefaultDataHoldsThePlaceholderAndTheLoadingPicture) {
    SKIP_WITHOUT_SHIPPED_DATA(ShippedNeeds::Archives);
    plat::Image image;
    const std::string placeholder = ReadShipped("data\\visual\\system\\NullImage.dds");
    ASSERT_TRUE(plat::image_decode(placeholder.data(), placeholder.size(), image));
    ASSERT_EQ(4u, image.Width());
    ASSERT_EQ(4u, image.Height());
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(0xFFFFFFFFu, Pixel(image, x, y));
    for (const char* name :
         {"data\\visual\\picture\\Loading_ja.png", "data\\visual\\picture\\Loading_en.png"}) {
        const std::string bytes = ReadShipped(name);
        ASSERT_TRUE(plat::image_decode(bytes.data(), bytes.size(), image)) << name;
        EXPECT_EQ(512u, image.Width());
        EXPECT_EQ(512u, image.Height());
        // The bar segment and the sub-step mark carry light for the additive bar.
        EXPECT_GT(Ink(image, 461, 385, 486, 420), 0) << name;
        // The channels are compared as one number in which red weighs most: 0x410000 passes and
        // 0x3FFFFF does not.
        EXPECT_GT(Pixel(image, 470, 400) & 0xFFFFFF, 0x404040u) << name;
        EXPECT_GT(Pixel(image, 498, 402) & 0xFFFFFF, 0x404040u) << name;
    }
}

} // namespace
