#pragma once
// Records a demonstration: a new game of the first stage at a difficulty, played by the autopilot
// in the game's own frame loop until the recording holds the asked number of frames, then ended as
// a lost run ends (the end score and the result are stored) and encoded as a replay file.
#include <cstdint>
#include <string>
#include <vector>

class Autopilot;
class HeadlessGame;

struct DemoRequest {
    int difficulty = 1;
    // The recording length; with wholeStage, the most a run may take before it counts as stuck.
    int seconds = 60;
    // Plays on until the run ends by itself (the stage's end or a game over) and keeps any length.
    bool wholeStage = false;
};

struct DemoResult {
    // Empty on success, else why no demonstration was made.
    std::string error;
    std::vector<std::uint8_t> bytes;
    std::size_t frames = 0;
    std::int64_t score = 0;
    // The ship's hit points at the end (100,000 a life).
    std::int32_t hitPoints = 0;
};

// A run lost earlier than this is no demonstration.
inline constexpr int kDemoMinSeconds = 30;

DemoResult RecordDemo(HeadlessGame& game, Autopilot& pilot, const DemoRequest& request);
