#pragma once
// A headless new game of the shipped stages (stage 1 unless told): the graphics device on the
// hidden test window, the built archives of the current folder, the in-game visuals, and a session
// whose player cannot be hurt and is flown by an autopilot (firing all the time along the left of
// the field, sweeping up and down, or on the row of the toughest enemy while one is on the field),
// or that plays back a replay recorded from such a run. Each frame runs the session's update and
// then the visuals, as the game's loop does.
#include "Game/GameHost.h"
#include "Game/GameSession.h"

#include <cstdint>

class StageOneRun {
public:
    StageOneRun();
    ~StageOneRun();
    StageOneRun(const StageOneRun&) = delete;
    StageOneRun& operator=(const StageOneRun&) = delete;

    // False when the archives are not built here, no GL window can be made or the run does not
    // start; all but the first two also fail the calling test, so a skip on false hides no fault.
    // With `recording`, the game's own recorder keeps the run's input in it. The run begins at stage
    // index `stage`, as a new game of a tool does.
    bool Start(std::int32_t difficulty, Replay* recording = nullptr, std::int32_t stage = 0);
    // A stage practice of stage index `stage`, with the best stage the records hold.
    bool StartPractice(std::int32_t difficulty, std::int32_t stage, std::int32_t bestStage);
    // Plays `recording` back from its first section, through the game's replay playback.
    bool StartPlayback(Replay& recording);
    // One frame of the autopilot's input (or, in playback, of the recording's): the session's update (the
    // game's result: -1 to stay), then the visuals. `updateSeconds` gets the thread CPU time of the session's
    // update alone.
    int Frame(double* updateSeconds = nullptr);
    // The back buffer (and the hidden window) of a run not yet started; 640 x 480 unless set.
    void SetScreenSize(std::uint32_t width, std::uint32_t height);
    // The frame's drawing and present, as the game's loop draws a frame of play; false when it
    // cannot be drawn.
    bool Draw();
    // Everything on the field: enemies, enemy-side objects, player shots and score items.
    std::size_t Load() const;
    // The input word of a frame, from the frame number and what the session shows.
    static std::uint32_t InputWord(std::int32_t frame);
    // The endings seen that a run started afterwards finds in the records (none unless set).
    void SetEndingsSeen(std::uint32_t bits) { host_.settings.endingsSeen = bits; }
    // The ending the run ended with (0 the first, 1 the second), -1 while none.
    std::int32_t EndingKind() const { return host_.endingKind; }

    GameSession session;

private:
    class Host : public GameHost {
    public:
        RunStartSettings RunStart() const override { return settings; }
        void CountCreditUsed() override {}
        void AddPlayTime(std::int32_t) override {}
        void SetEndingKind(std::int32_t kind) override { endingKind = kind; }
        RunStartSettings settings;
        std::int32_t endingKind = -1;
    };

    Host host_;
    // The device, the archives and the visuals.
    bool Open();
    bool StartSession(Replay* replay);

    GameSession* previous_;
    std::uint32_t width_ = 640;
    std::uint32_t height_ = 480;
    std::int32_t frame_ = 0;
    bool started_ = false;
    bool playback_ = false;
};
