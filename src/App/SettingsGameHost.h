#pragma once
// The game session's view of the application: the settings give the next run's values and keep
// the credits used and the play time; the ending scene takes the ending kind.
#include "Game/GameHost.h"

class SceneEnding;
class Settings;

class SettingsGameHost : public GameHost {
public:
    // Neither is owned; a null one reads as defaults and takes nothing.
    SettingsGameHost(Settings* settings, SceneEnding* ending) : settings_(settings), ending_(ending) {}

    RunStartSettings RunStart() const override;
    void CountCreditUsed() override;
    void AddPlayTime(std::int32_t milliseconds) override;
    void SetEndingKind(std::int32_t kind) override;

private:
    Settings* settings_;
    SceneEnding* ending_;
};
