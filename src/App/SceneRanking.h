#pragma once
// Scene 4: the results after a game. Offers to save the run's replay and, when ranking
// registration is enabled, to upload the score with the replay; the upload runs on the uploader's
// thread and is polled once per tick.
#include "App/Scene.h"
#include "App/SceneServices.h"
#include "Data/TextTable.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class HttpUploader;
class Replay;
class TweakTable;
class VisualMessageBox;

class SceneRanking : public Scene {
public:
    // What the scene talks to; null or empty members stand for the program's own objects.
    struct Services : SceneServices {
        HttpUploader* uploader = nullptr;
        // The default tuning section, which holds the ranking switch.
        const TweakTable* tuning = nullptr;
        // The replay of the run: saving it (0 saved) and encoding it to file bytes (0 done).
        std::function<int()> saveReplay;
        std::function<int(std::vector<std::uint8_t>&)> encodeReplay;
        std::function<std::string()> replayName;
        // The settings file that holds the ranking section; empty: the program's.
        std::string iniPath;
        // The login name sent with the score; empty function: the system's.
        std::function<std::string()> userName;
    };

    static constexpr int kStateOpening = 0;
    static constexpr int kStateResults = 1;
    static constexpr int kStateSaveQuestion = 2;
    static constexpr int kStateUploadQuestion = 3;
    static constexpr int kStateUploading = 4;
    static constexpr int kStateUploadFailed = 5;
    static constexpr int kStateFinished = 6;
    static constexpr int kStateLeaving = 7;
    static constexpr int kStateIdle = 8;

    static constexpr int kOpeningFrames = 90;
    static constexpr int kResultsFrames = 60;
    static constexpr int kRetryFrames = 120;
    static constexpr int kFinishedFrames = 600;
    static constexpr int kLeavingFrames = 100;

    static constexpr int kChoiceYes = 0;
    static constexpr int kChoiceNo = 1;
    static constexpr int kReplayNotSaved = 0;
    static constexpr int kReplaySaveFailed = 1;
    static constexpr int kReplaySaved = 2;
    static constexpr int kUploadNone = 0;
    static constexpr int kUploadFailed = 1;
    static constexpr int kUploadAccepted = 2;

    SceneRanking() = default;
    explicit SceneRanking(Services services) : services_(std::move(services)) {}

    bool Enter() override;
    // 0 when leaving to the title, else -1.
    int Update() override;
    void SetState(int state);

    int State() const { return state_; }
    int StateFrames() const { return stateFrames_; }

    int Choice() const { return choice_; }
    int ReplaySaveResult() const { return replaySaveResult_; }
    int UploadResult() const { return uploadResult_; }
    std::string ReplayName() const;

    // The message for an upload that did not succeed: thread result and the server's status.
    static std::string UploadErrorText(int result, int statusCode);

private:
    HttpUploader& Uploader() const;
    VisualMessageBox* Box() const;

    // One tick of the state machine.
    int Step();
    bool Pressed(int button) const;
    void PlayCue(TextId cue) const;
    bool ToggleChoice();
    bool RankingPossible() const;
    // Encodes the replay and fills the uploader's form; false when either fails.
    bool PrepareRequest();
    void ShowUploadError(const std::string& text);
    // Hands the choice and the results to the message box.
    void Publish() const;

    Services services_;
    int choice_ = kChoiceYes;
    int replaySaveResult_ = kReplayNotSaved;
    int uploadResult_ = kUploadNone;
    int state_ = kStateIdle;
    int stateFrames_ = 0;
    bool requestReady_ = false;
};
