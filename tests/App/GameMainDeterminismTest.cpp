// The shipped first stage played through the real frame loop on the default archives: a new game
// recorded from scripted stick and buttons, then played back through the same loop at half, single,
// double and eightfold speed, with late ticks that skip their drawing and at another back-buffer
// size. Every game frame's state digest must repeat the recorded one, so no playback speed, skipped
// draw or window size can change what the game does.
#include "App/SceneReplay.h"
#include "App/Settings.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/Replay.h"
#include "Input/InputManager.h"
#include "ScreensRig.h"
#include "Support/GameStateDigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int kRecordedFrames = 1000;
constexpr int kStartNewGame = 1;
constexpr int kStartPlayback = 3;
constexpr int kOutcomeNoEnding = 3;
constexpr int kButtonFire = 4;
constexpr int kButtonCollect = 5;
// Held on the live port during a playback: the speed buttons of the frame loop.
constexpr int kButtonFast = 4;
constexpr int kButtonSlow = 5;

enum class Speed { Half, Single, Double, Eightfold };

// A triangle wave between -amplitude and +amplitude.
std::int16_t Sweep(int frame, int period, int amplitude) {
    const int phase = frame % period;
    const int half = period / 2;
    const int rising = phase < half ? phase : period - phase;
    return static_cast<std::int16_t>(-amplitude + 2 * amplitude * rising / half);
}

// The player's stick and buttons on the given frame: the ship weaves over the field firing, lets go
// now and then, and asks for the items in bursts of presses.
void SetLiveInput(int frame) {
    InputPort& live = gInputManager.ports[0];
    live.axisX = Sweep(frame, 400, 22000);
    live.axisY = Sweep(frame + 50, 170, 30000);
    live.current[kButtonFire] = (frame / 60) % 7 != 6 ? 1 : 0;
    live.current[kButtonCollect] = (frame % 150 < 12 && frame % 4 < 2) ? 1 : 0;
}

struct Pace {
    bool lateTicks = false;
    int ticks = 0;
    int skippedDraws = 0;
};

// One tick at its due time, or (every seventh tick from the fifth on, three in a row) so late that
// the first two skip their drawing and the third catches the clock up.
void Tick(ScreensRig& rig, Pace& pace) {
    const std::int64_t due = rig.game.NextFrameTime() + GameMain::kFramePeriod;
    const bool late = pace.lateTicks && pace.ticks % 7 >= 4;
    rig.clock.now = late ? due + 2 * GameMain::kFramePeriod + 1 : due;
    rig.game.Frame();
    ++pace.ticks;
    if (rig.game.LateCount() != 0)
        ++pace.skippedDraws;
}

struct Size {
    int width;
    int height;
};

struct GameRecord {
    std::vector<std::uint64_t> digests;
    std::vector<GameMode> modes;
    std::vector<std::uint8_t> replay;
    int skippedDraws = 0;
    std::int64_t score = 0;
    std::size_t mostEnemies = 0;
    std::size_t mostEnemyObjects = 0;
};

// The loaded game on an open device, its digest taken after every game frame.
class GameRun {
public:
    GameRun() {
        // A quiet title: the run starts from here, and no demo may start on its own.
        rig_.game.SetSceneTitle(std::make_unique<CountingTitle>(&rig_.game.GetSettings()));
        // The game objects and layers look at the running session, as in the program.
        gGameSession = &rig_.game.Session();
        SetGameView(&rig_.game.Session());
        rig_.sound.onUpdate = [this] {
            GameSession& session = rig_.game.Session();
            if (rig_.game.CurrentScene() == GameMain::kSceneGame && session.running != 0) {
                run.digests.push_back(GameStateDigest(session));
                run.modes.push_back(session.mode);
                run.mostEnemies = std::max(run.mostEnemies, session.enemies.size());
                run.mostEnemyObjects = std::max(run.mostEnemyObjects, session.enemyObjects.size());
            }
        };
        gInputManager.ResetPort(0);
        gInputManager.ResetPort(1);
    }
    ~GameRun() {
        rig_.game.Session().Shutdown();
        gGameSession = previousSession_;
        SetGameView(previousView_);
        gInputManager.ResetPort(0);
        gInputManager.ResetPort(1);
    }

    bool Start(int startKind) {
        if (!rig_.Load())
            return false;
        rig_.game.GetSettings().startKind = startKind;
        return rig_.game.SwitchScene(GameMain::kSceneGame) && rig_.game.CurrentScene() == GameMain::kSceneGame;
    }

    void Record(bool lateTicks) {
        Pace pace{lateTicks};
        for (int frame = 0; frame < kRecordedFrames; ++frame) {
            SetLiveInput(frame);
            Tick(rig_, pace);
        }
        run.skippedDraws = pace.skippedDraws;
        run.score = rig_.game.Session().player->Score().total;
        // Only a finished run makes a replay: this one ends as a run that reaches the results.
        rig_.game.Session().RecordOutcome(kOutcomeNoEnding);
        EXPECT_EQ(rig_.game.GetSceneReplay().GetReplay().Encode(run.replay), 0);
    }

    int LoadRecording(const std::vector<std::uint8_t>& bytes) {
        return rig_.game.GetSceneReplay().GetReplay().Decode(bytes.data(), bytes.size());
    }

    void Play(Speed speed, bool lateTicks, std::size_t frames) {
        rig_.input.Hold(kButtonFast, speed == Speed::Double || speed == Speed::Eightfold);
        rig_.input.Hold(kButtonSlow, speed == Speed::Half || speed == Speed::Eightfold);
        Pace pace{lateTicks};
        // Half speed runs a frame every other tick; the limit only stops a run that stalls.
        while (run.digests.size() < frames && pace.ticks < 4 * static_cast<int>(frames))
            Tick(rig_, pace);
        run.skippedDraws = pace.skippedDraws;
        run.score = rig_.game.Session().player->Score().total;
    }

    GameMode Mode() { return rig_.game.Session().mode; }

    GameRecord run;

private:
    GameSession* previousSession_ = gGameSession;
    GameView* previousView_ = GetGameView();
    ScreensRig rig_;
};

// Recordings by size and pacing, made once per process.
using RecordingKey = std::tuple<int, bool>;
std::map<RecordingKey, GameRecord>& Recordings() {
    static std::map<RecordingKey, GameRecord> recordings;
    return recordings;
}

struct Case {
    const char* label;
    Size recordSize;
    bool recordLate;
    Size playSize;
    Speed speed;
    bool playLate;
    // Frames compared from the start; 0 for the whole recording.
    int frames = 0;
};

class GameMainDeterminism : public ::testing::TestWithParam<Case> {};

TEST_P(GameMainDeterminism, PlaybackRepeatsEveryRecordedFrame) {
    const Case& c = GetParam();
    const RecordingKey key{c.recordSize.width, c.recordLate};
    if (Recordings().count(key) == 0) {
        ScreensDevice device;
        const std::string skip = device.Open(c.recordSize.width, c.recordSize.height);
        if (!skip.empty()) {
            device.Close();
            GTEST_SKIP() << skip;
        }
        {
            GameRun game;
            ASSERT_TRUE(game.Start(kStartNewGame));
            ASSERT_EQ(game.Mode(), GameMode::Play);
            game.Record(c.recordLate);
            Recordings()[key] = game.run;
        }
        device.Close();
    }
    const GameRecord& recorded = Recordings()[key];
    ASSERT_EQ(recorded.digests.size(), static_cast<std::size_t>(kRecordedFrames));

    // On the last recorded frame the playback runs out of input and starts to leave.
    const std::size_t compared = c.frames != 0 ? static_cast<std::size_t>(c.frames) : recorded.digests.size() - 1;
    ScreensDevice device;
    const std::string skip = device.Open(c.playSize.width, c.playSize.height);
    ASSERT_TRUE(skip.empty()) << skip;
    GameRecord played;
    {
        GameRun game;
        ASSERT_EQ(game.LoadRecording(recorded.replay), 0);
        ASSERT_TRUE(game.Start(kStartPlayback));
        ASSERT_EQ(game.Mode(), GameMode::ReplayPlayback);
        game.Play(c.speed, c.playLate, compared);
        played = game.run;
    }
    device.Close();

    // The playback leaves early when the recording ended in a hit pause or at game over, whose
    // frames record no word; the run's seeds come from the clock, so that depends on when it runs.
    std::size_t covered = 0;
    while (covered < compared && covered < played.modes.size() &&
           played.modes[covered] != GameMode::LeaveToTitle && played.modes[covered] != GameMode::LeaveToResults)
        ++covered;
    ASSERT_TRUE(covered == compared || covered < played.modes.size()) << "the playback stopped at frame " << covered;
    for (std::size_t f = covered; f < compared; ++f)
        ASSERT_NE(recorded.modes[f], GameMode::Play) << "frame " << f + 1 << " recorded a word";
    for (std::size_t f = 0; f < covered; ++f)
        ASSERT_EQ(recorded.digests[f], played.digests[f]) << "frame " << f + 1;
    if (c.playLate) {
        EXPECT_GT(played.skippedDraws, 0);
    }
    // The run met the stage's enemies and their fire, and scored.
    EXPECT_GT(recorded.mostEnemies, 3u);
    EXPECT_GT(recorded.mostEnemyObjects, 0u);
    EXPECT_GT(recorded.score, 0);
    if (c.recordLate) {
        EXPECT_GT(recorded.skippedDraws, kRecordedFrames / 4);
    }
}

constexpr Size kSmall{640, 480};
constexpr Size kLarge{1600, 1200};

// A playback at half speed draws every frame twice, so it stops after the first waves of fighters.
INSTANTIATE_TEST_SUITE_P(
    SpeedsPacesAndSizes, GameMainDeterminism,
    ::testing::Values(Case{"single", kSmall, false, kSmall, Speed::Single, false},
                      Case{"double", kSmall, false, kSmall, Speed::Double, false},
                      Case{"eightfold", kSmall, false, kSmall, Speed::Eightfold, false},
                      Case{"eightfold_late", kSmall, false, kSmall, Speed::Eightfold, true},
                      Case{"half_late", kSmall, false, kSmall, Speed::Half, true, 600},
                      Case{"recorded_late", kSmall, true, kSmall, Speed::Single, false},
                      Case{"double_late_large", kSmall, true, kLarge, Speed::Double, true},
                      Case{"eightfold_large", kSmall, true, kLarge, Speed::Eightfold, false}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
