#pragma once
// The program's answers to what the visuals read: the published settings record, the version,
// the game session and the replay scene of gGameMain.
#include "Visual/AppView.h"

class GameMainAppView : public AppView {
public:
    const SettingsView* ProgramSettings() const override;
    int VersionMajor() const override;
    int VersionMinor() const override;
    std::int32_t Stage() const override;
    std::int32_t Counter(const std::string& name) const override;
    const ReplaySceneView& ReplayScene() const override;
};

extern GameMainAppView gGameMainAppView;
