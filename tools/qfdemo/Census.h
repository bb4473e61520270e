#pragma once
// The census: which enemy classes and which stage-visual behaviours a set of runs reached, counted
// from what the game constructed and what the stage visuals handled, not from what the scripts
// say. Each run reports its counts as lines; the census adds them up and prints one line per enemy
// class and per stage-visual creation and command word:
//   NAME: met N            or            NAME: never met
// Enemy classes go by their class name; a visual made by a script line as "VisualCreate TYPE",
// a command word it handled as "VisualCommand TYPE WORD", TYPE being the script's type keyword of
// the visual that defines the word (a word a derived view handles counts for the view that
// defines it).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CensusCounts {
    std::map<std::string, std::int64_t> classes;
    // Keyed "TYPE" for a visual made, "TYPE WORD" for a word handled, TYPE the visual's own type.
    std::map<std::string, std::int64_t> visuals;
    // Kind keys asked for, with the objects each made.
    std::map<std::string, std::int64_t> kinds;

    void Add(const CensusCounts& other);
};

// What this process's game has constructed and handled so far.
CensusCounts CurrentCensusCounts();
// Clears what the game has counted so far.
void ClearCensusCounts();

// The counts as lines for another process to read, and one such line read back (false for a
// line that is none).
std::vector<std::string> CensusRecordLines(const CensusCounts& counts);
bool ReadCensusRecordLine(const std::string& line, CensusCounts& counts);

struct CensusReport {
    std::vector<std::string> lines;
    int neverMet = 0;
};

// The census lines in a fixed order: the enemy classes, then the visuals' creations and words.
// Classes met that the census does not list come after the listed ones, so that a class added to
// the game shows up.
CensusReport MakeCensusReport(const CensusCounts& counts);

// The enemy classes and the visual lines the census lists.
const std::vector<std::string>& CensusEnemyClasses();
std::vector<std::string> CensusVisualLines();
