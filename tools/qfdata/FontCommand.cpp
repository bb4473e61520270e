// qfdata font FACE SIZE OUTDIR NAME: renders the ASCII codes 32 to 127 of a TrueType font at a
// pixel height, or copies them pixel for pixel from an X11 bitmap font (.pcf, .pcf.gz) of that
// height, into OUTDIR/NAME.dds (glyph coverage as an alpha-only texture) and describes where each
// glyph lies in OUTDIR/NAME.xelf. OUTDIR must lie inside a dataNN folder of the data set; the
// description names its texture by the game's "data\..." path.
#include "Commands.h"
#include "PcfFont.h"
#include "TrueTypeFont.h"

#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Platform/Image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kFirstCode = 32;
constexpr int kLastCode = 127;
constexpr int kPadding = 2;
constexpr int kMinSize = 4;
constexpr int kMaxSize = 128;

int Fail(const char* message, const std::string& detail = std::string()) {
    std::fprintf(stderr, "qfdata font: %s%s%s\n", message, detail.empty() ? "" : ": ", detail.c_str());
    return 1;
}

bool IsDataFolder(const std::string& part) {
    return part.size() == 6 && part.compare(0, 4, "data") == 0 &&
           std::isdigit(static_cast<unsigned char>(part[4])) &&
           std::isdigit(static_cast<unsigned char>(part[5]));
}

// "data\sub\folder\" for a folder below the last dataNN component; false when there is none.
bool DataPathOf(const std::filesystem::path& folder, std::string& out) {
    std::vector<std::string> parts;
    for (const auto& p : std::filesystem::absolute(folder).lexically_normal())
        parts.push_back(p.string());
    for (size_t i = parts.size(); i-- > 0;) {
        if (!IsDataFolder(parts[i]))
            continue;
        out = "data\\";
        for (size_t j = i + 1; j < parts.size(); ++j)
            if (!parts[j].empty())
                out += parts[j] + "\\";
        return true;
    }
    return false;
}

bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    });
}

uint32_t PowerOfTwoAtLeast(uint32_t n) {
    uint32_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

struct Cell {
    int x = 0;
    int y = 0;
    int width = 0;
};

} // namespace

int QfdataFont(int argc, char** argv) {
    if (argc != 4)
        return Fail("usage: qfdata font FACE SIZE OUTDIR NAME");
    const std::string facePath = argv[0];
    char* end = nullptr;
    long size = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || size < kMinSize || size > kMaxSize)
        return Fail("SIZE must be a pixel height from 4 to 128", argv[1]);
    const std::filesystem::path outDir = argv[2];
    const std::string name = argv[3];
    if (!IsPlainName(name))
        return Fail("NAME may hold only letters, digits, '-' and '_'", name);
    std::string dataFolder;
    if (!DataPathOf(outDir, dataFolder))
        return Fail("OUTDIR is not inside a dataNN folder", outDir.string());

    // Advance, baseline, line height and ink of each glyph, from either kind of face.
    int baseline = 0;
    int height = 0;
    int advances[kLastCode - kFirstCode + 1] = {};
    std::vector<GlyphBitmap> glyphs(kLastCode - kFirstCode + 1);
    std::string loadError;
    if (IsPcfPath(facePath)) {
        PcfFont font;
        if (!font.Load(facePath, loadError))
            return Fail(loadError.c_str());
        // A bitmap face has one size: its glyphs are copied pixel for pixel.
        if (font.PixelHeight() != size)
            return Fail("SIZE must be the bitmap face's own pixel height", std::to_string(font.PixelHeight()));
        baseline = font.Ascent();
        height = font.PixelHeight() + 1;
        for (int code = kFirstCode; code <= kLastCode; ++code) {
            const PcfFont::Glyph& g = font.GlyphOf(code != kLastCode ? code : ' ');
            advances[code - kFirstCode] = g.present ? g.advance : font.GlyphOf(' ').advance;
            GlyphBitmap& out = glyphs[code - kFirstCode];
            if (code == kLastCode || !g.present)
                continue;
            out.x0 = g.left;
            out.y0 = -g.ascent;
            out.w = g.width;
            out.h = g.height;
            out.coverage.resize(g.ink.size());
            int inkRight = -1;
            for (size_t i = 0; i < g.ink.size(); ++i) {
                out.coverage[i] = g.ink[i] != 0 ? 255 : 0;
                if (g.ink[i] != 0)
                    inkRight = std::max(inkRight, g.left + static_cast<int>(i % static_cast<size_t>(g.width)));
            }
            // A glyph inked to its last column ('#' in the smallest faces) gets one more, which the
            // engine leaves out, rather than losing a stroke.
            advances[code - kFirstCode] = std::max(advances[code - kFirstCode], inkRight + 2);
        }
    } else {
        TrueTypeFont font;
        if (!font.Load(facePath, loadError))
            return Fail(loadError.c_str());
        const float scale = font.ScaleForPixelHeight(static_cast<float>(size));
        int ascent = 0;
        int descent = 0;
        int lineGap = 0;
        font.VerticalMetrics(ascent, descent, lineGap);
        baseline = static_cast<int>(std::ceil(static_cast<float>(ascent) * scale));
        height = static_cast<int>(std::ceil(static_cast<float>(ascent - descent) * scale)) + 1;
        const int spaceAdvance = font.AdvanceWidth(' ');
        for (int code = kFirstCode; code <= kLastCode; ++code) {
            const int advance = code != kLastCode ? font.AdvanceWidth(code) : spaceAdvance;
            advances[code - kFirstCode] = static_cast<int>(std::lround(static_cast<float>(advance) * scale));
            if (code != kLastCode)
                glyphs[code - kFirstCode] = font.Render(code, scale);
        }
    }
    // The engine draws one row (the +1 above) and one column less than a glyph's cell.

    const int textureWidth = size <= 24 ? 256 : 512;
    Cell cells[kLastCode - kFirstCode + 1];
    int x = kPadding;
    int y = kPadding;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        // At least two columns, so that the one column the engine shows keeps a narrow glyph's ink.
        const int width = std::max(2, advances[code - kFirstCode]);
        if (x + width + kPadding > textureWidth) {
            x = kPadding;
            y += height + kPadding;
        }
        cells[code - kFirstCode] = Cell{x, y, width};
        x += width + kPadding;
    }
    const uint32_t textureHeight = PowerOfTwoAtLeast(static_cast<uint32_t>(y + height + kPadding));

    plat::Image image;
    // Alpha only: the engine then takes the glyph colour from the text colour.
    image.format = plat::ImageFormat::A8;
    plat::ImageLevel level;
    level.width = static_cast<uint32_t>(textureWidth);
    level.height = textureHeight;
    level.pixels.assign(static_cast<size_t>(level.width) * level.height, 0);
    for (int code = kFirstCode; code < kLastCode; ++code) {
        const Cell& cell = cells[code - kFirstCode];
        const GlyphBitmap& glyph = glyphs[code - kFirstCode];
        const int x0 = glyph.x0;
        const int y0 = glyph.y0;
        const int w = glyph.w;
        const int h = glyph.h;
        // Ink running past the shown columns (rows) moves left (up) into the glyph's own left bearing rather
        // than being cut off (small sizes otherwise lose the strokes of i, l, '.', ':').
        const int shift = std::max(std::min(0, cell.width - 1 - (x0 + w)), -std::max(0, x0));
        const int top = baseline + y0;
        const int lift = std::max(std::min(0, height - 1 - (top + h)), -std::max(0, top));
        for (int gy = 0; gy < h; ++gy) {
            int ty = top + gy + lift;
            if (ty < 0 || ty >= height - 1)
                continue;
            for (int gx = 0; gx < w; ++gx) {
                int tx = x0 + gx + shift;
                if (tx < 0 || tx >= cell.width - 1)
                    continue;
                size_t at = static_cast<size_t>(cell.y + ty) * level.width + static_cast<size_t>(cell.x + tx);
                level.pixels[at] =
                    std::max(level.pixels[at], glyph.coverage[static_cast<size_t>(gy * w + gx)]);
            }
        }
    }
    image.levels.push_back(std::move(level));

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    std::vector<uint8_t> dds;
    if (!plat::image_write_dds(image, dds))
        return Fail("cannot encode the texture");
    const std::filesystem::path texturePath = outDir / (name + ".dds");
    std::ofstream tex(texturePath, std::ios::binary);
    tex.write(reinterpret_cast<const char*>(dds.data()), static_cast<std::streamsize>(dds.size()));
    if (!tex)
        return Fail("cannot write", texturePath.string());

    const std::filesystem::path descriptionPath = outDir / (name + ".xelf");
    std::FILE* out = std::fopen(descriptionPath.string().c_str(), "wb");
    if (out == nullptr)
        return Fail("cannot write", descriptionPath.string());
    std::fprintf(out, "%s made by qfdata from %s at %ld pixels\n", Txt(txt::FontHeader),
                 std::filesystem::path(facePath).filename().string().c_str(), size);
    std::fprintf(out, "file: %s%s.dds\n", dataFolder.c_str(), name.c_str());
    std::fprintf(out, "height: %d\n", height);
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const Cell& cell = cells[code - kFirstCode];
        std::fprintf(out, "character: %d, %d, %d, %d\n", code, cell.x, cell.y, cell.width);
    }
    bool ok = std::fclose(out) == 0;
    if (!ok)
        return Fail("cannot write", descriptionPath.string());
    std::printf("%s: %d x %u, line height %d\n", name.c_str(), textureWidth, textureHeight, height);
    return 0;
}

// qfdata fonts FOLDER: for each of the game's font indices, the description it loads and the face
// and size that description was made from (its first line), read from FOLDER, a dataNN folder.
int QfdataFonts(int argc, char** argv) {
    if (argc != 1)
        return Fail("usage: qfdata fonts FOLDER");
    static constexpr TextId kDescriptions[] = {
        txt::FontDescription00, txt::FontDescription01, txt::FontDescription02, txt::FontDescription03,
        txt::FontDescription04, txt::FontDescription05, txt::FontDescription06, txt::FontDescription07,
        txt::FontDescription08, txt::FontDescription09, txt::FontDescription10, txt::FontDescription11,
        txt::FontDescription12, txt::FontDescription13, txt::FontDescription14, txt::FontDescription15};
    const std::filesystem::path folder = argv[0];
    int missing = 0;
    for (size_t index = 0; index < std::size(kDescriptions); ++index) {
        std::string gamePath = Txt(kDescriptions[index]);
        // "data\font\X.xelf" lies at FOLDER/font/X.xelf.
        std::string relative = gamePath.compare(0, 5, "data\\") == 0 ? gamePath.substr(5) : gamePath;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        std::ifstream in(folder / relative);
        std::string first;
        std::string heightLine;
        const bool found = in.is_open() && std::getline(in, first);
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 7, "height:") == 0) {
                heightLine = line.substr(7);
                break;
            }
        }
        const std::string header = Txt(txt::FontHeader);
        const std::string madeBy = " made by qfdata from ";
        std::string face = "(missing)";
        if (!found) {
            ++missing;
        } else if (first.compare(0, header.size() + madeBy.size(), header + madeBy) == 0) {
            face = first.substr(header.size() + madeBy.size());
        } else {
            face = "(no maker line)";
        }
        std::printf("%2zu  %-26s %s, line height%s\n", index, gamePath.c_str(), face.c_str(),
                    heightLine.empty() ? " ?" : heightLine.c_str());
    }
    return missing == 0 ? 0 : 1;
}
