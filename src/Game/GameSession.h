#pragma once
// The play controller: runs a game, a practice stage, a replay or a demo. It owns the player, the
// four object lists, the stage timeline, the model table and the named counters; the game scene
// calls StartGame when a run begins and Update once per 60 Hz tick until Update returns a scene.
//
// Lists are walked in insertion order; objects appended during a pass over a list are visited in
// the same pass (the enemy passes and the enemy-side pass alike). Objects never delete each other:
// the lists own them and delete them when they leave a list dead.
#include "Game/GameHost.h"
#include "Game/GameMode.h"
#include "Game/ModelTable.h"
#include "Game/ObjectList.h"
#include "Game/NamedCounters.h"
#include "Game/Replay.h"
#include "Game/ScoreCounter.h"
#include "Game/StageScript.h"
#include "Visual/GameView.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AttackObject;
class Character;
class Enemy;
class Item;
class Player;
class ShotTargets;

// Minute, second and millisecond of the local time, for play-time accounting.
struct LocalTimeMark {
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::int32_t millisecond = 0;
};

class GameSession : public GameView {
public:
    GameSession();
    ~GameSession() override;
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // The application around the session; null runs with defaults (new game, difficulty 0).
    void SetHost(GameHost* host) { host_ = host; }
    GameHost* Host() const { return host_; }

    // Run control.
    bool StartGame(Replay* recorded);
    // -1 to stay in the game scene, else the next scene (0 title, 3 ending, 4 results).
    int Update();
    // Deletes every object of the run, the player too, and releases the models: called at exit
    // while the services the objects use still exist.
    void Shutdown();
    bool RunScriptFile(const std::string& name, bool abortable);
    void LoadScriptFile(const std::string& name);
    // -1 to go on, 7 after a single indexed event, or the scene number EndGame returned.
    int RunScriptEvents(std::int32_t time, std::int32_t index, bool abortable);
    bool FastForward(std::int32_t target, bool reset, bool force);
    // The same in parts: the set-up, at most `maxFrames` frames (true once the target is reached
    // or the fast-forward gave up), and the end.
    void BeginFastForward(std::int32_t target, bool reset, bool force);
    bool StepFastForward(std::int64_t maxFrames);
    void EndFastForward();
    // True until the run's first play frame: a playback that starts late in a stage is still
    // catching up, or the stage the run started on has not run a frame. The visuals wait.
    bool RunStarting() const;
    bool CatchingUp() const { return catchingUp_; }
    void LoadStage(std::int32_t stageIndex);
    void RunSetupScripts();
    void RunExitScript();

    // Services for game objects.
    // Counts one spawn of the running frame; false (and the spawn is refused) once the frame has
    // made kMostSpawnsPerFrame or kMostEnemies are alive.
    bool TakeSpawn();
    bool SubmitCommand(std::int32_t delay, const std::vector<std::string>& tokens);
    bool SpawnNow(const std::vector<std::string>& tokens, bool force);
    void AddShot(AttackObject* shot);
    bool DropScoreItem(float x, float y, std::int32_t value, float spreadX, float spreadY, bool isScore, bool flagA,
                       bool keepValue);
    bool SpawnScoreItems(float x, float y, std::int32_t value, std::int32_t digits, float spreadX, float spreadY,
                         bool breakUp);
    void CashInScoreItems();
    void KillAllEnemies(bool force);
    void CancelObjects(std::int32_t serial, bool enemySide);
    void ClearObjects(bool keepActors);
    void SetScriptTime(std::int32_t t) { scriptTime = t; }
    void JumpToLabel(const std::string& label);

    // Frame passes.
    void UpdatePlayer();
    void CollectScoreItems();
    void CollideShots();
    void UpdateEnemies(std::vector<Enemy*>& removed, bool cancelling);
    void DeleteRemoved(std::vector<Enemy*>& removed);
    void UpdateEnemyObjects();

    // Modes. Entering Play or StagePractice through SetMode is an accepted continue; a run start
    // sets the mode without the entry actions.
    void SetMode(GameMode value);
    // The end-of-frame mode checks, in order; -1 to stay, else the scene to leave to.
    int CheckModes();
    void OnPlayerHit(float direction);
    void OnPlayerLost(bool inputEnded);
    void UpdateContinue();
    // One frame of HitPause: ends it once it has lasted pauseLength frames.
    void UpdateHitPause();
    int EndGame();
    void NextStage();
    void DecideRoute();
    void SetPaused(bool on, bool atOnce);
    void UpdatePauseMenu();
    void JumpToSection(std::int32_t delta);
    void RetryStage();
    void RecordOutcome(std::int32_t outcome);
    // In playback, logs whether the replayed score matches the section's recorded end score.
    void CheckPlaybackScore();
    void StartRecording();

    // GameView.
    std::int32_t Mode() const override { return static_cast<std::int32_t>(mode); }
    std::int32_t Stage() const override { return stage; }
    std::int32_t ScriptTime() const override { return scriptTime; }
    std::int32_t FrameCounter() const override { return frameCounter; }
    std::int32_t Difficulty() const override { return difficulty; }
    std::int32_t StartKind() const override { return startKind; }
    std::int32_t ScoreRateB() const override { return scoreRateB; }
    std::int32_t ModelOption() const override { return modelOption; }
    std::int32_t RunFlag() const override { return runFlag; }
    std::int32_t Counter(const std::string& name) const override { return counters.Get(name); }
    GamePlayerView Player() const override;
    std::int64_t ItemScore() const override;
    std::int32_t MenuCursor() const override { return menuCursor; }
    std::int32_t MenuLevel() const override { return menuLevel; }
    void ReplaySections(std::int32_t* current, std::int32_t* count) const override;
    void DrawEnemies() override;
    void DrawPlayerShots() override;
    void DrawEnemyObjects() override;
    void CollectItemSprites(std::uint32_t scoreColour, std::uint32_t energyColour, float spriteWeight,
                            float markerWeight, std::vector<Sprite>& out) override;

    // Where a run of these settings reads its replay file (demos from the archive); false for a
    // start kind that reads none.
    static bool FileReplayOf(const RunStartSettings& settings, std::string& path, bool& fromArchive);
    // That file's replay as loaded elsewhere (the application loads it without stopping the
    // window), with the load's answer: the next run start that reads the same file takes it
    // instead of loading the file itself.
    void OfferFileReplay(std::unique_ptr<Replay> replay, int result, const std::string& path);

    // The replay the run plays back from (file replays and demos use the owned one).
    Replay* PlaybackReplay();
    const Replay* PlaybackReplay() const;

    std::int32_t difficulty = 0;
    NamedCounters counters;
    ::Player* player = nullptr;
    GameMode mode = GameMode::LeaveToTitle;
    GameMode previousMode = GameMode::LeaveToTitle;
    std::int32_t pauseLength = 0;
    std::uint8_t paused = 0;
    // Set from outside when the window loses the focus during a game.
    std::uint8_t pauseRequested = 0;
    std::int32_t menuCursor = 0;
    std::int32_t menuLevel = 0;
    ScoreCounter bestNoRespawn;
    ScoreCounter bestWithRespawn;
    std::int32_t scoreRateA = 10000;
    std::int32_t scoreRateB = 10000;
    std::int32_t startHitPoints = 300000;
    std::uint8_t runFlag = 1;
    std::uint8_t weaponOption = 0;
    std::int32_t modelOption = 0;
    std::uint8_t noDamage = 0;
    std::int32_t startStage = 0;
    std::int32_t runOptions = 0;
    ObjectList<Enemy> enemies;
    ObjectList<AttackObject> playerShots;
    ObjectList<Character> enemyObjects;
    ObjectList<Item> scoreItems;
    std::uint8_t collectRequest = 0;
    std::uint8_t fullStage4 = 1;
    std::uint8_t extraStage = 0;
    std::uint8_t running = 0;
    std::int32_t frameCounter = 0;
    std::int32_t modeFrames = 0;
    std::int32_t stage = 0;
    std::int32_t stageFrames = 0;
    std::int32_t scriptTime = 0;
    StageScript script;
    std::string scriptFileName;
    std::uint8_t closing = 0;
    std::unique_ptr<ModelTable> models;
    std::int32_t spawnSerial = 0;
    std::int32_t credits = 0;
    LocalTimeMark playTimeMark;
    std::uint8_t spawningEnabled = 1;
    Replay* recordedReplay = nullptr;
    Replay fileReplay;
    std::int32_t moveFramesLeft = 0;
    float moveStepX = 0.0f;
    float moveStepY = 0.0f;
    // The start kind of the running game (1 new game, 2 practice, ...).
    std::int32_t startKind = 1;
    // Frames of a playback's catch-up run per update (a few milliseconds).
    static constexpr std::int64_t kCatchUpFramesPerUpdate = 600;
    // Bounds on what scripts and objects create: the densest stage spawns some 1,500 objects in
    // one frame (stage 8) and has 5,600 on the field (stage 7), so only a broken script meets
    // them; they keep a frame short enough that the window goes on answering.
    static constexpr std::int32_t kMostSpawnsPerFrame = 8192;
    static constexpr std::size_t kMostEnemies = 16384;

private:
    // One play frame (modes 0..7): -1, or the scene the frame ends the run with.
    int PlayFrame();
    // Port 1's word for the frame: the live word, or the replay's next one.
    void LoadFrameInput();
    void RecordFrameInput();
    // Steps 7-8 of the run start: recording begins, or the played section is restored.
    void SeedRunStart();
    void BeginRunInput();
    void AccountPlayTime();
    // The spawn count of a frame starts from 0; a frame that refused spawns says so, once a run.
    void BeginSpawnFrame();
    void EndSpawnFrame();
    // No continue left: game over in a new game, else the recording is dropped and the run leaves.
    void RunOutOfCredits();
    void QuitFromMenu();

    // Checked builds only: every enemy numbered `first` or more that the search for the shot left
    // out misses it.
    void CheckLeftOut(const AttackObject& shot, std::uint32_t first, const std::vector<std::uint32_t>& near) const;

    GameHost* host_ = nullptr;
    std::uint8_t inputEnded_ = 0;
    // Kept from frame to frame so that the shots pass allocates nothing once warm.
    std::unique_ptr<ShotTargets> shotTargets_;
    std::vector<std::uint32_t> shotCandidates_;
    bool LoadFileReplay(const std::string& path, bool fromArchive);
    // The rest of the run start once a playback's catch-up is done.
    void FinishPlaybackStart();
    // Step 9 of the run start: the game's pass faded in, the hit points shown.
    void ShowRunStart();

    struct FastForwardRun {
        std::int32_t target = 0;
        bool force = false;
        std::int32_t savedMuteMode = 0;
        std::int64_t limit = 0;
        std::int64_t frames = 0;
        // What it began in: a change of stage or a run that ends stops it.
        std::int32_t stage = 0;
        GameMode mode = GameMode::LeaveToTitle;
        std::uint8_t running = 0;
        // The times it has run: with no enemy left to move the clock, coming back to one of them
        // can only repeat what followed it.
        std::vector<bool> ran;
    } fastForward_;
    // Why StepFastForward stopped short of its target (null when it did not): said once.
    const char* FastForwardStop(int eventsResult) const;
    // A playback's start runs the stage up to its section's time over several updates, so that
    // the window keeps drawing and answering however late in the stage the section begins.
    bool catchingUp_ = false;
    std::int32_t spawnsThisFrame_ = 0;
    std::int32_t spawnsRefused_ = 0;
    bool refusalSaid_ = false;
    std::unique_ptr<Replay> offeredReplay_;
    int offeredResult_ = 0;
    std::string offeredPath_;
};

// The process's session (the application's); game objects reach it here.
extern GameSession* gGameSession;
