#pragma once
// The large timed burst effect around a screen point (five parts on a shared clock).
#include "Visual/Visual.h"

#include <cstdint>

class VisualScreenEffects : public Visual {
public:
    VisualScreenEffects();
    ~VisualScreenEffects() override;

    bool Update() override;
    bool Draw() override;
    void Reset() override;
    bool OnDeviceReset() override;
    bool OnDeviceLost() override;
    bool Command(const VisualCommand& command) override;

    // Position (x, y, z) in logical pixels.
    void SetCenter(const float* position);
    void Start(std::int32_t frames, std::uint8_t shortForm);
    void StartAtCenter(std::uint8_t shortForm);
};
