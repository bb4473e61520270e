#pragma once
// Scene 0: waits for the start button, runs the title menu (game start, replay, options, quit) and,
// after 30 idle seconds, starts a demonstration game. It draws nothing itself: it drives the title
// visuals and the fader found by name.
#include "App/Scene.h"
#include "App/SceneServices.h"
#include "Visual/VisualTitle.h"

class Settings;

class SceneTitle : public Scene, public VisualTitle::Owner {
public:
    // The constructor's settings record replaces the one in the services.
    using Services = SceneServices;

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

    explicit SceneTitle(Settings* settings) { services_.settings = settings; }
    SceneTitle(Settings* settings, const Services& services) : services_(services) {
        services_.settings = settings;
    }
    bool Enter() override;
    int Update() override;
    // Nothing to release.
    void Shutdown() {}

    int MenuCursor() const override { return cursor_; }
    Settings* GetSettings() const { return services_.settings; }
    const SettingsView* Records() const override;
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

    bool Triggered(int button) const;

    int cursor_ = 0;
    int frameCounter_ = 0;
    int subState_ = kPressStart;
    int subStateFrames_ = 0;
    Services services_;
};
