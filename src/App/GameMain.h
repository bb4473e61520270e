#pragma once
// The single main game object: paces the program to 60 ticks per second, runs the scene machine,
// measures the frame rate and reacts to activation. It owns the game session, the two random
// generators, the settings record and one object per non-game scene.
#include "Data/RandomGenerator.h"
#include "App/ReplayLoadTask.h"
#include "Game/GameSession.h"
#include "Visual/CachedVisual.h"

#include <cstdint>
#include <memory>
#include <string>

class FrameClock;
class FrameProfiler;
class InputManager;
class SceneEnding;
class SceneModeSelect;
class SceneOptions;
class SceneRanking;
class SceneReplay;
class SceneTitle;
class Settings;
class SettingsGameHost;
class SoundManager;
class VisualCapture;
class VisualManager;
class VisualStatus;

class GameMain {
public:
    // The services a tick talks to; the program uses the global objects.
    struct Services {
        FrameClock* clock;
        FrameProfiler* profiler;
        InputManager* input;
        SoundManager* sound;
        VisualManager* visuals;
    };
    static Services GlobalServices();

    static constexpr int kSceneTitle = 0;
    static constexpr int kSceneModeSelect = 1;
    static constexpr int kSceneGame = 2;
    static constexpr int kSceneEnding = 3;
    static constexpr int kSceneRanking = 4;
    static constexpr int kSceneReplay = 5;
    static constexpr int kSceneOptions = 6;
    static constexpr int kSceneQuit = 7;
    static constexpr int kStay = -1;

    static constexpr std::int64_t kFramePeriod = 16666;
    static constexpr int kRingSize = 60;

    GameMain();
    explicit GameMain(const Services& services);
    ~GameMain();
    GameMain(const GameMain&) = delete;
    GameMain& operator=(const GameMain&) = delete;

    // System data, settings file, random seed and the frame clock.
    bool Start();
    void LoadSystemData();
    void PrepareLoading();
    // Runs loader steps for about two frames; true once the last step has run. The built-in
    // visuals the title does not show are made afterwards, one batch a frame, and all at once when
    // the title is left.
    bool LoadStep();
    // Makes at once every built-in visual still left for after the title.
    void MakeAllLaterVisuals() { MakeLaterVisuals(true); }
    // Fonts, the first camera and the atlas regions, one part per sub-step; true after the last.
    bool LoadSpriteTables(int subStep);
    bool DrawLoadingScreen();
    bool OnActivate(bool active);
    // False only for the quit scene 7, which leaves the current scene as it is.
    bool SwitchScene(int scene);
    // One pass of the main loop; false means quit.
    bool Frame();
    // A run that plays a replay file starts when the file has loaded: true once nothing is left
    // loading (the run then started), false while the file still loads. Each frame asks first.
    bool PollPendingStart();
    bool StartPending() const { return startLoad_.Active(); }
    // Releases the scenes and the settings record (which saves itself); later calls do nothing.
    bool Teardown();

    int CurrentScene() const { return currentScene_; }
    int FrameCounter() const { return frameCounter_; }
    int LateCount() const { return lateCount_; }
    std::int64_t NextFrameTime() const { return nextFrameTime_; }
    bool IsActive() const { return active_; }
    int TimerPeriod() const { return timerPeriod_; }
    int VersionMajor() const { return versionMajor_; }
    int VersionMinor() const { return versionMinor_; }
    int LoadingStep() const { return loadingStep_; }
    int LoadingSubStep() const { return loadingSubStep_; }
    int LoadingPicture() const { return loadingPicture_; }
    // Alpha of progress-bar segment 0..19 on the loading screen.
    float ProgressSegmentAlpha(int segment) const;
    GameSession& Session() { return session_; }
    Settings& GetSettings() { return *settings_; }
    SceneReplay& GetSceneReplay() { return *sceneReplay_; }
    SceneEnding& GetSceneEnding() { return *sceneEnding_; }
    // Puts another title scene in place, for tools and tests that drive the machine.
    void SetSceneTitle(std::unique_ptr<SceneTitle> scene);
    // For tools that run the game where nobody sees it: no tick draws (the game never reads what is
    // drawn).
    void SkipDrawing(bool skip) { skipDrawing_ = skip; }

private:
    static int RingIndex(int counter);
    // Rate of the drawn frames over the ring and the highest frame state of the last 12 ticks.
    double MeasureFrameRate(std::int64_t now, int& highestRecentState) const;
    // How many scene updates this tick runs, telling the status display the replay speed.
    int UpdatesThisTick();
    void RunUpdates(int updates, int results[7], bool& drawWanted);
    void AccumulatePlayTime();
    void UpdateRecords();
    // Starts the game scene's run (SwitchScene 2 once its replay file, if any, is in).
    bool StartRun();
    void ShowSystemDataMessage(unsigned messageId);
    // One run of the current loader step; true when the step is finished.
    bool RunLoadingStep();
    void FinishLoading();
    // Makes the next batch of the visuals left for after the title (all of them with `all`).
    void MakeLaterVisuals(bool all);

    Services services_;
    int lateCount_ = 0;
    int allowedSkips_ = 2;
    int timerPeriod_ = 1;
    GameSession session_;
    std::unique_ptr<SceneTitle> sceneTitle_;
    std::unique_ptr<SceneModeSelect> sceneModeSelect_;
    std::unique_ptr<SceneReplay> sceneReplay_;
    std::unique_ptr<SceneEnding> sceneEnding_;
    std::unique_ptr<SceneOptions> sceneOptions_;
    std::unique_ptr<SceneRanking> sceneRanking_;
    int currentScene_ = kSceneTitle;
    int frameCounter_ = 0;

public:
    // Published as gEffectRandom and gGameRandom.
    RandomGenerator effectRandom;
    RandomGenerator gameRandom;

private:
    std::unique_ptr<Settings> settings_;
    // The session reads and writes the settings and the ending scene through it.
    std::unique_ptr<SettingsGameHost> host_;
    bool active_ = true;
    bool skipDrawing_ = false;
    bool firstFrameShown_ = false;
    int versionMajor_ = 0;
    int versionMinor_ = 0;
    std::int64_t nextFrameTime_ = 0;
    int lastMinute_ = 0;
    int lastSecond_ = 0;
    int lastMillisecond_ = 0;
    std::int64_t frameStart_[kRingSize] = {};
    int frameState_[kRingSize] = {};
    // Ticks that drew nothing: the frame rate counts drawn frames, and the tick after a skip still
    // carries the late state for the colour although it draws.
    bool frameSkipped_[kRingSize] = {};
    int loadingPicture_ = -1;
    // The replay file of a run about to start, loading; the path it was asked for.
    ReplayLoadTask startLoad_;
    std::string startPath_;
    int loadingStep_ = 0;
    int loadingSubStep_ = 0;
    // The next of the batches made after the title shows; -1 until loading has finished.
    int laterBatch_ = -1;
    // What every tick reads: the status display, the capture layer and its profiler sections.
    CachedVisual<VisualStatus> status_{txt::VisualNameStatus};
    CachedVisual<VisualCapture> capture_{txt::VisualNameCapture};
    struct Sections {
        int frame = -1;
        int scene = -1;
        int visual = -1;
    } sections_;
};

extern GameMain gGameMain;
// The settings record of the program's GameMain.
extern Settings* gSettings;
