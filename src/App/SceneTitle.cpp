/*
 * Runs the title screen as a state machine on subState_: Enter resets it and wakes the title
 * visuals, and Update counts a tick, then acts on the current state. A press or a long wait only
 * changes the state; the scene change itself is returned by a later Update, once subStateFrames_
 * reaches that state's delay. Waiting too long on the start prompt writes a demonstration into the
 * shared settings record, from which the game start is described. Visuals are looked up by name at
 * each use and may be absent, so each use tests the pointer.
 */
#include "App/SceneTitle.h"

#include "App/GameMain.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualTitle.h"

#include <cstdio>

namespace {

constexpr int kButtonUp = 0;
constexpr int kButtonDown = 2;
constexpr int kButtonStart = 4;
constexpr int kButtonCancel = 5;
constexpr int kButtonEscape = 9;
constexpr int kMenuPort = 0;
constexpr int kCueVolume = 100;

// Demonstrations below this counter are built into the archives; 10..49 are replay files of
// game mode counter / 10 - 1 and stage counter % 10.
constexpr int kFirstReplayDemo = 10;
constexpr int kBuiltInDemos = 2;
constexpr int kDemoStages = 7;
constexpr int kStartKindBuiltInDemo = 0;
constexpr int kStartKindReplayFile = 4;

// Counter 23 stands for mode 23 / 10 - 1 = 1 and stage 3, and qualifies once bestStage[1] is at
// least 4. Counters 2 to 9 belong to no demonstration; rejecting them first also keeps the mode
// index from reaching -1.
bool DemoPlayable(int counter, const Settings& settings) {
    if (counter < kBuiltInDemos)
        return true;
    if (counter < kFirstReplayDemo)
        return false;
    const int stage = counter % 10;
    return stage < kDemoStages && stage < settings.bestStage[counter / 10 - 1];
}

} // namespace

const SettingsView* SceneTitle::Records() const {
    return services_.settings;
}

bool SceneTitle::Triggered(int button) const {
    return services_.Input().IsTriggered(button, kMenuPort);
}

void SceneTitle::PlayCue(const char* name) {
    services_.Sound().PlaySound(name, kCueVolume);
}

// Every delay in Update counts from here. CountTick runs before the state is examined, so the
// first unpaused tick after a change sees 1.
void SceneTitle::SetSubState(int subState) {
    subState_ = subState;
    subStateFrames_ = 0;
}

bool SceneTitle::Enter() {
    cursor_ = 0;
    frameCounter_ = 0;
    subState_ = kPressStart;
    subStateFrames_ = 0;
    if (Visual* model = services_.Visuals().Find(Txt(txt::VisualNameTitleModel))) {
        model->Activate();
        model->Reset();
    }
    if (auto* title = dynamic_cast<VisualTitle*>(services_.Visuals().Find(Txt(txt::VisualNameTitle)))) {
        title->Activate();
        title->Reset();
        // Gives the visual access to the cursor and the records through the Owner interface, so
        // this scene has to live as long as the visual uses the pointer.
        title->owner = this;
        title->StartTransition(-1);
        title->ShowMenu(false, true);
    }
    return true;
}

int SceneTitle::Update() {
    services_.CountTick(frameCounter_, subStateFrames_);
    auto* title = dynamic_cast<VisualTitle*>(services_.Visuals().Find(Txt(txt::VisualNameTitle)));
    if (frameCounter_ == kSlowDownAt && title != nullptr)
        title->SlowToStop();

    switch (subState_) {
    case kPressStart:
        UpdatePressStart();
        break;
    case kMenu:
        UpdateMenu();
        break;
    case kChosen:
        if (subStateFrames_ == kChosenDelay)
            return LeaveWithChoice();
        break;
    // The next scene was already returned when these states were set; the title visuals stay up
    // for kLeaveFrames more ticks before they are switched off.
    case kLeftToModeSelect:
    case kLeftToReplay:
    case kLeftToOptions:
        if (subStateFrames_ == kLeaveFrames)
            DeactivateTitleVisuals();
        break;
    case kDemoStarting:
        if (subStateFrames_ == kLeaveFrames) {
            DeactivateTitleVisuals();
            return GameMain::kSceneGame;
        }
        break;
    default:
        break;
    }
    return GameMain::kStay;
}

// Quit changes no state: the count moves past kChosenDelay, so the choice is not handed out a
// second time.
int SceneTitle::LeaveWithChoice() {
    // The next screen starts fresh.
    for (TextId name : {txt::VisualNameMessageBox, txt::VisualNameOptions, txt::VisualNameGameStart,
                        txt::VisualNameReplaySelect})
        if (Visual* v = services_.Visuals().Find(Txt(name)))
            v->Deactivate();
    PlayCue(Txt(txt::SceneTitleCueDecide));
    switch (cursor_) {
    case kItemStart:
        SetSubState(kLeftToModeSelect);
        return GameMain::kSceneModeSelect;
    case kItemReplay:
        SetSubState(kLeftToReplay);
        return GameMain::kSceneReplay;
    case kItemOptions:
        SetSubState(kLeftToOptions);
        return GameMain::kSceneOptions;
    default:
        return GameMain::kSceneQuit;
    }
}

void SceneTitle::DeactivateTitleVisuals() {
    for (TextId name : {txt::VisualNameTitle, txt::VisualNameTitleModel})
        if (Visual* v = services_.Visuals().Find(Txt(name)))
            v->Deactivate();
}

void SceneTitle::UpdatePressStart() {
    auto* title = dynamic_cast<VisualTitle*>(services_.Visuals().Find(Txt(txt::VisualNameTitle)));
    if (subStateFrames_ == kIntroDelay && title != nullptr)
        title->StartTransition(kIntroFrames);
    // Skips whatever remains of the intro: the fades and the title transition are given length 0.
    if (Triggered(kButtonStart)) {
        services_.Sound().muteMode = 0;
        SetSubState(kMenu);
        services_.Visuals().FadeToPass(0, 0);
        if (VisualFader* fader = services_.Fader())
            fader->FadeIn(0);
        if (title != nullptr) {
            title->StartTransition(0);
            title->ShowMenu(true, false);
        }
    }
    // Tested after the start button, so when both are pressed in one tick, quitting wins.
    if (Triggered(kButtonEscape)) {
        cursor_ = kItemQuit;
        SetSubState(kChosen);
    }
    // The state is tested again because a button handled above may have changed it in this same
    // tick; a demonstration must not override that press.
    if (subState_ == kPressStart && subStateFrames_ > kIdleFrames)
        StartAttractMode();
}

void SceneTitle::StartAttractMode() {
    if (services_.settings == nullptr)
        return;
    Settings& s = *services_.settings;
    // The stored counter can equal the cycle length, as c + 1 is saved below without wrapping;
    // such a value starts again at 0.
    int c = s.demoCounter;
    if (c < 0 || c >= Settings::kDemoCounterCycle)
        c = 0;
    // Counters 0 and 1 always qualify, so one round finds a demonstration.
    for (int tries = 0; tries < Settings::kDemoCounterCycle && !DemoPlayable(c, s); ++tries)
        c = (c + 1) % Settings::kDemoCounterCycle;

    if (c < kFirstReplayDemo) {
        s.startKind = kStartKindBuiltInDemo;
        s.startFlag = c % 10;
    } else {
        char path[64];
        std::snprintf(path, sizeof path, Txt(txt::SceneTitleDemoReplayFormat), c);
        s.SetReplayPath(path);
        s.startKind = kStartKindReplayFile;
    }
    // Stored as the next candidate, not the one just chosen, so successive idle waits move on
    // through the demonstrations.
    s.demoCounter = c + 1;
    SetSubState(kDemoStarting);
    if (VisualFader* fader = services_.Fader())
        fader->FadeOut(kDemoFadeFrames);
}

void SceneTitle::UpdateMenu() {
    if (Triggered(kButtonStart))
        SetSubState(kChosen);
    if (Triggered(kButtonCancel)) {
        SetSubState(kPressStart);
        if (auto* title = dynamic_cast<VisualTitle*>(services_.Visuals().Find(Txt(txt::VisualNameTitle))))
            title->ShowMenu(false, false);
    }
    if (Triggered(kButtonUp)) {
        // Adding kMenuItems - 1 steps back without going negative: from 0, (0 + 3) % 4 gives 3,
        // the last item.
        cursor_ = (cursor_ + kMenuItems - 1) % kMenuItems;
        PlayCue(Txt(txt::SceneTitleCueCursor));
    }
    if (Triggered(kButtonDown)) {
        cursor_ = (cursor_ + 1) % kMenuItems;
        PlayCue(Txt(txt::SceneTitleCueCursor));
    }
    // The first press only moves the cursor to quit; a press with the cursor already there
    // confirms it.
    if (Triggered(kButtonEscape)) {
        if (cursor_ == kItemQuit) {
            SetSubState(kChosen);
        } else {
            cursor_ = kItemQuit;
            PlayCue(Txt(txt::SceneTitleCueCursor));
        }
    }
}
