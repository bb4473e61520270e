#pragma once
// A table of labels and values as a crowded panel lays it out on a small back buffer: each label
// at the table's left edge and its value where the value's reference text would start if it ended
// at the right edge, so that the values of one reference line up; a value that would meet its
// label goes on a line of its own under it. Rows are given by the line they hold in the panel's
// usual layout and keep that order; lines with nothing on them are left out.
#include "Graphics/ReadableText.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SpriteBatch;

class TextRows {
public:
    struct Piece {
        std::string text;
        float alpha;
        std::uint32_t colour;
    };

    TextRows(TextFace face, float left, float right);

    // The label of line `line`.
    void Label(int line, const std::string& text, float alpha, std::uint32_t colour);
    // Each line of `text` as the label of line `line` and those after it.
    void Labels(int line, const char* text, float alpha, std::uint32_t colour);
    // A value piece on line `line`, after the pieces it already has; `reference` places the line's
    // value (the first piece's reference counts).
    void Value(int line, const std::string& reference, const Piece& piece);
    // Each line of `text` as the value of line `line` and those after it, all under one reference.
    void Values(int line, const std::string& reference, const char* text, float alpha, std::uint32_t colour);

    // Logical height of the rows as drawn.
    float Height() const;
    // Draws the rows from `top` down into `batch`.
    void Draw(SpriteBatch* batch, float top) const;

    // The lines of a text ("a\nb" is two, "a\n" is two with the second empty).
    static std::vector<std::string> Lines(const char* text);

private:
    struct Row {
        std::string label;
        float labelAlpha = 0.0f;
        std::uint32_t labelColour = 0;
        std::string reference;
        std::vector<Piece> value;
    };

    float LineHeight() const;
    float ValueX(const Row& row) const;
    // Whether the row's value goes under its label.
    bool Splits(const Row& row) const;

    TextFace face_;
    float left_;
    float right_;
    std::map<int, Row> rows_;
};
