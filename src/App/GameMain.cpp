#include "App/GameMain.h"

#include "App/FrameClock.h"
#include "App/FrameProfiler.h"
#include "App/SceneEnding.h"
#include "App/SceneModeSelect.h"
#include "App/SceneOptions.h"
#include "App/SceneRanking.h"
#include "App/SceneReplay.h"
#include "App/SceneTitle.h"
#include "App/Settings.h"
#include "App/SystemFrameClock.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/Character/Player.h"
#include "Graphics/Log.h"
#include "Input/InputManager.h"
#include "Platform/MessageBox.h"
#include "Platform/Sleep.h"
#include "Platform/StringResources.h"
#include "Platform/TickCount.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualCapture.h"
#include "Visual/VisualManager.h"
#include "Visual/VisualStatus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

namespace {

constexpr std::int64_t kSleepMargin = 1000;
constexpr std::int64_t kLateAfter = 2 * GameMain::kFramePeriod;
constexpr int kRecentStates = 12;
constexpr double kMaxFrameRate = 60.0;
constexpr int kStateOnTime = 0;
constexpr int kStateLate = 1;
constexpr int kStateResync = 2;
constexpr int kMaxTimerPeriod = 10;
constexpr int kSystemDataVersion = 4;
constexpr int kSystemDataMissing = 4;
constexpr int kStartKindNewGame = 1;
constexpr int kBestStageFirstEnding = 6;
constexpr int kBestStageSecondEnding = 7;
constexpr int kDifficultyMultiplier[4] = {1, 1, 2, 3};
constexpr int kScenes = 7;

// Buttons of port 0 that the frame loop reads.
constexpr int kButtonFast = 4;
constexpr int kButtonSlow = 5;
constexpr int kButtonSkip = 8;

// Replay speeds as the status display shows them.
constexpr int kSpeedHalf = 0;

int DigitValue(char c) {
    return (c >= '0' && c <= '9') ? c - '0' : 0;
}

} // namespace

GameMain::Services GameMain::GlobalServices() {
    return Services{&SystemFrameClock::Instance(), &gFrameProfiler, &gInputManager, &gSoundManager,
                    &gVisualManager};
}

GameMain::GameMain() : GameMain(GlobalServices()) {}

GameMain::GameMain(const Services& services) : services_(services) {
    timerPeriod_ = 1;
    bool accepted = plat::BeginTimerPeriod(timerPeriod_);
    while (!accepted && timerPeriod_ <= kMaxTimerPeriod) {
        ++timerPeriod_;
        accepted = plat::BeginTimerPeriod(timerPeriod_);
    }
    gameRandom.Seed(plat::TickCountMs());
    effectRandom.Seed(plat::TickCountMs());

    const char* version = Txt(txt::ProgramVersion);
    versionMajor_ = DigitValue(version[0]) * 10 + DigitValue(version[1]);
    versionMinor_ = DigitValue(version[2]) * 10 + DigitValue(version[3]);

    const FrameClock::LocalTime local = services_.clock->LocalTimeNow();
    lastMinute_ = local.minute;
    lastSecond_ = local.second;
    lastMillisecond_ = local.millisecond;

    settings_ = std::make_unique<Settings>();
    // Test and tool instances keep their records to themselves; the program's instance is the
    // first one and publishes its record.
    if (gSettings == nullptr) {
        gSettings = settings_.get();
    }
    sceneTitle_ = std::make_unique<SceneTitle>(settings_.get());
    sceneModeSelect_ = std::make_unique<SceneModeSelect>(settings_.get());
    sceneReplay_ = std::make_unique<SceneReplay>();
    sceneEnding_ = std::make_unique<SceneEnding>();
    sceneRanking_ = std::make_unique<SceneRanking>();
    sceneOptions_ = std::make_unique<SceneOptions>();
}

GameMain::~GameMain() {
    if (gSettings == settings_.get()) {
        gSettings = nullptr;
    }
}

void GameMain::SetSceneTitle(std::unique_ptr<SceneTitle> scene) {
    if (scene) {
        sceneTitle_ = std::move(scene);
    }
}

bool GameMain::Start() {
    LoadSystemData();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    nextFrameTime_ = services_.clock->Now();
    std::fputs(Txt(txt::GameMainStartedText), stderr);
    return true;
}

void GameMain::ShowSystemDataMessage(unsigned messageId) {
    const plat::Language language = settings_->english ? plat::Language::English : plat::Language::Japanese;
    const char* title = plat::ResourceString(120, language);
    const char* text = plat::ResourceString(messageId, language);
    const char* fallback = Txt(txt::ResourceDefaultText);
    plat::ShowMessageBox(nullptr, title ? title : fallback, text ? text : fallback, plat::MessageIcon::None);
}

void GameMain::LoadSystemData() {
    const int result = settings_->LoadSystemData();
    if (result == kSystemDataMissing) {
        ShowSystemDataMessage(115);
        settings_->ResetProgress();
    } else if (result != 0) {
        settings_->ResetProgress();
    }
    if (settings_->fileVersion > kSystemDataVersion) {
        ShowSystemDataMessage(121);
        settings_->fileVersion = kSystemDataVersion;
    } else if (settings_->fileVersion < kSystemDataVersion) {
        ShowSystemDataMessage(122);
        settings_->fileVersion = kSystemDataVersion;
    }
    // Read after the system data so that the settings file's values win.
    settings_->ReadIni();
}

void GameMain::PrepareLoading() {
    static bool logged = false;
    if (!logged) {
        logged = true;
        log_notice("%s is not built yet", "GameMain::PrepareLoading (pass textures, loading picture)");
    }
}

bool GameMain::LoadStep() {
    static bool logged = false;
    if (!logged) {
        logged = true;
        log_notice("%s is not built yet", "GameMain::LoadStep (fonts, images, scripts, visuals)");
    }
    // Only the last step, which hands over to the title, runs.
    services_.visuals->FadeToPass(0, 0);
    sceneTitle_->Enter();
    services_.sound->muteMode = 0;
    services_.sound->PlayMusic(Txt(txt::MusicTitle), 100);
    return true;
}

bool GameMain::DrawLoadingScreen() {
    static bool logged = false;
    if (!logged) {
        logged = true;
        log_notice("%s is not built yet", "GameMain::DrawLoadingScreen");
    }
    return true;
}

bool GameMain::OnActivate(bool active) {
    if (settings_->runWhileInactive) {
        return true;
    }
    active_ = active;
    if (!active) {
        services_.visuals->InvalidatePassTextures();
        services_.sound->PauseMusic();
        services_.sound->PauseSound(SoundManager::kAllCues);
        if (currentScene_ == kSceneGame) {
            session_.pauseRequested = 1;
        }
    } else if (static_cast<std::int32_t>(session_.mode) <
                   static_cast<std::int32_t>(GameMode::ContinueCountdown) &&
               !session_.paused) {
        services_.sound->ResumeMusic();
        services_.sound->ResumeSound(SoundManager::kAllCues);
    }
    return true;
}

void GameMain::UpdateRecords() {
    const int difficulty = std::clamp(session_.difficulty, 0, 3);
    settings_->AddPlayPoints(session_.stage * kDifficultyMultiplier[difficulty]);
    settings_->UpdateHighScores(session_.bestNoRespawn, session_.bestWithRespawn);
    const bool secondEnding = session_.counters.Get(Txt(txt::CounterSecondEnding)) > 0;
    const bool firstEnding = session_.counters.Get(Txt(txt::CounterFirstEnding)) > 0;
    if (secondEnding) {
        settings_->UpdateBestStage(kBestStageSecondEnding);
    } else if (firstEnding) {
        settings_->UpdateBestStage(kBestStageFirstEnding);
    } else {
        settings_->UpdateBestStage(session_.stage);
    }
    if (secondEnding) {
        settings_->MarkEndingSeen(true);
    } else if (firstEnding) {
        settings_->MarkEndingSeen(false);
    }
}

bool GameMain::SwitchScene(int scene) {
    switch (scene) {
    case kSceneTitle:
        services_.visuals->FadeToPass(0, 100);
        sceneTitle_->Enter();
        if (currentScene_ == kSceneGame || currentScene_ == kSceneRanking || currentScene_ == kSceneOptions) {
            services_.sound->muteMode = 0;
            services_.sound->PlayMusic(Txt(txt::MusicTitle), 100);
        }
        break;
    case kSceneModeSelect:
        sceneModeSelect_->Enter();
        break;
    case kSceneGame: {
        Replay& replay = sceneReplay_->GetReplay();
        session_.StartGame(&replay);
        if (session_.mode == GameMode::ReplayPlayback && replay.current != 0) {
            services_.visuals->Update(true, 0);
        }
        break;
    }
    case kSceneEnding:
        sceneEnding_->Enter();
        break;
    case kSceneRanking:
        sceneRanking_->Enter();
        if (settings_->startKind == kStartKindNewGame && !settings_->playSwitch) {
            UpdateRecords();
        }
        break;
    case kSceneReplay:
        sceneReplay_->Enter();
        break;
    case kSceneOptions:
        sceneOptions_->Enter();
        break;
    case kSceneQuit:
        return false;
    default:
        break;
    }
    currentScene_ = scene;
    return true;
}

int GameMain::RingIndex(int counter) {
    const int r = counter % kRingSize;
    return r < 0 ? r + kRingSize : r;
}

double GameMain::MeasureFrameRate(std::int64_t now, int& highestRecentState) const {
    const int c = frameCounter_;
    double accumulated = 0.0;
    double sum = 0.0;
    int samples = 0;
    highestRecentState = 0;
    for (int i = 0; i < kRingSize; ++i) {
        const std::int64_t newer = (i == 0) ? now : frameStart_[RingIndex(c - i)];
        const int older = RingIndex(c - i - 1);
        accumulated += static_cast<std::int32_t>(static_cast<std::uint32_t>(newer - frameStart_[older]));
        const int state = frameState_[older];
        // A late tick's interval is merged into the one before it.
        if (state != kStateLate) {
            // Equal start times (the empty ring after start-up) count as an unbounded rate.
            sum += accumulated != 0.0 ? 1000000.0 / accumulated : std::numeric_limits<double>::infinity();
            ++samples;
            accumulated = 0.0;
        }
        if (i < kRecentStates) {
            highestRecentState = std::max(highestRecentState, state);
        }
    }
    if (samples == 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const double rate = sum / samples;
    return rate > kMaxFrameRate ? kMaxFrameRate : rate;
}

int GameMain::UpdatesThisTick() {
    InputManager& input = *services_.input;
    if (session_.mode == GameMode::ReplayPlayback && !session_.paused) {
        const bool fast = input.IsHeld(kButtonFast, 0);
        const bool slow = input.IsHeld(kButtonSlow, 0);
        int updates = 1;
        int speed = 1;
        if (fast && slow) {
            updates = speed = 8;
        } else if (fast) {
            updates = speed = 2;
        } else if (slow) {
            updates = (frameCounter_ & 1) ? 1 : 0;
            speed = kSpeedHalf;
        }
        if (auto* status = dynamic_cast<VisualStatus*>(services_.visuals->Find(Txt(txt::VisualNameStatus)))) {
            status->SetReplaySpeed(speed);
        }
        return updates;
    }
    if ((session_.mode == GameMode::Play || session_.mode == GameMode::StagePractice) && session_.player &&
        session_.player->weaponSuspended && input.IsHeld(kButtonSkip, 0)) {
        return 3;
    }
    return 1;
}

void GameMain::RunUpdates(int updates, int results[kScenes], bool& drawWanted) {
    FrameProfiler& profiler = *services_.profiler;
    auto* capture = dynamic_cast<VisualCapture*>(services_.visuals->Find(Txt(txt::VisualNameCapture)));
    for (int n = 0; n < updates; ++n) {
        profiler.Begin(Txt(txt::ProfileSectionScene));
        results[0] = sceneTitle_->Update();
        results[1] = sceneModeSelect_->Update();
        results[2] = session_.Update();
        results[3] = sceneEnding_->Update();
        results[4] = sceneRanking_->Update();
        results[5] = sceneOptions_->Update();
        results[6] = sceneReplay_->Update();
        profiler.End(Txt(txt::ProfileSectionScene));
        // The first frame of a run waits until the stage script has started.
        const bool runStarting =
            currentScene_ == kSceneGame && session_.scriptTime <= 0 && session_.stage == session_.startStage;
        if (!runStarting) {
            profiler.Begin(Txt(txt::ProfileSectionVisual));
            services_.visuals->Update(true, 0);
            profiler.End(Txt(txt::ProfileSectionVisual));
        }
        services_.sound->Update();
        if (std::any_of(results, results + kScenes, [](int r) { return r != kStay; })) {
            break;
        }
        if (capture && capture->capturePending) {
            drawWanted = true;
            break;
        }
    }
}

void GameMain::AccumulatePlayTime() {
    const FrameClock::LocalTime local = services_.clock->LocalTimeNow();
    const int elapsed = ((local.minute - lastMinute_) * 60 + local.second - lastSecond_) * 1000 +
                        local.millisecond - lastMillisecond_;
    settings_->AddTime(elapsed, false);
    lastMinute_ = local.minute;
    lastSecond_ = local.second;
    lastMillisecond_ = local.millisecond;
}

bool GameMain::Frame() {
    FrameClock& clock = *services_.clock;
    std::int64_t now = clock.Now();
    ++frameCounter_;
    bool drawWanted = true;
    bool resync = false;

    const std::int64_t due = nextFrameTime_ + kFramePeriod;
    if (now + kSleepMargin <= due) {
        clock.SleepOneMillisecond();
        --frameCounter_;
        return true;
    }
    while (now < due) {
        clock.SpinPause();
        now = clock.Now();
    }
    if (now > nextFrameTime_ + kLateAfter) {
        ++lateCount_;
        if (lateCount_ > allowedSkips_) {
            resync = true;
        } else {
            drawWanted = false;
        }
    }

    int highestRecentState = 0;
    const double frameRate = MeasureFrameRate(now, highestRecentState);
    auto* status = dynamic_cast<VisualStatus*>(services_.visuals->Find(Txt(txt::VisualNameStatus)));
    if (status) {
        status->SetFps(static_cast<float>(frameRate));
    }
    const int state = resync ? kStateResync : (lateCount_ != 0 ? kStateLate : kStateOnTime);
    if (status) {
        status->SetFpsState(std::max(state, highestRecentState));
    }
    const int entry = RingIndex(frameCounter_);
    frameStart_[entry] = now;
    frameState_[entry] = state;
    nextFrameTime_ = resync ? now : nextFrameTime_ + kFramePeriod;

    services_.profiler->Begin(Txt(txt::ProfileSectionFrame));
    services_.input->Poll();
    int results[kScenes];
    std::fill(results, results + kScenes, kStay);
    const int updates = UpdatesThisTick();
    if (active_ || session_.pauseRequested) {
        RunUpdates(updates, results, drawWanted);
    }

    AccumulatePlayTime();
    services_.visuals->Draw(drawWanted, active_);
    if (drawWanted) {
        lateCount_ = 0;
    }
    for (int result : results) {
        if (result != kStay && !SwitchScene(result)) {
            return false;
        }
    }
    services_.profiler->End(Txt(txt::ProfileSectionFrame));
    return true;
}

bool GameMain::Teardown() {
    if (!settings_) {
        return true;
    }
    sceneTitle_->Shutdown();
    sceneEnding_->Shutdown();
    session_.Shutdown();
    plat::EndTimerPeriod(timerPeriod_);
    sceneTitle_.reset();
    if (gSettings == settings_.get()) {
        gSettings = nullptr;
    }
    // Writes the settings file and saves the system data file.
    settings_.reset();
    sceneEnding_.reset();
    sceneOptions_.reset();
    sceneRanking_.reset();
    sceneModeSelect_.reset();
    sceneReplay_.reset();
    return true;
}
