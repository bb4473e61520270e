/*
 * Checks how font descriptions become tables of glyph cells and how text then becomes sprites.
 * FontTestFiles supplies the descriptions, FontSet::Load parses one into a numbered record, and
 * the load tests read that record back without any device. The drawing tests run on a real device,
 * because a font can draw only once its texture is loaded. They put text into a SpriteBatch and
 * inspect the queued sprites and the pen, and the last test also draws the batch and reads pixels.
 */
#include "Graphics/FontSet.h"
#include "Graphics/GraphicsDevice.h"
#include "Graphics/SpriteBatch.h"
#include "Support/BatchTestDevice.h"
#include "Support/FontTestFiles.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The description's first line must begin with exactly this signature. More text may follow on the
// same line, but a leading space or another version number makes the load fail.
const std::string kHeader = "#? XELF/1.1\n";

TEST(FontKeys, WordsArePrefixesOfOneKeyFollowedByAColonOrTheEnd) {
    struct Case {
        const char* line;
        int key;
    };
    // A word that begins two keys gives 7: "f" and "fi" fit both file and fixed, while "fix"
    // leaves only fixed (4). A word that is no key's beginning gives 8: "heights" is longer than
    // height, "height = 3" has something other than a colon after the word, and ":16" has no word.
    // Blank lines and # comments give 6.
    const Case cases[] = {
        {"height: 16", 1}, {"Height : 16", 1}, {"h:16", 1},   {"HEI:1", 1},       {"heights: 16", 8},
        {"f: 1", 7},       {"fi: 1", 7},       {"fix: 1", 4}, {"file: a.tga", 5}, {"  \tc: 65", 3},
        {"w", 2},          {"# comment", 6},   {"", 6},       {"  \r\n", 6},      {"pro: 1", 6},
        {"surface: x", 0}, {"height = 3", 8},  {":16", 8},    {"x-y_z: 1", 8},
    };
    for (const Case& c : cases) {
        const char* rest = nullptr;
        EXPECT_EQ(c.key, font_parse_key(c.line, &rest)) << c.line;
    }
}

// There is no device here, so a load counts as successful once the text is accepted, even though
// no texture can be made.
class FontLoadTest : public ::testing::Test {
protected:
    // Uses EXPECT because GoogleTest's ASSERT macros cannot be used in a function that returns a
    // value. The FontTestFiles object lives only for this call, so later checks rest on what the
    // record kept.
    int LoadText(const std::string& text) {
        FontTestFiles files({{"font\\f.xelf", text}});
        EXPECT_TRUE(files.Ready());
        return fonts.Load("data\\font\\f.xelf");
    }
    FontSet fonts;
};

TEST_F(FontLoadTest, DescriptionsAreAcceptedOrRejectedWhole) {
    struct Case {
        std::string text;
        bool loads;
    };
    const std::string base = kHeader + "file: a.tga\nheight: 16\n";
    // The rules behind the table: file and height are required, no setting may appear twice, and
    // file must come before the glyph lines. Glyph codes run from 32 to 127, positions and gaps
    // may not be negative, and a glyph without its own width needs an earlier width line. Unknown
    // or ambiguous words are ignored, so the line starting "f:" loads in spite of its -1. The last
    // rows overflow: a number too big for its type, or a second cell whose x, the start plus the
    // gap, passes the int range.
    const Case cases[] = {
        {"#? XELF/1.1 and more\nfile: a.tga\nheight: 16\n", true},
        {" #? XELF/1.1\nfile: a.tga\nheight: 16\n", false},
        {"#? XELF/1.0\nfile: a.tga\nheight: 16\n", false},
        {base, true},
        {kHeader + "height: 16\n", false},
        {kHeader + "file: a.tga\n", false},
        {base + "height: 16\n", false},
        {base + "width: 0\n", false},
        {base + "width: 8\nwidth: 8\n", false},
        {base + "file: b.tga\n", false},
        {base + "character: 'A', 0, 0\n", false},
        {base + "width: 8\ncharacter: 'A', 0, 0\n", true},
        {base + "character: 'A', 0, 0, 5\n", true},
        {base + "character: 31, 0, 0, 5\n", false},
        {base + "character: 128, 0, 0, 5\n", false},
        {base + "character: 'A', -1, 0, 5\n", false},
        {base + "character: 'A', 0, 0\n", false},
        {base + "character: 'A', 0\n", false},
        {kHeader + "height: 16\nwidth: 8\ncharacter: 'A', 0, 0\nfile: a.tga\n", false},
        {base + "width: 8\nfixed: 'C', 'A', 0, 0\n", true},
        {base + "width: 8\nfixed: 'A', 'C', 0\n", false},
        {base + "fixed: 'A', 'C', 0, 0\n", false},
        {base + "width: 8\nfixed: 'A', 'C', 0, 0, -1\n", false},
        {base + "width: 8\nf: 'A', 'C', 0, 0, -1\nheights: 1\nsurface: x\nproportional\n", true},
        {base + "height: 2147483648\n", false},
        {base + "width: 8\nfixed: -9223372036854775808, 99999999999999999999, 0, 0\n", false},
        {base + "width: 8\nfixed: 'A', 'B', 0, 0, 1, 9223372036854775807\n", false},
        {base + "width: 8\nfixed: 32, 127, 2147483000, 0, 0, 2147483000\n", false},
    };
    for (const Case& c : cases) {
        // A new set for each case makes 0 the index of every accepted font; in a shared set the
        // second success would return 1.
        FontSet fresh;
        FontTestFiles files({{"font\\f.xelf", c.text}});
        ASSERT_TRUE(files.Ready());
        int index = fresh.Load("data\\font\\f.xelf");
        EXPECT_EQ(c.loads, index == 0) << c.text;
    }
}

TEST_F(FontLoadTest, FixedRunsFillAGridAndCharactersTheirOwnCells) {
    ASSERT_EQ(0, LoadText(kHeader + "file:   data\\font\\a.tga \t\r\nheight: 16\nwidth: 8\n"
                                    "fixed: 'A', 'C', 0, 0, 2\nfix: 'a' 'd' 4 40 0 1 2 6\n"
                                    "character: '!', 100, 90, 3\n"));
    const BitmapFont* f = fonts.Font(0);
    ASSERT_NE(nullptr, f);
    EXPECT_EQ("data\\font\\a.tga", f->fileName);
    EXPECT_EQ(16, f->lineHeight);
    EXPECT_EQ(-1, f->slot) << "no device, no texture";
    // Tables start at code 32, so 'A' (65) is entry 33. Joining x, y and width into one string
    // shows the whole cell when a check fails.
    auto at = [&](char c) {
        size_t i = static_cast<size_t>(c - 32);
        return std::to_string(f->glyphX[i]) + "," + std::to_string(f->glyphY[i]) + "," +
               std::to_string(f->glyphWidth[i]);
    };
    EXPECT_EQ("0,0,8", at('A'));
    EXPECT_EQ("8,0,8", at('B'));
    // With 2 columns the third cell wraps: x returns to 0 and y goes down by the line height of
    // 16.
    EXPECT_EQ("0,16,8", at('C'));
    // Every value given: all in one row (columns 0), gap x 1, width 6.
    EXPECT_EQ("4,40,6", at('a'));
    // Each step is width 6 plus gap 1: 4 + 7 = 11, and 'd', three steps along, is at 4 + 21 = 25.
    EXPECT_EQ("11,40,6", at('b'));
    EXPECT_EQ("25,40,6", at('d'));
    EXPECT_EQ("100,90,3", at('!'));
    EXPECT_EQ("0,0,0", at('Z'));
}

TEST_F(FontLoadTest, AFailedFontFreesItsRecordForTheNextWithoutLeftovers) {
    // bad.xelf breaks only on its last line, the repeated height, after its fixed line has already
    // filled all 96 cells.
    FontTestFiles files(
        {{"font\\a.xelf", kHeader + "file: a.tga\nheight: 16\nwidth: 8\nfixed: 32, 127, 0, 0\n"},
         {"font\\bad.xelf",
          kHeader + "file: b.tga\nheight: 16\nwidth: 8\nfixed: 32, 127, 0, 0\nheight: 16\n"},
         {"font\\c.xelf", kHeader + "file: c.tga\nheight: 10\ncharacter: 'A', 1, 2, 3\n"}});
    ASSERT_TRUE(files.Ready());
    EXPECT_EQ(0, fonts.Load("data\\font\\a.xelf"));
    EXPECT_EQ(-1, fonts.Load("data\\font\\bad.xelf"));
    // The failed record can still be reached but is marked free, which lets the next plain load
    // take place 1 instead of 2.
    EXPECT_TRUE(fonts.Font(1)->IsFree());
    EXPECT_EQ(1, fonts.Load("data\\font\\c.xelf"));
    EXPECT_EQ(-1, fonts.Load("data\\font\\missing.xelf"));
    EXPECT_EQ(2, fonts.FontCount());
    // The failed font had placed every glyph before failing; the font that
    // took its record defines only 'A' and must draw nothing for 'B'.
    EXPECT_EQ(3, fonts.Font(1)->glyphWidth['A' - 32]);
    EXPECT_EQ(0, fonts.Font(1)->glyphWidth['B' - 32]);
    EXPECT_EQ(0, fonts.Font(1)->glyphX['B' - 32]);
    // A record emptied for a missing file keeps nothing either.
    FontTestFiles again(
        {{"font\\a.xelf", kHeader + "file: a.tga\nheight: 16\nwidth: 8\nfixed: 32, 127, 0, 0\n"},
         {"font\\d.xelf", kHeader + "file: d.tga\nheight: 10\ncharacter: 'A', 1, 2, 3\n"}});
    FontSet reuse;
    ASSERT_EQ(0, reuse.Load("data\\font\\a.xelf"));
    // An explicit index may name an occupied place; the new font replaces the old one and the same
    // index comes back.
    ASSERT_EQ(0, reuse.Load("data\\font\\a.xelf", 0));
    EXPECT_EQ(-1, reuse.Load("data\\font\\missing.xelf", 0));
    EXPECT_EQ(0, reuse.Font(0)->glyphWidth['B' - 32]) << "an emptied record keeps no glyphs";
}

// The loader addresses fonts by their place in its list; a missing or bad
// file must leave that place empty instead of moving later fonts up.
TEST_F(FontLoadTest, IndexedLoadsKeepEveryFontInItsPlace) {
    FontTestFiles files({{"font\\a.xelf", kHeader + "file: a.tga\nheight: 11\n"},
                         {"font\\bad.xelf", kHeader + "height: 16\n"},
                         {"font\\c.xelf", kHeader + "file: c.tga\nheight: 13\n"}});
    ASSERT_TRUE(files.Ready());
    const char* names[] = {"data\\font\\a.xelf", "data\\font\\missing.xelf", "data\\font\\bad.xelf",
                           "data\\font\\c.xelf"};
    const int expected[] = {0, -1, -1, 3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], fonts.Load(names[i], i)) << names[i];
    ASSERT_EQ(4, fonts.FontCount());
    EXPECT_EQ(11, fonts.Font(0)->lineHeight);
    EXPECT_FALSE(fonts.Font(1)->IsUsable());
    EXPECT_FALSE(fonts.Font(1)->IsFree()) << "a plain load must not take the place";
    EXPECT_FALSE(fonts.Font(2)->IsUsable());
    EXPECT_EQ(13, fonts.Font(3)->lineHeight);
    FontTestFiles later({{"font\\a.xelf", kHeader + "file: a.tga\nheight: 11\n"}});
    // Places 0 to 3 are all reserved, two of them by fonts that cannot draw, so a load without an
    // index appends.
    EXPECT_EQ(4, fonts.Load("data\\font\\a.xelf"));
}

// Drawing needs a font with a texture.
class FontDrawTest : public BatchTestDevice {
protected:
    void SetUp() override {
        BatchTestDevice::SetUp();
        // A skip or fatal failure inside the base SetUp only returns from that function, so it
        // must be tested here before anything uses the device.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The texture has to exist before the font is loaded, or the font would not be usable. Its
        // width of 128 holds the 16 columns of 8 texels, and white texels let the text colour
        // through unchanged.
        SolidTexture("data\\font\\t.tga", 128, 64, 0xFFFFFFFFu);
        files_ = std::make_unique<FontTestFiles>(std::map<std::string, std::string>{
            {"font\\t.xelf", kHeader +
                                 "file: data\\font\\t.tga\nheight: 16\nwidth: 8\nfixed: 32, 127, 0, 0, 16\n"
                                 "character: '1', 0, 48, 6\n"}});
        ASSERT_TRUE(files_->Ready());
        font = fonts.Load("data\\font\\t.xelf");
        ASSERT_EQ(0, font);
        ASSERT_TRUE(fonts.Font(font)->IsUsable());
    }
    void TearDown() override {
        files_.reset();
        BatchTestDevice::TearDown();
    }
    // Turns an index in drawing order into a group and a place within it. With groups of 2 and 3
    // sprites, index 3 becomes entry 1 of group 1. The index must be below GlyphCount(), as
    // nothing stops the walk at the last group.
    const Sprite& Glyph(int i) const {
        int g = 0;
        while (i >= static_cast<int>(batch.Group(g).size()))
            i -= static_cast<int>(batch.Group(g++).size());
        return batch.Group(g)[static_cast<size_t>(i)];
    }
    int GlyphCount() const {
        int n = 0;
        for (int g = 0; g < batch.GroupCount(); ++g)
            n += static_cast<int>(batch.Group(g).size());
        return n;
    }

    FontSet fonts;
    int font = -1;
    SpriteBatch batch;

private:
    std::unique_ptr<FontTestFiles> files_;
};

TEST_F(FontDrawTest, LinesStartOneLineHeightBelowTheLast) {
    ASSERT_TRUE(fonts.DrawText(&batch, 10, 20, "AB\nC", font, 1, 1, 0, 1, 0xFFFFFF, 640, 480));
    ASSERT_EQ(3, GlyphCount());
    EXPECT_FLOAT_EQ(10, Glyph(0).x);
    EXPECT_FLOAT_EQ(18, Glyph(1).x);
    EXPECT_FLOAT_EQ(10, Glyph(2).x);
    EXPECT_FLOAT_EQ(36, Glyph(2).y);
    // The pen ends after 'C', at 10 + 8, and on the second line, at 20 + 16.
    EXPECT_FLOAT_EQ(18, fonts.PenX());
    EXPECT_FLOAT_EQ(36, fonts.PenY());
    // 'A' (code 65) is cell 33 of 16 columns: row 2, column 1.
    EXPECT_FLOAT_EQ(8, Glyph(0).source.left);
    EXPECT_FLOAT_EQ(32, Glyph(0).source.top);
    // A source rect is one texel smaller than its cell: 8 - 1 wide and 16 - 1 high.
    EXPECT_FLOAT_EQ(7, Glyph(0).source.width);
    EXPECT_FLOAT_EQ(15, Glyph(0).source.height);
}

TEST_F(FontDrawTest, TurnedTextStepsAlongItsBaselineAndLinesAcrossIt) {
    // Angle 0.5 is a quarter turn, so the baseline runs down the screen. The first scale, 2,
    // stretches the advance to 16, while the second, 1, leaves the line step at 16 to the left.
    ASSERT_TRUE(fonts.DrawText(&batch, 100, 100, "AB\nC", font, 2, 1, 0.5f, 1, 0xFFFFFF, 640, 480));
    ASSERT_EQ(3, GlyphCount());
    EXPECT_NEAR(100, Glyph(1).x, 1e-3);
    EXPECT_NEAR(116, Glyph(1).y, 1e-3) << "8 texels at scale 2 downwards";
    EXPECT_NEAR(84, Glyph(2).x, 1e-3) << "the next line lies to the left";
    EXPECT_NEAR(100, Glyph(2).y, 1e-3);
    EXPECT_FLOAT_EQ(0.5f, Glyph(2).angle);
}

TEST_F(FontDrawTest, TheRightLimitCutsOneGlyphAndSkipsTheRest) {
    // The limit is x = 12: 'A' fills 0 to 8, 'B' has 4 texels left, and 'C' would start at 16,
    // outside it.
    ASSERT_TRUE(fonts.DrawText(&batch, 0, 0, "ABC", font, 1, 1, 0, 1, 0xFFFFFF, 12, 480));
    ASSERT_EQ(2, GlyphCount());
    EXPECT_FLOAT_EQ(3, Glyph(1).source.width) << "4 texels left, one less as for every rect";
    EXPECT_FLOAT_EQ(16, fonts.PenX()) << "the pen stops after the cut glyph";
}

TEST_F(FontDrawTest, ALineFeedBelowTheBottomEndsTheText) {
    // The limit is y = 20: the second line starts at 16 and keeps 4 rows, and the third would
    // start at 32, so drawing stops there.
    ASSERT_TRUE(fonts.DrawText(&batch, 0, 0, "A\nB\nC", font, 1, 1, 0, 1, 0xFFFFFF, 640, 20));
    ASSERT_EQ(2, GlyphCount());
    EXPECT_FLOAT_EQ(3, Glyph(1).source.height) << "the second line is cut at the bottom";
}

TEST_F(FontDrawTest, WidthsNumbersAndUnusableFonts) {
    // Widths add up over all lines: three glyphs of 8 at scale 2 make 48, and neither the line
    // feed nor code 1 adds anything.
    EXPECT_FLOAT_EQ(48, fonts.GetTextWidth("AB\nC\x01", font, 2));
    EXPECT_FLOAT_EQ(0, fonts.GetTextWidth("AB", 7, 1));
    EXPECT_FLOAT_EQ(0, fonts.GetTextWidth("", font, 1));
    EXPECT_FLOAT_EQ(8 + 6 + 8, fonts.GetNumberWidth(-12, font, 1));
    // An unknown font still has a line height, 16 before scaling, although its text width is 0.
    EXPECT_FLOAT_EQ(32, fonts.GetLineHeight(99, font, 2));
    EXPECT_FALSE(fonts.DrawText(&batch, 0, 0, "A", 5, 1, 1, 0, 1, 0, 640, 480));
    EXPECT_FALSE(fonts.DrawText(nullptr, 0, 0, "A", font, 1, 1, 0, 1, 0, 640, 480));
    ASSERT_TRUE(fonts.DrawNumber(&batch, 0, 0, -12, font, 1, 1, 0, 1, 0, 640, 480));
    // Only '-', '1' and '2' are queued, which also shows that the two refused calls above added no
    // sprites.
    ASSERT_EQ(3, GlyphCount());
    EXPECT_FLOAT_EQ(0, Glyph(1).source.left) << "'1' comes from its own cell";
    EXPECT_FLOAT_EQ(48, Glyph(1).source.top);
    EXPECT_FLOAT_EQ(8, Glyph(1).x);
    EXPECT_FLOAT_EQ(14, Glyph(2).x);
    ASSERT_TRUE(fonts.DrawTextAtPen(&batch, "A", font, 1, 1, 0, 1, 0, 640, 480));
    // The pen was left after the number, at 8 + 6 + 8 = 22.
    EXPECT_FLOAT_EQ(22, Glyph(3).x);
}

TEST_F(FontDrawTest, GlyphsReachTheScreenInTheTextColour) {
    ClearTo(0xFF000000u);
    ASSERT_TRUE(fonts.DrawText(&batch, 100, 100, "AA", font, 2, 2, 0, 1, 0x00FF00, 640, 480));
    // DrawText only queues sprites; nothing reaches the target before this call. Two glyphs at
    // scale 2 span x from 100 to 132, so 120 lies in the second and 133 is background.
    ASSERT_TRUE(batch.Draw());
    EXPECT_TRUE(RgbNear(0x00FF00u, Pixel(105, 105))) << std::hex << Pixel(105, 105);
    EXPECT_TRUE(RgbNear(0x00FF00u, Pixel(120, 125))) << std::hex << Pixel(120, 125);
    EXPECT_TRUE(RgbNear(0x000000u, Pixel(133, 105))) << std::hex << Pixel(133, 105);
}

} // namespace
