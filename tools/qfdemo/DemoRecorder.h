#pragma once
// Records a run played by the autopilot in the game's own frame loop, as the game's recorder keeps
// it, and encodes it as a replay file. Two kinds of run:
// - a demonstration: a new game of the first stage at a difficulty, recorded until it holds the
//   asked number of frames, then ended as a lost run ends (the end score and the result stored);
// - a whole run: a new game begun at a chosen stage (a section begins there as stage practice
//   begins one) that goes on along the run's route until the run ends by itself; each stage left
//   is reported as cleared (its script moved on: the next stage or the end of the run) or not.
// The recording's clock is fixed, so the same code and data record the same file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Autopilot;
class HeadlessGame;

struct DemoRequest {
    int difficulty = 1;
    // A demonstration's length.
    int seconds = 60;
    bool wholeRun = false;
    // The stage index a whole run begins at.
    int startStage = 0;
    // A whole run is ended as a lost run ends once the stage of this index is left, so that one
    // stage can be played without the whole route after it.
    int lastStage = 7;
    // The ship cannot be hurt (HeadlessGame::SetShipUntouchable).
    bool untouchable = false;
};

// How a whole run left one stage.
struct StageOutcome {
    int stage = 0;
    bool cleared = false;
    // Why a stage was not cleared.
    std::string reason;
    // The run's frame counter as the stage was left.
    std::int32_t frame = 0;
    std::int64_t score = 0;
};

// "stage N: cleared at frame F, score S" or "stage N: not cleared (REASON) at frame F", N the
// player's number of the stage.
std::string StageLine(const StageOutcome& outcome);

struct DemoResult {
    // Empty when a replay was made, else why none was.
    std::string error;
    std::vector<std::uint8_t> bytes;
    // Recorded frames over all sections.
    std::size_t frames = 0;
    std::int64_t score = 0;
    // The ship's hit points at the end (100,000 a life).
    std::int32_t hitPoints = 0;
    std::vector<StageOutcome> stages;
};

// A demonstration lost earlier than this is none.
inline constexpr int kDemoMinSeconds = 30;

// `report` receives each stage line as it happens.
DemoResult RecordDemo(HeadlessGame& game, Autopilot& pilot, const DemoRequest& request,
                      const std::function<void(const std::string&)>& report = {});
