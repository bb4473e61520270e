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
//   fill L T R B COLOUR           filled rectangle, pixels L..R-1 × T..B-1
//   frame L T R B COLOUR          one-pixel outline of the same rectangle
//   gradient L T R B FROM TO h|v  rectangle blended from FROM to TO left-right (h) or top-down (v)
//   circle X Y RADIUS COLOUR      filled disc around the pixel centre (X, Y)
//   text X Y KEY SIZE COLOUR "TEXT"  UTF-8 text, line top-left at (X, Y), SIZE pixel line height;
//                                 \" and \\ escape inside the quotes
// COLOUR is AARRGGBB or RRGGBB (opaque) in hexadecimal. Items are drawn in order over a
// transparent black canvas, blended by their alpha; an A8 picture keeps only the alpha.
// Any drawing statement may carry a language prefix ("ja:text ...") to be drawn only in that
// language's file.
#include "Commands.h"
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
    "  circle X Y RADIUS COLOUR | text X Y KEY SIZE COLOUR \"TEXT\"\n"
    "  COLOUR: AARRGGBB or RRGGBB; a drawing statement prefixed \"LANG:\" is drawn in that language only;\n"
    "  output NAME.png (argb) or NAME.dds (a8, or file dds), or NAME_LANG.png/.dds per language\n";

struct RecipeError {
    std::string message;
};

struct Colour {
    uint8_t a = 0, r = 0, g = 0, b = 0;
};

struct Item {
    std::string language; // empty: every language
    std::string kind;
    int l = 0, t = 0, r = 0, b = 0; // rectangle; circle: l, t = centre, r = radius; text: l, t, r = size
    Colour colour;
    Colour colourTo;
    bool horizontal = true;
    std::string fontKey;
    std::string text;
};

struct Recipe {
    int width = 0;
    int height = 0;
    plat::ImageFormat format = plat::ImageFormat::A8R8G8B8;
    bool dds = false; // the file type asked for; a8 pictures are DDS whatever it says
    std::string name;
    std::vector<std::string> languages;
    std::map<std::string, std::shared_ptr<TrueTypeFont>> fonts;
    std::vector<Item> items;
};

bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() > 64)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
    });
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

    Colour ColourValue(const char* what) {
        const std::string w = Word(what);
        bool hex = (w.size() == 6 || w.size() == 8) && std::all_of(w.begin(), w.end(), [](char c) {
                       return std::isxdigit(static_cast<unsigned char>(c));
                   });
        if (!hex)
            Error(std::string(what) + " must be AARRGGBB or RRGGBB in hexadecimal: " + w);
        uint32_t v = static_cast<uint32_t>(std::strtoul(w.c_str(), nullptr, 16));
        if (w.size() == 6)
            v |= 0xFF000000u;
        return Colour{static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                      static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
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
                item.colour = in.ColourValue("colour");
            } else if (word == "gradient") {
                ReadRectangle(in, item, recipe);
                item.colour = in.ColourValue("start colour");
                item.colourTo = in.ColourValue("end colour");
                const std::string dir = in.Word("direction");
                if (dir != "h" && dir != "v")
                    in.Error("direction must be h or v: " + dir);
                item.horizontal = dir == "h";
            } else if (word == "circle") {
                item.l = in.Int("x", 0, recipe.width - 1);
                item.t = in.Int("y", 0, recipe.height - 1);
                item.r = in.Int("radius", 1, kMaxCanvas);
                item.colour = in.ColourValue("colour");
            } else if (word == "text") {
                item.l = in.Int("x", 0, recipe.width - 1);
                item.t = in.Int("y", 0, recipe.height - 1);
                item.fontKey = in.Word("font key");
                if (recipe.fonts.count(item.fontKey) == 0)
                    in.Error("no font named " + item.fontKey);
                item.r = in.Int("size", kMinTextSize, kMaxTextSize);
                item.colour = in.ColourValue("colour");
                item.text = in.Quoted();
            } else {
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

// B, G, R, A bytes per pixel.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0) {}

    void Blend(int x, int y, Colour c, int coverage = 255) {
        if (x < 0 || y < 0 || x >= w_ || y >= h_)
            return;
        const int a = c.a * coverage / 255;
        uint8_t* p =
            &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)) * 4];
        auto mix = [a](uint8_t dst, uint8_t src) {
            return static_cast<uint8_t>((src * a + dst * (255 - a) + 127) / 255);
        };
        p[0] = mix(p[0], c.b);
        p[1] = mix(p[1], c.g);
        p[2] = mix(p[2], c.r);
        p[3] = static_cast<uint8_t>(a + (p[3] * (255 - a) + 127) / 255);
    }

    int Width() const { return w_; }
    int Height() const { return h_; }
    const uint8_t* Data() const { return pixels_.data(); }

private:
    int w_;
    int h_;
    std::vector<uint8_t> pixels_;
};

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
