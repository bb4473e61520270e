#pragma once
// Scene 5: replay selection. Not built yet; it already owns the replay that games record into.
#include "App/Scene.h"
#include "Game/Replay.h"

#include <memory>

class SceneReplay : public Scene {
public:
    SceneReplay() = default;
    bool Enter() override;
    int Update() override;
    // Records the next run, or holds the replay loaded for playback; outlives the scene's visits.
    Replay& GetReplay() { return *replay_; }

private:
    std::unique_ptr<Replay> replay_ = std::make_unique<Replay>();
};
