#include "App/GameMainAppView.h"

#include "App/GameMain.h"
#include "App/SceneReplay.h"
#include "App/Settings.h"
#include "Game/GameSession.h"

const SettingsView* GameMainAppView::ProgramSettings() const {
    return gSettings;
}

int GameMainAppView::VersionMajor() const {
    return gGameMain.VersionMajor();
}

int GameMainAppView::VersionMinor() const {
    return gGameMain.VersionMinor();
}

std::int32_t GameMainAppView::Stage() const {
    return gGameMain.Session().stage;
}

std::int32_t GameMainAppView::Counter(const std::string& name) const {
    return gGameMain.Session().counters.Get(name);
}

const ReplaySceneView& GameMainAppView::ReplayScene() const {
    return gGameMain.GetSceneReplay();
}
