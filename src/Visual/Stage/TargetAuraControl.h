#pragma once
// The operations the boss inside the target aura drives, in the order the aura offers them; the
// boss finds the aura by name and reaches it through this face so that it needs no drawing code.
#include "Visual/Stage/AuraTarget.h"

#include <cstdint>

class TargetAuraControl {
public:
    virtual ~TargetAuraControl() = default;
    // A null target resets the aura.
    virtual void SetTarget(AuraTarget* target) = 0;
    virtual void StartPulse() = 0;
    virtual void ShowDial(bool shown) = 0;
    virtual void Freeze() = 0;
    virtual void Unfreeze() = 0;
    // Direction in half-turns; elapsed and total in frames.
    virtual void SetAimLine(float direction, std::int32_t elapsed, std::int32_t total) = 0;
    virtual void FadeAimLine() = 0;
    // Index 0..4; 0 shows every marker.
    virtual void ShowMarker(std::int32_t index, std::int32_t frames) = 0;
    virtual void SetMode(std::int32_t mode, std::int32_t frames) = 0;
    virtual void SetRingLevel(float level) = 0;
    // Kind 0..3.
    virtual void EmitSparks(std::int32_t count, std::int32_t kind) = 0;
};
