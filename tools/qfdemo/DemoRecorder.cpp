#include "DemoRecorder.h"

#include "Autopilot.h"
#include "HeadlessGame.h"

#include "App/GameMain.h"
#include "App/SceneReplay.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/Replay.h"
#include "Visual/VisualManager.h"

namespace {

constexpr int kStartKindNewGame = 1;
constexpr int kFramesPerSecond = 60;
// The run is cut as a lost run ends: its outcome is a game over.
constexpr std::int32_t kOutcomeGameOver = 0;
// Hit pauses and the continue prompt record no frames; a run that needs more ticks than this per
// recorded frame is stuck.
constexpr std::size_t kTicksPerFrameLimit = 4;

// What the title leaves behind when a game starts from it.
void LeaveTitle() {
    for (TextId name : {txt::VisualNameTitle, txt::VisualNameTitleModel})
        if (Visual* v = gVisualManager.Find(Txt(name)))
            v->Deactivate();
}

} // namespace

DemoResult RecordDemo(HeadlessGame& game, Autopilot& pilot, const DemoRequest& request) {
    DemoResult result;
    Settings& settings = game.GameSettings();
    settings.gameMode = request.difficulty;
    settings.startKind = kStartKindNewGame;
    settings.menuChoice = kStartKindNewGame;
    settings.playSwitch = false;
    LeaveTitle();
    game.Game().SwitchScene(GameMain::kSceneGame);
    GameSession& session = game.Session();
    if (game.Scene() != GameMain::kSceneGame || session.mode != GameMode::Play) {
        result.error = "the game did not start";
        return result;
    }

    Replay& replay = game.Game().GetSceneReplay().GetReplay();
    const auto wanted = static_cast<std::size_t>(request.seconds) * kFramesPerSecond;
    for (std::size_t tick = 0;; ++tick) {
        if (tick > wanted * kTicksPerFrameLimit) {
            result.error = "the run stopped recording";
            return result;
        }
        pilot.Decide(session);
        if (!game.Tick()) {
            result.error = "the game quit";
            return result;
        }
        // A game over has stored its result and left for the results screen.
        if (game.Scene() != GameMain::kSceneGame)
            break;
        const ReplaySection* section = replay.CurrentSection();
        if (!request.wholeStage && session.mode == GameMode::Play && section != nullptr &&
            section->inputs.size() >= wanted) {
            session.RecordOutcome(kOutcomeGameOver);
            break;
        }
    }

    const ReplaySection* section = replay.SectionCount() == 1 ? replay.CurrentSection() : nullptr;
    if (section == nullptr || replay.header == nullptr || replay.header->outcome == Replay::kOutcomeUnfinished) {
        result.error = "the run did not end as a recorded game of one stage";
        return result;
    }
    result.frames = section->inputs.size();
    result.score = section->endScore;
    result.hitPoints = session.player != nullptr ? session.player->GetHitPoints() : 0;
    if (!request.wholeStage && result.frames < static_cast<std::size_t>(kDemoMinSeconds) * kFramesPerSecond) {
        result.error = "the ship was lost after " + std::to_string(result.frames / kFramesPerSecond) + " s";
        return result;
    }
    const int error = replay.Encode(result.bytes);
    if (error != kReplayOk)
        result.error = "the replay cannot be encoded (error " + std::to_string(error) + ")";
    return result;
}
