#pragma once
// The game's own frame loop on the archives of the current folder, without a visible window,
// without pacing and without drawing: a hidden window holds the drawing device (the game loads
// its models and textures on it), each tick runs on a clock that moves on only when told, and no
// tick draws (drawing changes nothing the game reads).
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

    // Leaves the title for the game scene as a run started from it does, with the settings as they
    // are; false when the run did not start.
    bool StartRun();
    // One tick of the frame loop; false when the game asked to quit.
    bool Tick();
    // While on, the ship's untouchable time is renewed before every tick, to the most a replay
    // section can carry: a recording and its playback that both renew it run alike.
    void SetShipUntouchable(bool on) { untouchable_ = on; }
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

    class Title;
    void Close();

    SteppedClock clock_;
    FrameProfiler profiler_;
    plat::Window window_;
    std::unique_ptr<GameMain> game_;
    // Owned by the game.
    Title* title_ = nullptr;
    GameSession* previousSession_ = nullptr;
    bool deviceOpen_ = false;
    bool untouchable_ = false;
};
