/*
 * Forwards what the visuals ask to the GameMain given to the constructor, except for the settings,
 * which are read through the global gSettings pointer whichever game object was given.
 */
#include "App/GameMainAppView.h"

#include "App/GameMain.h"
#include "App/SceneReplay.h"
#include "App/Settings.h"
#include "Game/GameSession.h"

const SettingsView* GameMainAppView::ProgramSettings() const {
    return gSettings;
}

int GameMainAppView::VersionMajor() const {
    return game_.VersionMajor();
}

int GameMainAppView::VersionMinor() const {
    return game_.VersionMinor();
}

std::int32_t GameMainAppView::Stage() const {
    return game_.Session().stage;
}

std::int32_t GameMainAppView::Counter(const std::string& name) const {
    return game_.Session().counters.Get(name);
}

const ReplaySceneView& GameMainAppView::ReplayScene() const {
    return game_.GetSceneReplay();
}
