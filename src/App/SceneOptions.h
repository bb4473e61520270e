#pragma once
// Scene 6: the options screens. The scene edits a working copy of some settings on two pages (main
// and game options) of the options visual; leaving writes the copy back or drops it, writes the
// settings file and returns to the title. Volumes and the music test act on the sound at once.
#include "App/Scene.h"
#include "App/SceneServices.h"
#include "Data/TextTable.h"
#include "Visual/OptionsWorkingCopy.h"

class Settings;
class VisualOptions;

class SceneOptions : public Scene {
public:
    // What the scene talks to; null members stand for the program's global objects.
    struct Services : SceneServices {
        // Hands a window command (to a window / to full screen) to the main window.
        void (*postWindowCommand)(int command) = nullptr;
    };

    static constexpr int kStateOpening = 0;
    static constexpr int kStateMain = 1;
    static constexpr int kStateGame = 2;
    static constexpr int kStateLeaving = 4;
    static constexpr int kStateIdle = 5;
    static constexpr int kOpeningFrames = 90;
    static constexpr int kLeavingFrames = 100;
    static constexpr int kMainItems = 9;
    static constexpr int kGameItems = 12;
    static constexpr int kMaxVolume = 100;
    static constexpr int kMaxRate = 30;
    static constexpr int kMaxStartLives = 5;
    static constexpr int kHitPointUnit = 100000;
    static constexpr int kRateUnit = 1000;

    SceneOptions() = default;
    // Edits this settings record; the other services are the program's.
    explicit SceneOptions(Settings* settings) { services_.settings = settings; }
    explicit SceneOptions(const Services& services) : services_(services) {}

    bool Enter() override;
    // 0 when leaving to the title, else -1.
    int Update() override;

    void SetState(int state);
    void LoadWorkingCopy();
    void ApplyToSettings();

    // Whether a left/right hold counter value takes an auto-repeat step.
    static bool IsRepeatStep(int holdCounter);

    const OptionsWorkingCopy& Working() const { return working_; }
    OptionsWorkingCopy& Working() { return working_; }
    int State() const { return state_; }
    int StateFrames() const { return stateFrames_; }
    int HoldCounter() const { return holdCounter_; }
    bool MusicFading() const { return musicFading_; }

private:
    Settings& Config() const;
    VisualOptions* Screen() const;

    bool Pressed(int button) const;
    bool Held(int button) const;
    void PlayCue(TextId textId) const;
    void UpdateHoldCounter();
    // Up/down moves the cursor through a page's items and restarts the hold count; otherwise the
    // held left/right buttons are counted.
    void MoveCursorOrHold(int items);
    // -1, 0 or +1: the auto-repeated step of the held left/right buttons this tick.
    int RepeatedStep() const;
    // Adds the auto-repeated step to a value kept within 0..maximum; true when it changed.
    bool StepValue(int& value, int maximum);
    void ApplyMusicVolume();
    void ApplyEffectsVolume();
    void MoveTrack(int direction);
    void AssignPadButton(int action);
    int UpdateMainPage();
    int UpdateGamePage();
    int Leave(bool apply);

    Services services_;
    OptionsWorkingCopy working_;
    int state_ = kStateIdle;
    int stateFrames_ = 0;
    int holdCounter_ = 0;
    int lastPadButton_ = 0;
    bool musicFading_ = false;
};
