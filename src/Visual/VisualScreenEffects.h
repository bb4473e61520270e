#pragma once
// The large timed burst effect around a screen point: five parts on one normalised clock t that
// runs from 0 and stops the effect at 0.95. The full form (script command) lasts longer and
// reaches further than the short one (enemy code). Positions are back-buffer pixels.
#include "Graphics/RefPtr.h"
#include "Graphics/StateBlock.h"
#include "Visual/ScreenEffectPart.h"
#include "Visual/Visual.h"

#include <cstdint>
#include <memory>
#include <vector>

class VisualScreenEffects : public Visual {
public:
    static constexpr float kEndTime = 0.95f;
    static constexpr std::int32_t kCommandFrames = 720;

    VisualScreenEffects();
    ~VisualScreenEffects() override;

    // Advances the clock while running; stops and deactivates itself at the end.
    bool Update() override;
    // False when not running.
    bool Draw() override;
    void Reset() override;
    bool OnDeviceReset() override;
    bool OnDeviceLost() override;
    // After the base keywords: start [frames] (the full form; 720 frames without a count), stop.
    bool Command(const VisualCommand& command) override;

    // Position (x, y, z) in logical pixels; every part is centred there.
    void SetCenter(const float* position);
    // Starts the effect at the screen's centre to run 0.95 x 1.6666666 x `frames` frames (at least
    // one frame's worth); `shortForm` 1 picks the short form. Shows the visual.
    void Start(std::int32_t frames, std::uint8_t shortForm);
    // Every part back at the screen's centre, clock at 0, not running.
    void StartAtCenter(std::uint8_t shortForm);

    // In draw order: flash, ring, rays, white flash, flares.
    std::vector<std::unique_ptr<ScreenEffectPart>> parts;
    float time = 0.0f;
    std::uint8_t running = 0;
    float step = 0.0f;
    // Recorded on device reset; null while the device is away.
    RefPtr<StateBlock> effectStates;
    RefPtr<StateBlock> savedStates;

private:
    // Frames since the start: t is counted, not summed, so float steps do not drift past the end.
    std::int32_t frames_ = 0;
};
