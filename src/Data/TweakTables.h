#pragma once

#include "Data/TweakTable.h"

#include <map>
#include <string>
#include <vector>

struct PackFile;

// The tuning files and their sections. A code file finds its section by its own source path;
// sections are created on first reference and never removed, so references to them stay valid.
class TweakTables {
public:
    static constexpr int kDifficulties = 4;
    static constexpr int kLineBuffer = 1024;

    // Where the current game difficulty comes from; the game core installs it. Without one, the
    // difficulty reads as -1 (no difficulty: unsuffixed keys).
    using DifficultySource = int (*)();
    static void SetDifficultySource(DifficultySource source);
    static int CurrentDifficulty();

    TweakTables();
    ~TweakTables();
    TweakTables(const TweakTables&) = delete;
    TweakTables& operator=(const TweakTables&) = delete;

    static bool IsLoaded();

    // The section named by the path's last component ('\' or '/' separated), lower-cased.
    TweakTable* ForSourceFile(const char* path);
    TweakTable* DefaultTable();
    TweakTable* GetOrCreate(const std::string& name);

    void ReloadAll();
    void ParseFile(const char* path);
    // Parses an open file line by line; the section starts as the default section.
    void ParseStream(PackFile* file);
    // Parses one line (without its line end or with "\n") into the current section, which a
    // section line changes.
    void ParseLine(const char* line, std::string& currentSection);

    static const char* DifficultySuffix(int difficulty);

    const std::vector<std::string>& Files() const { return files_; }
    const std::map<std::string, TweakTable>& Sections() const { return sections_; }

private:
    std::vector<std::string> files_;
    std::map<std::string, TweakTable> sections_;
};

extern TweakTables gTweakTables;
extern bool gTweakTablesLoaded;
extern const char* gTweakDefaultName;
