/*
 * Checks the layout of a table whose rows hold labels at the left edge and values near the right
 * edge. The tests fill a TextRows by line number, draw it into a SpriteBatch and read the
 * positions from the runs that the global font set records while drawing. Every glyph is 8 wide
 * and 16 high, so the expected positions can be worked out by counting characters. Splitting text
 * into lines is checked separately and needs no device.
 */
#include "Graphics/TextRows.h"

#include "Graphics/FontSet.h"
#include "Graphics/SpriteBatch.h"
#include "Support/BatchTestDevice.h"
#include "Support/FontTestFiles.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A face 8 texels wide and 16 high in the global font set, whose texts the rows draw.
class TextRowsTest : public BatchTestDevice {
protected:
    // The base set-up may skip or fail, and neither stops this function by itself, hence the
    // explicit return. The font's texture is made before the font file that names it is loaded,
    // and recording starts last, when the font is known to be valid.
    void SetUp() override {
        BatchTestDevice::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        SolidTexture("data\\font\\t.tga", 128, 64, 0xFFFFFFFFu);
        files_ = std::make_unique<FontTestFiles>(std::map<std::string, std::string>{
            {"font\\t.xelf", "#? XELF/1.1\nfile: data\\font\\t.tga\nheight: 16\nwidth: 8\nfixed: 32, 127, 0, 0, 16\n"}});
        ASSERT_TRUE(files_->Ready());
        gFontSet.Clear();
        font = gFontSet.Load("data\\font\\t.xelf");
        ASSERT_GE(font, 0);
        gFontSet.recording = &runs;
    }
    // Recording is switched off first, because the global font set would otherwise keep a pointer
    // to runs after this object is gone. The fonts are cleared before the files and the device
    // they came from.
    void TearDown() override {
        gFontSet.recording = nullptr;
        gFontSet.Clear();
        files_.reset();
        BatchTestDevice::TearDown();
    }
    // Finds the first recorded run with exactly this text, or null. The pointer goes into runs, so
    // it is valid only until something is next recorded or the vector is cleared.
    const TextRun* Run(const std::string& text) const {
        for (const TextRun& r : runs) {
            if (r.text == text) {
                return &r;
            }
        }
        return nullptr;
    }

    int font = -1;
    SpriteBatch batch;
    std::vector<TextRun> runs;

private:
    std::unique_ptr<FontTestFiles> files_;
};

// The value starts where its reference text would start if that ended at the right edge: 110 - 4 *
// 8 = 78. It stays beside the label if a space fits between: 7 letters end at 66, and 66 + 8 = 74
// is within 78, while 8 letters end at 74 and need 82. Otherwise it drops one row of 16, from 100
// to 116.
TEST_F(TextRowsTest, AValueThatWouldMeetItsLabelGoesUnderIt) {
    struct Case {
        const char* what;
        const char* label;
        const char* reference;
        float valueX;
        float valueY;
    };
    // The table runs from x 10 to 110; a space is 8 wide.
    const Case cases[] = {
        {"side by side", "AB", "0000", 78.0f, 100.0f},
        {"a space between them just fits", "ABCDEFG", "0000", 78.0f, 100.0f},
        {"one letter more and they would touch", "ABCDEFGH", "0000", 78.0f, 116.0f},
        {"a reference as wide as the table", "A", "000000000000", 14.0f, 116.0f},
    };
    for (const Case& c : cases) {
        runs.clear();
        TextRows rows({font, 1.0f}, 10.0f, 110.0f);
        rows.Label(3, c.label, 1.0f, 0xFFFFFF);
        rows.Value(3, c.reference, {"12", 1.0f, 0xFFFFFF});
        rows.Draw(&batch, 100.0f);
        const TextRun* label = Run(c.label);
        const TextRun* value = Run("12");
        ASSERT_TRUE(label != nullptr && value != nullptr) << c.what;
        EXPECT_FLOAT_EQ(10.0f, label->left) << c.what;
        EXPECT_FLOAT_EQ(100.0f, label->top) << c.what;
        EXPECT_FLOAT_EQ(c.valueX, value->left) << c.what;
        EXPECT_FLOAT_EQ(c.valueY, value->top) << c.what;
        // The height is that of the rows in use: 16 with the value beside its label, 32 with it
        // underneath.
        EXPECT_FLOAT_EQ(c.valueY + 16.0f - 100.0f, rows.Height()) << c.what;
    }
}

TEST_F(TextRowsTest, LinesKeepTheirOrderAndEmptyOnesAreLeftOut) {
    TextRows rows({font, 1.0f}, 0.0f, 200.0f);
    // Labels and values given out of order and from multi-line texts with empty lines.
    rows.Values(2, "00", "X\n\nY", 1.0f, 0xFFFFFF);
    rows.Labels(0, "\nB\n\n\nD", 1.0f, 0xFFFFFF);
    rows.Labels(0, "A", 1.0f, 0xFFFFFF);
    rows.Value(6, "00", {"+", 1.0f, 0xFFFFFF});
    rows.Value(6, "0000", {"-", 1.0f, 0xFFFFFF});
    rows.Value(5, "00", {"", 1.0f, 0xFFFFFF});
    EXPECT_FLOAT_EQ(5.0f * 16.0f, rows.Height()) << "lines 0, 1, 2, 4 and 6; 3 and 5 hold nothing";
    rows.Draw(&batch, 0.0f);
    const struct {
        const char* text;
        float left;
        float top;
    } expected[] = {{"A", 0, 0}, {"B", 0, 16}, {"X", 184, 32}, {"D", 0, 48}, {"Y", 184, 48}};
    for (const auto& e : expected) {
        const TextRun* r = Run(e.text);
        ASSERT_NE(r, nullptr) << e.text;
        EXPECT_FLOAT_EQ(e.left, r->left) << e.text;
        EXPECT_FLOAT_EQ(e.top, r->top) << e.text;
    }
    // The second piece follows the first at the pen; the first piece's reference places them.
    const TextRun* plus = Run("+");
    const TextRun* minus = Run("-");
    ASSERT_TRUE(plus != nullptr && minus != nullptr);
    EXPECT_FLOAT_EQ(184.0f, plus->left);
    EXPECT_FLOAT_EQ(64.0f, plus->top);
    // One glyph after the plus: 184 + 8. The minus sign's own reference of four characters would
    // have put it at 168.
    EXPECT_FLOAT_EQ(192.0f, minus->left);
}

// There is always one line more than there are breaks, so a trailing break yields a final empty
// line and an empty text a single empty line. Null is treated like an empty text.
TEST(TextRowsLines, SplitAtEveryLineBreak) {
    EXPECT_EQ((std::vector<std::string>{""}), TextRows::Lines(""));
    EXPECT_EQ((std::vector<std::string>{"a", ""}), TextRows::Lines("a\n"));
    EXPECT_EQ((std::vector<std::string>{"", "b", "", "c"}), TextRows::Lines("\nb\n\nc"));
    EXPECT_EQ((std::vector<std::string>{""}), TextRows::Lines(nullptr));
}

} // namespace
