#pragma once
// The game's own frame loop on the archives of the current folder, without a visible window and
// without pacing: a hidden window holds the drawing device, and each tick runs on a clock that
// moves on only when told, late enough that two ticks in three skip drawing (drawing changes
// nothing the game reads).
// Input is the program's input manager, polled from the keyboard the caller gives; the game
// objects reach this game's session. One instance per process.
#include "App/FrameClock.h"
#include "App/FrameProfiler.h"
#include "Platform/Keyboard.h"
#include "Platform/Window.h"

#include <cstdint>
#include <memory>
#include <string>

class GameMain;
class GameSession;
class Settings;

class HeadlessGame {
public:
    HeadlessGame();
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    // Opens the window, the device and the archives and runs the loader to the title screen.
    // Empty on success, else what failed.
    std::string Open(plat::Keyboard* keyboard);

    // One tick of the frame loop; false when the game asked to quit.
    bool Tick();
    // The scene the game shows (GameMain's scene numbers).
    int Scene() const;

    GameMain& Game() { return *game_; }
    GameSession& Session();
    Settings& GameSettings();

private:
    class SteppedClock : public FrameClock {
    public:
        std::int64_t Now() override { return now; }
        void SleepOneMillisecond() override { now += 1000; }
        void SpinPause() override { ++now; }
        LocalTime LocalTimeNow() override { return {}; }

        std::int64_t now = 0;
    };

    void Close();

    SteppedClock clock_;
    FrameProfiler profiler_;
    plat::Window window_;
    std::unique_ptr<GameMain> game_;
    GameSession* previousSession_ = nullptr;
    bool deviceOpen_ = false;
};
