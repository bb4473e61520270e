#pragma once
// A headless new game of the shipped stage 1: the graphics device on the hidden test window, the
// built archives of the current folder, the in-game visuals, and a session whose player cannot be
// hurt and is flown by an autopilot (firing all the time along the left of the field, sweeping up
// and down, or on the row of the toughest enemy while one is on the field). Each frame runs the
// session's update and then the visuals, as the game's loop does.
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
    // start.
    bool Start(std::int32_t difficulty);
    // One frame of the recorded input: the session's update (the game's result: -1 to stay), then
    // the visuals. `updateSeconds` gets the thread CPU time of the session's update alone.
    int Frame(double* updateSeconds = nullptr);
    // Everything on the field: enemies, enemy-side objects, player shots and score items.
    std::size_t Load() const;
    // The input word of a frame, from the frame number and what the session shows.
    static std::uint32_t InputWord(std::int32_t frame);

    GameSession session;

private:
    class Host : public GameHost {
    public:
        RunStartSettings RunStart() const override { return settings; }
        void CountCreditUsed() override {}
        void AddPlayTime(std::int32_t) override {}
        void SetEndingKind(std::int32_t) override {}
        RunStartSettings settings;
    };

    Host host_;
    GameSession* previous_;
    std::int32_t frame_ = 0;
    bool started_ = false;
};
