/*
 * Runs the ending screen from entry to the hand-over to the results. Enter hides the title
 * visuals, prepares the screen and starts the fades and the music. Update waits for the screen to
 * finish and returns the results scene's number a single time. It then relies on still being
 * updated while no longer current, so that it can count out the tail and turn the screen off.
 */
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

bool SceneEnding::Enter() {
    VisualManager& visuals = services_.Visuals();
    for (TextId name : {txt::VisualNameTitleModel, txt::VisualNameTitle})
        if (Visual* visual = visuals.Find(Txt(name)))
            visual->Deactivate();
    VisualFader* fader = services_.Fader();
    if (fader != nullptr) {
        fader->pass = 0;
        fader->FadeOut(0);
    }
    visuals.FadeToPass(0, 0);
    if (auto* ending = dynamic_cast<VisualEnding*>(visuals.Find(Txt(txt::VisualNameEnding)))) {
        // The screen gets the address, so this scene must stay in place while the screen uses it.
        ending->endingKind = &endingKind;
        const Settings* settings = services_.PublishedSettings();
        // Without published settings the ending plays in English.
        ending->english = settings == nullptr || settings->english;
        ending->Activate();
        ending->Reset();
    }
    if (fader != nullptr)
        fader->FadeIn(kTailFrames);
    subState = kPlaying;
    subStateFrames = 0;
    services_.Session().RunExitScript();
    services_.Sound().PlayMusic(Txt(endingKind ? txt::SceneEndingMusicSecond : txt::SceneEndingMusicFirst),
                                100);
    return true;
}

int SceneEnding::Update() {
    // Counted on every tick, paused game or not.
    ++subStateFrames;
    VisualManager& visuals = services_.Visuals();
    if (subState == kPlaying) {
        auto* ending = dynamic_cast<VisualEnding*>(visuals.Find(Txt(txt::VisualNameEnding)));
        if (ending == nullptr)
            return -1;
        const Settings* settings = services_.PublishedSettings();
        // Each ending has its own bit: with endingsSeen at 1, the second ending cannot be sped up.
        const std::uint32_t seenBit = endingKind ? 2u : 1u;
        const bool seen = settings != nullptr && (settings->endingsSeen & seenBit) != 0;
        const bool held =
            services_.Input().IsHeld(kFastButtonA, 0) || services_.Input().IsHeld(kFastButtonB, 0);
        // Set again on each playing tick, so letting go of the button restores normal speed.
        ending->SetSpeed(seen && held ? 3.0f : 1.0f);
        if (ending->IsFinished()) {
            services_.Sound().FadeMusic(kTailFrames, 0);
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
