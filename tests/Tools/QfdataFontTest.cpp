/*
 * Runs the built qfdata tool on real outline and bitmap faces and checks the pair it leaves in
 * data00/font: a .dds alpha texture and a .xelf text description. A description has three heading
 * lines (version, texture path, height), then one character line per code, whose x, y and width
 * say which pixels of the decoded texture belong to that glyph. The paths are relative, so the
 * tool and the test process must share a working folder. Other tests cover refusals and the
 * listing by the fonts command.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Image.h"
#include "Support/ArchiveWriter.h"
#include "Support/ToolRunner.h"

namespace fs = std::filesystem;

namespace {

using RunResult = ToolRun;

std::string Slurp(const fs::path& path) {
    return ReadWholeFile(path.string());
}

RunResult RunTool(const std::vector<std::string>& args) {
    return RunQfdata(args);
}

std::string ToolPath() {
    return QfdataPath();
}

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

class QfdataFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An unbuilt tool skips the test, while a missing font fails it. Both macros return from
        // SetUp, and gtest then leaves the test body out.
        if (!fs::exists(ToolPath()))
            GTEST_SKIP() << "qfdata not built at " << ToolPath();
        ASSERT_TRUE(fs::exists(kFont)) << kFont << " missing: bash scripts/setup.sh installs it";
    }
    ArchiveTestDir dir_;
};

TEST_F(QfdataFontTest, RendersEveryCodeIntoAPowerOfTwoAlphaTextureAndDescribesIt) {
    const RunResult run = RunTool({"font", kFont, "16", "data00/font", "Mono16"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    std::istringstream xelf(Slurp("data00/font/Mono16.xelf"));
    std::string line;
    std::getline(xelf, line);
    EXPECT_EQ(0u, line.find("#? XELF/1.1"));
    std::getline(xelf, line);
    EXPECT_EQ("file: data\\font\\Mono16.dds", line);
    std::getline(xelf, line);
    int height = 0;
    ASSERT_EQ(1, std::sscanf(line.c_str(), "height: %d", &height)) << line;

    const std::string dds = Slurp("data00/font/Mono16.dds");
    plat::Image image;
    ASSERT_TRUE(plat::image_decode(dds.data(), dds.size(), image));
    ASSERT_EQ(plat::ImageFormat::A8, image.format);
    const uint32_t w = image.Width();
    const uint32_t h = image.Height();
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 192 & 191 is
    // 128.
    EXPECT_EQ(0u, w & (w - 1));
    EXPECT_EQ(0u, h & (h - 1));
    // Sums the alpha bytes of one cell. A8 has one byte per pixel and the rows follow each other
    // without padding, so with w 256 the pixel (3, 2) is byte 2 * 256 + 3 = 515. The indexing is
    // unchecked, so the bounds assertions below have to run first.
    auto ink = [&](int x, int y, int width) {
        int sum = 0;
        for (int r = y; r < y + height; ++r)
            for (int c = x; c < x + width; ++c)
                sum += image.levels[0].pixels[static_cast<size_t>(r) * w + static_cast<size_t>(c)];
        return sum;
    };
    int count = 0;
    int firstWidth = 0;
    while (std::getline(xelf, line)) {
        int code = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        ASSERT_EQ(4, std::sscanf(line.c_str(), "character: %d, %d, %d, %d", &code, &x, &y, &width)) << line;
        EXPECT_EQ(32 + count, code);
        // ASSERT rather than EXPECT, because ink would index past the pixels for a cell that
        // sticks out of the texture.
        ASSERT_LE(static_cast<uint32_t>(x + width), w);
        ASSERT_LE(static_cast<uint32_t>(y + height), h);
        if (count == 0)
            firstWidth = width;
        EXPECT_EQ(firstWidth, width) << "a monospaced font advances evenly";
        if (code == ' ' || code == 127)
            EXPECT_EQ(0, ink(x, y, width)) << code;
        else
            EXPECT_GT(ink(x, y, width), 0) << code;
        ++count;
    }
    // Codes 32 to 127 make 96. Without this count a description with no character lines would pass
    // the loop.
    EXPECT_EQ(96, count);
}

// Tiny proportional faces: every visible glyph must keep ink inside the part of its cell the
// engine shows (one row and one column less than the cell), narrow ones like 'i' and '.' too.
TEST_F(QfdataFontTest, SmallProportionalSizesKeepEveryGlyphVisible) {
    const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(fs::exists(sans)) << sans << " missing: bash scripts/setup.sh installs it";
    for (const char* size : {"6", "7", "8"}) {
        const std::string name = std::string("Sans") + size;
        const RunResult run = RunTool({"font", sans, size, "data00/font", name});
        ASSERT_EQ(0, run.exitCode) << run.err;
        std::istringstream xelf(Slurp("data00/font/" + name + ".xelf"));
        std::string line;
        std::getline(xelf, line);
        std::getline(xelf, line);
        std::getline(xelf, line);
        int height = 0;
        ASSERT_EQ(1, std::sscanf(line.c_str(), "height: %d", &height)) << line;
        const std::string dds = Slurp("data00/font/" + name + ".dds");
        plat::Image image;
        ASSERT_TRUE(plat::image_decode(dds.data(), dds.size(), image));
        const uint32_t w = image.Width();
        while (std::getline(xelf, line)) {
            int code = 0, x = 0, y = 0, width = 0;
            ASSERT_EQ(4, std::sscanf(line.c_str(), "character: %d, %d, %d, %d", &code, &x, &y, &width));
            if (code == ' ' || code == 127)
                continue;
            int sum = 0;
            // Sums one row and one column less than the cell: a cell 4 wide and 9 high counts 3
            // columns and 8 rows, so ink found only in the hidden edge does not help.
            for (int r = y; r < y + height - 1; ++r)
                for (int c = x; c < x + width - 1; ++c)
                    sum += image.levels[0].pixels[static_cast<size_t>(r) * w + static_cast<size_t>(c)];
            EXPECT_GT(sum, 0) << "size " << size << " code " << code << " '" << static_cast<char>(code)
                              << "'";
        }
    }
}

TEST_F(QfdataFontTest, RefusesBadArguments) {
    // Each case spoils one argument of a call that otherwise works: the folder, a size too small,
    // a size with a trailing letter, a name that climbs out of the folder, an absent face, and no
    // name.
    const std::vector<std::vector<std::string>> cases = {
        {"font", kFont, "16", "elsewhere", "Mono16"},
        {"font", kFont, "3", "data00/font", "Mono16"},
        {"font", kFont, "16x", "data00/font", "Mono16"},
        {"font", kFont, "16", "data00/font", "../Mono16"},
        {"font", "missing.ttf", "16", "data00/font", "Mono16"},
        {"font", kFont, "16", "data00/font"},
    };
    for (const auto& args : cases) {
        const RunResult run = RunTool(args);
        EXPECT_NE(0, run.exitCode) << args[2] << " " << args[3];
        EXPECT_NE(std::string::npos, run.err.find("qfdata font:")) << run.err;
    }
    // Inside data00/font the name "../Mono16" would land in data00, so that folder is checked as
    // well as the working one.
    EXPECT_FALSE(fs::exists("Mono16.xelf"));
    EXPECT_FALSE(fs::exists("data00/Mono16.xelf"));
}

// X11 bitmap faces are copied as they are: no smoothing, the face's own advance and height, and the
// description records which face and size it came from; `qfdata fonts` tells it per font index.
TEST_F(QfdataFontTest, BitmapFacesAreCopiedPixelForPixelAndListedByIndex) {
    const std::string face = "/usr/share/fonts/X11/misc/4x6.pcf.gz";
    ASSERT_TRUE(fs::exists(face)) << face << " missing: bash scripts/setup.sh installs it";
    const RunResult run = RunTool({"font", face, "6", "data00/font", "Fixed4x6"});
    ASSERT_EQ(0, run.exitCode) << run.err;
    std::istringstream xelf(Slurp("data00/font/Fixed4x6.xelf"));
    std::string line;
    std::getline(xelf, line);
    EXPECT_NE(std::string::npos, line.find("from 4x6.pcf.gz at 6 pixels")) << line;
    std::getline(xelf, line);
    std::getline(xelf, line);
    EXPECT_EQ("height: 7", line) << "six rows and the one the engine leaves out";
    const std::string dds = Slurp("data00/font/Fixed4x6.dds");
    plat::Image image;
    ASSERT_TRUE(plat::image_decode(dds.data(), dds.size(), image));
    for (uint8_t v : image.levels[0].pixels)
        ASSERT_TRUE(v == 0 || v == 255) << "no smoothing";
    const uint32_t w = image.Width();
    // Indexed by the character code itself, so 128 strings reach the highest code, 127.
    std::vector<std::string> cells(128);
    while (std::getline(xelf, line)) {
        int code = 0, x = 0, y = 0, width = 0;
        ASSERT_EQ(4, std::sscanf(line.c_str(), "character: %d, %d, %d, %d", &code, &x, &y, &width));
        // Glyphs inked to their last column get one more, which the engine leaves out.
        const bool wide = code == '#' || code == '&' || code == '~';
        EXPECT_EQ(wide ? 5 : 4, width) << code;
        // Keeps only the shown part, row after row: six rows of 3 marks for a cell 4 wide, of 4
        // marks for one 5 wide.
        for (int r = y; r < y + 6; ++r)
            for (int c = x; c < x + width - 1; ++c)
                cells[static_cast<size_t>(code)].push_back(
                    image.levels[0].pixels[static_cast<size_t>(r) * w + static_cast<size_t>(c)] != 0 ? '#' : '.');
    }
    EXPECT_NE(cells['0'], cells['C']);
    EXPECT_NE(cells['P'], cells['F']);
    EXPECT_NE(std::string::npos, cells['A'].find('#'));
    bool lastColumnInked = false;
    // '#' is 5 wide, so its string has 4 marks per row and r * 4 + 3 is the last shown column: 3,
    // 7 and so on up to 23. This stride would be wrong for a cell 4 wide.
    for (size_t r = 0; r < 6; ++r)
        lastColumnInked = lastColumnInked || cells['#'][r * 4 + 3] == '#';
    EXPECT_TRUE(lastColumnInked) << "the shown part of '#' keeps its right stroke";

    // The list is printed even when the exit code is 1, so the face just made can be looked up
    // beside the missing ones.
    const RunResult list = RunTool({"fonts", "data00"});
    EXPECT_EQ(1, list.exitCode) << "the other descriptions are missing here";
    EXPECT_NE(std::string::npos, list.out.find(" 3  data\\font\\Fixed4x6.xelf")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("4x6.pcf.gz at 6 pixels, line height 7")) << list.out;
    EXPECT_NE(std::string::npos, list.out.find("(missing)")) << list.out;
}

TEST_F(QfdataFontTest, RefusesABitmapFaceAtAnotherSizeOrDamaged) {
    const std::string face = "/usr/share/fonts/X11/misc/5x7.pcf.gz";
    ASSERT_TRUE(fs::exists(face)) << face << " missing: bash scripts/setup.sh installs it";
    RunResult run = RunTool({"font", face, "8", "data00/font", "Fixed5x7"});
    EXPECT_NE(0, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find("own pixel height")) << run.err;
    // The face cut short at several places, uncompressed: refused, never read past its end.
    const RunResult whole = RunTool({"font", face, "7", "data00/font", "Fixed5x7"});
    // The intact face has to succeed at 7 pixels, or the refusals below could come from something
    // other than the cut.
    ASSERT_EQ(0, whole.exitCode) << whole.err;
    std::string bytes;
    const std::string plain = "plain.pcf";
    ASSERT_EQ(0, std::system(("gzip -dc " + face + " > " + plain).c_str()));
    bytes = Slurp(plain);
    // With more than 1000 bytes, half is at least 500, so the four cuts differ and each drops part
    // of the face.
    ASSERT_GT(bytes.size(), 1000u);
    for (size_t cut : {size_t{3}, size_t{40}, size_t{300}, bytes.size() / 2}) {
        // The temporary stream closes at the end of this statement, before the tool runs. trunc
        // drops the previous cut, and bytes still holds the whole face.
        std::ofstream(plain, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(cut));
        run = RunTool({"font", plain, "7", "data00/font", "Cut"});
        EXPECT_NE(0, run.exitCode) << "cut at " << cut;
    }
}

} // namespace
