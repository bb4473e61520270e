/*
 * Runs the results screen as a state machine: two timed states, then the replay question, then the
 * upload question if ranking is possible, and at last the way out to the title. Update takes one
 * step per tick and afterwards copies the choice and the results into the message box. Enter has
 * to run first, because until then the machine rests in the idle state and Update does nothing. An
 * upload is started on the uploader and then polled each tick, and a failed one leads back to its
 * question after a delay.
 */
#include "App/SceneRanking.h"

#include "App/GameMain.h"
#include "App/HttpUploadRequest.h"
#include "App/HttpUploader.h"
#include "App/SceneReplay.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Data/TweakTables.h"
#include "Game/Replay.h"
#include "Input/InputManager.h"
#include "Platform/Log.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualMessageBox.h"

#include <cstdio>

namespace {

constexpr int kPort = 0;
constexpr int kButtonUp = 0;
constexpr int kButtonRight = 1;
constexpr int kButtonDown = 2;
constexpr int kButtonLeft = 3;
constexpr int kButtonDecide = 4;
constexpr int kButtonCancel = 5;
// Buttons 4 to 7 all end the finished state early; decide and cancel lie in this range.
constexpr int kFirstLeaveButton = 4;
constexpr int kLastLeaveButton = 7;
constexpr int kCueVolume = 100;
constexpr int kMusicVolume = 100;
constexpr int kMusicLoopStart = 569774;
constexpr int kMusicLoopEnd = 1086288;
constexpr int kFadeOutFrames = 100;
// The music plays out to its end instead of looping.
constexpr int kMuteEveryVoice = 1;

// The run's replay is held by the replay scene, so the name, save and encode fallbacks below all
// work on that one object.
Replay& RunReplay() {
    return gGameMain.GetSceneReplay().GetReplay();
}

} // namespace

HttpUploader& SceneRanking::Uploader() const {
    return services_.uploader != nullptr ? *services_.uploader : gHttpUploader;
}
// Looks the box up by name on each call. The result is null when there is no such visual or it has
// another type, so callers test it and the scene runs on without a box.
VisualMessageBox* SceneRanking::Box() const {
    return dynamic_cast<VisualMessageBox*>(services_.Visuals().Find(Txt(txt::VisualNameMessageBox)));
}

std::string SceneRanking::ReplayName() const {
    return services_.replayName ? services_.replayName() : RunReplay().name;
}

bool SceneRanking::Pressed(int button) const {
    return services_.Input().IsTriggered(button, kPort);
}

void SceneRanking::PlayCue(TextId cue) const {
    services_.Sound().PlaySound(Txt(cue), kCueVolume);
}

// Restarts the frame count, so each state's time limit runs from its own entry. States 0 to 7 go
// on to the box under the same numbers; idle (8) returns before that, so the box never hears of
// it.
void SceneRanking::SetState(int state) {
    state_ = state;
    stateFrames_ = 0;
    if (state < kStateOpening || state > kStateLeaving) {
        return;
    }
    if (state == kStateFinished) {
        services_.Sound().muteMode = kMuteEveryVoice;
        services_.Sound().SetMusicLoopRange(0, 0);
    }
    if (VisualMessageBox* box = Box()) {
        box->SetState(state);
    }
}

bool SceneRanking::Enter() {
    choice_ = kChoiceYes;
    requestReady_ = false;
    SetState(kStateOpening);
    if (Visual* background = services_.Visuals().Find(Txt(txt::VisualNameSystemBG))) {
        background->Activate();
    }
    if (VisualMessageBox* box = Box()) {
        box->Activate();
        box->Reset();
    }
    // Clears the mute mode that the finished state of an earlier visit may have left set, before
    // the new music starts.
    services_.Sound().muteMode = 0;
    services_.Sound().SetMusicEntryLoopRange(Txt(txt::SceneRankingMusic), kMusicLoopStart, kMusicLoopEnd);
    services_.Sound().PlayMusic(Txt(txt::SceneRankingMusic), kMusicVolume);
    // Drops the results of an earlier visit; publishing at once keeps the box from showing them
    // until the first Update.
    replaySaveResult_ = kReplayNotSaved;
    uploadResult_ = kUploadNone;
    Publish();
    return true;
}

void SceneRanking::Publish() const {
    if (VisualMessageBox* box = Box()) {
        box->results.choice = choice_;
        box->results.replaySaveResult = replaySaveResult_;
        box->results.uploadResult = uploadResult_;
        box->results.replayName = ReplayName();
    }
}

bool SceneRanking::ToggleChoice() {
    // Any direction flips the choice, as there are just two: 0 (yes) becomes 1 (no) and back.
    // Several directions in one tick still make a single flip.
    if (Pressed(kButtonUp) || Pressed(kButtonLeft) || Pressed(kButtonRight) || Pressed(kButtonDown)) {
        choice_ ^= 1;
        PlayCue(txt::SceneRankingCueCursor);
        return true;
    }
    return false;
}

// Needs a tuning table, a non-zero switch in it and the permission in the settings; without a
// table the answer is no.
bool SceneRanking::RankingPossible() const {
    const TweakTable* tuning = services_.tuning != nullptr ? services_.tuning : gTweakTables.DefaultTable();
    return tuning != nullptr && tuning->GetInt(Txt(txt::TweakRankingKey)) != 0 &&
           services_.GameSettings().rankingAllowed;
}

bool SceneRanking::PrepareRequest() {
    std::vector<std::uint8_t> replay;
    const int encoded = services_.encodeReplay ? services_.encodeReplay(replay) : RunReplay().Encode(replay);
    // An empty replay is no record of the run; the server must not get one.
    if (encoded != 0 || replay.empty()) {
        return false;
    }
    // The configuration is read anew on each call, so a retry that prepares the request again
    // works with the file as it is then.
    const std::string iniPath = services_.iniPath.empty() ? Settings::IniPath() : services_.iniPath;
    const std::string user = services_.userName ? services_.userName() : HttpUploadRequest::LoginName();
    return HttpUploadRequest::Fill(Uploader(), HttpUploadRequest::ReadConfig(iniPath), user, replay);
}

std::string SceneRanking::UploadErrorText(int result, int statusCode) {
    switch (result) {
    // Completed means that the server answered, so the text carries its status code, such as 404.
    // The caller has already dealt with status 200. Results without a case of their own give an
    // empty text.
    case HttpUploader::kCompleted: {
        char code[32];
        // A text longer than 31 characters is cut off here, not written past the buffer.
        std::snprintf(code, sizeof code, Txt(txt::SceneRankingStatusFormat), statusCode);
        return std::string(Txt(txt::SceneRankingStatusPrefix)) + code;
    }
    case HttpUploader::kNotResolved:
        return Txt(txt::SceneRankingErrorHost);
    case HttpUploader::kNoConnection:
        return Txt(txt::SceneRankingErrorConnect);
    case HttpUploader::kSendFailed:
    case HttpUploader::kReceiveFailed:
        return Txt(txt::SceneRankingErrorTransfer);
    default:
        return std::string();
    }
}

void SceneRanking::ShowUploadError(const std::string& text) {
    if (VisualMessageBox* box = Box()) {
        // The text goes in before the state changes, so the box already holds it when it is told
        // to show the failure.
        box->SetText(text);
    }
    uploadResult_ = kUploadFailed;
    SetState(kStateUploadFailed);
}

int SceneRanking::Update() {
    // Idle also skips Publish, so a box that has been put away is left alone.
    if (state_ == kStateIdle) {
        return GameMain::kStay;
    }
    const int next = Step();
    Publish();
    return next;
}

int SceneRanking::Step() {
    // Counting comes before the tests, so a state with a limit of 90 ends on the 90th tick after
    // its entry.
    ++stateFrames_;
    switch (state_) {
    case kStateOpening:
        if (stateFrames_ >= kOpeningFrames) {
            SetState(kStateResults);
        }
        break;
    case kStateResults:
        if (stateFrames_ >= kResultsFrames) {
            SetState(kStateSaveQuestion);
        }
        break;
    case kStateSaveQuestion:
        // The direction is handled before decide, so when both are pressed in one tick the new
        // choice is the one that counts.
        ToggleChoice();
        if (Pressed(kButtonDecide)) {
            PlayCue(txt::SceneRankingCueDecide);
            if (choice_ == kChoiceYes) {
                const int saved = services_.saveReplay ? services_.saveReplay() : RunReplay().Save();
                // A failed save is shown and logged but does not hold the player up; the steps
                // below follow either way.
                replaySaveResult_ = saved == 0 ? kReplaySaved : kReplaySaveFailed;
                if (saved != 0) {
                    log_warning(Txt(txt::SceneRankingReplayNotSaved), saved);
                }
            }
            if (!RankingPossible()) {
                SetState(kStateFinished);
            } else {
                choice_ = kChoiceYes;
                // A failure here is not reported yet: the flag stays false, and a yes to the
                // upload question tries once more.
                requestReady_ = PrepareRequest();
                SetState(kStateUploadQuestion);
            }
        }
        break;
    case kStateUploadQuestion:
        ToggleChoice();
        if (Pressed(kButtonDecide)) {
            PlayCue(txt::SceneRankingCueDecide);
            if (choice_ == kChoiceNo) {
                SetState(kStateFinished);
            } else if (!requestReady_ && !(requestReady_ = PrepareRequest())) {
                // Nothing is sent without the replay; the player may try again or answer no.
                ShowUploadError(Txt(txt::SceneRankingErrorReplay));
            } else if (!Uploader().Start()) {
                // The next yes has to build the request again.
                requestReady_ = false;
                ShowUploadError(std::string());
            } else {
                SetState(kStateUploading);
            }
        }
        break;
    case kStateUploading: {
        // A slow server must not hold the player here; the aborted upload ends as a failure.
        if (Pressed(kButtonCancel)) {
            Uploader().Abort();
            Uploader().Wait();
            requestReady_ = false;
        }
        const int result = Uploader().GetState();
        // Both values mean that there is no outcome yet, so the state is polled again on the next
        // tick.
        if (result == HttpUploader::kIdle || result == HttpUploader::kRunning) {
            break;
        }
        const int status = Uploader().GetStatusCode();
        // Only status 200 counts as accepted; any other answer, even 204, ends as a failure.
        if (result == HttpUploader::kCompleted && status == 200) {
            uploadResult_ = kUploadAccepted;
            SetState(kStateFinished);
        } else {
            ShowUploadError(UploadErrorText(result, status));
        }
        break;
    }
    case kStateUploadFailed:
        if (stateFrames_ >= kRetryFrames) {
            // The choice is still yes here, since it cannot change while uploading, so pressing
            // decide repeats the attempt.
            SetState(kStateUploadQuestion);
        }
        break;
    case kStateFinished: {
        bool leave = stateFrames_ >= kFinishedFrames;
        for (int button = kFirstLeaveButton; button <= kLastLeaveButton && !leave; ++button) {
            leave = Pressed(button);
        }
        if (leave) {
            services_.Visuals().FadeToPass(kPassGame, kFadeOutFrames);
            SetState(kStateLeaving);
            // The title is asked for at once, but the box is put away only after 100 more updates
            // in the leaving state, so Update must still be called after this return.
            return GameMain::kSceneTitle;
        }
        break;
    }
    case kStateLeaving:
        if (stateFrames_ >= kLeavingFrames) {
            if (VisualMessageBox* box = Box()) {
                box->Deactivate();
            }
            SetState(kStateIdle);
        }
        break;
    default:
        break;
    }
    return GameMain::kStay;
}
