#pragma once
// A stage scene on its own camera that can take over the player's ship for scripted sequences: it
// shows a stand-in of the ship where the player's model is drawn while the model is attached.
// Only what the game asks of it so far is declared here.
#include "Visual/VisualScene.h"
#include "Visual/VisualScriptLine.h"

#include <cstdint>

class VisualSceneCamera : public VisualScene {
public:
    explicit VisualSceneCamera(const VisualScriptLine& tokens) : VisualScene(tokens) {}

    void ShowPlayerStandIn() { showStandIn = 1; }
    void HidePlayerStandIn() { showStandIn = 0; }
    // Logical screen position of the stand-in's origin; x and y stay as they are without one.
    void GetStandInScreenPosition(float* x, float* y) const;
    // Set while the scene holds the player's model.
    bool HoldsPlayer() const { return modelAttached != 0; }

    std::uint8_t showStandIn = 1;
    std::uint8_t modelAttached = 0;
    // Node id of the stand-in model; -1 none.
    std::int32_t standInNode = -1;
};
