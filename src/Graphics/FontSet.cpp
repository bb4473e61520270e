/*
 * Parses line-based text descriptions of bitmap fonts and queues strings as one sprite per glyph,
 * cut from the font's texture. A load checks the header line, parses the statements into a
 * temporary BitmapFont and moves it into the table only when the whole description holds, so a
 * half-read font is never drawn. Drawing and measuring look a font up by index and skip codes
 * outside the glyph range. The pen is shared state: DrawText sets it and leaves it where the text
 * ended, and DrawTextAtPen continues from there. Recording and hideTexts do not change how the pen
 * moves.
 */
#include "Graphics/FontSet.h"

#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Graphics/GraphicsDevice.h"
#include "Platform/Log.h"
#include "Graphics/SpriteBatch.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Exactly this many characters are compared in ReadHeader, the length of "#? XELF/1.1", so further
// text on the same line does no harm.
constexpr int kHeaderLength = 11;
constexpr int kHeaderBuffer = 80;
constexpr int kLinePiece = 64;
constexpr int kLastCode = 127;

// The first seven values index kKeys in font_parse_key and must keep its order. kProportional is
// also the answer for blank lines and comments, which the parser ignores in the same way.
enum Key { kSurface, kHeight, kWidth, kCharacter, kFixed, kFile, kProportional, kAmbiguous, kUnrecognised };

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_';
}

// A whole line of any length; false at the end of the file.
bool font_read_line(PackFile* file, std::string& line) {
    line.clear();
    char piece[kLinePiece];
    // Tells the end of the file from a last line that has no newline; such a line still counts as
    // read.
    bool any = false;
    while (pack_gets(piece, kLinePiece, file) > 0) {
        any = true;
        line += piece;
        if (!line.empty() && line.back() == '\n')
            break;
    }
    return any;
}

// The values of a statement: integers or 'c' characters.
class ValueReader {
public:
    explicit ValueReader(const char* p) : p_(p) {}
    // False at the end of the line; a token that is no number reads 0 and stays.
    bool Next(long& value) {
        // Commas separate values only after the first one. A leading comma is therefore an empty
        // first value: ", 5" reads as 0 and then 5.
        while (IsBlank(*p_) || (!first_ && *p_ == ','))
            ++p_;
        if (*p_ == '\0')
            return false;
        first_ = false;
        // A quoted character gives its code, so 'A' reads as 65. The middle character is checked
        // for the terminator before the third is looked at, which keeps the test inside the
        // string.
        if (p_[0] == '\'' && p_[1] != '\0' && p_[2] == '\'') {
            value = static_cast<unsigned char>(p_[1]);
            p_ += 3;
            return true;
        }
        char* end = nullptr;
        value = std::strtol(p_, &end, 10);
        // Because the position does not move past a bad token, further calls return 0 and true
        // again. Callers must ask for a fixed number of values, as a loop until false would not
        // end.
        if (end != nullptr && end != p_)
            p_ = end;
        else
            value = 0;
        return true;
    }

private:
    const char* p_;
    bool first_ = true;
};

// Must hold before a code is turned into a glyph index, since the index is the code minus
// kFirstCode and is not checked again.
bool InCodeRange(long code) {
    return code >= BitmapFont::kFirstCode && code <= kLastCode;
}

} // namespace

// Reads the leading word of a statement and looks it up without regard to case. The word may be
// shortened to any beginning of a key, as long as only one key starts that way.
int font_parse_key(const char* line, const char** rest) {
    const char* p = line;
    while (IsBlank(*p))
        ++p;
    *rest = p;
    if (*p == '\0' || *p == '#')
        return kProportional;
    const char* word = p;
    while (IsWordChar(*p))
        ++p;
    size_t length = static_cast<size_t>(p - word);
    while (IsBlank(*p))
        ++p;
    // A word must be followed by a colon or end the line; anything else between them makes the
    // statement unrecognised, and it is then skipped rather than refused.
    if (length == 0 || (*p != ':' && *p != '\0'))
        return kUnrecognised;
    *rest = *p == ':' ? p + 1 : p;
    static const TextId kKeys[] = {txt::FontKeySurface,     txt::FontKeyHeight, txt::FontKeyWidth,
                                   txt::FontKeyCharacter,   txt::FontKeyFixed,  txt::FontKeyFile,
                                   txt::FontKeyProportional};
    int found = kUnrecognised;
    for (int k = 0; k < 7; ++k) {
        const char* key = Txt(kKeys[k]);
        // Comparing only the typed length is what allows short forms; the length test first
        // rejects words longer than the key. All keys are tried, because a second match has to
        // turn the answer into kAmbiguous.
        if (length <= std::strlen(key) && strncasecmp(word, key, length) == 0) {
            if (found != kUnrecognised)
                return kAmbiguous;
            found = k;
        }
    }
    return found;
}

const BitmapFont* FontSet::Font(int index) const {
    if (index < 0 || index >= FontCount())
        return nullptr;
    return &fonts_[static_cast<size_t>(index)];
}

// The common gate for drawing and measuring: a bad index and a record that holds no usable font
// both come back as null.
const BitmapFont* FontSet::UsableFont(int index) const {
    const BitmapFont* f = Font(index);
    return f != nullptr && f->IsUsable() ? f : nullptr;
}

void FontSet::Clear() {
    fonts_.clear();
    penX_ = 0.0f;
    penY_ = 0.0f;
}

namespace {

// Reads the first line of a description; true when it carries the header.
bool ReadHeader(PackFile* file) {
    char header[kHeaderBuffer];
    int got = pack_gets(header, kHeaderBuffer, file);
    if (got <= 0 || std::strncmp(header, Txt(txt::FontHeader), kHeaderLength) != 0)
        return false;
    // The rest of an overlong first line is part of the header, not a statement.
    std::string rest;
    if (std::strchr(header, '\n') == nullptr)
        font_read_line(file, rest);
    return true;
}

} // namespace

int FontSet::Load(const char* path) {
    if (path == nullptr)
        return -1;
    PackFile* file = pack_open_data(path);
    if (file == nullptr)
        return -1;
    int index = LoadOpened(file);
    pack_close(file);
    return index;
}

// Takes the first free record, or appends one. The caller keeps ownership of the file, and a bad
// header is refused before the table is touched.
int FontSet::LoadOpened(PackFile* file) {
    if (file == nullptr || !ReadHeader(file))
        return -1;
    int index = -1;
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].IsFree()) {
            index = static_cast<int>(i);
            break;
        }
    if (index == -1) {
        fonts_.emplace_back();
        index = FontCount() - 1;
    }
    // A failed parse does not remove an appended record, so FontCount may have grown by one
    // although -1 is returned.
    if (!Parse(file, index)) {
        fonts_[static_cast<size_t>(index)].lineHeight = -1;
        return -1;
    }
    return index;
}

int FontSet::Load(const char* path, int index) {
    if (index < 0 || index > 0xFFFF)
        return -1;
    // The table grows to reach the index, which creates empty records in between: loading into 5
    // with two fonts present adds records 2 to 5.
    if (static_cast<size_t>(index) >= fonts_.size())
        fonts_.resize(static_cast<size_t>(index) + 1);
    // Emptied first: whatever happens below, nothing of an older font stays.
    fonts_[static_cast<size_t>(index)].Reset();
    PackFile* file = path == nullptr ? nullptr : pack_open_data(path);
    if (file == nullptr)
        return -1;
    bool ok = ReadHeader(file) && Parse(file, index);
    pack_close(file);
    if (!ok) {
        fonts_[static_cast<size_t>(index)].Reset();
        return -1;
    }
    return index;
}

// Works on a local font and moves it into the record as the last step, so a failure leaves the
// record as the caller had it. Running out of memory while parsing is logged and treated like an
// invalid description.
bool FontSet::Parse(PackFile* file, int index) {
    BitmapFont font;
    bool ok = false;
    try {
        ok = ParseInto(file, font);
    } catch (const std::bad_alloc&) {
        log_alert("%s", Txt(txt::FontAllocationError));
        ok = false;
    }
    if (!ok)
        return false;
    // The texture is loaded only for a valid description; a missing texture
    // leaves a font that exists but draws nothing.
    font.slot = gGraphicsDevice.LoadTextureSharpAlpha(font.fileName, true);
    fonts_[static_cast<size_t>(index)] = std::move(font);
    return true;
}

// Statements are applied in file order. File and height must come before the first character or
// fixed statement, and a width applies only to glyph statements after it. The first invalid
// statement ends the parse.
bool FontSet::ParseInto(PackFile* file, BitmapFont& font) {
    long height = 0;
    long width = 0;
    bool haveFile = false;
    std::string line;
    while (font_read_line(file, line)) {
        const char* rest = nullptr;
        int key = font_parse_key(line.c_str(), &rest);
        ValueReader values(rest);
        switch (key) {
        case kHeight:
        case kWidth: {
            long& target = key == kHeight ? height : width;
            long v = 0;
            // Zero means not given yet, so a second height or width statement is refused, as are
            // values below 1.
            if (target != 0 || !values.Next(v) || v < 1 || v > INT_MAX)
                return false;
            target = v;
            break;
        }
        case kFile: {
            if (haveFile)
                return false;
            const char* p = rest;
            while (*p == ' ')
                ++p;
            std::string name(p);
            // Drops the line ending along with trailing blanks; blanks inside the name are kept.
            while (!name.empty() && IsBlank(name.back()))
                name.pop_back();
            if (name.empty())
                return false;
            font.fileName = std::move(name);
            haveFile = true;
            break;
        }
        case kCharacter: {
            long code = 0;
            long x = 0;
            long y = 0;
            long w = width;
            if (!haveFile || height == 0 || !values.Next(code) || !values.Next(x) || !values.Next(y))
                return false;
            long own = 0;
            // A width given here replaces the common one for this glyph alone. Without either, w
            // is still 0 and the check below refuses the statement.
            if (values.Next(own))
                w = own;
            if (!InCodeRange(code) || x < 0 || y < 0 || w <= 0 || x > INT_MAX || y > INT_MAX || w > INT_MAX)
                return false;
            size_t i = static_cast<size_t>(code - BitmapFont::kFirstCode);
            font.glyphX[i] = static_cast<int>(x);
            font.glyphY[i] = static_cast<int>(y);
            font.glyphWidth[i] = static_cast<int>(w);
            break;
        }
        case kFixed: {
            long first = 0;
            long last = 0;
            long x = 0;
            long y = 0;
            if (!haveFile || height == 0 || !values.Next(first) || !values.Next(last) || !values.Next(x) ||
                !values.Next(y))
                return false;
            // A run that ends before it starts sets nothing. (Ranges are checked
            // below; the default is only used once they hold.)
            bool inRange = InCodeRange(first) && InCodeRange(last);
            // By default the whole run lies in one row, with one column per code.
            long columns = inRange && last >= first ? last - first + 1 : 0;
            long gapX = 0;
            long gapY = 0;
            long w = width;
            long v = 0;
            // The optional values are positional: columns, horizontal gap, vertical gap, width.
            // Each can be given only when those before it are, and the ones left out keep their
            // defaults.
            if (values.Next(v)) {
                columns = v;
                if (values.Next(v)) {
                    gapX = v;
                    if (values.Next(v)) {
                        gapY = v;
                        if (values.Next(v))
                            w = v;
                    }
                }
            }
            if (!inRange || x < 0 || y < 0 || columns < 0 || gapX < 0 || gapY < 0 || w <= 0 || x > INT_MAX ||
                y > INT_MAX || w > INT_MAX || gapX > INT_MAX || gapY > INT_MAX)
                return false;
            for (long k = 0; first + k <= last; ++k) {
                // Codes fill the grid row by row. With first 65, 4 columns, width 8, height 10 and
                // no gaps, code 70 has k = 5, so column 1 and row 1, and lies at x + 8, y + 10.
                // Zero columns means a single row and also avoids dividing by zero.
                long column = columns == 0 ? k : k % columns;
                long row = columns == 0 ? 0 : k / columns;
                // Positions past int are as invalid as negative ones.
                long long gx = static_cast<long long>(x) + static_cast<long long>(column) * (w + gapX);
                long long gy = static_cast<long long>(y) + static_cast<long long>(row) * (height + gapY);
                if (gx > INT_MAX || gy > INT_MAX)
                    return false;
                size_t i = static_cast<size_t>(first + k - BitmapFont::kFirstCode);
                font.glyphX[i] = static_cast<int>(gx);
                font.glyphY[i] = static_cast<int>(gy);
                font.glyphWidth[i] = static_cast<int>(w);
            }
            break;
        }
        default:
            break;
        }
    }
    if (!haveFile || height == 0)
        return false;
    font.lineHeight = static_cast<int>(height);
    return true;
}

namespace {

// Widens the run's box by one glyph's drawn rectangle (w x h at the pen, turned by the angle).
// Blanks add their character but no box.
void NoteGlyph(TextRun& run, bool& boxed, char code, int font, float alpha, float x, float y, float w, float h,
               float c, float s) {
    run.text.push_back(code);
    run.font = font;
    run.alpha = alpha;
    if (code == ' ') {
        return;
    }
    // The four corners: the width runs along (c, s) and the height along (-s, c). For a 6 x 8
    // glyph at (10, 20) turned a quarter, c is 0 and s is 1, giving x from 2 to 10 and y from 20
    // to 26.
    const float xs[4] = {x, x + c * w, x - s * h, x + c * w - s * h};
    const float ys[4] = {y, y + s * w, y + c * h, y + s * w + c * h};
    const bool first = !boxed;
    boxed = true;
    for (int k = 0; k < 4; ++k) {
        // The very first corner replaces the box instead of widening it; otherwise the initial
        // zeros would pull the box to the origin.
        run.left = first && k == 0 ? xs[k] : std::min(run.left, xs[k]);
        run.right = first && k == 0 ? xs[k] : std::max(run.right, xs[k]);
        run.top = first && k == 0 ? ys[k] : std::min(run.top, ys[k]);
        run.bottom = first && k == 0 ? ys[k] : std::max(run.bottom, ys[k]);
    }
}

} // namespace

bool FontSet::DrawText(SpriteBatch* batch, float x, float y, const char* text, int font, float scaleX,
                       float scaleY, float angle, float alpha, uint32_t colour, float right, float bottom) {
    // The pen is set before the checks, so it moves to the start even when nothing can be drawn.
    // False means no batch or no usable font; text cut off by the limits still returns true.
    penX_ = x;
    penY_ = y;
    const BitmapFont* f = UsableFont(font);
    if (batch == nullptr || f == nullptr)
        return false;
    if (text == nullptr)
        return true;
    // The angle counts half turns: 0.5 is a quarter turn and 1 is upside down.
    float a = angle * 3.1415927f;
    float c = std::cos(a);
    float s = std::sin(a);
    float h = static_cast<float>(f->lineHeight);
    // The step to the next line is the scaled line height turned with the text, so the lines of a
    // rotated text stay side by side.
    float dx = -h * s * scaleY;
    float dy = h * c * scaleY;
    float lineX = x;
    float lineY = y;
    TextRun run;
    bool boxed = false;
    // Closes the current line's record and starts a new one. Lines of blanks alone have no box and
    // are not recorded.
    const auto flushRun = [&] {
        if (recording != nullptr && boxed) {
            run.glyphHeight = h * std::fabs(scaleY);
            recording->push_back(run);
        }
        run = TextRun();
        boxed = false;
    };
    Color tint(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
               static_cast<float>((colour >> 8) & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f,
               1.0f);
    for (const char* p = text; *p != '\0'; ++p) {
        // Bytes above 127 become negative here and are skipped along with the other codes that
        // have no glyph.
        int code = static_cast<signed char>(*p);
        if (code == '\n') {
            flushRun();
            float nx = lineX + dx;
            float ny = lineY + dy;
            // A line that would start below the limit ends the text, with the pen left at the end
            // of the previous line.
            if (ny > bottom)
                return true;
            lineX = nx;
            lineY = ny;
            penX_ = nx;
            penY_ = ny;
            continue;
        }
        if (code < BitmapFont::kFirstCode || code > kLastCode)
            continue;
        // The scan goes on after a skipped glyph, because a later newline can bring the pen back
        // inside the right edge.
        if (penX_ > right || penY_ > bottom)
            continue;
        size_t i = static_cast<size_t>(code - BitmapFont::kFirstCode);
        float w = static_cast<float>(f->glyphWidth[i]);
        float nextX = penX_ + c * w * scaleX;
        float nextY = penY_ + s * w * scaleX;
        float drawnW = w;
        // Cuts the glyph at the right edge, in unscaled texture pixels: pen 95, width 10, scale 1
        // and limit 100 leave 5 columns. The scale test avoids dividing by nearly zero. The pen
        // still advances by the full width.
        if (nextX > right && std::fabs(scaleX) > 0.001f)
            drawnW = (right - penX_) / scaleX;
        float drawnH = h;
        if (penY_ + dy > bottom && std::fabs(scaleY) > 0.001f)
            drawnH = (bottom - penY_) / scaleY;
        float gx = static_cast<float>(f->glyphX[i]);
        float gy = static_cast<float>(f->glyphY[i]);
        if (!hideTexts) {
            batch->AddSpriteRect(f->slot, gx, gy, gx + drawnW, gy + drawnH, penX_, penY_, scaleX, scaleY, angle,
                                 0.0f, 0.0f, alpha, tint, 0, 0.0f);
        }
        if (recording != nullptr) {
            NoteGlyph(run, boxed, *p, font, alpha, penX_, penY_, (drawnW - 1.0f) * scaleX,
                      (drawnH - 1.0f) * scaleY, c, s);
        }
        penX_ = nextX;
        penY_ = nextY;
    }
    flushRun();
    return true;
}

bool FontSet::DrawTextPicture(const TextureRegion& region, float x, float y, float scaleX, float scaleY,
                              float alpha, const Color& tint, const char* name) {
    // The position is passed by reference, so the snapped x and y are what gets drawn below. A
    // hidden picture counts as a success.
    if (!NoteTextPicture(region, x, y, scaleX, scaleY, alpha, name)) {
        return true;
    }
    return SpriteBatch::DrawSpriteNow(region, x, y, scaleX, scaleY, 0.0f, alpha, tint, 0.0f);
}

bool FontSet::NoteTextPicture(const TextureRegion& region, float& x, float& y, float scaleX, float scaleY,
                              float alpha, const char* name) {
    if (scaleX == 1.0f && scaleY == 1.0f) {
        float sx = 1.0f;
        float sy = 1.0f;
        gGraphicsDevice.GetScreenScale(sx, sy);
        if (sx > 0.0f && sy > 0.0f) {
            // Snaps the top left corner, not the pivot, to a whole screen pixel. With a scale of
            // 1.5 a corner at 10.2 is 15.3 on screen, rounds to 15 and becomes 10 again in logical
            // units.
            x = std::round((x - region.pivotX) * sx) / sx + region.pivotX;
            y = std::round((y - region.pivotY) * sy) / sy + region.pivotY;
        }
    }
    if (recording != nullptr && region.slot >= 0) {
        TextRun run;
        run.text = name != nullptr ? name : "";
        run.font = -1;
        run.alpha = alpha;
        const float x0 = x - region.pivotX * scaleX;
        const float x1 = x + (region.width - region.pivotX) * scaleX;
        const float y0 = y - region.pivotY * scaleY;
        const float y1 = y + (region.height - region.pivotY) * scaleY;
        // A negative scale mirrors the picture and swaps the edges, so they are put in order
        // before they are stored.
        run.left = std::min(x0, x1);
        run.right = std::max(x0, x1);
        run.top = std::min(y0, y1);
        run.bottom = std::max(y0, y1);
        run.glyphHeight = run.bottom - run.top;
        recording->push_back(run);
    }
    return !hideTexts;
}

void FontSet::NotePanel(float left, float top, float right, float bottom, const char* caption, float alpha) {
    if (panelRecording != nullptr) {
        TextRun panel;
        panel.text = caption != nullptr ? caption : "";
        panel.font = -1;
        panel.alpha = alpha;
        panel.left = left;
        panel.top = top;
        panel.right = right;
        panel.bottom = bottom;
        panelRecording->push_back(panel);
    }
}

bool FontSet::DrawTextAtPen(SpriteBatch* batch, const char* text, int font, float scaleX, float scaleY,
                            float angle, float alpha, uint32_t colour, float right, float bottom) {
    return DrawText(batch, penX_, penY_, text, font, scaleX, scaleY, angle, alpha, colour, right, bottom);
}

bool FontSet::DrawNumber(SpriteBatch* batch, float x, float y, int number, int font, float scaleX,
                         float scaleY, float angle, float alpha, uint32_t colour, float right, float bottom) {
    char text[16];
    // The format comes from the text table; snprintf cuts the result to the buffer, whatever the
    // format adds. GetNumberWidth uses the same format, so measured and drawn numbers agree.
    std::snprintf(text, sizeof(text), Txt(txt::FontNumberFormat), number);
    return DrawText(batch, x, y, text, font, scaleX, scaleY, angle, alpha, colour, right, bottom);
}

// Adds up the widths of all lines, since a newline is skipped like any code without a glyph; a
// caller wanting one line's width must pass that line alone.
float FontSet::GetTextWidth(const char* text, int font, float scale) const {
    const BitmapFont* f = UsableFont(font);
    if (f == nullptr || text == nullptr)
        return 0.0f;
    long long sum = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        int code = static_cast<signed char>(*p);
        if (code >= BitmapFont::kFirstCode && code <= kLastCode)
            sum += f->glyphWidth[static_cast<size_t>(code - BitmapFont::kFirstCode)];
    }
    return static_cast<float>(sum) * scale;
}

float FontSet::GetNumberWidth(int number, int font, float scale) const {
    char text[16];
    std::snprintf(text, sizeof(text), Txt(txt::FontNumberFormat), number);
    return GetTextWidth(text, font, scale);
}

float FontSet::GetLineHeight(int number, int font, float scale) const {
    (void)number;
    // The number has no influence; the height depends on the font and scale alone, and is 0 for an
    // unusable font.
    const BitmapFont* f = UsableFont(font);
    return f == nullptr ? 0.0f : static_cast<float>(f->lineHeight) * scale;
}
