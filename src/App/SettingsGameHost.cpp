/*
 * Carries values between a game session and the application. RunStart gathers the settings into
 * one snapshot, and the other calls hand play results back to the settings or the ending scene.
 * The numbers in the snapshot are copies, so a later change to the settings shows only in the next
 * one.
 */
#include "App/SettingsGameHost.h"

#include "App/SceneEnding.h"
#include "App/Settings.h"

#include <algorithm>

RunStartSettings SettingsGameHost::RunStart() const {
    RunStartSettings run;
    if (settings_ == nullptr) {
        return run;
    }
    const Settings& s = *settings_;
    // The difficulty indexes the rate tables and the records.
    const int difficulty = std::clamp(s.gameMode, 0, Settings::kModes - 1);
    run.startKind = s.startKind;
    run.difficulty = difficulty;
    run.continueCount = s.ContinueCount();
    run.startHitPoints = s.startHitPoints;
    run.runFlag = s.secondSwitch ? 1 : 0;
    run.runOptions = s.optionBits;
    run.scoreRateA = s.optionA[difficulty];
    run.scoreRateB = s.optionB[difficulty];
    run.practiceStage = s.practiceStage;
    run.replayPath = s.replayPath;
    run.replayStartSection = s.replaySection;
    // Only bit 0 counts: a startFlag of 3 gives true, 2 gives false.
    run.demoChoice = (s.startFlag & 1) != 0;
    run.noRecord = s.NoRecord();
    run.endingsSeen = s.endingsSeen;
    run.bestStage = s.bestStage[difficulty];
    return run;
}

void SettingsGameHost::CountCreditUsed() {
    if (settings_ != nullptr) {
        settings_->CountCreditUsed();
    }
}

void SettingsGameHost::AddPlayTime(std::int32_t milliseconds) {
    if (settings_ != nullptr) {
        settings_->AddTime(milliseconds, true);
    }
}

void SettingsGameHost::SetEndingKind(std::int32_t kind) {
    if (ending_ != nullptr) {
        // The kind is reduced to zero or nonzero, so 1 and 2 store the same.
        ending_->endingKind = kind != 0;
    }
}
