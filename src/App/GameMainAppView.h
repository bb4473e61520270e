#pragma once
// The program's answers to what the visuals read: the published settings record, the version,
// the game session and the replay scene of a main game object (the program's is gGameMain).
#include "Visual/AppView.h"

class GameMain;

class GameMainAppView : public AppView {
public:
    explicit GameMainAppView(GameMain& game) : game_(game) {}
    const SettingsView* ProgramSettings() const override;
    int VersionMajor() const override;
    int VersionMinor() const override;
    std::int32_t Stage() const override;
    std::int32_t Counter(const std::string& name) const override;
    const ReplaySceneView& ReplayScene() const override;

private:
    GameMain& game_;
};

extern GameMainAppView gGameMainAppView;
