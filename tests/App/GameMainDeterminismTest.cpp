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
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// ctest runs the playbacks in processes of their own; QF_RECORDINGS names the folder where the
// recording entries leave the runs for them, so that no process plays the stage twice.
std::filesystem::path RecordingFile(const RecordingKey& key) {
    const char* folder = std::getenv("QF_RECORDINGS");
    if (folder == nullptr || *folder == '\0')
        return {};
    return std::filesystem::path(folder) /
           ("run_" + std::to_string(std::get<0>(key)) + (std::get<1>(key) ? "_late" : "") + ".bin");
}

template <class T> void PutVector(std::ofstream& out, const std::vector<T>& items) {
    const std::uint64_t count = items.size();
    out.write(reinterpret_cast<const char*>(&count), sizeof count);
    out.write(reinterpret_cast<const char*>(items.data()), static_cast<std::streamsize>(count * sizeof(T)));
}

template <class T> bool GetVector(std::ifstream& in, std::vector<T>* items) {
    std::uint64_t count = 0;
    if (!in.read(reinterpret_cast<char*>(&count), sizeof count) || count > (1u << 26))
        return false;
    items->resize(count);
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(items->data()), static_cast<std::streamsize>(count * sizeof(T))));
}

void WriteRecordingFile(const RecordingKey& key, const GameRecord& run) {
    const std::filesystem::path file = RecordingFile(key);
    if (file.empty())
        return;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    PutVector(out, run.digests);
    PutVector(out, run.modes);
    PutVector(out, run.replay);
    const std::int64_t counts[] = {run.skippedDraws, run.score, static_cast<std::int64_t>(run.mostEnemies),
                                   static_cast<std::int64_t>(run.mostEnemyObjects)};
    out.write(reinterpret_cast<const char*>(counts), sizeof counts);
    EXPECT_TRUE(out.good()) << file;
}

// Only a file written by this very program: one left by an earlier build would not match it.
bool ReadRecordingFile(const RecordingKey& key, GameRecord* run) {
    const std::filesystem::path file = RecordingFile(key);
    std::error_code error;
    if (file.empty() || !std::filesystem::exists(file, error) ||
        std::filesystem::last_write_time(file, error) < std::filesystem::last_write_time("/proc/self/exe", error) ||
        error)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::int64_t counts[4] = {};
    if (!GetVector(in, &run->digests) || !GetVector(in, &run->modes) || !GetVector(in, &run->replay) ||
        !in.read(reinterpret_cast<char*>(counts), sizeof counts))
        return false;
    run->skippedDraws = static_cast<int>(counts[0]);
    run->score = counts[1];
    run->mostEnemies = static_cast<std::size_t>(counts[2]);
    run->mostEnemyObjects = static_cast<std::size_t>(counts[3]);
    return true;
}

// The recording of a new game at the given size and pacing: this process's own, else one a
// recording entry left, else played now. Null (with the reason in *skip) when it cannot be made here.
const GameRecord* Recording(const Size& size, bool late, std::string* skip) {
    const RecordingKey key{size.width, late};
    if (Recordings().count(key) != 0)
        return &Recordings()[key];
    GameRecord loaded;
    if (ReadRecordingFile(key, &loaded))
        return &(Recordings()[key] = std::move(loaded));
    ScreensDevice device;
    *skip = device.Open(size.width, size.height);
    if (!skip->empty()) {
        device.Close();
        return nullptr;
    }
    GameRecord made;
    {
        GameRun game;
        EXPECT_TRUE(game.Start(kStartNewGame));
        EXPECT_EQ(game.Mode(), GameMode::Play);
        if (!::testing::Test::HasFailure()) {
            game.Record(late);
            made = game.run;
        }
    }
    device.Close();
    if (::testing::Test::HasFailure())
        return nullptr;
    return &(Recordings()[key] = std::move(made));
}

// What every recorded run must show: the stage's enemies and their fire met, a score, and with late
// ticks many skipped draws.
void ExpectAPlayedRun(const GameRecord& recorded, bool late) {
    ASSERT_EQ(recorded.digests.size(), static_cast<std::size_t>(kRecordedFrames));
    EXPECT_GT(recorded.mostEnemies, 3u);
    EXPECT_GT(recorded.mostEnemyObjects, 0u);
    EXPECT_GT(recorded.score, 0);
    if (late) {
        EXPECT_GT(recorded.skippedDraws, kRecordedFrames / 4);
    }
}

constexpr Size kSmall{640, 480};
constexpr Size kLarge{1600, 1200};

// The recordings the playbacks below use, made and kept for them (see RecordingFile).
class GameMainRecording : public ::testing::TestWithParam<bool> {};

TEST_P(GameMainRecording, ANewGamePlaysTheStageAndIsKeptForThePlaybacks) {
    const bool late = GetParam();
    std::string skip;
    const GameRecord* recorded = Recording(kSmall, late, &skip);
    if (recorded == nullptr && !skip.empty())
        GTEST_SKIP() << skip;
    ASSERT_NE(recorded, nullptr);
    ExpectAPlayedRun(*recorded, late);
    if (!HasFailure())
        WriteRecordingFile({kSmall.width, late}, *recorded);
}

INSTANTIATE_TEST_SUITE_P(OnTimeAndLate, GameMainRecording, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "late" : "on_time"); });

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
    std::string skip;
    const GameRecord* run = Recording(c.recordSize, c.recordLate, &skip);
    if (run == nullptr && !skip.empty())
        GTEST_SKIP() << skip;
    ASSERT_NE(run, nullptr);
    const GameRecord& recorded = *run;
    ExpectAPlayedRun(recorded, c.recordLate);
    ASSERT_FALSE(HasFailure());

    // On the last recorded frame the playback runs out of input and starts to leave.
    const std::size_t compared = c.frames != 0 ? static_cast<std::size_t>(c.frames) : recorded.digests.size() - 1;
    ScreensDevice device;
    skip = device.Open(c.playSize.width, c.playSize.height);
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
}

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
