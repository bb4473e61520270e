/*
 * Forwards what the visuals ask straight to the global gGameMain, so an instance holds no game of
 * its own; the settings come through the separate global pointer gSettings.
 */
#include "App/GameMainView.h"

#include "App/GameMain.h"
#include "App/SceneReplay.h"
#include "App/Settings.h"
#include "Game/GameSession.h"

const SettingsView* GameMainView::ProgramSettings() const {
    return gSettings;
}

int GameMainView::VersionMajor() const {
    return gGameMain.VersionMajor();
}

int GameMainView::VersionMinor() const {
    return gGameMain.VersionMinor();
}

std::int32_t GameMainView::Stage() const {
    return gGameMain.Session().stage;
}

std::int32_t GameMainView::Counter(const std::string& name) const {
    return gGameMain.Session().counters.Get(name);
}

const ReplaySceneView& GameMainView::ReplayScene() const {
    return gGameMain.GetSceneReplay();
}
