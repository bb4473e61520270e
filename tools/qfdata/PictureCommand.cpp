// qfdata picture RECIPE OUTDIR: draws a picture from a text recipe into OUTDIR as PNG or DDS.
//
// Recipe: one statement per line, words separated by blanks; '#' starts a comment line.
//   size W H                      canvas size in pixels (1..4096), required first
//   format argb|a8                A8R8G8B8 (default) or alpha-only A8
//   file png|dds                  the output's file type: PNG (the default for argb: lossless, and
//                                 small enough to read and decipher quickly) or DDS (always for a8,
//                                 which PNG cannot hold as alpha only)
//   name NAME                     output file name without its extension (letters, digits, '-', '_')
//   languages LANG...             the picture exists in these languages: one file NAME_LANG.png (or
//                                 .dds) each; without this statement the output is NAME.png (.dds)
//   font KEY FILE                 a TrueType font file (relative to the recipe's folder) named KEY
//   colour NAME COLOUR            names a colour for the statements below it (a name that does
//                                 not read as hexadecimal)
//   fill L T R B COLOUR           filled rectangle, pixels L..R-1 × T..B-1
//   frame L T R B COLOUR          one-pixel outline of the same rectangle
//   gradient L T R B FROM TO h|v  rectangle blended from FROM to TO left-right (h) or top-down (v)
//   circle X Y RADIUS COLOUR      filled disc around the pixel centre (X, Y)
//   text X Y KEY SIZE COLOUR "TEXT"  UTF-8 text, line top-left at (X, Y), SIZE pixel line height;
//                                 \" and \\ escape inside the quotes
// Soft and lit shapes take decimal positions in pixels (the picture's corner is 0 0, so the
// middle of pixel 3 is 3.5) and angles in degrees, turning clockwise on the picture:
//   glow X Y RX RY ANGLE COLOUR    soft ellipse fading from the colour's alpha to nothing
//   ring X Y RADIUS WIDTH COLOUR   soft ring, strongest on its middle line
//   orb X Y RX RY ANGLE BODY CORE  lit ellipse: CORE at its heart shading into BODY, which
//                                 darkens towards an anti-aliased rim (a round bullet, a grain)
//   star X Y RADIUS POINTS INNER ANGLE BODY CORE   lit star; INNER is the inner radius's part of
//                                 the outer (4 points at 0.71 make a diamond)
//   needle X Y LENGTH WIDTH ANGLE BODY CORE  lit teardrop: a round head WIDTH across at (X, Y),
//                                 its tail narrowing to a tip LENGTH away along ANGLE
//   polygon COLOUR X1 Y1 X2 Y2 X3 Y3 ...  filled polygon with anti-aliased edges
//   scatter L T R B COUNT SEED SMALL LARGE COLOUR  COUNT round glows of radii SMALL..LARGE spread
//                                 over the rectangle, the same for the same SEED
// COLOUR is AARRGGBB or RRGGBB (opaque) in hexadecimal, or a named colour. Items are drawn in
// order over a transparent canvas, laid over what is there by their alpha; an A8 picture keeps
// only the alpha. Any drawing statement may carry a language prefix ("ja:text ...") to be drawn
// only in that language's file.
#include "Commands.h"
#include "PictureCanvas.h"
#include "TrueTypeFont.h"

#include "Platform/Image.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMaxCanvas = 4096;
constexpr int kMinTextSize = 4;
constexpr int kMaxTextSize = 256;

const char* const kUsage = "usage: qfdata picture RECIPE OUTDIR";
const char* const kRecipeFormat =
    "recipe statements, one per line ('#' comment lines):\n"
    "  size W H | format argb|a8 | file png|dds | name NAME | languages LANG... | font KEY FILE\n"
    "  fill L T R B COLOUR | frame L T R B COLOUR | gradient L T R B FROM TO h|v\n"
    "  circle X Y RADIUS COLOUR | text X Y KEY SIZE COLOUR \"TEXT\" | colour NAME COLOUR\n"
    "  glow X Y RX RY ANGLE COLOUR | ring X Y RADIUS WIDTH COLOUR | orb X Y RX RY ANGLE BODY CORE\n"
    "  star X Y RADIUS POINTS INNER ANGLE BODY CORE | needle X Y LENGTH WIDTH ANGLE BODY CORE\n"
    "  polygon COLOUR X1 Y1 X2 Y2 X3 Y3 ... | scatter L T R B COUNT SEED SMALL LARGE COLOUR\n"
    "  COLOUR: AARRGGBB, RRGGBB or a named colour; a drawing statement prefixed \"LANG:\" is drawn in\n"
    "  that language only;\n"
    "  output NAME.png (argb) or NAME.dds (a8, or file dds), or NAME_LANG.png/.dds per language\n";

struct RecipeError {
    std::string message;
};

using picture::Canvas;
using picture::Colour;

struct Item {
    std::string language; // empty: every language
    std::string kind;
    int l = 0, t = 0, r = 0, b = 0; // rectangle; circle: l, t = centre, r = radius; text: l, t, r = size
    Colour colour;
    Colour colourTo;
    bool horizontal = true;
    std::string fontKey;
    std::string text;
    std::vector<double> reals; // the decimal operands of the soft and lit shapes, in statement order
};

struct Recipe {
    int width = 0;
    int height = 0;
    plat::ImageFormat format = plat::ImageFormat::A8R8G8B8;
    bool dds = false; // the file type asked for; a8 pictures are DDS whatever it says
    std::string name;
    std::vector<std::string> languages;
    std::map<std::string, std::shared_ptr<TrueTypeFont>> fonts;
    std::map<std::string, Colour> colours;
    std::vector<Item> items;
};

bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    });
}

bool IsHexColour(const std::string& w) {
    return (w.size() == 6 || w.size() == 8) &&
           std::all_of(w.begin(), w.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string Plain(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

class LineReader {
public:
    LineReader(const std::string& line, int number) : line_(line), number_(number) {}

    [[noreturn]] void Error(const std::string& message) const {
        throw RecipeError{"line " + std::to_string(number_) + ": " + message};
    }

    bool AtEnd() {
        SkipBlanks();
        return pos_ >= line_.size();
    }

    std::string Word(const char* what) {
        SkipBlanks();
        size_t start = pos_;
        while (pos_ < line_.size() && !std::isspace(static_cast<unsigned char>(line_[pos_])))
            ++pos_;
        if (start == pos_)
            Error(std::string("missing ") + what);
        return line_.substr(start, pos_ - start);
    }

    int Int(const char* what, int lo, int hi) {
        const std::string w = Word(what);
        char* end = nullptr;
        long v = std::strtol(w.c_str(), &end, 10);
        if (*end != '\0' || v < lo || v > hi)
            Error(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
                  std::to_string(hi) + ": " + w);
        return static_cast<int>(v);
    }

    double Real(const char* what, double lo, double hi) {
        const std::string w = Word(what);
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (end == w.c_str() || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
            Error(std::string(what) + " must be a number from " + Plain(lo) + " to " + Plain(hi) + ": " + w);
        return v;
    }

    Colour ColourValue(const char* what, const std::map<std::string, Colour>& named) {
        const std::string w = Word(what);
        if (IsHexColour(w)) {
            uint32_t v = static_cast<uint32_t>(std::strtoul(w.c_str(), nullptr, 16));
            if (w.size() == 6)
                v |= 0xFF000000u;
            return Colour{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
        }
        const auto found = named.find(w);
        if (found == named.end())
            Error(std::string(what) + " must be AARRGGBB or RRGGBB in hexadecimal or a named colour: " + w);
        return found->second;
    }

    std::string Quoted() {
        SkipBlanks();
        if (pos_ >= line_.size() || line_[pos_] != '"')
            Error("the text must be in double quotes");
        ++pos_;
        std::string out;
        while (pos_ < line_.size() && line_[pos_] != '"') {
            char c = line_[pos_++];
            if (c == '\\') {
                if (pos_ >= line_.size() || (line_[pos_] != '"' && line_[pos_] != '\\'))
                    Error("only \\\" and \\\\ escape inside the text");
                c = line_[pos_++];
            }
            out += c;
        }
        if (pos_ >= line_.size())
            Error("the text has no closing quote");
        ++pos_;
        return out;
    }

    void End() {
        if (!AtEnd())
            Error("unexpected words at the end: " + line_.substr(pos_));
    }

private:
    void SkipBlanks() {
        while (pos_ < line_.size() && std::isspace(static_cast<unsigned char>(line_[pos_])))
            ++pos_;
    }

    const std::string& line_;
    int number_;
    size_t pos_ = 0;
};

void ReadRectangle(LineReader& in, Item& item, const Recipe& recipe) {
    item.l = in.Int("left", 0, recipe.width);
    item.t = in.Int("top", 0, recipe.height);
    item.r = in.Int("right", 0, recipe.width);
    item.b = in.Int("bottom", 0, recipe.height);
    if (item.r <= item.l || item.b <= item.t)
        in.Error("the rectangle is empty");
}

// Operand limits of the soft and lit shapes: positions may lie off the canvas by one canvas.
constexpr double kReach = kMaxCanvas;
constexpr double kTurn = 3600.0;
constexpr int kMaxPolygonPoints = 256;
constexpr int kMaxScatter = 100000;

// Reads the operands of a soft or lit shape into item.reals (colours into item.colour and
// item.colourTo); false when `kind` names none.
bool ReadShape(LineReader& in, Item& item, const Recipe& recipe) {
    std::vector<double>& r = item.reals;
    const auto real = [&](const char* what, double lo, double hi) { r.push_back(in.Real(what, lo, hi)); };
    const auto position = [&]() {
        real("x", -kReach, 2 * kReach);
        real("y", -kReach, 2 * kReach);
    };
    const std::string& kind = item.kind;
    if (kind == "glow" || kind == "orb") {
        position();
        real("x radius", 0.01, kReach);
        real("y radius", 0.01, kReach);
        real("angle", -kTurn, kTurn);
    } else if (kind == "ring") {
        position();
        real("radius", 0.0, kReach);
        real("width", 0.01, kReach);
    } else if (kind == "star") {
        position();
        real("radius", 0.01, kReach);
        r.push_back(in.Int("points", 2, 32));
        real("inner part", 0.01, 1.0);
        real("angle", -kTurn, kTurn);
    } else if (kind == "needle") {
        position();
        real("length", 0.01, kReach);
        real("width", 0.01, kReach);
        real("angle", -kTurn, kTurn);
    } else if (kind == "polygon") {
        item.colour = in.ColourValue("colour", recipe.colours);
        while (!in.AtEnd()) {
            position();
            if (r.size() > 2 * kMaxPolygonPoints)
                in.Error("a polygon has at most " + std::to_string(kMaxPolygonPoints) + " points");
        }
        if (r.size() < 6)
            in.Error("a polygon needs at least three points");
        return true;
    } else if (kind == "scatter") {
        real("left", -kReach, 2 * kReach);
        real("top", -kReach, 2 * kReach);
        real("right", -kReach, 2 * kReach);
        real("bottom", -kReach, 2 * kReach);
        r.push_back(in.Int("count", 1, kMaxScatter));
        r.push_back(in.Int("seed", 0, 1 << 30));
        real("smallest radius", 0.01, kReach);
        real("largest radius", r.back(), kReach);
    } else {
        return false;
    }
    item.colour = in.ColourValue(kind == "orb" || kind == "star" || kind == "needle" ? "body colour" : "colour",
                                 recipe.colours);
    if (kind == "orb" || kind == "star" || kind == "needle")
        item.colourTo = in.ColourValue("core colour", recipe.colours);
    return true;
}

Recipe ParseRecipe(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file)
        throw RecipeError{"cannot read " + path.string()};
    Recipe recipe;
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        LineReader in(line, number);
        if (in.AtEnd())
            continue;
        std::string word = in.Word("statement");
        if (word[0] == '#')
            continue;
        if (word == "size") {
            if (recipe.width != 0)
                in.Error("size given twice");
            recipe.width = in.Int("width", 1, kMaxCanvas);
            recipe.height = in.Int("height", 1, kMaxCanvas);
            in.End();
            continue;
        }
        if (recipe.width == 0)
            in.Error("the recipe must start with size");
        if (word == "format") {
            const std::string f = in.Word("format");
            if (f == "argb")
                recipe.format = plat::ImageFormat::A8R8G8B8;
            else if (f == "a8")
                recipe.format = plat::ImageFormat::A8;
            else
                in.Error("format must be argb or a8: " + f);
        } else if (word == "file") {
            const std::string f = in.Word("file type");
            if (f == "png")
                recipe.dds = false;
            else if (f == "dds")
                recipe.dds = true;
            else
                in.Error("file type must be png or dds: " + f);
        } else if (word == "name") {
            recipe.name = in.Word("name");
            if (!IsPlainName(recipe.name))
                in.Error("the name may hold only letters, digits, '-' and '_'");
        } else if (word == "languages") {
            if (!recipe.languages.empty())
                in.Error("languages given twice");
            while (!in.AtEnd()) {
                std::string lang = in.Word("language");
                if (!IsPlainName(lang) || lang.size() > 8)
                    in.Error("bad language: " + lang);
                recipe.languages.push_back(lang);
            }
            if (recipe.languages.empty())
                in.Error("missing language");
        } else if (word == "font") {
            const std::string key = in.Word("font key");
            if (recipe.fonts.count(key) != 0)
                in.Error("font key given twice: " + key);
            std::filesystem::path file = in.Word("font file");
            if (file.is_relative())
                file = path.parent_path() / file;
            auto font = std::make_shared<TrueTypeFont>();
            std::string error;
            if (!font->Load(file.string(), error))
                in.Error(error);
            recipe.fonts[key] = font;
        } else if (word == "colour") {
            const std::string key = in.Word("colour name");
            if (!IsPlainName(key) || IsHexColour(key))
                in.Error("a colour name holds letters, digits, '-' and '_' and does not read as hexadecimal: " + key);
            recipe.colours[key] = in.ColourValue("colour", recipe.colours);
        } else {
            Item item;
            const size_t colon = word.find(':');
            if (colon != std::string::npos) {
                item.language = word.substr(0, colon);
                word = word.substr(colon + 1);
                if (std::find(recipe.languages.begin(), recipe.languages.end(), item.language) ==
                    recipe.languages.end())
                    in.Error("language not listed in languages: " + item.language);
            }
            item.kind = word;
            if (word == "fill" || word == "frame") {
                ReadRectangle(in, item, recipe);
                item.colour = in.ColourValue("colour", recipe.colours);
            } else if (word == "gradient") {
                ReadRectangle(in, item, recipe);
                item.colour = in.ColourValue("start colour", recipe.colours);
                item.colourTo = in.ColourValue("end colour", recipe.colours);
                const std::string dir = in.Word("direction");
                if (dir != "h" && dir != "v")
                    in.Error("direction must be h or v: " + dir);
                item.horizontal = dir == "h";
            } else if (word == "circle") {
                item.l = in.Int("x", 0, recipe.width - 1);
                item.t = in.Int("y", 0, recipe.height - 1);
                item.r = in.Int("radius", 1, kMaxCanvas);
                item.colour = in.ColourValue("colour", recipe.colours);
            } else if (word == "text") {
                item.l = in.Int("x", 0, recipe.width - 1);
                item.t = in.Int("y", 0, recipe.height - 1);
                item.fontKey = in.Word("font key");
                if (recipe.fonts.count(item.fontKey) == 0)
                    in.Error("no font named " + item.fontKey);
                item.r = in.Int("size", kMinTextSize, kMaxTextSize);
                item.colour = in.ColourValue("colour", recipe.colours);
                item.text = in.Quoted();
            } else if (!ReadShape(in, item, recipe)) {
                in.Error("unknown statement: " + word);
            }
            recipe.items.push_back(std::move(item));
        }
        in.End();
    }
    if (recipe.width == 0)
        throw RecipeError{"the recipe has no size"};
    if (recipe.name.empty())
        throw RecipeError{"the recipe has no name"};
    return recipe;
}

uint8_t Lerp(uint8_t a, uint8_t b, int step, int steps) {
    return static_cast<uint8_t>((a * (steps - step) + b * step + steps / 2) / steps);
}

// Next code point of UTF-8 text; malformed bytes come out as U+FFFD.
int NextCodepoint(const std::string& s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i++);
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) > s.size())
        return 0xFFFD;
    int cp = c & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

void DrawText(Canvas& canvas, const Item& item, const TrueTypeFont& font) {
    const float scale = font.ScaleForPixelHeight(static_cast<float>(item.r));
    int ascent = 0;
    int descent = 0;
    int lineGap = 0;
    font.VerticalMetrics(ascent, descent, lineGap);
    const int baseline = item.t + static_cast<int>(std::ceil(static_cast<float>(ascent) * scale));
    float pen = static_cast<float>(item.l);
    for (size_t i = 0; i < item.text.size();) {
        const int cp = NextCodepoint(item.text, i);
        const GlyphBitmap glyph = font.Render(cp, scale);
        const int left = static_cast<int>(std::lround(pen)) + glyph.x0;
        for (int gy = 0; gy < glyph.h; ++gy)
            for (int gx = 0; gx < glyph.w; ++gx)
                canvas.Blend(left + gx, baseline + glyph.y0 + gy, item.colour,
                             glyph.coverage[static_cast<size_t>(gy) * static_cast<size_t>(glyph.w) +
                                            static_cast<size_t>(gx)]);
        pen += static_cast<float>(font.AdvanceWidth(cp)) * scale;
    }
}

void DrawShape(Canvas& canvas, const Item& item) {
    const std::vector<double>& r = item.reals;
    if (item.kind == "glow") {
        picture::DrawGlow(canvas, r[0], r[1], r[2], r[3], r[4], item.colour);
    } else if (item.kind == "ring") {
        picture::DrawRing(canvas, r[0], r[1], r[2], r[3], item.colour);
    } else if (item.kind == "polygon") {
        picture::DrawPolygon(canvas, r, item.colour);
    } else if (item.kind == "scatter") {
        picture::DrawScatter(canvas, r[0], r[1], r[2], r[3], static_cast<int>(r[4]), static_cast<uint32_t>(r[5]),
                             r[6], r[7], item.colour);
    } else {
        picture::LitShape shape;
        shape.x = r[0];
        shape.y = r[1];
        shape.body = item.colour;
        shape.core = item.colourTo;
        if (item.kind == "orb") {
            shape.kind = picture::LitShape::kOrb;
            shape.rx = r[2];
            shape.ry = r[3];
            shape.angle = r[4];
        } else if (item.kind == "star") {
            shape.kind = picture::LitShape::kStar;
            shape.rx = r[2];
            shape.points = static_cast<int>(r[3]);
            shape.inner = r[4];
            shape.angle = r[5];
        } else {
            shape.kind = picture::LitShape::kNeedle;
            shape.length = r[2];
            shape.width = r[3];
            shape.angle = r[4];
        }
        picture::DrawLitShape(canvas, shape);
    }
}

void Draw(Canvas& canvas, const Item& item, const Recipe& recipe) {
    if (item.kind == "fill") {
        for (int y = item.t; y < item.b; ++y)
            for (int x = item.l; x < item.r; ++x)
                canvas.Blend(x, y, item.colour);
    } else if (item.kind == "frame") {
        for (int y = item.t; y < item.b; ++y)
            for (int x = item.l; x < item.r; ++x)
                if (y == item.t || y == item.b - 1 || x == item.l || x == item.r - 1)
                    canvas.Blend(x, y, item.colour);
    } else if (item.kind == "gradient") {
        const int steps = std::max(1, item.horizontal ? item.r - item.l - 1 : item.b - item.t - 1);
        for (int y = item.t; y < item.b; ++y)
            for (int x = item.l; x < item.r; ++x) {
                const int step = item.horizontal ? x - item.l : y - item.t;
                const Colour c{Lerp(item.colour.a, item.colourTo.a, step, steps),
                               Lerp(item.colour.r, item.colourTo.r, step, steps),
                               Lerp(item.colour.g, item.colourTo.g, step, steps),
                               Lerp(item.colour.b, item.colourTo.b, step, steps)};
                canvas.Blend(x, y, c);
            }
    } else if (item.kind == "circle") {
        const long r2 = static_cast<long>(item.r) * item.r;
        for (int y = std::max(0, item.t - item.r); y <= std::min(canvas.Height() - 1, item.t + item.r); ++y)
            for (int x = std::max(0, item.l - item.r); x <= std::min(canvas.Width() - 1, item.l + item.r);
                 ++x) {
                const long dx = x - item.l;
                const long dy = y - item.t;
                if (dx * dx + dy * dy <= r2)
                    canvas.Blend(x, y, item.colour);
            }
    } else if (item.kind == "text") {
        DrawText(canvas, item, *recipe.fonts.at(item.fontKey));
    } else {
        DrawShape(canvas, item);
    }
}

bool WritesDds(const Recipe& recipe) {
    return recipe.dds || recipe.format == plat::ImageFormat::A8;
}

bool WritePicture(const Recipe& recipe, const std::string& language, const std::filesystem::path& file) {
    Canvas canvas(recipe.width, recipe.height);
    for (const Item& item : recipe.items)
        if (item.language.empty() || item.language == language)
            Draw(canvas, item, recipe);
    plat::Image image;
    image.format = recipe.format;
    plat::ImageLevel level;
    if (!plat::image_level_from_bgra(recipe.format, static_cast<uint32_t>(recipe.width),
                                     static_cast<uint32_t>(recipe.height), canvas.Data(), level))
        return false;
    image.levels.push_back(std::move(level));
    std::vector<uint8_t> bytes;
    if (!(WritesDds(recipe) ? plat::image_write_dds(image, bytes) : plat::image_write_png(image, bytes)))
        return false;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "qfdata picture: %s\n", message.c_str());
    return 1;
}

} // namespace

int QfdataPicture(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "%s\n%s", kUsage, kRecipeFormat);
        return 1;
    }
    const std::filesystem::path recipePath = argv[0];
    const std::filesystem::path outDir = argv[1];
    Recipe recipe;
    try {
        recipe = ParseRecipe(recipePath);
    } catch (const RecipeError& e) {
        return Fail(recipePath.string() + ": " + e.message);
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    std::vector<std::string> languages = recipe.languages;
    if (languages.empty())
        languages.push_back(std::string());
    for (const std::string& language : languages) {
        const std::string file =
            recipe.name + (language.empty() ? "" : "_" + language) + (WritesDds(recipe) ? ".dds" : ".png");
        if (!WritePicture(recipe, language, outDir / file))
            return Fail("cannot write " + (outDir / file).string());
        std::printf("%s: %d x %d\n", file.c_str(), recipe.width, recipe.height);
    }
    return 0;
}
