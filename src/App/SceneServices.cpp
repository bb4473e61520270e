/*
 * Resolves each object a scene asks for at the moment of the call, preferring the one handed in
 * over the global, and advances the two frame counters a scene passes in by reference.
 */
#include "App/SceneServices.h"

#include "App/GameMain.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Game/GameSession.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualManager.h"

InputManager& SceneServices::Input() const {
    return input != nullptr ? *input : gInputManager;
}

SoundManager& SceneServices::Sound() const {
    return sound != nullptr ? *sound : gSoundManager;
}

VisualManager& SceneServices::Visuals() const {
    return visuals != nullptr ? *visuals : gVisualManager;
}

GameSession& SceneServices::Session() const {
    return session != nullptr ? *session : gGameMain.Session();
}

// Searches a handed-in visual manager too, since it goes through Visuals(); a visual of another
// type under that name gives null, so callers test the result.
VisualFader* SceneServices::Fader() const {
    return dynamic_cast<VisualFader*>(Visuals().Find(Txt(txt::VisualNameFader)));
}

Settings& SceneServices::GameSettings() const {
    return settings != nullptr ? *settings : gGameMain.GetSettings();
}

Settings* SceneServices::PublishedSettings() const {
    return settings != nullptr ? settings : gSettings;
}

void SceneServices::CountTick(int& framesSinceEnter, int& subStateFrames) const {
    ++framesSinceEnter;
    if (!Session().paused) {
        ++subStateFrames;
    }
}

void SceneServices::BeginTick(int& framesSinceEnter, int& subStateFrames) const {
    CountTick(framesSinceEnter, subStateFrames);
    // CountTick has already raised the counter, so a scene that enters with 0 sees 1 here.
    if (framesSinceEnter == 1) {
        Sound().muteMode = 0;
    }
}
