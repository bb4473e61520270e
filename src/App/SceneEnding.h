#pragma once
// Scene 3: plays the ending screen with its music, lets a player who has seen this ending before
// speed it up threefold, and leaves for the results once the screen has finished.
#include "App/Scene.h"
#include "App/SceneServices.h"

class SceneEnding : public Scene {
public:
    using Services = SceneServices;

    static constexpr int kPlaying = 0;
    static constexpr int kLeaving = 1;
    static constexpr int kIdle = 2;
    // The ending screen stays on for this long after the switch, while the passes cross-fade.
    static constexpr int kTailFrames = 100;
    static constexpr int kResultsScene = 4;
    // Buttons that speed up an ending already seen.
    static constexpr int kFastButtonA = 4;
    static constexpr int kFastButtonB = 5;

    SceneEnding() = default;
    explicit SceneEnding(const Services& services) : services_(services) {}
    bool Enter() override;
    int Update() override;
    // Nothing to release.
    void Shutdown() {}

    // False the first ending, true the second; written by the game core before the switch here.
    bool endingKind = false;
    int subState = kIdle;
    int subStateFrames = 0;

private:
    Services services_;
};
