/*
 * Collects labels and value pieces into rows keyed by panel line, then measures and draws them
 * from top to bottom. Since the map is ordered, rows may be filled in any order, and a line that
 * received no text has no entry and takes no space. Height and Draw share Splits and LineHeight,
 * so the measured height matches what is drawn.
 */
#include "Graphics/TextRows.h"

#include "Graphics/FontSet.h"

TextRows::TextRows(TextFace face, float left, float right) : face_(face), left_(left), right_(right) {}

// Starts with one empty line, so null or empty text yields a single empty string, not an empty
// list.
std::vector<std::string> TextRows::Lines(const char* text) {
    std::vector<std::string> lines(1);
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (*p == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += *p;
        }
    }
    return lines;
}

void TextRows::Label(int line, const std::string& text, float alpha, std::uint32_t colour) {
    // Returning before the map is touched keeps an empty label from creating a blank row.
    if (text.empty()) {
        return;
    }
    Row& row = rows_[line];
    row.label = text;
    row.labelAlpha = alpha;
    row.labelColour = colour;
}

void TextRows::Labels(int line, const char* text, float alpha, std::uint32_t colour) {
    for (const std::string& label : Lines(text)) {
        Label(line++, label, alpha, colour);
    }
}

void TextRows::Value(int line, const std::string& reference, const Piece& piece) {
    if (piece.text.empty()) {
        return;
    }
    Row& row = rows_[line];
    // Has to be tested before the piece is appended, as an empty list is what marks the first
    // piece.
    if (row.value.empty()) {
        row.reference = reference;
    }
    row.value.push_back(piece);
}

void TextRows::Values(int line, const std::string& reference, const char* text, float alpha,
                      std::uint32_t colour) {
    for (const std::string& value : Lines(text)) {
        Value(line++, reference, {value, alpha, colour});
    }
}

float TextRows::LineHeight() const {
    return gFontSet.GetLineHeight(0, face_.font, face_.scale);
}

float TextRows::ValueX(const Row& row) const {
    return right_ - gFontSet.GetTextWidth(row.reference.c_str(), face_.font, face_.scale);
}

bool TextRows::Splits(const Row& row) const {
    if (row.label.empty() || row.value.empty()) {
        return false;
    }
    const float gap = gFontSet.GetTextWidth(" ", face_.font, face_.scale);
    // With left 10, label 100, gap 5, right 200 and reference 90 wide, 115 is greater than 110 and
    // the value moves below.
    return left_ + gFontSet.GetTextWidth(row.label.c_str(), face_.font, face_.scale) + gap > ValueX(row);
}

float TextRows::Height() const {
    int lines = 0;
    for (const auto& [line, row] : rows_) {
        lines += Splits(row) ? 2 : 1;
    }
    return static_cast<float>(lines) * LineHeight();
}

void TextRows::Draw(SpriteBatch* batch, float top) const {
    constexpr float kNoLimit = 100000.0f;
    const float h = LineHeight();
    float y = top;
    for (const auto& [line, row] : rows_) {
        if (!row.label.empty()) {
            float x = left_;
            // Snapping works on copies, so its adjustment never builds up in y from row to row.
            float labelY = y;
            SnapToScreenPixel(x, labelY);
            gFontSet.DrawText(batch, x, labelY, row.label.c_str(), face_.font, face_.scale, face_.scale, 0.0f,
                              row.labelAlpha, row.labelColour, kNoLimit, kNoLimit);
        }
        if (Splits(row)) {
            y += h;
        }
        if (!row.value.empty()) {
            float x = ValueX(row);
            float valueY = y;
            SnapToScreenPixel(x, valueY);
            const Piece& first = row.value.front();
            gFontSet.DrawText(batch, x, valueY, first.text.c_str(), face_.font, face_.scale, face_.scale, 0.0f,
                              first.alpha, first.colour, kNoLimit, kNoLimit);
            for (size_t i = 1; i < row.value.size(); ++i) {
                const Piece& p = row.value[i];
                // Later pieces pass no position and continue at the pen, so nothing else may be
                // drawn between them.
                gFontSet.DrawTextAtPen(batch, p.text.c_str(), face_.font, face_.scale, face_.scale, 0.0f, p.alpha,
                                       p.colour, kNoLimit, kNoLimit);
            }
        }
        y += h;
    }
}
