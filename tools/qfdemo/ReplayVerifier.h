#pragma once
// Plays a replay file back through the game's own playback, section after section as the replay
// screen plays it, and gathers the game's own check at the end of each section: "replay section
// N: score S matches" or "... differs ...".
#include <functional>
#include <string>
#include <vector>

class HeadlessGame;

struct VerifyResult {
    // Empty when the replay played, else why it did not.
    std::string error;
    int sections = 0;
    // The game's check lines, in order.
    std::vector<std::string> lines;
    int matched = 0;
    int differed = 0;

    // Every section was checked and matched.
    bool AllMatch() const { return error.empty() && differed == 0 && matched == sections; }
};

// `report` receives each check line as the game writes it.
VerifyResult VerifyReplay(HeadlessGame& game, const std::string& path,
                          const std::function<void(const std::string&)>& report = {});
