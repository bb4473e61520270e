#pragma once
// Scene 0: waits for the start button, runs the title menu (game start, replay, options, quit) and,
// after 30 idle seconds, starts a demonstration game. It draws nothing itself: it drives the title
// visuals and the fader found by name.
#include "App/Scene.h"

class GameSession;
class InputManager;
class Settings;
class SoundManager;
class VisualManager;

class SceneTitle : public Scene {
public:
    // Where the scene reads input, plays cues, finds visuals and sees the pause; null: the
    // program's own objects.
    struct Services {
        InputManager* input = nullptr;
        SoundManager* sound = nullptr;
        VisualManager* visuals = nullptr;
        const GameSession* session = nullptr;
    };

    static constexpr int kItemStart = 0;
    static constexpr int kItemReplay = 1;
    static constexpr int kItemOptions = 2;
    static constexpr int kItemQuit = 3;
    static constexpr int kMenuItems = 4;

    static constexpr int kPressStart = 0;
    static constexpr int kMenu = 1;
    static constexpr int kChosen = 2;
    static constexpr int kLeftToModeSelect = 3;
    static constexpr int kDemoStarting = 4;
    static constexpr int kLeftToReplay = 5;
    static constexpr int kLeftToOptions = 6;

    static constexpr int kIdleFrames = 1800;
    static constexpr int kIntroDelay = 180;
    static constexpr int kIntroFrames = 300;
    static constexpr int kSlowDownAt = 2000;
    static constexpr int kChosenDelay = 3;
    static constexpr int kLeaveFrames = 150;
    static constexpr int kDemoFadeFrames = 100;

    explicit SceneTitle(Settings* settings) : settings_(settings) {}
    SceneTitle(Settings* settings, const Services& services) : settings_(settings), services_(services) {}
    bool Enter() override;
    int Update() override;
    // Nothing to release.
    void Shutdown() {}

    int MenuCursor() const { return cursor_; }
    Settings* GetSettings() const { return settings_; }
    int FrameCounter() const { return frameCounter_; }
    int SubState() const { return subState_; }
    int SubStateFrames() const { return subStateFrames_; }

private:
    // Changing the sub-state restarts its frame count.
    void SetSubState(int subState);
    void UpdatePressStart();
    void UpdateMenu();
    // Picks the next playable demonstration and prepares the settings for it.
    void StartAttractMode();
    int LeaveWithChoice();
    void DeactivateTitleVisuals();
    void PlayCue(const char* name);

    InputManager& Input() const;
    SoundManager& Sound() const;
    VisualManager& Visuals() const;
    bool SessionPaused() const;
    bool Triggered(int button) const;

    Settings* settings_;
    int cursor_ = 0;
    int frameCounter_ = 0;
    int subState_ = kPressStart;
    int subStateFrames_ = 0;
    Services services_;
};
