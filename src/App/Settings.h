#pragma once
#include "Visual/SettingsView.h"

#include <cstdint>
#include <limits>
#include <string>

class ScoreCounter;

// Everything kept between runs: launch options, volumes and controls (the settings file), game
// options and records (the system data file), and a few values the scenes hand to the next game.
class Settings : public SettingsView {
public:
    static constexpr int kModes = SettingsView::kModes;
    static constexpr int kActions = 6;
    static constexpr int kStoredActions = 5;
    static constexpr int kRankingNameMax = 20;
    static constexpr int kMaxPlayPoints = 5000;
    static constexpr int kMaxStage = 8;
    static constexpr int kDemoCounterCycle = 50;
    static constexpr int kMenuChoices = 3;

    Settings();
    virtual ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    void SetDefaults();
    void ResetProgress();
    void ResetHighScores();

    void ReadIni();
    void WriteIni();
    int LoadSystemData();
    int SaveSystemData();
    // Writes the system data file that the load found missing, without waiting for the disk: the
    // file is complete when this returns, its flush to disk follows on a worker.
    int CreateSystemData();

    void AddTime(int milliseconds, bool play);
    void MarkMusicPlayed(int n);
    bool WasMusicPlayed(int n) const;
    void UpdateHighScores(const ScoreCounter& counterA, const ScoreCounter& counterB);
    void AddPlayPoints(int points);
    void UpdateBestStage(int stage);
    void MarkEndingSeen(bool second);
    // The replay file a game of start kind 4 plays.
    void SetReplayPath(const std::string& path) { replayPath = path; }

    // The level that belongs to a number of play points.
    static int LevelForPoints(int points);
    // Brings the loaded values that index tables or bound loops into their ranges.
    void ClampLoadedValues();

    // The settings file's full path (current directory + name).
    static std::string IniPath();

    // The run-start values under the game core's names. A new run starts with the continue count
    // - 1 credits, and the continue count is the level. The credits-used counter is the play count,
    // kept in the system data file; it stops at the largest int. The no-record flag is the play
    // switch.
    int ContinueCount() const { return level; }
    void CountCreditUsed() {
        if (playCount < std::numeric_limits<int>::max()) {
            ++playCount;
        }
    }
    bool NoRecord() const { return playSwitch; }

    // What the screens read.
    bool English() const override { return english; }
    int LastGameMode() const override { return gameMode; }
    int LastPracticeStage() const override { return practiceStage; }
    int BestStageOf(int mode) const override { return ValidMode(mode) ? bestStage[mode] : 0; }
    std::int64_t BestScoreAOf(int mode) const override { return ValidMode(mode) ? bestScoreA[mode] : 0; }
    std::int64_t BestScoreBOf(int mode) const override { return ValidMode(mode) ? bestScoreB[mode] : 0; }
    int PlayerLevel() const override { return level; }
    int PlayCountTotal() const override { return playCount; }
    std::int64_t RunTimeTotal() const override { return runTime; }
    std::int64_t PlayTimeTotal() const override { return playTime; }
    std::uint32_t EndingsSeenBits() const override { return endingsSeen; }

    bool fullScreen = true;
    bool color16 = false;
    int screenSizeIndex = 1;
    bool noVsync = false;
    bool highQuality = false;
    bool optimised = false;
    bool softwareVertexShader = false;
    int musicVolume = 100;
    int effectsVolume = 100;
    bool useGamepad = true;
    int gamepadIndex = 0;
    int padButtons[kActions] = {1, 2, 0, 0, 3, 0};
    int keys[kActions] = {0x58, 0x5A, -1, -1, 0x43, 0};
    int defaultPadButtons[kActions] = {1, 2, 0, 0, 3, 0};
    int defaultKeys[kActions] = {0x58, 0x5A, -1, -1, 0x43, 0};
    bool rankingAllowed = false;
    std::string rankingName;
    bool english = true;
    int gameMode = 1;
    int optionA[kModes] = {10000, 10000, 15000, 25000};
    int optionARef[kModes] = {10000, 10000, 15000, 25000};
    int optionB[kModes] = {20000, 10000, 7000, 4000};
    int optionBRef[kModes] = {20000, 10000, 7000, 4000};
    int startHitPoints = 300000;
    int optionBits = 0;
    int bestStage[kModes] = {0, 0, 0, 0};
    int practiceStage = 0;
    int level = 1;
    int playCount = 0;
    int demoCounter = 0;
    bool secondSwitch = true;
    uint32_t musicHeard = 1;
    uint32_t endingsSeen = 0;
    int64_t bestScoreA[kModes] = {0, 0, 0, 0};
    int64_t bestScoreB[kModes] = {0, 0, 0, 0};
    int64_t runTime = 0;
    int64_t playTime = 0;
    int keySlot = 0;
    int fileVersion = 4;
    int playPoints = 1;
    int replaySection = 0;
    int startFlag = 0;
    int spareValue = 0;
    std::string textValue;
    std::string replayPath;
    bool playSwitch = false;
    int startKind = 0;
    int menuChoice = 0;
    bool soundEnabled = true;
    bool effectsOn = true;
    bool musicOn = true;
    bool runWhileInactive = false;
    bool traceSwitch = false;
    int value4 = 4;
    std::string replayFolder;
    int value5 = 0;
    bool saveSystemDataAtExit = false;
    bool writeIniAtExit = false;

protected:
    // Queues an announcement on the message-box visual.
    virtual void Announce(int announcement);

private:
    static bool ValidMode(int mode) { return mode >= 0 && mode < kModes; }
    bool BackUpUnreadableSystemData();

    // The system data file that failed to load for a reason other than its absence; it is kept
    // under a backup name before the exit save replaces it.
    std::string unreadableSystemData_;
};
