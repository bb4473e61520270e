#pragma once
// Base of every screen, in-game layer and stage visual. The visual manager owns every visual,
// updates the active, unpaused ones and draws the active ones of each render pass.
#include "Visual/VisualCommand.h"

#include <cstdint>
#include <string>

// Group bits of Visual::groupMask; system screens belong to no group.
inline constexpr std::int32_t kVisualGroupInGame = 1;
inline constexpr std::int32_t kVisualGroupStage = 16;

class Visual {
public:
    Visual() = default;
    Visual(const Visual&) = delete;
    Visual& operator=(const Visual&) = delete;
    virtual ~Visual() = default;

    // Per-frame step.
    virtual bool Update() { return true; }
    // Draws the visual in its pass.
    virtual bool Draw() { return true; }
    // Back to the start state.
    virtual void Reset() {}
    // (Re)creates device resources; also called once right after creation.
    virtual bool OnDeviceReset() { return true; }
    // Releases device resources before a device reset.
    virtual bool OnDeviceLost() { return true; }
    // Whether the next drawing replaces every pixel of the pass's target, colour and depth, whatever
    // was there: the visuals before it in the pass are then left undrawn, as nothing of them would show.
    virtual bool CoversTarget() const { return false; }
    // Handles the base keywords (reset, order, activate, deactivate, pass); false for any other
    // keyword or too few tokens. Subclasses offer a command here first and go on with their own
    // keywords when this answers false.
    virtual bool Command(const VisualCommand& command);

    bool Activate() {
        active = true;
        return true;
    }
    bool Deactivate() {
        active = false;
        return true;
    }

    // Smaller orders are updated and drawn first; a change shows after the manager's next re-sort.
    std::int32_t order = 0;
    std::string name;
    // 0 game picture, 1 system screens.
    std::int32_t pass = 0;
    // The visual's own camera in the graphics device's registry; -1 none.
    std::int32_t cameraIndex = -1;
    bool active = false;
    // Still drawn, not updated.
    bool paused = false;
    // 1 in-game layer, 16 stage visual, 0 system screen.
    std::int32_t groupMask = 0;
};
