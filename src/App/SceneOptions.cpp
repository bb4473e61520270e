/*
 * Lets the player edit a working copy of the settings, which is written back only on apply. Enter
 * fills the copy and gives the screen a pointer to it; Update then runs the handler of the current
 * page. The main and game pages share one cursor, one bottom-row position and one hold counter, so
 * a page switch sets the first two for the page it opens. Volume changes go to the sound manager
 * at once, ahead of the settings. Leave applies or reloads the copy, saves the settings and
 * returns the title scene's number, and the leaving state later turns the screen off.
 */
#include "App/SceneOptions.h"

#include "App/GameMain.h"
#include "App/MainWindow.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"
#include "Platform/Window.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualOptions.h"

#include <algorithm>

namespace {

constexpr int kPort = 0;
constexpr int kButtonUp = 0;
constexpr int kButtonRight = 1;
constexpr int kButtonDown = 2;
constexpr int kButtonLeft = 3;
constexpr int kButtonDecide = 4;
constexpr int kButtonStop = 5;
constexpr int kButtonFade = 8;

// Settings pad-button entries of the three assignable actions.
constexpr int kPadEntry[OptionsWorkingCopy::kPadActions] = {0, 1, 4};
// In the order of kPadEntry, so settings entries 0, 1 and 4 default to buttons 1, 2 and 3. Button
// numbers start at 1 because AssignPadButton reads 0 as no button pressed.
constexpr int kDefaultPadButtons[OptionsWorkingCopy::kPadActions] = {1, 2, 3};

constexpr int kFadeInFrames = 100;
constexpr int kFadeOutFrames = 100;
constexpr int kMusicTestFadeFrames = 600;
constexpr int kDefaultStartLives = 3;
constexpr int kOptionValues = 3;

// Main page items.
constexpr int kMainScreenMode = 0;
constexpr int kMainSecondSwitch = 1;
constexpr int kMainMusicVolume = 2;
constexpr int kMainEffectsVolume = 3;
constexpr int kMainMusicTest = 4;
constexpr int kMainFirstPad = 5;
constexpr int kMainLastPad = 7;
constexpr int kMainBottom = 8;
// Game page items.
constexpr int kGameLastRate = 7;
constexpr int kGameStartLives = 8;
constexpr int kGameOptionValue = 9;
constexpr int kGameOptionBit2 = 10;
constexpr int kGameBottom = 11;
// Bottom-row positions.
constexpr int kRowMainPage = 0;
// Apply, cancel and defaults are on both pages. Position 0 is used only on the game page and
// position 4 only on the main page, each leading to the other page.
constexpr int kRowApply = 1;
constexpr int kRowCancel = 2;
constexpr int kRowDefaults = 3;
constexpr int kRowGamePage = 4;

// Used by ApplyToSettings when the services bring no postWindowCommand of their own.
void PostToMainWindow(int command) {
    plat::Window::PostCommand(command);
}

} // namespace

// Returns the live record, not a copy: what ApplyToSettings writes through it is what WriteIni
// saves. The global game's settings serve when none are published.
Settings& SceneOptions::Config() const {
    if (Settings* settings = services_.PublishedSettings()) {
        return *settings;
    }
    return gGameMain.GetSettings();
}
// Null when the visual is missing or of another type; callers check it, and the options then work
// without a screen.
VisualOptions* SceneOptions::Screen() const {
    return dynamic_cast<VisualOptions*>(services_.Visuals().Find(Txt(txt::VisualNameOptions)));
}

bool SceneOptions::Pressed(int button) const {
    return services_.Input().IsTriggered(button, kPort);
}
bool SceneOptions::Held(int button) const {
    return services_.Input().IsHeld(button, kPort);
}
void SceneOptions::PlayCue(TextId textId) const {
    services_.Sound().PlaySound(Txt(textId), 100);
}

// A value steps on the first frame of a hold, pauses, then steps on every second frame. As 21 is
// odd, the first repeat falls on frame 22, followed by 24, 26 and so on. The sign only gives the
// direction, so -22 steps as well.
bool SceneOptions::IsRepeatStep(int holdCounter) {
    const int magnitude = holdCounter < 0 ? -holdCounter : holdCounter;
    return magnitude == 1 || (magnitude >= 21 && magnitude % 2 == 0);
}

void SceneOptions::SetState(int state) {
    state_ = state;
    stateFrames_ = 0;
    musicFading_ = false;
    if (state >= kStateOpening && state <= kStateLeaving) {
        if (VisualOptions* screen = Screen()) {
            screen->SetPage(state);
        }
    }
}

bool SceneOptions::Enter() {
    working_.cursor = 0;
    working_.bottomRow = kRowApply;
    SetState(kStateOpening);
    services_.Visuals().FadeToPass(kPassSystem, kFadeInFrames);
    if (VisualOptions* screen = Screen()) {
        // The screen reads the working copy through this pointer, so this scene must stay in place
        // while the screen uses it.
        screen->source = &working_;
        screen->Activate();
        screen->Reset();
    }
    if (Visual* backdrop = services_.Visuals().Find(Txt(txt::VisualNameSystemBG))) {
        backdrop->Activate();
    }
    working_.musicTrack = 0;
    holdCounter_ = 0;
    lastPadButton_ = 0;
    LoadWorkingCopy();
    services_.Session().RunScriptFile(Txt(txt::SceneOptionsScript), false);
    return true;
}

void SceneOptions::LoadWorkingCopy() {
    const Settings& settings = Config();
    working_.fullScreen = settings.fullScreen ? 1 : 0;
    working_.secondSwitch = settings.secondSwitch ? 1 : 0;
    working_.musicVolume = settings.musicVolume;
    working_.effectsVolume = settings.effectsVolume;
    for (int a = 0; a < OptionsWorkingCopy::kPadActions; ++a) {
        working_.padButtons[a] = settings.padButtons[kPadEntry[a]];
    }
    // Integer division drops any remainder, so hit points that are not a multiple of the unit come
    // back from ApplyToSettings rounded down. The rates below behave the same way.
    working_.startLives = settings.startHitPoints / kHitPointUnit;
    // Bits 0 and 1 hold the value, bits 2 and 3 a switch each: 13 is binary 1101, which gives
    // value 1 with both switches on.
    working_.optionValue = settings.optionBits & 3;
    working_.optionBit2 = (settings.optionBits >> 2) & 1;
    working_.optionBit3 = (settings.optionBits >> 3) & 1;
    for (int m = 0; m < OptionsWorkingCopy::kModes; ++m) {
        working_.rateA[m] = settings.optionA[m] / kRateUnit;
        working_.rateB[m] = settings.optionB[m] / kRateUnit;
        working_.defaultRateA[m] = settings.optionARef[m];
        working_.defaultRateB[m] = settings.optionBRef[m];
    }
    working_.endingsSeen = settings.endingsSeen;
    working_.english = settings.english;
}

void SceneOptions::ApplyToSettings() {
    Settings& settings = Config();
    settings.secondSwitch = working_.secondSwitch != 0;
    settings.musicVolume = std::clamp(working_.musicVolume, 0, kMaxVolume);
    settings.effectsVolume = std::clamp(working_.effectsVolume, 0, kMaxVolume);
    InputManager& input = services_.Input();
    for (int a = 0; a < OptionsWorkingCopy::kPadActions; ++a) {
        settings.padButtons[kPadEntry[a]] = working_.padButtons[a];
        // The input manager keeps its own copy; without this the change would wait for a restart.
        input.padButtons[kPadEntry[a]] = working_.padButtons[a];
    }
    // Compared before settings.fullScreen is overwritten below, so the window is told to change
    // only when the mode really differs.
    const bool fullScreen = working_.fullScreen == 1;
    if (fullScreen != settings.fullScreen) {
        const int command = fullScreen ? MainWindow::kCommandToFullScreen : MainWindow::kCommandToWindow;
        (services_.postWindowCommand != nullptr ? services_.postWindowCommand : PostToMainWindow)(command);
    }
    settings.fullScreen = fullScreen;
    settings.startHitPoints = working_.startLives * kHitPointUnit;
    // Packs what LoadWorkingCopy took apart: value 1 with both switches on gives 1 + 4 * (1 + 2) =
    // 13. Bits above the fourth are not carried over.
    settings.optionBits = working_.optionValue + 4 * (working_.optionBit2 + 2 * working_.optionBit3);
    for (int m = 0; m < OptionsWorkingCopy::kModes; ++m) {
        settings.optionA[m] = working_.rateA[m] * kRateUnit;
        settings.optionB[m] = working_.rateB[m] * kRateUnit;
    }
}

// A tick either moves the cursor or counts the hold. Moving clears the counter, so RepeatedStep
// answers 0 on that tick and the newly reached item does not change yet.
void SceneOptions::MoveCursorOrHold(int items) {
    int& cursor = working_.cursor;
    if (Pressed(kButtonUp) || Pressed(kButtonDown)) {
        // Adding items - 1 is one step back without a negative operand: from item 0 it lands on
        // the last one.
        cursor = (cursor + (Pressed(kButtonUp) ? items - 1 : 1)) % items;
        holdCounter_ = 0;
        PlayCue(txt::SceneOptionsCueCursor);
    } else {
        UpdateHoldCounter();
    }
}

// Counts the frames of a hold, upwards for right and downwards for left. Changing sides starts
// afresh: at 30, left gives min(30, 0) - 1 = -1, which steps at once. Right wins if both are held.
void SceneOptions::UpdateHoldCounter() {
    if (Held(kButtonRight)) {
        holdCounter_ = std::max(holdCounter_, 0) + 1;
    } else if (Held(kButtonLeft)) {
        holdCounter_ = std::min(holdCounter_, 0) - 1;
    } else {
        holdCounter_ = 0;
    }
}

int SceneOptions::RepeatedStep() const {
    if (holdCounter_ == 0 || !IsRepeatStep(holdCounter_)) {
        return 0;
    }
    return holdCounter_ > 0 ? 1 : -1;
}

// Expects a value within 0 to the maximum. A step beyond either end is refused without a cue, and
// true is returned only for a real change, so callers update the sound only then.
bool SceneOptions::StepValue(int& value, int maximum) {
    const int step = RepeatedStep();
    if (step == 0) {
        return false;
    }
    const int next = value + step;
    if (next < 0 || next > maximum) {
        return false;
    }
    value = next;
    PlayCue(txt::SceneOptionsCueStep);
    return true;
}

void SceneOptions::ApplyMusicVolume() {
    SoundManager& sound = services_.Sound();
    sound.SetMusicMaster(static_cast<float>(working_.musicVolume));
    // While a fade from the music test is running only the master changes; setting the music's own
    // volume as well would interfere with the fade.
    if (!musicFading_) {
        // Sets the playing music's volume again so that the new master is heard at once.
        sound.SetMusicVolume(sound.GetMusicVolume());
    }
}

void SceneOptions::ApplyEffectsVolume() {
    services_.Sound().SetEffectsMaster(static_cast<float>(working_.effectsVolume));
}

void SceneOptions::MoveTrack(int direction) {
    const Settings& settings = Config();
    // At most one lap, so that a list without a heard track cannot hold the scene.
    for (int k = 1; k <= OptionsWorkingCopy::kTracks; ++k) {
        // The % operator keeps the sign, hence the second round: back from track 0 gives -1, and
        // adding kTracks makes it the last track. At k = kTracks the search is back at the current
        // track.
        const int track = ((working_.musicTrack + direction * k) % OptionsWorkingCopy::kTracks +
                           OptionsWorkingCopy::kTracks) %
                          OptionsWorkingCopy::kTracks;
        if (settings.WasMusicPlayed(track)) {
            working_.musicTrack = track;
            return;
        }
    }
}

// Runs on every tick the cursor rests on a pad row. If another action already has the pressed
// button, that action takes this one's old button, so distinct buttons stay distinct: with 1, 2,
// 3, pressing 3 for the first action gives 3, 2, 1.
void SceneOptions::AssignPadButton(int action) {
    const int pressed = services_.Input().FirstPressedPadButton();
    if (pressed != 0) {
        int* buttons = working_.padButtons;
        for (int other = 0; other < OptionsWorkingCopy::kPadActions; ++other) {
            if (other != action && buttons[other] == pressed) {
                buttons[other] = buttons[action];
            }
        }
        buttons[action] = pressed;
        // A button still reported on the next tick is assigned again to no effect, but gives no
        // second cue.
        if (pressed != lastPadButton_) {
            PlayCue(txt::SceneOptionsCueAssign);
        }
    }
    lastPadButton_ = pressed;
}

int SceneOptions::Leave(bool apply) {
    PlayCue(txt::SceneOptionsCueDecide);
    if (apply) {
        ApplyToSettings();
    } else {
        // Puts the saved values back into the copy, which the screen still points at while it
        // leaves.
        LoadWorkingCopy();
    }
    services_.Sound().FadeMusic(kFadeOutFrames, 0);
    // Runs on cancel too; the settings then hold none of the edits, since only ApplyToSettings
    // writes them.
    Config().WriteIni();
    SetState(kStateLeaving);
    services_.Visuals().FadeToPass(kPassGame, kFadeOutFrames);
    // Returned once; the leaving state goes on in later ticks, when the title is already the
    // current scene.
    return GameMain::kSceneTitle;
}

int SceneOptions::UpdateMainPage() {
    int& cursor = working_.cursor;
    MoveCursorOrHold(kMainItems);
    const bool sideways = Pressed(kButtonLeft) || Pressed(kButtonRight);
    // Also -1 when neither button is triggered, so it means something only where sideways is true.
    const int direction = Pressed(kButtonRight) ? 1 : -1;

    if (cursor >= kMainFirstPad && cursor <= kMainLastPad) {
        AssignPadButton(cursor - kMainFirstPad);
    } else {
        // Tracked off the pad rows as well, so that a button already down when the cursor arrives
        // does not sound like a new press.
        lastPadButton_ = services_.Input().FirstPressedPadButton();
    }

    switch (cursor) {
    case kMainScreenMode:
    case kMainSecondSwitch:
        if (sideways) {
            int& value = cursor == kMainScreenMode ? working_.fullScreen : working_.secondSwitch;
            value = value != 0 ? 0 : 1;
            PlayCue(txt::SceneOptionsCueToggle);
        }
        break;
    case kMainMusicVolume:
        if (StepValue(working_.musicVolume, kMaxVolume)) {
            ApplyMusicVolume();
        }
        break;
    case kMainEffectsVolume:
        if (StepValue(working_.effectsVolume, kMaxVolume)) {
            ApplyEffectsVolume();
        }
        break;
    case kMainMusicTest:
        // Choosing a track does not start it; the decide button does.
        if (sideways) {
            MoveTrack(direction);
        }
        if (Pressed(kButtonDecide)) {
            services_.Sound().PlayMusic(Txt(VisualOptions::MusicName(working_.musicTrack)), 100);
            musicFading_ = false;
        }
        if (Pressed(kButtonStop)) {
            services_.Sound().StopMusic();
        }
        if (Pressed(kButtonFade)) {
            services_.Sound().FadeMusic(kMusicTestFadeFrames, 0);
            musicFading_ = true;
        }
        break;
    case kMainBottom: {
        if (sideways) {
            // The second ending sets bit 2, so endingsSeen of 2 or 3 opens the game page, while 1,
            // the first ending alone, does not.
            const int last = Config().endingsSeen >= 2 ? kRowGamePage : kRowDefaults;
            const int count = last - kRowApply + 1;
            // Works on the offset from kRowApply, since position 0 is not on this page. With three
            // entries, left from apply gives -1 % 3 = -1, then -1 + 3 = 2, which is position 3,
            // the defaults.
            working_.bottomRow =
                kRowApply + ((working_.bottomRow - kRowApply + direction) % count + count) % count;
            PlayCue(txt::SceneOptionsCueToggle);
        }
        if (!Pressed(kButtonDecide)) {
            break;
        }
        switch (working_.bottomRow) {
        case kRowApply:
        case kRowCancel:
            return Leave(working_.bottomRow == kRowApply);
        case kRowDefaults:
            // Resets the working copy and the sound masters but not the settings, which wait for
            // apply. The screen mode and the game page's values stay as they are.
            working_.secondSwitch = 1;
            working_.musicVolume = kMaxVolume;
            working_.effectsVolume = kMaxVolume;
            ApplyMusicVolume();
            ApplyEffectsVolume();
            std::copy(std::begin(kDefaultPadButtons), std::end(kDefaultPadButtons), working_.padButtons);
            PlayCue(txt::SceneOptionsCueDecide);
            break;
        case kRowGamePage:
            SetState(kStateGame);
            // The cursor lands on the bottom row with the way back selected, so pressing decide
            // again returns to the main page.
            cursor = kGameBottom;
            working_.bottomRow = kRowMainPage;
            PlayCue(txt::SceneOptionsCueDecide);
            break;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return GameMain::kStay;
}

int SceneOptions::UpdateGamePage() {
    int& cursor = working_.cursor;
    MoveCursorOrHold(kGameItems);
    const bool sideways = Pressed(kButtonLeft) || Pressed(kButtonRight);
    const int direction = Pressed(kButtonRight) ? 1 : -1;

    if (cursor <= kGameLastRate) {
        // The rate items form two runs of kModes, rateA and then rateB, so the remainder is the
        // mode in both.
        const int mode = cursor % OptionsWorkingCopy::kModes;
        StepValue(cursor < OptionsWorkingCopy::kModes ? working_.rateA[mode] : working_.rateB[mode],
                  kMaxRate);
        return GameMain::kStay;
    }
    switch (cursor) {
    case kGameStartLives:
        if (sideways) {
            // Lives stop at either end, without a cue, where the option value below wraps round.
            const int next = std::clamp(working_.startLives + direction, 0, kMaxStartLives);
            if (next != working_.startLives) {
                working_.startLives = next;
                PlayCue(txt::SceneOptionsCueToggle);
            }
        }
        break;
    case kGameOptionValue:
        if (sideways) {
            // Left adds 2 instead of subtracting 1: from 0, (0 + 2) % 3 is 2. The value thus stays
            // within 0 to 2 and fits its two bits.
            working_.optionValue =
                (working_.optionValue + (direction > 0 ? 1 : kOptionValues - 1)) % kOptionValues;
            PlayCue(txt::SceneOptionsCueToggle);
        }
        break;
    case kGameOptionBit2:
        if (sideways) {
            working_.optionBit2 = working_.optionBit2 != 0 ? 0 : 1;
            PlayCue(txt::SceneOptionsCueToggle);
        }
        break;
    case kGameBottom: {
        if (sideways) {
            constexpr int count = kRowDefaults + 1;
            // Four positions, 0 to 3: left from 0 gives -1, and adding 4 makes it 3.
            working_.bottomRow = ((working_.bottomRow + direction) % count + count) % count;
            PlayCue(txt::SceneOptionsCueToggle);
        }
        if (!Pressed(kButtonDecide)) {
            break;
        }
        switch (working_.bottomRow) {
        case kRowMainPage:
            SetState(kStateMain);
            cursor = kMainBottom;
            // Selects the entry that led here, the mirror of the switch on the main page.
            working_.bottomRow = kRowGamePage;
            PlayCue(txt::SceneOptionsCueDecide);
            break;
        case kRowApply:
        case kRowCancel:
            return Leave(working_.bottomRow == kRowApply);
        case kRowDefaults: {
            const Settings& settings = Config();
            working_.optionValue = 0;
            working_.optionBit2 = 0;
            // No item on this page edits this switch; apart from this reset it passes from the
            // settings and back unchanged.
            working_.optionBit3 = 0;
            working_.startLives = kDefaultStartLives;
            for (int m = 0; m < OptionsWorkingCopy::kModes; ++m) {
                // The reference rates are in the settings' unit and the working rates in steps,
                // hence the division.
                working_.rateA[m] = settings.optionARef[m] / kRateUnit;
                working_.rateB[m] = settings.optionBRef[m] / kRateUnit;
            }
            PlayCue(txt::SceneOptionsCueDecide);
            break;
        }
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return GameMain::kStay;
}

int SceneOptions::Update() {
    ++stateFrames_;
    switch (state_) {
    case kStateOpening:
        if (stateFrames_ >= kOpeningFrames) {
            SetState(kStateMain);
        }
        break;
    case kStateMain:
        return UpdateMainPage();
    case kStateGame:
        return UpdateGamePage();
    case kStateLeaving:
        // Relies on the scene still being updated after the switch to the title; without these
        // ticks the screen would stay active.
        if (stateFrames_ >= kLeavingFrames) {
            if (VisualOptions* screen = Screen()) {
                screen->Deactivate();
            }
            // No case handles the idle state, so nothing more happens until Enter.
            state_ = kStateIdle;
        }
        break;
    default:
        break;
    }
    return GameMain::kStay;
}
