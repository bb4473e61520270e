#include "DemoRecorder.h"

#include "Autopilot.h"
#include "HeadlessGame.h"

#include "App/GameMain.h"
#include "App/SceneReplay.h"
#include "App/Settings.h"
#include "Data/PackArchiveSet.h"
#include "Data/PackFileSystem.h"
#include "Game/Character/Player.h"
#include "Game/GameHost.h"
#include "Game/GameSession.h"
#include "Game/Replay.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr int kStartKindNewGame = 1;
// The records' bit of the first ending.
constexpr std::uint32_t kFirstEndingSeen = 1;
constexpr int kFramesPerSecond = 60;
// A demonstration is cut as a lost run ends: its outcome is a game over.
constexpr std::int32_t kOutcomeGameOver = 0;
// Hit pauses and the continue prompt record no frames; a demonstration that needs more ticks than
// this per recorded frame is stuck.
constexpr std::size_t kTicksPerFrameLimit = 4;
// A stage of a whole run that has not ended after this long (continues included) never will.
constexpr int kStageMinutesLimit = 20;
constexpr int kStageTicksLimit = kStageMinutesLimit * 60 * kFramesPerSecond;
// Every recording is dated 2026-01-01 00:00 UTC and seeded from that: the same code and data make
// the same run and the same file.
constexpr std::uint32_t kRecordingClock = 1767225600;

// The settings' run values, but a new game begins at the requested stage.
class StartStageHost : public GameHost {
public:
    StartStageHost(GameHost* inner, int stage) : inner_(inner), stage_(stage) {}
    RunStartSettings RunStart() const override {
        RunStartSettings run = inner_ != nullptr ? inner_->RunStart() : RunStartSettings{};
        run.newGameStage = stage_;
        return run;
    }
    void CountCreditUsed() override {
        if (inner_ != nullptr)
            inner_->CountCreditUsed();
    }
    void AddPlayTime(std::int32_t milliseconds) override {
        if (inner_ != nullptr)
            inner_->AddPlayTime(milliseconds);
    }
    void SetEndingKind(std::int32_t kind) override {
        if (inner_ != nullptr)
            inner_->SetEndingKind(kind);
    }

private:
    GameHost* inner_;
    int stage_;
};

// Puts the session's host back however the recording ends.
class HostSwap {
public:
    HostSwap(GameSession& session, GameHost* host) : session_(session), previous_(session.Host()) {
        session.SetHost(host);
    }
    ~HostSwap() { session_.SetHost(previous_); }
    HostSwap(const HostSwap&) = delete;
    HostSwap& operator=(const HostSwap&) = delete;

private:
    GameSession& session_;
    GameHost* previous_;
};

std::size_t RecordedFrames(const Replay& replay) {
    return std::accumulate(replay.sections.begin(), replay.sections.end(), std::size_t{0},
                           [](std::size_t sum, const auto& section) { return sum + section->inputs.size(); });
}

// The stage the session loaded has an events script to play.
bool StageHasScript(const GameSession& session) {
    PackFile* file = pack_open_data(session.scriptFileName.c_str());
    if (file == nullptr)
        return false;
    pack_close(file);
    return true;
}

} // namespace

std::string StageLine(const StageOutcome& outcome) {
    const std::string stage = "stage " + std::to_string(outcome.stage + 1) + ": ";
    const std::string frame = " at frame " + std::to_string(outcome.frame);
    if (outcome.cleared)
        return stage + "cleared" + frame + ", score " + std::to_string(outcome.score);
    return stage + "not cleared (" + outcome.reason + ")" + frame;
}

DemoResult RecordDemo(HeadlessGame& game, Autopilot& pilot, const DemoRequest& request,
                      const std::function<void(const std::string&)>& report) {
    DemoResult result;
    const auto leave = [&](StageOutcome outcome) {
        if (report)
            report(StageLine(outcome));
        result.stages.push_back(std::move(outcome));
    };

    Settings& settings = game.GameSettings();
    settings.gameMode = request.difficulty;
    settings.startKind = kStartKindNewGame;
    settings.menuChoice = kStartKindNewGame;
    settings.playSwitch = false;
    // A whole run plays as a player who has seen the first ending: from normal on the route goes
    // past the sixth stage to the last.
    if (request.wholeRun)
        settings.endingsSeen |= kFirstEndingSeen;
    GameSession& session = game.Session();
    StartStageHost startHost(session.Host(), request.wholeRun ? request.startStage : 0);
    HostSwap swap(session, &startHost);
    game.SetShipUntouchable(request.untouchable);
    Replay& replay = game.Game().GetSceneReplay().GetReplay();
    replay.FixClock(kRecordingClock);
    if (!game.StartRun() || session.mode != GameMode::Play) {
        result.error = "the game did not start";
        return result;
    }

    const auto wanted = static_cast<std::size_t>(request.seconds) * kFramesPerSecond;
    const auto cut = [&] { session.RecordOutcome(kOutcomeGameOver); };
    int stage = session.stage;
    bool scripted = StageHasScript(session);
    if (request.wholeRun && !scripted) {
        leave({stage, false, "no script", session.frameCounter, 0});
        cut();
    }
    for (std::size_t tick = 0, stageTicks = 0; scripted; ++tick, ++stageTicks) {
        if (!request.wholeRun && tick > wanted * kTicksPerFrameLimit) {
            result.error = "the run stopped recording";
            return result;
        }
        if (request.wholeRun && stageTicks >= kStageTicksLimit) {
            cut();
            leave({stage, false, "no end after " + std::to_string(kStageMinutesLimit) + " minutes",
                   session.frameCounter, 0});
            break;
        }
        pilot.Decide(session);
        if (!game.Tick()) {
            result.error = "the game quit";
            return result;
        }
        if (session.stage != stage && replay.SectionCount() >= 2) {
            // The stage's script moved on: its section is closed and the next one begun.
            const ReplaySection& closed =
                *replay.sections[static_cast<std::size_t>(replay.SectionCount() - 2)];
            const ReplaySection& begun = *replay.sections.back();
            leave({stage, true, "", begun.frameCounter, closed.endScore});
            const bool through = stage >= request.lastStage;
            stage = session.stage;
            stageTicks = 0;
            if (through) {
                cut();
                break;
            }
            if (!StageHasScript(session)) {
                cut();
                leave({stage, false, "no script", session.frameCounter, 0});
                break;
            }
        }
        // The run ended: the game over or the script's end have stored its result.
        if (game.Scene() != GameMain::kSceneGame) {
            const bool lost = replay.header != nullptr && replay.header->outcome == kOutcomeGameOver;
            const ReplaySection* last = replay.CurrentSection();
            leave({stage, !lost, lost ? "game over" : "", session.frameCounter,
                   last != nullptr ? last->endScore : 0});
            break;
        }
        if (!request.wholeRun && session.mode == GameMode::Play && RecordedFrames(replay) >= wanted) {
            cut();
            break;
        }
    }

    const ReplaySection* section = replay.CurrentSection();
    if (section == nullptr || replay.header == nullptr || replay.header->outcome == Replay::kOutcomeUnfinished) {
        result.error = "the run did not end as a recorded game";
        return result;
    }
    if (!request.wholeRun && replay.SectionCount() != 1) {
        result.error = "the demonstration left the first stage";
        return result;
    }
    result.frames = RecordedFrames(replay);
    result.score = section->endScore;
    result.hitPoints = session.player != nullptr ? session.player->GetHitPoints() : 0;
    if (!request.wholeRun && result.frames < static_cast<std::size_t>(kDemoMinSeconds) * kFramesPerSecond) {
        result.error = "the ship was lost after " + std::to_string(result.frames / kFramesPerSecond) + " s";
        return result;
    }
    const int error = replay.Encode(result.bytes);
    if (error != kReplayOk)
        result.error = "the replay cannot be encoded (error " + std::to_string(error) + ")";
    return result;
}
