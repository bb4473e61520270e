#include "App/SceneEnding.h"

#include "App/GameMain.h"
#include "App/Settings.h"
#include "Data/TextIds.h"
#include "Data/TextTable.h"
#include "Input/InputManager.h"
#include "Sound/SoundManager.h"
#include "Visual/VisualEnding.h"
#include "Visual/VisualFader.h"
#include "Visual/VisualManager.h"

Settings* SceneEnding::GetSettings() const {
    return services_.settings != nullptr ? services_.settings : gSettings;
}

InputManager& SceneEnding::Input() const {
    return services_.input != nullptr ? *services_.input : gInputManager;
}

SoundManager& SceneEnding::Sound() const {
    return services_.sound != nullptr ? *services_.sound : gSoundManager;
}

VisualManager& SceneEnding::Visuals() const {
    return services_.visuals != nullptr ? *services_.visuals : gVisualManager;
}

GameSession& SceneEnding::Session() const {
    return services_.session != nullptr ? *services_.session : gGameMain.Session();
}

bool SceneEnding::Enter() {
    VisualManager& visuals = Visuals();
    for (TextId name : {txt::VisualNameTitleModel, txt::VisualNameTitle})
        if (Visual* visual = visuals.Find(Txt(name)))
            visual->Deactivate();
    auto* fader = dynamic_cast<VisualFader*>(visuals.Find(Txt(txt::VisualNameFader)));
    if (fader != nullptr) {
        fader->pass = 0;
        fader->FadeOut(0);
    }
    visuals.FadeToPass(0, 0);
    if (auto* ending = dynamic_cast<VisualEnding*>(visuals.Find(Txt(txt::VisualNameEnding)))) {
        ending->endingKind = &endingKind;
        const Settings* settings = GetSettings();
        ending->english = settings == nullptr || settings->english;
        ending->Activate();
        ending->Reset();
    }
    if (fader != nullptr)
        fader->FadeIn(kTailFrames);
    subState = kPlaying;
    subStateFrames = 0;
    Session().RunExitScript();
    Sound().PlayMusic(Txt(endingKind ? txt::SceneEndingMusicSecond : txt::SceneEndingMusicFirst), 100);
    return true;
}

int SceneEnding::Update() {
    // Counted on every tick, paused game or not.
    ++subStateFrames;
    VisualManager& visuals = Visuals();
    if (subState == kPlaying) {
        auto* ending = dynamic_cast<VisualEnding*>(visuals.Find(Txt(txt::VisualNameEnding)));
        if (ending == nullptr)
            return -1;
        const Settings* settings = GetSettings();
        const std::uint32_t seenBit = endingKind ? 2u : 1u;
        const bool seen = settings != nullptr && (settings->endingsSeen & seenBit) != 0;
        const bool held = Input().IsHeld(kFastButtonA, 0) || Input().IsHeld(kFastButtonB, 0);
        ending->SetSpeed(seen && held ? 3.0f : 1.0f);
        if (ending->IsFinished()) {
            Sound().FadeMusic(kTailFrames, 0);
            subState = kLeaving;
            subStateFrames = 0;
            visuals.FadeToPass(1, kTailFrames);
            if (Visual* model = visuals.Find(Txt(txt::VisualNameEndingModel)))
                model->Deactivate();
            return kResultsScene;
        }
    } else if (subState == kLeaving && subStateFrames >= kTailFrames) {
        if (Visual* ending = visuals.Find(Txt(txt::VisualNameEnding)))
            ending->Deactivate();
        subState = kIdle;
        subStateFrames = 0;
    }
    return -1;
}
