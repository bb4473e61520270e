// Game modes: hits, losses, continue, game over, stage and game end, the pause menu.
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/ChargeWeapon.h"
#include "Game/Character/Enemy.h"
#include "Game/Character/Item.h"
#include "Game/Character/Player.h"
#include "Game/GameSession.h"
#include "Game/VisualLookup.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualInvert.h"
#include "Visual/VisualPauseMenu.h"
#include "Visual/VisualStatus.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Menus, the continue prompt and the leave buttons read the live port.
constexpr int kLivePort = 0;
constexpr int kUp = 0;
constexpr int kRight = 1;
constexpr int kDown = 2;
constexpr int kLeft = 3;
constexpr int kConfirm = 4;
constexpr int kCancel = 5;
constexpr int kPause = 8;
constexpr int kEscape = 9;

// The stage and in-game visuals pause and resume together. A hit pause, the continue prompt and
// the pause menu all use this same pair, so whichever ends first must not release what another
// still holds.
constexpr std::int32_t kPlayGroups = kVisualGroupInGame | kVisualGroupStage;
constexpr int kFullVolume = 100;
constexpr int kMusicFadeFrames = 100;
constexpr std::int32_t kFadeFrames = 100;
// Longer than the 100-frame fade that starts with it, so the picture has finished fading 50 frames
// before CheckModes ends the session.
constexpr std::int32_t kLeaveFrames = 150;
constexpr std::int32_t kGameOverFrames = 600;
constexpr std::int32_t kGameOverFadeFrame = 60;
constexpr std::int32_t kLostAfterFrames = 100;
constexpr std::int32_t kHitPauseFrames = 3;
constexpr std::int32_t kSecond = 60;
constexpr std::int32_t kContinueSeconds = 20;
constexpr std::int32_t kContinueFrames = kContinueSeconds * kSecond;
// Holding the skip button repeats it every 10 frames after half a second.
constexpr std::int32_t kSkipRepeatAfter = 29;
// With the threshold of 29, a held button skips again at 30, 40, 50 frames and so on.
constexpr std::int32_t kSkipRepeatEvery = 10;
constexpr std::int32_t kSeventhStage = 6;
constexpr std::int64_t kLoopHalfRange = 8000;
constexpr std::int32_t kMuteNothing = 0;
constexpr std::int32_t kMuteAll = 1;
// Replay outcomes the route reads: 1 first ending, 3 ended without an ending.
constexpr std::int32_t kOutcomeFirstEnding = 1;
constexpr std::int32_t kOutcomeNoEnding = 3;
constexpr std::int32_t kOutcomeGameOver = 0;
constexpr std::int32_t kOutcomeSecondEnding = 2;
// A practice best stage from which the extra route is open: the seventh stage reached.
constexpr std::int32_t kAllStagesReached = 7;
// Value of startKind for a regular run. It decides whether a continue returns to Play or
// StagePractice, and whether running out of credits leads to the game over screen.
constexpr std::int32_t kNewGame = 1;

// Pause-menu items, per mode in row order.
enum class MenuItem { Resume, NextSection, RestartSection, PreviousSection, Retry, Quit };
// Quit has to stay the last row of each list, because answering No to the quit question puts the
// cursor back on the last item.
constexpr MenuItem kPlayItems[] = {MenuItem::Resume, MenuItem::Quit};
// NextSection and PreviousSection must be neither the first nor the last row, nor adjacent: the
// cursor steps past a disabled one by a single row, without wrapping.
constexpr MenuItem kPlaybackItems[] = {MenuItem::Resume, MenuItem::NextSection, MenuItem::RestartSection,
                                       MenuItem::PreviousSection, MenuItem::Quit};
constexpr MenuItem kPracticeItems[] = {MenuItem::Resume, MenuItem::Retry, MenuItem::Quit};
constexpr std::int32_t kConfirmNo = 0;
constexpr std::int32_t kConfirmYes = 1;
constexpr std::int32_t kConfirmCount = 2;

bool Triggered(int button) {
    return gInputManager.IsTriggered(button, kLivePort);
}

// Yields null when the lookup finds no such visual, so callers test the result before use. The two
// lookups below work the same way.
VisualStatus* StatusDisplay() {
    return FindVisualAs<VisualStatus>(txt::VisualNameStatus);
}

VisualPauseMenu* PauseMenu() {
    return FindVisualAs<VisualPauseMenu>(txt::VisualNamePauseMenu);
}

VisualFader* Fader() {
    return FindVisualAs<VisualFader>(txt::VisualNameFader);
}

void PlayCue(TextId name) {
    gSoundManager.PlaySound(Txt(name), kFullVolume);
}

void PauseSounds() {
    gSoundManager.PauseMusic();
    gSoundManager.PauseSound(SoundManager::kAllCues);
}

void ResumeSounds() {
    gSoundManager.ResumeMusic();
    gSoundManager.ResumeSound(SoundManager::kAllCues);
}

void StopSounds() {
    gSoundManager.StopSound(SoundManager::kAllCues);
    gSoundManager.StopMusic();
}

void FadeMusicOut() {
    gSoundManager.FadeMusic(kMusicFadeFrames, 0);
}

// The picture fades in again on a render pass, from fully covered when `fromCovered`.
void FadeInPass(std::int32_t pass, bool fromCovered) {
    gVisualManager.FadeToPass(pass, 0);
    if (VisualFader* fader = Fader()) {
        fader->pass = pass;
        if (fromCovered) {
            fader->FadeOut(0);
        }
        fader->FadeIn(kFadeFrames);
    }
}

void SetInvertActive(bool on) {
    if (Visual* invert = FindVisualAs<VisualInvert>(txt::VisualNameInvert)) {
        invert->active = on;
    }
}

void ResetVisual(TextId name) {
    if (Visual* visual = gVisualManager.Find(Txt(name))) {
        visual->Reset();
    }
}

// Relies on the order of the GameMode values: everything up to Demo counts as a running game. A
// mode inserted before Demo would become subject to the player-lost handling.
bool IsPlayLike(GameMode mode) {
    return static_cast<std::int32_t>(mode) <= static_cast<std::int32_t>(GameMode::Demo);
}

// The items of the main list of the pause menu in a mode.
std::pair<const MenuItem*, std::int32_t> MenuItems(GameMode mode) {
    if (mode == GameMode::ReplayPlayback) {
        return {kPlaybackItems, static_cast<std::int32_t>(std::size(kPlaybackItems))};
    }
    if (mode == GameMode::StagePractice) {
        return {kPracticeItems, static_cast<std::int32_t>(std::size(kPracticeItems))};
    }
    return {kPlayItems, static_cast<std::int32_t>(std::size(kPlayItems))};
}

// The replay header's outcome, or "unfinished" without a header.
std::int32_t HeaderOutcome(const Replay* replay) {
    if (replay == nullptr || replay->header == nullptr) {
        return Replay::kOutcomeUnfinished;
    }
    return replay->header->outcome;
}

// The best counters of the run keep the better score of lives with and without a respawn.
void KeepBestScore(GameSession& session) {
    if (session.player == nullptr) {
        return;
    }
    const ScoreCounter& score = session.player->Score();
    // A life after at least one respawn competes in its own counter, so continued runs do not
    // overwrite the best score without a continue. An equal total leaves the stored counter as it
    // is.
    if (session.player->respawnCount >= 1) {
        if (score.total > session.bestWithRespawn.total) {
            session.bestWithRespawn = score;
        }
    } else if (score.total > session.bestNoRespawn.total) {
        session.bestNoRespawn = score;
    }
}

// Every enemy without the keep-on-stage flag vanishes and goes; the others stay for the next stage.
void DropStageEnemies(GameSession& session) {
    for (auto it = session.enemies.begin(); it != session.enemies.end();) {
        Enemy* enemy = *it;
        if (enemy->KeepsOnStage()) {
            ++it;
            continue;
        }
        // The session owns its enemies: each one vanishes while still listed, then leaves the
        // list, then is deleted. The iterator comes from erase, since the old one is no longer
        // valid.
        enemy->Vanish();
        it = session.enemies.erase(it);
        delete enemy;
    }
}

void DiscardRecording(GameSession& session) {
    // Empties the recording but keeps the object, so StartRecording can fill it again.
    if (session.recordedReplay != nullptr) {
        session.recordedReplay->Reset();
    }
}

void WriteResult(GameSession& session, std::int32_t outcome) {
    Replay* replay = session.recordedReplay;
    if (replay == nullptr || session.player == nullptr) {
        return;
    }
    // Stores the current score together with both best totals, so KeepBestScore has to run before
    // this for the last life to be included.
    replay->SetResult(replay->Clock(), outcome, session.stage, session.scriptTime,
                      session.player->Score().total, session.bestNoRespawn.total,
                      session.bestWithRespawn.total);
}

} // namespace

// Switches the mode and performs its entry actions. Entering Play or StagePractice here means a
// continue and costs a credit, so code that merely returns to those modes must assign the mode
// directly.
void GameSession::SetMode(GameMode value) {
    // UpdateHitPause reads this to find the mode that the hit interrupted.
    previousMode = mode;
    mode = value;
    modeFrames = 0;
    switch (value) {
    case GameMode::Play:
    case GameMode::StagePractice:
        // A continue was accepted.
        --credits;
        if (player != nullptr) {
            player->Respawn();
        }
        // Clears the field for the new life, the same call that UpdateHitPause makes when play
        // resumes after a hit.
        CancelObjects(-1, true);
        gVisualManager.PauseGroup(kPlayGroups, false);
        if (VisualStatus* status = StatusDisplay()) {
            status->ShowPrompt(0, 0);
        }
        // Continues in a practice run use up session credits but are not reported to the host.
        if (startKind == kNewGame && host_ != nullptr) {
            host_->CountCreditUsed();
        }
        ResumeSounds();
        break;
    case GameMode::GameOver:
        // The best scores need no update here, because OnPlayerLost refreshed them before it
        // looked at the credits.
        if (recordedReplay != nullptr && player != nullptr) {
            recordedReplay->StoreEndScore(player);
        }
        WriteResult(*this, kOutcomeGameOver);
        gSoundManager.muteMode = kMuteAll;
        break;
    case GameMode::LeaveToTitle:
    case GameMode::LeaveToResults:
        if (player != nullptr) {
            // Covers the whole leave countdown, so the player cannot be lost while the picture
            // fades.
            player->SetInvulnerable(kLeaveFrames);
        }
        // From here on OnPlayerHit ignores hits and EndGame no longer records an ending.
        closing = 1;
        if (VisualFader* fader = Fader()) {
            fader->FadeOut(kFadeFrames);
        }
        gSoundManager.muteMode = kMuteAll;
        break;
    case GameMode::ContinueCountdown:
        gVisualManager.PauseGroup(kPlayGroups, true);
        if (VisualStatus* status = StatusDisplay()) {
            status->ShowPrompt(1, credits);
        }
        PauseSounds();
        break;
    case GameMode::HitPause:
        SetInvertActive(true);
        gVisualManager.PauseGroup(kPlayGroups, true);
        PauseSounds();
        // UpdateHitPause waits until modeFrames is above this, so play resumes when the count
        // reaches 4.
        pauseLength = kHitPauseFrames;
        break;
    default:
        break;
    }
}

// Applies the timed and button-driven mode changes. It returns -1 while the session goes on, 4
// when it ends towards the results and 0 when it ends towards the title.
int GameSession::CheckModes() {
    if (mode == GameMode::GameOver) {
        // RunOutOfCredits lifts the mute to start the game over music; this sets it again one
        // frame into the mode.
        if (modeFrames == 1) {
            gSoundManager.muteMode = kMuteAll;
        }
        // Ends by itself after 600 frames or at once on confirm. SetMode zeroes modeFrames, so the
        // leave check further down starts its own count of 150.
        if (modeFrames > kGameOverFrames || Triggered(kConfirm)) {
            FadeMusicOut();
            SetMode(GameMode::LeaveToResults);
        }
    }
    if ((mode == GameMode::ReplayFromFile || mode == GameMode::Demo) && Triggered(kPause)) {
        SetMode(GameMode::LeaveToTitle);
    }
    // Leaves time for the death to play out: a player who died on frame 500 counts as lost from
    // frame 601. The sum is done in 64 bits so that it cannot overflow.
    if (IsPlayLike(mode) && player != nullptr && player->IsDead() &&
        static_cast<std::int64_t>(player->deathFrame) + kLostAfterFrames < frameCounter) {
        OnPlayerLost(inputEnded_ != 0);
    }
    if (mode == GameMode::GameOver && modeFrames == kGameOverFadeFrame) {
        if (VisualStatus* status = StatusDisplay()) {
            status->StartGameOverFade();
        }
    }
    if ((mode == GameMode::LeaveToTitle || mode == GameMode::LeaveToResults) && modeFrames > kLeaveFrames) {
        // Read before the exit steps, as it selects both the render pass to fade in and the return
        // value.
        const bool toResults = mode == GameMode::LeaveToResults;
        running = 0;
        FadeInPass(toResults ? 1 : 0, false);
        RunExitScript();
        StopSounds();
        return toResults ? 4 : 0;
    }
    const bool pauseAsked = Triggered(kPause) || Triggered(kEscape) || pauseRequested != 0;
    // A suspended weapon blocks pausing in a live run, while playback of a recording may be paused
    // at that time too.
    const bool suspended = player != nullptr && player->weaponSuspended != 0;
    if (pauseAsked && (!suspended || mode == GameMode::ReplayPlayback)) {
        PlayCue(txt::ModeCuePause);
        SetPaused(true, false);
    }
    if (inputEnded_ != 0) {
        if (mode != GameMode::LeaveToTitle)
            CheckPlaybackScore();
        FadeMusicOut();
        SetMode(GameMode::LeaveToTitle);
        if (player != nullptr) {
            player->SetWeaponEnabled(false);
        }
    }
    return -1;
}

// A hit that the player object refuses has no effect. An accepted one starts a short hit pause if
// the player survives, or the death that CheckModes later turns into a lost life.
void GameSession::OnPlayerHit(float direction) {
    if (closing != 0 || player == nullptr) {
        return;
    }
    if (!player->OnHit(noDamage != 0, direction)) {
        return;
    }
    // Zero hit points still survive; the player dies when the value drops below zero.
    if (player->GetHitPoints() >= 0) {
        SetMode(GameMode::HitPause);
        return;
    }
    player->Die(frameCounter);
    CancelObjects(-1, false);
}

// Ends the hit pause: releases what SetMode froze, clears the field, converts the score held by
// the charge weapon into items, and returns to the interrupted mode.
void GameSession::UpdateHitPause() {
    if (modeFrames <= pauseLength) {
        return;
    }
    SetInvertActive(false);
    gVisualManager.PauseGroup(kPlayGroups, false);
    ResumeSounds();
    CancelObjects(-1, true);
    // The rate is stored in ten-thousandths, so 5000 gives a factor of 0.5.
    const float rate = static_cast<float>(scoreRateB) * 0.0001f;
    for (Item* item : scoreItems) {
        item->SetKind(rate, false);
    }
    // The same rate applies to the held bonus, with the fraction dropped: 25 held at a rate of
    // 5000 gives 12.5, so 12. Multiplying as double keeps large counters from overflowing an
    // integer.
    const std::int32_t held = static_cast<std::int32_t>(
        std::trunc(static_cast<double>(counters.Get(Txt(txt::CounterHeldBonus))) * scoreRateB * 0.0001));
    ChargeWeapon* weapon = player != nullptr ? player->Weapon() : nullptr;
    if (weapon != nullptr) {
        // The bonus appears at the position of the charge shot. Without a shot nothing is spawned,
        // yet the counters below are erased all the same, so the bonus does not carry over to the
        // next hit.
        if (const ChargeShot* shot = weapon->GetShot(); shot != nullptr && held > 0) {
            SpawnScoreItems(shot->GetX(), shot->GetY(), held, 0, 0.0f, 0.0f, true);
        }
    }
    counters.Erase(Txt(txt::CounterHeldBonus));
    counters.Erase(Txt(txt::CounterHeldItems));
    if (weapon != nullptr) {
        weapon->SetChargeState(0);
    }
    // Assigned directly instead of through SetMode, which would treat the return to Play or
    // StagePractice as a continue: it would take a credit and respawn the player.
    mode = previousMode;
    modeFrames = 0;
    pauseLength = 0;
}

// Decides what follows a death. A live run asks for a continue or runs out of credits; a playback
// respawns the player if recorded input remains and otherwise leaves.
void GameSession::OnPlayerLost(bool inputEnded) {
    if (!IsPlayLike(mode)) {
        return;
    }
    if (mode == GameMode::Play || mode == GameMode::StagePractice) {
        // Must come before any respawn, because the score is filed by the respawn count of the
        // life that just ended.
        KeepBestScore(*this);
        if (credits > 0) {
            SetMode(GameMode::ContinueCountdown);
        } else {
            RunOutOfCredits();
        }
        return;
    }
    // Having no input left means the recorded run stopped at this death, so the playback stops
    // here too.
    if (inputEnded) {
        CheckPlaybackScore();
        FadeMusicOut();
        SetMode(GameMode::LeaveToTitle);
        return;
    }
    // The recorded run went on after a continue.
    if (player != nullptr) {
        player->Respawn();
    }
    CancelObjects(-1, true);
}

void GameSession::RunOutOfCredits() {
    StopSounds();
    gSoundManager.SetMusicVolume(0);
    if (startKind == kNewGame) {
        SetMode(GameMode::GameOver);
        // Has to follow SetMode, whose GameOver case mutes everything; the other way round the
        // mute would still be set when the game over music starts.
        gSoundManager.muteMode = kMuteNothing;
        gSoundManager.PlayMusic(Txt(txt::ModeMusicGameOver), kFullVolume);
        return;
    }
    // A practice run has no game over screen: its recording is dropped and the session goes back
    // to the title.
    DiscardRecording(*this);
    SetMode(GameMode::LeaveToTitle);
}

// Runs the continue prompt on modeFrames: confirm accepts, cancel skips ahead by seconds, and each
// whole second ticks the display until the 20 seconds are used up.
void GameSession::UpdateContinue() {
    VisualStatus* status = StatusDisplay();
    if (status != nullptr) {
        status->TickPrompt();
    }
    if (Triggered(kConfirm)) {
        SetMode(startKind == kNewGame ? GameMode::Play : GameMode::StagePractice);
    }
    const std::int32_t held = gInputManager.HoldFrames(kCancel, kLivePort);
    if (Triggered(kCancel) || (held > kSkipRepeatAfter && held % kSkipRepeatEvery == 0)) {
        // Jumps to the next whole second: 75 becomes 120, and 120 becomes 180. The result is a
        // multiple of 60, so the tick below follows in the same call.
        modeFrames = (modeFrames + kSecond) / kSecond * kSecond;
    }
    if (modeFrames % kSecond != 0) {
        return;
    }
    PlayCue(txt::ModeCueContinueTick);
    if (status != nullptr) {
        // At frame 120 the display shows 18; at frame 1200 it shows 0 and the prompt expires.
        status->SetCountdown(kContinueSeconds - modeFrames / kSecond);
    }
    // A confirm in this call has already changed the mode and zeroed modeFrames, so the flow can
    // get here after the prompt was accepted; the mode test stops it.
    if (mode != GameMode::ContinueCountdown || modeFrames < kContinueFrames) {
        return;
    }
    if (status != nullptr) {
        status->ShowPrompt(0, 0);
    }
    // Entering the countdown paused these groups, and neither of the modes that RunOutOfCredits
    // selects resumes them.
    gVisualManager.PauseGroup(kPlayGroups, false);
    RunOutOfCredits();
}

// Called for the end of the game. It returns 3 for an ending, 4 for the results without one, and
// -1 when no ending is due and the session first has to count down its leave.
int GameSession::EndGame() {
    // Playback, practice, a session already closing and a run without damage do not earn an ending
    // or write a result.
    if (mode != GameMode::Play || closing != 0 || noDamage != 0) {
        // Needs the playback mode still in place, since the check does nothing once the mode is
        // LeaveToTitle.
        CheckPlaybackScore();
        gSoundManager.muteMode = kMuteAll;
        modeFrames = 0;
        mode = GameMode::LeaveToTitle;
        return -1;
    }
    running = 0;
    mode = GameMode::LeaveToTitle;
    modeFrames = 0;
    // Tested before the first ending, so the second one wins when both counters are set.
    if (counters.Get(Txt(txt::CounterSecondEnding)) >= 1) {
        if (host_ != nullptr) {
            host_->SetEndingKind(1);
        }
        RecordOutcome(kOutcomeSecondEnding);
        return 3;
    }
    if (counters.Get(Txt(txt::CounterFirstEnding)) >= 1) {
        if (host_ != nullptr) {
            host_->SetEndingKind(0);
        }
        RecordOutcome(kOutcomeFirstEnding);
        return 3;
    }
    gSoundManager.FadeMusic(0, 0);
    gSoundManager.muteMode = kMuteAll;
    FadeInPass(1, false);
    RunExitScript();
    RecordOutcome(kOutcomeNoEnding);
    return 4;
}

void GameSession::CheckPlaybackScore() {
    if (mode != GameMode::ReplayPlayback && mode != GameMode::ReplayFromFile && mode != GameMode::Demo)
        return;
    const Replay* replay = PlaybackReplay();
    if (replay != nullptr && player != nullptr)
        replay->CheckSectionScore(player->Score().total);
}

void GameSession::RecordOutcome(std::int32_t outcome) {
    if (recordedReplay != nullptr && player != nullptr) {
        recordedReplay->StoreEndScore(player);
    }
    // Precedes WriteResult, which copies the best totals into the replay.
    KeepBestScore(*this);
    WriteResult(*this, outcome);
}

// Moves on to the next stage, then treats the change by mode: a live run opens a new replay
// section, playback selects the next recorded one, and file replays, demos and practice end here.
void GameSession::NextStage() {
    // Compares the score while the finished section is still the selected one.
    CheckPlaybackScore();
    LoadStage(stage + 1);
    DropStageEnemies(*this);
    ClearObjects(true);
    // Stages count from 0, so the value 6 is the seventh.
    if (stage == kSeventhStage) {
        gVisualManager.SendCommand(Txt(txt::ModeSeventhStageCommand));
        // The loop keeps the music near where it is; the start cannot go below the track's start.
        const std::int64_t position = gSoundManager.GetMusicPosition();
        // At position 5000 the loop runs from 0 to 13000; at 20000 it runs from 12000 to 28000.
        // The 64-bit sums are limited to the int range before the casts below.
        const std::int64_t start = std::max<std::int64_t>(position - kLoopHalfRange, 0);
        const std::int64_t end = std::min<std::int64_t>(position + kLoopHalfRange, std::numeric_limits<int>::max());
        gSoundManager.SetMusicLoopRange(static_cast<int>(start), static_cast<int>(end));
    }
    switch (mode) {
    case GameMode::Play:
        if (recordedReplay != nullptr) {
            // The finishing section keeps one word more than it consumed, so that playback still has
            // input on the frame whose script events change the stage.
            recordedReplay->RecordInput(gInputManager.PackFrame(1));
            // Goes into the finishing section, so it must happen before the new one is selected.
            recordedReplay->StoreEndScore(player);
            recordedReplay->SelectSection(recordedReplay->AddSection());
            // A section is begun in two parts, part 0 without the player and part 1 with the
            // player and frame counter. Playback restores them in the same order.
            recordedReplay->BeginSection(0, stage, scriptTime, 0, nullptr);
            recordedReplay->BeginSection(1, stage, scriptTime, frameCounter, player);
        }
        ClearObjects(true);
        break;
    case GameMode::ReplayFromFile:
    case GameMode::Demo:
        FadeMusicOut();
        SetMode(GameMode::LeaveToTitle);
        break;
    case GameMode::ReplayPlayback:
        // Selecting the section comes first, as both restores read from the selected one. The
        // second restore also gives back the recorded frame counter.
        if (recordedReplay != nullptr && recordedReplay->SelectSection(recordedReplay->current + 1)) {
            recordedReplay->RestoreSection(0, nullptr);
            frameCounter = recordedReplay->RestoreSection(1, player);
        } else {
            // The recording has no section for this stage: the playback is over.
            FadeMusicOut();
            SetMode(GameMode::LeaveToTitle);
        }
        ClearObjects(true);
        break;
    case GameMode::StagePractice:
        FadeMusicOut();
        DiscardRecording(*this);
        SetMode(GameMode::LeaveToTitle);
        break;
    default:
        break;
    }
}

// Sets the two route flags. A live run derives the extra stage from difficulty and the host's
// progress, a playback from its recorded outcome, so that progress made since does not alter a
// replay.
void GameSession::DecideRoute() {
    switch (mode) {
    case GameMode::Play: {
        fullStage4 = 1;
        const std::uint32_t endings = host_ != nullptr ? host_->RunStart().endingsSeen : 0;
        // The lowest difficulty does not open the extra stage, however many endings were seen.
        extraStage = difficulty > 0 && endings != 0 ? 1 : 0;
        break;
    }
    case GameMode::StagePractice: {
        fullStage4 = 1;
        const std::int32_t best = host_ != nullptr ? host_->RunStart().bestStage : 0;
        extraStage = difficulty != 0 && best >= kAllStagesReached ? 1 : 0;
        break;
    }
    case GameMode::ReplayPlayback:
    case GameMode::ReplayFromFile:
    case GameMode::Demo: {
        const std::int32_t outcome =
            HeaderOutcome(mode == GameMode::ReplayPlayback ? recordedReplay : &fileReplay);
        // Every mode that records plays the full fourth stage, whatever way the run ends; a run
        // cleared to the results played it in full too, and must be shown as it was played.
        fullStage4 = 1;
        // Any outcome other than the first ending leaves the extra stage open.
        extraStage = outcome != kOutcomeFirstEnding ? 1 : 0;
        break;
    }
    default:
        break;
    }
}

// Closing only tells the menu to close; visuals, sounds and the paused flag are released by
// UpdatePauseMenu once the menu has finished. Opening freezes them at once.
void GameSession::SetPaused(bool on, bool atOnce) {
    VisualPauseMenu* menu = PauseMenu();
    if (!on) {
        if (menu != nullptr) {
            menu->SetOpen(false, atOnce);
        }
        return;
    }
    // The request is consumed even if the current mode then refuses to pause; otherwise CheckModes
    // would ask again on the next call.
    if (pauseRequested != 0) {
        gVisualManager.InvalidatePassTextures();
        pauseRequested = 0;
    }
    if (mode != GameMode::Play && mode != GameMode::ReplayPlayback && mode != GameMode::StagePractice) {
        return;
    }
    if (menu != nullptr) {
        menu->SetOpen(true, false);
    }
    gVisualManager.PauseGroup(kPlayGroups, true);
    PauseSounds();
    paused = 1;
}

void GameSession::UpdatePauseMenu() {
    VisualPauseMenu* menu = PauseMenu();
    if (menu == nullptr || !menu->IsOpen()) {
        // The menu is still on its way to closed, so the game stays frozen until its open step
        // falls below 1.
        if (menu != nullptr && menu->GetOpenStep() >= 1) {
            return;
        }
        // A hit pause holds the same groups and sounds, and UpdateHitPause is the one to release
        // them.
        if (mode != GameMode::HitPause) {
            gVisualManager.PauseGroup(kPlayGroups, false);
            ResumeSounds();
        }
        paused = 0;
        menuLevel = 0;
        menuCursor = 0;
        return;
    }
    const auto [items, itemCount] = MenuItems(mode);
    // Level 0 is the item list of the mode, level 1 the No/Yes question before quitting.
    const std::int32_t count = menuLevel == 1 ? kConfirmCount : itemCount;
    // In playback the cursor never rests on a section that does not exist.
    const std::int32_t section = recordedReplay != nullptr ? recordedReplay->current : 0;
    const std::int32_t sections = recordedReplay != nullptr ? recordedReplay->SectionCount() : 0;
    const bool skipSections = mode == GameMode::ReplayPlayback && menuLevel == 0;
    const bool lastSection = section >= sections - 1;
    const bool firstSection = section <= 0;
    if (Triggered(kPause)) {
        SetPaused(false, false);
        return;
    }
    if (Triggered(kRight) || Triggered(kDown)) {
        menuCursor = (menuCursor + 1) % count;
        // On the last section, moving down from Resume lands on NextSection and goes on to
        // RestartSection.
        if (skipSections && items[menuCursor] == MenuItem::NextSection && lastSection) {
            ++menuCursor;
        }
        if (skipSections && items[menuCursor] == MenuItem::PreviousSection && firstSection) {
            ++menuCursor;
        }
        PlayCue(txt::ModeCueCursor);
        return;
    }
    if (Triggered(kUp) || Triggered(kLeft)) {
        // Adding count first keeps the remainder from turning negative: with 5 rows, row 0 goes to
        // row 4.
        menuCursor = (menuCursor + count - 1) % count;
        if (skipSections && items[menuCursor] == MenuItem::PreviousSection && firstSection) {
            --menuCursor;
        }
        if (skipSections && items[menuCursor] == MenuItem::NextSection && lastSection) {
            --menuCursor;
        }
        PlayCue(txt::ModeCueCursor);
        return;
    }
    if (menuLevel == 1) {
        if (Triggered(kConfirm) && menuCursor == kConfirmNo) {
            PlayCue(txt::ModeCueBack);
            menuLevel = 0;
            // No returns to the Quit row, the last in each list, whereas cancel below returns to
            // the top.
            menuCursor = itemCount - 1;
        } else if ((Triggered(kConfirm) && menuCursor == kConfirmYes) || Triggered(kEscape)) {
            QuitFromMenu();
        } else if (Triggered(kCancel)) {
            menuLevel = 0;
            menuCursor = 0;
            PlayCue(txt::ModeCueBack);
        }
        return;
    }
    const bool confirm = Triggered(kConfirm);
    if (!Triggered(kEscape) && !confirm) {
        return;
    }
    // Escape selects Quit wherever the cursor is.
    const MenuItem item = Triggered(kEscape) ? MenuItem::Quit : items[std::clamp(menuCursor, 0, itemCount - 1)];
    switch (item) {
    case MenuItem::Resume:
        SetPaused(false, false);
        break;
    case MenuItem::NextSection:
        JumpToSection(1);
        break;
    case MenuItem::RestartSection:
        JumpToSection(0);
        break;
    case MenuItem::PreviousSection:
        JumpToSection(-1);
        break;
    case MenuItem::Retry:
        RetryStage();
        break;
    case MenuItem::Quit:
        menuLevel = 1;
        menuCursor = kConfirmNo;
        PlayCue(txt::ModeCueDecide);
        break;
    }
}

void GameSession::QuitFromMenu() {
    SetPaused(false, false);
    PlayCue(txt::ModeCueDecide);
    gSoundManager.StopMusic();
    if (player != nullptr) {
        player->SetWeaponEnabled(false);
    }
    // In playback recordedReplay is the recording being shown, so it is kept. The test has to come
    // before SetMode replaces the mode.
    if (mode == GameMode::Play || mode == GameMode::StagePractice) {
        DiscardRecording(*this);
    }
    SetMode(GameMode::LeaveToTitle);
}

// Restarts playback at a neighbouring section, or at the current one for a delta of 0. Recording
// adds one section per stage, so the same delta moves both.
void GameSession::JumpToSection(std::int32_t delta) {
    Replay* replay = recordedReplay;
    // Only sections the recording has can be played.
    if (replay == nullptr || replay->current + delta < 0 || replay->current + delta >= replay->SectionCount()) {
        return;
    }
    RunExitScript();
    RunSetupScripts();
    LoadStage(stage + delta);
    if (player != nullptr) {
        player->Reset();
    }
    DropStageEnemies(*this);
    replay->SelectSection(replay->current + delta);
    // Runs before the section is restored, because stage events may draw from the random
    // generators; restoring afterwards puts the recorded state back for playback.
    FastForward(1, true, false);
    FastForward(0, true, false);
    gSoundManager.Reset();
    counters.Clear();
    ResetVisual(txt::VisualNameWarning);
    ResetVisual(txt::VisualNameStageTitle);
    VisualStatus* status = StatusDisplay();
    if (status != nullptr) {
        status->ShowTime(-1);
    }
    replay->RestoreSection(0, nullptr);
    frameCounter = replay->RestoreSection(1, player);
    if (status != nullptr && player != nullptr) {
        // Read after the restore, so that the display shows the hit points of the restored player.
        status->SetHitPoints(player->GetHitPoints());
    }
    FadeInPass(0, true);
    // Closes the menu without its closing steps, as the fade already covers the change.
    SetPaused(false, true);
}

void GameSession::RetryStage() {
    if (player != nullptr) {
        player->Reset();
    }
    if (VisualStatus* status = StatusDisplay(); status != nullptr && player != nullptr) {
        status->SetHitPoints(player->GetHitPoints());
    }
    SetPaused(false, true);
    // The reset fast-forward also clears the target gauges and resets the effect layers.
    FastForward(0, true, true);
    // Comes after the player reset and the rewind, since the new first section stores the player,
    // script time and frame counter as they are now.
    StartRecording();
    FadeInPass(0, true);
}
