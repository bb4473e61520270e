/*
 * Drives the game-start menu as a state machine. Update runs the handler of the current sub-state;
 * the handlers read the buttons, change the row, mode or stage, and pass the change on to the
 * screen. Sub-states change only through SetState, which also restarts the frame count that the
 * timed ones wait on. The choice reaches the settings in two steps, mode and stage on confirming
 * and the row a few frames later, both before the game scene's number is returned.
 */
#include "App/SceneModeSelect.h"

#include "App/GameMain.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualGameStart.h"
#include "Visual/VisualManager.h"

#include <algorithm>

namespace {

constexpr int kPort = 0;
constexpr int kButtonUp = 0;
constexpr int kButtonDown = 2;
constexpr int kButtonDecide = 4;
constexpr int kButtonCancel = 5;
constexpr int kCueVolume = 100;

constexpr TextId kModeVoices[SceneModeSelect::kGameModes] = {
    txt::SceneModeSelectVoiceMode0, txt::SceneModeSelectVoiceMode1, txt::SceneModeSelectVoiceMode2,
    txt::SceneModeSelectVoiceMode3};
constexpr TextId kDemoModeVoices[SceneModeSelect::kDemoModes] = {txt::SceneModeSelectVoiceDemoMode0,
                                                                 txt::SceneModeSelectVoiceDemoMode1};
constexpr TextId kStageVoices[] = {txt::SceneModeSelectVoiceStage0, txt::SceneModeSelectVoiceStage1,
                                   txt::SceneModeSelectVoiceStage2, txt::SceneModeSelectVoiceStage3,
                                   txt::SceneModeSelectVoiceStage4, txt::SceneModeSelectVoiceStage5};
constexpr TextId kCloseVoices[SceneModeSelect::kRows] = {txt::SceneModeSelectVoiceCloseDemo,
                                                         txt::SceneModeSelectVoiceCloseNewGame,
                                                         txt::SceneModeSelectVoiceClosePractice};

} // namespace

// Looked up by name on each use. The result is null when no such visual exists or it has another
// type, so callers check it; the menu logic runs on without a screen.
VisualGameStart* SceneModeSelect::Screen() const {
    return dynamic_cast<VisualGameStart*>(services_.Visuals().Find(Txt(txt::VisualNameGameStart)));
}

bool SceneModeSelect::Pressed(int button) const {
    return services_.Input().IsTriggered(button, kPort);
}

void SceneModeSelect::PlayCue(TextId cue) const {
    services_.Sound().PlaySound(Txt(cue), kCueVolume);
}

void SceneModeSelect::Announce(TextId cue) {
    // The first announcement passes the initial -1 here, as nothing has been announced yet.
    services_.Sound().StopSound(announcement_);
    announcement_ = services_.Sound().PlaySound(Txt(cue), kCueVolume);
}

// The range is tested before the array is read, so a mode outside 0 to 3 simply has no best stage.
bool SceneModeSelect::HasBestStage(int gameMode) const {
    return gameMode >= 0 && gameMode < kGameModes && services_.settings->bestStage[gameMode] > 0;
}

// A best stage of 0 or a mode out of range gives 1, which also keeps the modulus in
// UpdateStageMenu from being zero.
int SceneModeSelect::StageCount(int gameMode) const {
    const int best = gameMode >= 0 && gameMode < kGameModes ? services_.settings->bestStage[gameMode] : 0;
    return std::max(best, 1);
}

void SceneModeSelect::SetState(int n) {
    subState_ = n;
    subStateFrames_ = 0;
    // The other sub-states have no page of their own, so the confirm page stays set from
    // kConfirmed until the screen is turned off.
    if ((n >= kOpening && n <= kConfirm) || n == kLeavingToTitle) {
        if (VisualGameStart* screen = Screen()) {
            screen->SetPage(n);
        }
    }
}

bool SceneModeSelect::Enter() {
    framesSinceEnter_ = 0;
    // The settings record must exist and outlive the scene; it is read here and in most handlers
    // without a null check.
    firstTime_ = std::all_of(std::begin(services_.settings->bestStage),
                             std::end(services_.settings->bestStage), [](int best) { return best == 0; });
    // Values from the system data file may lie outside the menus.
    row_ = firstTime_ ? kRowDemo : std::clamp(services_.settings->menuChoice, 0, kRows - 1);
    // Only the lower bound is applied here. UpdateModeMenu fits the stage to the chosen mode when
    // it opens the stage menu.
    stage_ = std::max(services_.settings->practiceStage, 0);
    gameMode_ = std::clamp(services_.settings->gameMode, 0, kGameModes - 1);
    SetState(kOpening);
    services_.Visuals().FadeToPass(kPassSystem, kFadeFrames);
    if (Visual* backdrop = services_.Visuals().Find(Txt(txt::VisualNameSystemBG))) {
        backdrop->Activate();
    }
    if (VisualGameStart* screen = Screen()) {
        screen->owner = this;
        screen->Activate();
        screen->Reset();
        screen->SetRow(row_);
    }
    return true;
}

int SceneModeSelect::UpdateRowMenu() {
    if (Pressed(kButtonUp) || Pressed(kButtonDown)) {
        // Going up adds kRows - 1, the same as -1 modulo 3 but never negative: from row 0, (0 + 2)
        // % 3 is 2. Up wins if both buttons are triggered.
        const int step = Pressed(kButtonUp) ? kRows - 1 : 1;
        row_ = (row_ + step) % kRows;
        // With no best stage in any mode there is nothing to practise, so a second step in the
        // same direction passes over the row: down from 1 reaches 2 and goes on to 0, up from 0
        // reaches 2 and goes on to 1.
        if (firstTime_ && row_ == kRowPractice) {
            row_ = (row_ + step) % kRows;
        }
        if (VisualGameStart* screen = Screen()) {
            screen->SetRow(row_);
        }
        PlayCue(txt::SceneModeSelectCueCursor);
    } else if (Pressed(kButtonDecide)) {
        PlayCue(txt::SceneModeSelectCueDecide);
        if (row_ == kRowDemo) {
            // The demonstration menu has two entries, so the mode from the settings, which may be
            // 3, is dropped. It is not brought back if the player returns to the row menu.
            gameMode_ = 0;
            Announce(txt::SceneModeSelectVoiceDemo);
        } else if (row_ == kRowNewGame) {
            Announce(txt::SceneModeSelectVoiceNewGame);
        } else {
            // Practice keeps the current mode if it has a best stage, else takes the first mode
            // that has one. If none has, the mode stays as it was.
            if (!HasBestStage(gameMode_)) {
                for (int m = 0; m < kGameModes; ++m) {
                    if (HasBestStage(m)) {
                        gameMode_ = m;
                        break;
                    }
                }
            }
            Announce(txt::SceneModeSelectVoicePractice);
        }
        SetState(kModeMenu);
        if (VisualGameStart* screen = Screen()) {
            screen->SetChoiceA(gameMode_, true);
        }
    } else if (Pressed(kButtonCancel)) {
        SetState(kLeavingToTitle);
        services_.Visuals().FadeToPass(kPassGame, kFadeFrames);
        // The title's number is returned at once, while the sub-state set above goes on in later
        // ticks and turns the screen off after the fade.
        return GameMain::kSceneTitle;
    }
    return GameMain::kStay;
}

void SceneModeSelect::UpdateModeMenu() {
    const int count = row_ == kRowDemo ? kDemoModes : kGameModes;
    if (Pressed(kButtonUp) || Pressed(kButtonDown)) {
        const int step = Pressed(kButtonUp) ? count - 1 : 1;
        // The demonstration row's two entries; a mode kept from the settings may lie beyond them.
        gameMode_ = std::clamp(gameMode_, 0, count - 1);
        // Practice stops only on modes with a best stage; when none has one, the cursor stays.
        const int start = gameMode_;
        int mode = (gameMode_ + step) % count;
        if (row_ == kRowPractice) {
            // With best stages 3, 0, 0, 2, going down from mode 0 passes 1 and 2 and stops at 3. A
            // step of 1 or 3 visits all four modes, so the walk is back at its start after one lap
            // at the latest.
            while (!HasBestStage(mode) && mode != start) {
                mode = (mode + step) % count;
            }
        }
        gameMode_ = mode;
        if (VisualGameStart* screen = Screen()) {
            screen->SetChoiceA(gameMode_, false);
        }
        PlayCue(txt::SceneModeSelectCueCursor);
    } else if (Pressed(kButtonDecide)) {
        if (row_ == kRowPractice) {
            SetState(kStageMenu);
            const int best = services_.settings->bestStage[std::clamp(gameMode_, 0, kGameModes - 1)];
            // Stages count from 0 but the best stage is a count: a best of 3 opens stages 0 to 2,
            // so a kept stage of 5 becomes 2.
            const bool lowered = stage_ >= best;
            if (lowered) {
                stage_ = std::max(best - 1, 0);
            }
            if (VisualGameStart* screen = Screen()) {
                screen->SetChoiceB(stage_, lowered);
            }
        } else {
            // Only practice picks a stage; the other rows go straight to the confirm page.
            SetState(kConfirm);
        }
        PlayCue(txt::SceneModeSelectCueDecide);
        if (row_ == kRowDemo) {
            Announce(kDemoModeVoices[std::clamp(gameMode_, 0, kDemoModes - 1)]);
        } else {
            Announce(kModeVoices[std::clamp(gameMode_, 0, kGameModes - 1)]);
        }
    } else if (Pressed(kButtonCancel)) {
        SetState(kRowMenu);
        PlayCue(txt::SceneModeSelectCueCancel);
    }
}

void SceneModeSelect::UpdateStageMenu() {
    const int count = StageCount(gameMode_);
    if (Pressed(kButtonUp) || Pressed(kButtonDown)) {
        const int step = Pressed(kButtonUp) ? count - 1 : 1;
        // Clamping first makes a stage beyond the count wrap like the last one: with three stages,
        // 7 counts as 2 and down leads to 0.
        stage_ = (std::clamp(stage_, 0, count - 1) + step) % count;
        if (VisualGameStart* screen = Screen()) {
            screen->SetChoiceB(stage_, false);
        }
        PlayCue(txt::SceneModeSelectCueCursor);
    } else if (Pressed(kButtonDecide)) {
        SetState(kConfirm);
        PlayCue(txt::SceneModeSelectCueDecide);
        constexpr int kOwnVoices = static_cast<int>(std::size(kStageVoices));
        // Six stages have a voice of their own; later ones share the common cue.
        Announce(stage_ >= 0 && stage_ < kOwnVoices ? kStageVoices[stage_]
                                                    : txt::SceneModeSelectVoiceStageCommon);
    } else if (Pressed(kButtonCancel)) {
        SetState(kModeMenu);
        PlayCue(txt::SceneModeSelectCueCancel);
    }
}

void SceneModeSelect::UpdateConfirm() {
    if (Pressed(kButtonDecide)) {
        SetState(kConfirmed);
        Announce(kCloseVoices[row_]);
        // A demonstration writes its entry, 0 or 1, to startFlag and leaves the saved mode and
        // stage untouched.
        if (row_ == kRowDemo) {
            services_.settings->startFlag = gameMode_;
        } else {
            services_.settings->practiceStage = stage_;
            services_.settings->gameMode = gameMode_;
        }
    } else if (Pressed(kButtonCancel)) {
        // Steps back to the page the player came from, which is the stage menu only for practice.
        SetState(row_ == kRowPractice ? kStageMenu : kModeMenu);
        PlayCue(txt::SceneModeSelectCueCancel);
    }
}

int SceneModeSelect::Update() {
    // Comes before the switch because the timed sub-states compare subStateFrames_, which no other
    // line here advances.
    services_.BeginTick(framesSinceEnter_, subStateFrames_);
    switch (subState_) {
    case kOpening:
        if (subStateFrames_ >= kOpeningFrames) {
            SetState(kRowMenu);
        }
        break;
    case kRowMenu:
        return UpdateRowMenu();
    case kModeMenu:
        UpdateModeMenu();
        break;
    case kStageMenu:
        UpdateStageMenu();
        break;
    case kConfirm:
        UpdateConfirm();
        break;
    case kConfirmed:
        if (subStateFrames_ >= kConfirmedFrames) {
            services_.settings->startKind = row_;
            // Enter reads this back, so the cursor starts on the same row next time, unless no
            // mode has a best stage yet.
            services_.settings->menuChoice = row_;
            services_.Sound().FadeMusic(kFadeFrames, 0);
            services_.settings->playSwitch = false;
            SetState(kLeavingToGame);
            if (VisualFader* fader = services_.Fader()) {
                fader->pass = kPassSystem;
                fader->FadeOut(kFadeFrames);
            }
        }
        break;
    case kLeavingToGame:
        // The wait of 150 frames outlasts the 100-frame fade, so the screen is turned off only
        // after the fade has had time to end.
        if (subStateFrames_ >= kLeaveToGameFrames) {
            if (VisualGameStart* screen = Screen()) {
                screen->Deactivate();
            }
            // No case handles kIdle, so later ticks do no menu work until Enter opens the menu
            // again.
            SetState(kIdle);
            return GameMain::kSceneGame;
        }
        break;
    case kLeavingToTitle:
        if (subStateFrames_ >= kLeaveToTitleFrames) {
            if (VisualGameStart* screen = Screen()) {
                screen->Deactivate();
            }
            SetState(kIdle);
        }
        break;
    default:
        break;
    }
    return GameMain::kStay;
}
