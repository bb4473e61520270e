#pragma once
// Base of every screen, layer and stage visual.
#include "Visual/VisualCommand.h"

#include <cstdint>
#include <string>

class Visual {
public:
    Visual() = default;
    Visual(const Visual&) = delete;
    Visual& operator=(const Visual&) = delete;
    virtual ~Visual() = default;

    virtual bool Update() { return true; }
    virtual bool Draw() { return true; }
    // Back to the start state.
    virtual void Reset() {}
    // (Re)creates device resources; also called once right after creation.
    virtual bool OnDeviceReset() { return true; }
    virtual bool OnDeviceLost() { return true; }
    // False for a keyword the visual does not handle.
    virtual bool Command(const VisualCommand& command);

    bool Activate() {
        active = true;
        return true;
    }
    bool Deactivate() {
        active = false;
        return true;
    }

    std::int32_t order = 0;
    std::string name;
    // 0 game picture, 1 system screens.
    std::int32_t pass = 0;
    std::int32_t cameraIndex = -1;
    bool active = false;
    bool paused = false;
    std::int32_t groupMask = 0;
};
