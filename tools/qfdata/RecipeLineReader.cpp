/*
 * Splits a recipe line into words up front, then hands them out one by one through a cursor that
 * moves forward only. The number readers take their word through Word before checking it, and a
 * failed check leaves as a thrown RecipeError, so callers need no return codes. After taking what
 * a statement needs, a caller uses Finish to reject leftovers.
 */
#include "RecipeLineReader.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>

RecipeLineReader::RecipeLineReader(const std::string& line, int number) : number_(number) {
    size_t i = 0;
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
        ++i;
    // Only a '#' at the start of the first word makes a comment; in "a #b" the second word is
    // "#b".
    if (i < line.size() && line[i] == '#')
        return;
    while (i < line.size()) {
        size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        words_.push_back(line.substr(start, i - start));
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
    }
}

void RecipeLineReader::Error(const std::string& message) const {
    throw RecipeError{"line " + std::to_string(number_) + ": " + message};
}

std::string RecipeLineReader::Word(const char* what) {
    if (AtEnd())
        Error(std::string("missing ") + what);
    return words_[next_++];
}

double RecipeLineReader::Real(const char* what) {
    const std::string w = Word(what);
    char* end = nullptr;
    const double v = std::strtod(w.c_str(), &end);
    // The end tests reject "abc" and "1.5x". isfinite rejects "1e999", which overflows, and "nan",
    // which would pass the lo and hi comparisons of the ranged Real.
    if (end == w.c_str() || *end != '\0' || !std::isfinite(v))
        Error(std::string(what) + " must be a number: " + w);
    return v;
}

double RecipeLineReader::Real(const char* what, double lo, double hi) {
    const double v = Real(what);
    if (v < lo || v > hi)
        Error(std::string(what) + " must lie from " + std::to_string(lo) + " to " + std::to_string(hi) +
              ": " + words_[next_ - 1]);
    return v;
}

int RecipeLineReader::Int(const char* what, int lo, int hi) {
    const std::string w = Word(what);
    char* end = nullptr;
    const long v = std::strtol(w.c_str(), &end, 10);
    if (end == w.c_str() || *end != '\0' || v < lo || v > hi)
        Error(std::string(what) + " must be a whole number from " + std::to_string(lo) + " to " +
              std::to_string(hi) + ": " + w);
    return int(v);
}

void RecipeLineReader::Finish() const {
    if (!AtEnd())
        Error("unexpected \"" + words_[next_] + "\"");
}

bool ReadRecipeLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines are kept, so a line's index plus one is its number in the file.
        lines.push_back(line);
    }
    return !in.bad();
}
