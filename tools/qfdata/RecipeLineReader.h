#pragma once
// Words of one recipe line, with errors that carry the line number. Recipes are text files of
// one statement per line; words are separated by blanks; '#' starts a comment line.
#include <string>
#include <vector>

struct RecipeError {
    std::string message;
};

class RecipeLineReader {
public:
    RecipeLineReader(const std::string& line, int number);

    [[noreturn]] void Error(const std::string& message) const;

    int Number() const { return number_; }
    // True for blank and comment lines.
    bool Empty() const { return words_.empty(); }
    bool AtEnd() const { return next_ >= words_.size(); }
    size_t Remaining() const { return words_.size() - next_; }
    std::string Word(const char* what);
    // The next word without taking it; empty at the end.
    std::string Peek() const { return AtEnd() ? std::string() : words_[next_]; }
    double Real(const char* what);
    double Real(const char* what, double lo, double hi);
    int Int(const char* what, int lo, int hi);
    // Fails when words are left over.
    void Finish() const;

private:
    std::vector<std::string> words_;
    size_t next_ = 0;
    int number_;
};

// Reads a recipe file into lines (CR stripped); false when it cannot be read.
bool ReadRecipeLines(const std::string& path, std::vector<std::string>& lines);
