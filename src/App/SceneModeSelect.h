#pragma once
// Scene 1: how the next game starts. Through the pages of the game-start screen the player picks a
// row (demonstration, new game, stage practice), a game mode and, for practice, a stage, then
// confirms; the choice goes into the settings and the game scene follows. Each choice is announced
// by a voice cue.
#include "App/Scene.h"
#include "App/SceneServices.h"
#include "Data/TextTable.h"
#include "Visual/VisualGameStart.h"

#include <cstdint>

class Settings;

class SceneModeSelect : public Scene, public VisualGameStart::Owner {
public:
    // The constructor's settings record replaces the one in the services.
    using Services = SceneServices;

    static constexpr int kRowDemo = 0;
    static constexpr int kRowNewGame = 1;
    static constexpr int kRowPractice = 2;
    static constexpr int kRows = 3;
    static constexpr int kGameModes = 4;
    static constexpr int kDemoModes = 2;

    static constexpr int kOpening = 0;
    static constexpr int kRowMenu = 1;
    static constexpr int kModeMenu = 2;
    static constexpr int kStageMenu = 3;
    static constexpr int kConfirm = 4;
    static constexpr int kConfirmed = 5;
    static constexpr int kLeavingToGame = 6;
    static constexpr int kLeavingToTitle = 7;
    static constexpr int kIdle = 8;

    static constexpr int kOpeningFrames = 90;
    static constexpr int kConfirmedFrames = 3;
    static constexpr int kLeaveToGameFrames = 150;
    static constexpr int kLeaveToTitleFrames = 100;
    static constexpr int kFadeFrames = 100;

    explicit SceneModeSelect(Settings* settings) { services_.settings = settings; }
    SceneModeSelect(Settings* settings, const Services& services) : services_(services) {
        services_.settings = settings;
    }

    bool Enter() override;
    int Update() override;
    // Sub-state n from its first frame; pages 0..4 and 7 are shown on the game-start screen.
    void SetState(int n);

    bool FirstTime() const override { return firstTime_; }
    int Row() const override { return row_; }
    int Stage() const { return stage_; }
    int GameMode() const override { return gameMode_; }
    int SubState() const { return subState_; }
    int SubStateFrames() const { return subStateFrames_; }
    int FramesSinceEnter() const { return framesSinceEnter_; }
    int Announcement() const { return announcement_; }

private:
    VisualGameStart* Screen() const;
    bool Pressed(int button) const;
    void PlayCue(TextId cue) const;
    // Stops the last announcement and starts another.
    void Announce(TextId cue);
    bool HasBestStage(int gameMode) const;
    // Stages open for practice in a game mode: its best stage, at least 1.
    int StageCount(int gameMode) const;

    // The title scene's number when leaving, else -1.
    int UpdateRowMenu();
    void UpdateModeMenu();
    void UpdateStageMenu();
    void UpdateConfirm();

    bool firstTime_ = true;
    int row_ = 0;
    int stage_ = 0;
    int gameMode_ = 0;
    int framesSinceEnter_ = 0;
    int subState_ = kIdle;
    int subStateFrames_ = 0;
    int announcement_ = -1;
    Services services_;
};
